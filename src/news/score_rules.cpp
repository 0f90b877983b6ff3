/*
 * Decides which rules of a score file apply to a group and whether a rule holds for an article.
 * ScoreRules::forGroup picks the rules by matching section patterns against the group name;
 * evaluateRule then walks a rule's conditions, with evaluateAll and evaluateCondition calling each
 * other for nested groups. A 64-bit signature of a value's adjacent characters, kept per article
 * in ValueSignatures, lets a pattern condition fail without running its regular expression.
 */
#include "news/score_rules.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// A number field's value; an empty or unreadable text counts as 0.
int64_t numberValue(std::string_view text)
{
    // from_chars leaves the value alone when it fails, so this 0 is the result for "", "abc" and a
    // number too large for 64 bits. "12 kB" gives 12.
    int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

bool withinBound(Bound bound, int64_t value, int64_t limit)
{
    switch (bound) {
    case Bound::Above:
        return value > limit;
    case Bound::Below:
        return value < limit;
    case Bound::AtMost:
        return value <= limit;
    }
    return false;
}

RuleOutcome evaluateCondition(const ScoreCondition& condition, const ScoredArticle& article,
    ValueSignatures& signatures, const PatternScratch& scratch);

RuleOutcome evaluateAll(const std::vector<ScoreCondition>& conditions, bool any, const ScoredArticle& article,
    ValueSignatures& signatures, const PatternScratch& scratch)
{
    // No conditions: the rule is for every article of its groups.
    if (conditions.empty())
        return { true, false };
    for (const ScoreCondition& condition : conditions) {
        const RuleOutcome outcome = evaluateCondition(condition, article, signatures, scratch);
        // A stopped pattern ends the whole rule, even when a later member of an any-of list would
        // have matched.
        if (outcome.stopped)
            return outcome;
        // The first outcome equal to `any` settles the list: a match when one suffices, a miss
        // when all must hold. With all-of and the outcomes true, false, true, the second returns {
        // false, false } and the third is not evaluated.
        if (outcome.matched == any)
            return { any, false };
    }
    return { !any, false };
}

RuleOutcome evaluateCondition(const ScoreCondition& condition, const ScoredArticle& article,
    ValueSignatures& signatures, const PatternScratch& scratch)
{
    RuleOutcome outcome;
    switch (condition.kind) {
    case ScoreCondition::Kind::Group:
        outcome = evaluateAll(condition.members, condition.any, article, signatures, scratch);
        break;
    case ScoreCondition::Kind::Number: {
        if (condition.field == ScoreField::Age) {
            // An article whose date cannot be read has no age: no bound holds.
            outcome.matched = article.ageDays >= 0 && withinBound(condition.bound, article.ageDays, condition.number);
        } else {
            outcome.matched
                = withinBound(condition.bound, numberValue(article.value(condition.field, {})), condition.number);
        }
        break;
    }
    case ScoreCondition::Kind::Pattern: {
        // A bit set in requiredPairs but clear in the signature is a pair the value lacks. The
        // break still leads through the negation below, so a negated pattern holds in this case.
        if (condition.requiredPairs && (condition.requiredPairs & ~signatures.of(condition.field)) != 0) {
            outcome.matched = false;
            break;
        }
        const PatternMatch match = condition.pattern.match(article.value(condition.field, condition.header), scratch);
        if (match == PatternMatch::Stopped)
            return { false, true };
        outcome.matched = match == PatternMatch::Yes;
        break;
    }
    }
    // A stopped condition has to leave before the negation, which would turn its false into a
    // match.
    if (outcome.stopped)
        return outcome;
    outcome.matched = outcome.matched != condition.negated;
    return outcome;
}

// Only adds to `needs`, so one object can gather the needs of many rules, nested groups included.
void collectNeeds(const std::vector<ScoreCondition>& conditions, RuleNeeds& needs)
{
    for (const ScoreCondition& condition : conditions) {
        if (condition.kind == ScoreCondition::Kind::Group) {
            collectNeeds(condition.members, needs);
            continue;
        }
        switch (condition.field) {
        case ScoreField::From:
            needs.from = true;
            break;
        case ScoreField::MessageId:
            needs.messageId = true;
            break;
        case ScoreField::References:
            needs.references = true;
            break;
        case ScoreField::Bytes:
            needs.bytes = true;
            break;
        case ScoreField::Header:
            if (std::find(needs.headers.begin(), needs.headers.end(), condition.header) == needs.headers.end())
                needs.headers.push_back(condition.header);
            break;
        default:
            break;
        }
    }
}

bool isPlainCharacter(char c)
{
    return std::string_view("\\^$.|?*+()[]{}").find(c) == std::string_view::npos;
}

} // namespace

