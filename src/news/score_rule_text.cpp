/*
 * Turns a scoring command on one article into lines of the score file and appends them.
 * draftScoreRule fills a draft, scoreRuleText formats it with a date such as scoreRuleDate gives,
 * and appendScoreRule writes the text at the end of the file. The steps share no state: each takes
 * plain values and hands back the next.
 */
#include "news/score_rule_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/files/host_path.h"
#include "text/control_characters.h"

namespace {

// "<" and ">" are not in the list, because ScorePattern::compile reads an escaped one as a word
// boundary. The ID "<a.b@c>" becomes "<a\.b@c>" with its brackets untouched.
constexpr std::string_view PatternSpecials = "\\^$.|?*+()[]{}";

std::string firstWordOf(std::string_view text)
{
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    const size_t end = text.find_first_of(" \t", start);
    return std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
}

// A comment is one line of the file.
std::string oneLine(std::string text)
{
    return blankControlCharacters(std::move(text));
}

} // namespace

std::string literalPattern(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (const char c : text) {
        if (PatternSpecials.find(c) != std::string_view::npos)
            out += '\\';
        out += c;
    }
    return out;
}

std::string exactPattern(std::string_view text)
{
    return "^" + literalPattern(text) + "$";
}

ScoreRuleDraft draftScoreRule(ScoreAction action, const ScoreTarget& target, std::string_view group, ScoreMarks marks)
{
    ScoreRuleDraft draft;
    switch (action) {
    case ScoreAction::IgnoreThread:
    case ScoreAction::WatchThread: {
        const bool ignore = action == ScoreAction::IgnoreThread;
        // References runs from the oldest article to the newest, so its first word is the start of
        // the thread. An article without References is taken as the start itself.
        std::string root = firstWordOf(target.references);
        if (root.empty())
            root = firstWordOf(target.messageId);
        draft.comment = (ignore ? "Ignore thread: " : "Watch thread: ") + target.subject;
        draft.groups = "*";
        draft.score = ignore ? marks.kill : marks.high;
        // Either condition suffices: the first article has the ID as its Message-ID, while replies
        // carry it among others in References, so that pattern has no anchors.
        draft.any = true;
        if (!root.empty())
            draft.conditions = { { "Message-ID", exactPattern(root) }, { "References", literalPattern(root) } };
        break;
    }
    case ScoreAction::KillAuthor:
        draft.comment = "Kill author: " + target.from;
        draft.groups = std::string(group);
        draft.score = marks.kill;
        draft.conditions = { { "From", exactPattern(target.from) } };
        break;
    case ScoreAction::ScoreSubject:
        draft.comment = "Score subject: " + target.subject;
        draft.groups = std::string(group);
        // verdict() reads "below the low mark" strictly, so a mark of 0 gives -1 here.
        draft.score = marks.low - 1;
        draft.conditions = { { "Subject", exactPattern(target.subject) } };
        break;
    }
    return draft;
}

std::string scoreRuleDate(int64_t nowSeconds)
{
    const time_t seconds = time_t(nowSeconds);
    struct tm parts { };
    gmtime_r(&seconds, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

std::string scoreRuleText(const ScoreRuleDraft& draft, std::string_view date)
{
    // Values taken from the article must stay on one line, since a line break inside a subject
    // would start a new line of the score file.
    std::string text = "\n% " + oneLine(draft.comment) + "\n% added by Corvane on " + std::string(date) + "\n";
    text += "[" + oneLine(draft.groups) + "]\n";
    text += std::string(draft.any ? "Score:: " : "Score: ") + std::to_string(draft.score) + "\n";
    for (const auto& [keyword, pattern] : draft.conditions)
        text += keyword + ": " + oneLine(pattern) + "\n";
    return text;
}

bool appendScoreRule(const std::string& path, const std::string& text, std::string& failure)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(openPrivateFile(path, "a+b"), fclose);
    if (!file) {
        failure = "Unable to add the rule to the score file " + path + ": " + std::strerror(errno);
        return false;
    }
    // A file whose last line has no end gets one first.
    std::string lead;
    // On an empty file the seek to the last byte fails, and no line end is added.
    if (std::fseek(file.get(), -1, SEEK_END) == 0 && std::fgetc(file.get()) != '\n')
        lead = "\n";
    const std::string all = lead + text;
    // Writes go to the end in append mode; the stream wants a seek between a read and a write.
    const bool written = std::fseek(file.get(), 0, SEEK_END) == 0
        && std::fwrite(all.data(), 1, all.size(), file.get()) == all.size() && std::fflush(file.get()) == 0;
    // fwrite may only fill the stream's buffer; the fflush makes a failed write show up here,
    // while errno can still go into the message.
    if (!written) {
        failure = "Unable to add the rule to the score file " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
