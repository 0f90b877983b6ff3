/*
 * Turns the text of a score file into sections of rules, together with a list of the lines it
 * could not use. readScoreFile loads the file within a size limit and hands it to parseScoreFile,
 * which feeds a Reader line by line and then calls finish. The Reader holds at most one open rule
 * and a stack of open condition groups; a rule reaches its section only in endRule, which runs
 * when the next Score line, the next section or the end of the text closes it. problem marks the
 * open rule as broken, and endRule then drops it whole.
 */
#include "news/score_file.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "net/date_text.h"
#include "platform/files/host_path.h"

namespace {

// In lower case, because it is compared with text that lowerCased has been through.
constexpr std::string_view IncludeWord = "include";

// The carriage return counts as blank, so files with CRLF line ends read the same. The newline is
// missing because parseScoreFile has already cut the text there.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Changes ASCII letters only, whatever the locale; other bytes, such as those of UTF-8 letters,
// pass unchanged.
std::string lowerCased(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return out;
}

bool isKeywordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The whole text must be the number: "-5" is read, while "12x", "+5", an empty text and a value
// beyond 64 bits give nothing.
std::optional<int64_t> wholeNumber(std::string_view text)
{
    int64_t value = 0;
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || at != end)
        return std::nullopt;
    return value;
}

// "MM/DD/YYYY" or "DD-MM-YYYY" as a day number.
std::optional<int32_t> expiryDay(std::string_view text)
{
    // The separator decides the order of the parts: "12/31/2030" and "31-12-2030" both give month
    // 12, day 31.
    const char separator = text.find('/') != std::string_view::npos ? '/' : '-';
    int64_t parts[3];
    for (int i = 0; i < 3; ++i) {
        // The last part takes all that is left, so a fourth part as in "1/2/2030/4" fails as a
        // number instead of being ignored.
        const size_t cut = i < 2 ? text.find(separator) : text.size();
        if (cut == std::string_view::npos)
            return std::nullopt;
        std::optional<int64_t> part = wholeNumber(text.substr(0, cut));
        if (!part)
            return std::nullopt;
        parts[i] = *part;
        text.remove_prefix(i < 2 ? cut + 1 : cut);
    }
    const int64_t month = separator == '/' ? parts[0] : parts[1];
    const int64_t day = separator == '/' ? parts[1] : parts[0];
    const int64_t year = parts[2];
    // Checked while the parts are still 64 bits wide, so the casts below cannot cut a huge number
    // down to a plausible date.
    if (month < 1 || month > 12 || day < 1 || day > 31 || year < 1900 || year > 9999)
        return std::nullopt;
    return dayNumber(int(month), int(day), int(year));
}

struct FieldName {
    const char* name;
    ScoreField field;
};

constexpr FieldName Fields[] = {
    { "subject", ScoreField::Subject },
    { "from", ScoreField::From },
    { "date", ScoreField::Date },
    { "message-id", ScoreField::MessageId },
    { "references", ScoreField::References },
    { "xref", ScoreField::Xref },
    { "lines", ScoreField::Lines },
    { "bytes", ScoreField::Bytes },
    { "age", ScoreField::Age },
    { "newsgroup", ScoreField::Newsgroup },
};

// A name outside the table is no error: it stands for an article header of that name, which
// condition stores beside the field.
ScoreField fieldNamed(const std::string& name)
{
    for (const FieldName& f : Fields) {
        if (name == f.name)
            return f.field;
    }
    return ScoreField::Header;
}

bool isNumberField(ScoreField field)
{
    return field == ScoreField::Lines || field == ScoreField::Bytes || field == ScoreField::Age;
}

// Takes the lines in file order through line, then finish once; finish moves the result out, so
// the Reader is spent afterwards.
class Reader {
public:
    explicit Reader(int32_t today)
        : m_today(today)
    {
    }

    void line(std::string_view text, int number);
    ScoreFileRead finish();

private:
    void problem(int line, const std::string& text);
    void section(std::string_view text, int line);
    void scoreLine(std::string_view value, bool any, int line);
    void condition(std::string_view text, int line);
    void endRule();
    // Where the next condition goes: the innermost open group, or the rule.
    std::vector<ScoreCondition>& conditionsHere();