// Each pair sets bit (first * 31 + second) mod 64: "ab" gives 97 * 31 + 98 = 3105, so bit 33.
// Different pairs may share a bit, so a set bit proves nothing, but a clear one proves the pair
// absent. A text of fewer than two characters gives 0.
uint64_t pairSignature(std::string_view text)
{
    uint64_t bits = 0;
    for (size_t i = 1; i < text.size(); ++i)
        bits |= uint64_t(1) << ((unsigned(uint8_t(lowered(text[i - 1]))) * 31 + unsigned(uint8_t(lowered(text[i]))))
                    & 63);
    return bits;
}

// Walks the top level of the pattern once, gathering characters in `run` and keeping the longest
// run in `best`. For "^Re: big.*sale$" the runs are "re: big" and "sale", and the first is
// returned.
std::string requiredLiteral(std::string_view pattern)
{
    // Inline options (under which a blank may mean nothing) and verbs change
    // what a run of characters means: no literal then.
    if (pattern.find("(?") != std::string_view::npos || pattern.find("(*") != std::string_view::npos)
        return {};
    std::string best, run;
    auto endRun = [&] {
        if (run.size() > best.size())
            best = run;
        run.clear();
    };
    // From `at` (just after an opening "(" or "["), the index after its end;
    // npos when it has none.
    auto skipClass = [&pattern](size_t at) {
        if (at < pattern.size() && pattern[at] == '^')
            ++at;
        if (at < pattern.size() && pattern[at] == ']')
            ++at;
        for (; at < pattern.size(); ++at) {
            if (pattern[at] == '\\')
                ++at;
            else if (pattern.compare(at, 2, "[:") == 0) {
                // A named class such as "[:alpha:]" has a "]" of its own that must not end the
                // outer class. `at` is left on that "]" and the loop steps past it.
                const size_t close = pattern.find(":]", at + 2);
                if (close == std::string_view::npos)
                    return std::string_view::npos;
                at = close + 1;
            } else if (pattern[at] == ']')
                return at + 1;
        }
        return std::string_view::npos;
    };
    auto skipGroup = [&pattern, &skipClass](size_t at) {
        int depth = 1;
        while (at < pattern.size()) {
            const char c = pattern[at];
            if (c == '\\') {
                at += 2;
            } else if (c == '[') {
                // A parenthesis inside a class is plain text, so the class is skipped whole and
                // leaves `depth` alone: in "([)]x)" only the last sign closes the group.
                at = skipClass(at + 1);
                if (at == std::string_view::npos)
                    return at;
            } else {
                ++at;
                if (c == '(')
                    ++depth;
                else if (c == ')' && --depth == 0)
                    return at;
            }
        }
        return std::string_view::npos;
    };
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '|') {
            // Alternatives at the top: no text is common to all of them.
            return {};
        }
        if (c == '\\') {
            // An escaped sign is that sign; an escaped letter or digit is a
            // class, an anchor or a code whose length is not looked into.
            if (i + 1 >= pattern.size() || std::isalnum(uint8_t(pattern[i + 1])))
                break;
            const char next = pattern[i + 1];
            i += 2;
            // "\\<" and "\\>" are word boundaries, not signs.
            if (next == '<' || next == '>')
                endRun();
            else
                run += lowered(next);
            continue;
        }
        if (c == '?' || c == '*' || c == '{') {
            // The character before may be absent.
            if (!run.empty())
                run.pop_back();
            // What follows need not adjoin what came before, so a new run starts: "colou?r" leaves
            // "colo" and "r".
            endRun();
            if (c == '{')
                break;
            ++i;
            continue;
        }
        if (c == '(' || c == '[') {
            // Nothing is taken from inside a group or class.
            endRun();
            i = c == '(' ? skipGroup(i + 1) : skipClass(i + 1);
            if (i == std::string_view::npos)
                return {};
            continue;
        }
        // A "+" ends the run but keeps the character before it, which must occur at least once:
        // "ab+c" gives "ab" and "c".
        if (isPlainCharacter(c))
            run += lowered(c);
        else
            endRun();
        ++i;
    }
    endRun();
    return best;
}