    int32_t m_today;
    ScoreFileRead m_read;
    std::optional<ScoreRule> m_rule; // the rule being read
    bool m_ruleBroken = false; // a line of it could not be read
    // An expired rule is still read to its end, so its mistakes are reported, but endRule does not
    // keep it.
    bool m_ruleExpired = false;
    bool m_afterScore = false; // the line before was the rule's Score line
    // A stack with the innermost group last. A group is moved into its parent when its "}" comes;
    // until then the rule does not contain it.
    std::vector<ScoreCondition> m_openGroups;
    // The line each open group began on, pushed and popped together with m_openGroups.
    std::vector<int> m_openGroupLines;
};

// A problem found while a rule is open costs that rule, so callers must open or close rules before
// they report. Reading goes on, and later mistakes in the same rule are reported as well.
void Reader::problem(int line, const std::string& text)
{
    std::string said = "line " + std::to_string(line) + ": " + text;
    if (m_rule) {
        m_ruleBroken = true;
        said += " (the rule of line " + std::to_string(m_rule->line) + " is left out)";
    }
    if (m_read.problems.size() < ScoreProblemsKept)
        m_read.problems.push_back(std::move(said));
    else
        ++m_read.problemsNotKept;
}

// Needs an open rule. The reference must be used at once, since opening or closing a group can
// move what it points to.
std::vector<ScoreCondition>& Reader::conditionsHere()
{
    return m_openGroups.empty() ? m_rule->conditions : m_openGroups.back().members;
}

void Reader::endRule()
{
    // Has to happen while m_rule is still set, so that an unclosed group breaks its rule. Inner
    // groups are reported before outer ones.
    while (!m_openGroups.empty()) {
        problem(m_openGroupLines.back(), "this group is not closed with \"}\"");
        m_openGroups.pop_back();
        m_openGroupLines.pop_back();
    }
    if (m_rule && !m_ruleBroken && !m_ruleExpired) {
        // Rules above the first section are for every group.
        if (m_read.rules.sections.empty())
            m_read.rules.sections.push_back(ScoreSection { { GroupPattern { "*" } }, false, {} });
        m_read.rules.sections.back().rules.push_back(std::move(*m_rule));
    }
    m_rule.reset();
    m_ruleBroken = false;
    m_ruleExpired = false;
}

void Reader::section(std::string_view text, int line)
{
    // The rule above must be stored before a new section is added, because endRule puts it into
    // the last one.
    endRule();
    // Also catches a lone "[", so the text has at least two characters when the brackets are cut
    // off below.
    if (text.back() != ']') {
        problem(line, "a group section must end with \"]\"");
        // Its rules must not land in the section before.
        m_read.rules.sections.push_back(ScoreSection { {}, false, {} });
        return;
    }
    std::string_view inside = trimmed(text.substr(1, text.size() - 2));
    ScoreSection next;
    if (!inside.empty() && inside.front() == '~') {
        next.negated = true;
        inside = trimmed(inside.substr(1));
    }
    // "[~comp.*, !comp.lang.c]" gives a negated section with the pattern "comp.*" and the excluded
    // pattern "comp.lang.c". Empty names, as between two commas, are skipped.
    while (!inside.empty()) {
        const size_t comma = inside.find(',');
        std::string_view name = trimmed(inside.substr(0, comma));
        inside = comma == std::string_view::npos ? std::string_view {} : inside.substr(comma + 1);
        GroupPattern pattern;
        if (!name.empty() && name.front() == '!') {
            pattern.excluded = true;
            name = trimmed(name.substr(1));
        }
        if (name.empty())
            continue;
        pattern.pattern = lowerCased(name);
        next.groups.push_back(std::move(pattern));
    }
    // The emptied section is still added, so the rules below it gather there and finish drops
    // them, instead of joining the section above.
    if (next.groups.empty()) {
        problem(line, "a group section names no group");
        next = ScoreSection {};
    }
    m_read.rules.sections.push_back(std::move(next));
}

void Reader::scoreLine(std::string_view value, bool any, int line)
{
    endRule();
    // The rule is opened before its number is checked. A bad score thus breaks this rule, and the
    // conditions below go down with it rather than joining the rule before.
    m_rule.emplace();
    m_rule->line = line;
    m_rule->any = any;
    m_afterScore = true;
    // "Score: =-9999 % name": the comment is the rule's name for the user.
    const size_t comment = value.find('%');
    // For "=-9999 % name" this leaves "=-9999"; the "=" then sets final and "-9999" becomes the
    // score.
    value = trimmed(value.substr(0, comment));
    if (!value.empty() && value.front() == '=') {
        m_rule->final = true;
        value = trimmed(value.substr(1));
    }
    std::optional<int64_t> score = wholeNumber(value);
    // The range is tested before the value is narrowed to 32 bits, where a larger one would turn
    // into a different score.
    if (!score || *score < INT32_MIN || *score > INT32_MAX) {
        problem(line, "a score must be a whole number");
        return;
    }
    m_rule->score = int32_t(*score);
}

void Reader::condition(std::string_view text, int line)
{
    bool negated = false;
    if (text.front() == '~') {
        negated = true;
        text.remove_prefix(1);
    }
    size_t end = 0;
    while (end < text.size() && isKeywordChar(text[end]))
        ++end;
    if (end == 0 || end >= text.size() || text[end] != ':') {
        problem(line, "not a keyword line (\"Keyword: value\")");
        return;
    }
    const std::string keyword = lowerCased(text.substr(0, end));
    // In "Subject:: Foo" the keyword ends at 7 and a second colon stands at 8, so the value is
    // taken from 9 on. On a Score line two colons set `any`; on a pattern they make case count.
    const bool twoColons = end + 1 < text.size() && text[end + 1] == ':';
    const std::string_view value = trimmed(text.substr(end + (twoColons ? 2 : 1)));

    if (keyword == "score") {
        if (negated)
            problem(line, "a Score line cannot be negated");
        scoreLine(value, twoColons, line);
        return;
    }
    // Copied before it is cleared, since only Expires cares whether the Score line came just
    // before. Blank lines and comments never get here and so do not separate the two.
    const bool afterScore = m_afterScore;
    m_afterScore = false;
    if (!m_rule) {
        problem(line, "a condition must follow a Score line");
        return;
    }
    if (keyword == "expires") {
        std::optional<int32_t> day = expiryDay(value);
        if (negated || !afterScore || !day) {
            problem(line, "Expires must follow its Score line and give MM/DD/YYYY or DD-MM-YYYY");
            return;
        }
        // The rule is already out on the date itself: with an expiry day of 100 it applies on day
        // 99 and not on day 100.
        if (m_today >= *day)
            m_ruleExpired = true;
        m_afterScore = true;
        return;
    }
    if (keyword == "has-body") {
        problem(line, "Has-Body is not supported: the scan sees headers only");
        return;
    }
    ScoreCondition condition;
    condition.negated = negated;
    condition.field = fieldNamed(keyword);
    // Kept in lower case, as lowerCased left it.
    if (condition.field == ScoreField::Header)
        condition.header = keyword;
    if (isNumberField(condition.field)) {
        condition.kind = ScoreCondition::Kind::Number;
        std::string_view digits = value;
        // A bare number: more lines or bytes than it, or at most that many
        // days old, as other readers take it.
        condition.bound = condition.field == ScoreField::Age ? Bound::AtMost : Bound::Above;
        // "Lines: 100" means above 100 and "Lines: <100" below it; "Age: 7" includes day 7, while
        // "Age: <7" does not.
        if (!digits.empty() && (digits.front() == '<' || digits.front() == '>')) {
            condition.bound = digits.front() == '<' ? Bound::Below : Bound::Above;
            digits = trimmed(digits.substr(1));
        }
        std::optional<int64_t> number = wholeNumber(digits);
        if (!number || *number < 0) {
            problem(line, "this keyword takes a number (optionally after < or >)");
            return;
        }
        condition.number = *number;
    } else {
        if (value.empty()) {
            problem(line, "an empty pattern");
            return;
        }
        std::string error;
        // Two colons: letters must match in case too.
        condition.pattern = ScorePattern::compile(value, twoColons ? CaseRule::Exact : CaseRule::Ignore, error);
        if (!condition.pattern.valid()) {
            problem(line, "the pattern cannot be read: " + error);
            return;
        }
        const std::string literal = requiredLiteral(value);
        // A pair needs two characters; for a shorter literal requiredPairs keeps its default.
        if (literal.size() >= 2)
            condition.requiredPairs = pairSignature(literal);
    }
    // Reached only when every check passed, so a condition that could not be read is never added
    // in part.
    conditionsHere().push_back(std::move(condition));
}