uint64_t ValueSignatures::of(ScoreField field)
{
    const size_t at = size_t(field);
    if (!m_known[at]) {
        // One slot per field cannot serve Header, where each name has its own value. With all bits
        // set no pair counts as missing, and the pattern is run.
        m_signatures[at] = field == ScoreField::Header ? ~uint64_t(0) : pairSignature(m_article.value(field, {}));
        m_known[at] = true;
    }
    return m_signatures[at];
}

std::string_view ScoredArticle::value(ScoreField field, std::string_view header) const
{
    switch (field) {
    case ScoreField::Subject:
        return subject;
    case ScoreField::From:
        return from;
    case ScoreField::Date:
        return date;
    case ScoreField::MessageId:
        return messageId;
    case ScoreField::References:
        return references;
    case ScoreField::Xref:
        return xref;
    case ScoreField::Lines:
        return lines;
    case ScoreField::Bytes:
        return bytes;
    case ScoreField::Newsgroup:
        return group;
    case ScoreField::Age:
        return {};
    case ScoreField::Header:
        // Names are compared exactly, so both sides must be lower case. A header that is not in
        // the list reads the same as an empty one.
        for (const auto& [name, text] : headers) {
            if (name == header)
                return text;
        }
        return {};
    }
    return {};
}

bool wildcardMatch(std::string_view pattern, std::string_view text)
{
    // Greedy match with one point to go back to: linear for one star,
    // bounded by pattern × text for many.
    size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && lowered(pattern[p]) == lowered(text[t])) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // Lets the latest "*" take one more character and tries again after it. With "a*bc" on
            // "abbc", the "c" fails at the second "b"; the star then takes the first "b" and the
            // rest matches.
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool ScoreSection::appliesTo(std::string_view group) const
{
    bool named = false;
    for (const GroupPattern& pattern : groups) {
        if (wildcardMatch(pattern.pattern, group)) {
            if (pattern.excluded) {
                // A matching exclusion settles the matter wherever it stands in the list: patterns
                // before it are overruled and those after it are not looked at.
                named = false;
                break;
            }
            named = true;
        }
    }
    // The negation turns the whole result around, so a "[~...]" section does apply to a group that
    // an exclusion took out.
    return named != negated;
}

// The pointers lead into `sections`, so the ScoreRules object must stay alive and unchanged while
// they are in use.
std::vector<const ScoreRule*> ScoreRules::forGroup(std::string_view group) const
{
    std::vector<const ScoreRule*> rules;
    for (const ScoreSection& section : sections) {
        if (!section.appliesTo(group))
            continue;
        for (const ScoreRule& rule : section.rules)
            rules.push_back(&rule);
    }
    return rules;
}

RuleNeeds ScoreRules::needsFor(std::string_view group) const
{
    RuleNeeds needs;
    for (const ScoreRule* rule : forGroup(group))
        collectNeeds(rule->conditions, needs);
    return needs;
}

RuleOutcome evaluateRule(
    const ScoreRule& rule, const ScoredArticle& article, ValueSignatures& signatures, const PatternScratch& scratch)
{
    return evaluateAll(rule.conditions, rule.any, article, signatures, scratch);
}