void Reader::line(std::string_view text, int number)
{
    // Measured before trimming, so blanks at either end count too. An overlong line inside a rule
    // breaks that rule, even if it is a comment.
    if (text.size() > ScoreLineLimit) {
        m_afterScore = false;
        problem(number, "the line is longer than " + std::to_string(ScoreLineLimit) + " characters");
        return;
    }
    text = trimmed(text);
    if (text.empty() || text.front() == '%')
        return;
    // The word must stand alone: "include other" is refused here, while "includes: x" goes on to
    // condition as a header name.
    if (lowerCased(text.substr(0, IncludeWord.size())) == IncludeWord
        && (text.size() == IncludeWord.size() || isBlank(text[IncludeWord.size()]))) {
        m_afterScore = false;
        problem(number, "include is not supported; copy the rules into this file");
        return;
    }
    if (text.front() == '[') {
        m_afterScore = false;
        section(text, number);
        return;
    }
    if (text.front() == '{') {
        m_afterScore = false;
        const std::string_view colons = trimmed(text.substr(1));
        // After "{", one colon asks for all members and two for any of them; blanks before the
        // colons are allowed.
        if (!m_rule || (colons != ":" && colons != "::")) {
            problem(number, "a group opens with \"{:\" or \"{::\" inside a rule");
            return;
        }
        ScoreCondition group;
        group.kind = ScoreCondition::Kind::Group;
        group.any = colons == "::";
        m_openGroups.push_back(std::move(group));
        m_openGroupLines.push_back(number);
        return;
    }
    if (text.front() == '}') {
        m_afterScore = false;
        if (m_openGroups.empty() || trimmed(text.substr(1)).size() != 0) {
            problem(number, "\"}\" closes no group");
            return;
        }
        // Taken off the stack before conditionsHere is asked, which then names the parent group or
        // the rule and not the group itself.
        ScoreCondition group = std::move(m_openGroups.back());
        m_openGroups.pop_back();
        m_openGroupLines.pop_back();
        conditionsHere().push_back(std::move(group));
        return;
    }
    condition(text, number);
}

ScoreFileRead Reader::finish()
{
    // No line follows the last rule to close it, so it would be lost without this call.
    endRule();
    // Sections that hold no rule (or name no group) are of no use to the scan.
    std::erase_if(m_read.rules.sections, [](const ScoreSection& s) { return s.groups.empty() || s.rules.empty(); });
    return std::move(m_read);
}

} // namespace

ScoreFileRead parseScoreFile(std::string_view text, int32_t today)
{
    Reader reader(today);
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Counts every line from 1, blank ones and comments included, so the numbers match what an
        // editor shows.
        reader.line(text.substr(0, end), ++number);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return reader.finish();
}

ScoreFileRead readScoreFile(const std::string& path, int32_t today)
{
    ScoreFileRead refused;
    refused.refused = true;
    // The deleter closes the file on every return below.
    std::unique_ptr<FILE, int (*)(FILE*)> file(openFile(path, "rb"), fclose);
    if (!file) {
        // A missing file is the normal case of a user without rules: an empty result, not refused.
        // Other causes, such as missing permission, are reported.
        if (errno == ENOENT)
            return {};
        refused.problems.push_back(std::string("it cannot be read: ") + std::strerror(errno));
        return refused;
    }
    std::string text;
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        // Tested before the block is added, so the text never grows past the limit; a file of
        // exactly that size is still read.
        if (text.size() + got > ScoreFileLimitBytes) {
            refused.problems.push_back("it is larger than " + std::to_string(ScoreFileLimitBytes / (1024 * 1024))
                + " MB, too large for a score file");
            return refused;
        }
        text.append(buffer, got);
    }
    // fread gives 0 at the end of the file and on an error alike; without this check the first
    // part of a file would pass for the whole.
    if (ferror(file.get())) {
        refused.problems.push_back("it cannot be read");
        return refused;
    }
    if (text.find('\0') != std::string::npos) {
        refused.problems.push_back("it holds binary data, not text");
        return refused;
    }
    return parseScoreFile(text, today);
}

std::string scoreProblemsText(const std::string& path, const ScoreFileRead& read)
{
    if (read.problems.empty())
        return {};
    std::string text = read.refused ? "The score file " + path + " is not used: "
                                    : "Some lines of the score file " + path + " are not used:";
    // A refusal continues its sentence with the reason, while line problems each start a new line.
    for (const std::string& problem : read.problems)
        text += (read.refused ? "" : "\n") + problem;
    if (read.problemsNotKept > 0)
        text += "\nand " + std::to_string(read.problemsNotKept) + " more";
    if (!read.refused)
        text += "\nThe other rules apply.";
    return text;
}
