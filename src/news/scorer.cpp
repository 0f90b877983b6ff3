/*
 * Adds up the scores of the rules that hold for an article and judges the sum against three marks.
 * The constructor picks the group's rules and prepares a cheap signature test for those that allow
 * one; score() then runs per article, and verdict() takes what it returns. A rule whose pattern
 * hits the match limits stays out of use for the life of the Scorer, so one call to score() can
 * affect later ones.
 */
#include "news/scorer.h"

#include <algorithm>

#include "net/date_text.h"

namespace {

constexpr int64_t SecondsPerDay = 86400;

// The date parser takes any text; one that names no month is no date.
bool namesMonth(std::string_view date)
{
    static const char* const Months[]
        = { "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec" };
    auto lowered = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // The three letters count wherever they stand. A date in digits alone, such as "2024-01-02",
    // names no month and so gives no age.
    for (size_t i = 0; i + 3 <= date.size(); ++i) {
        for (const char* month : Months) {
            if (lowered(date[i]) == month[0] && lowered(date[i + 1]) == month[1] && lowered(date[i + 2]) == month[2])
                return true;
        }
    }
    return false;
}

} // namespace

Scorer::Scorer(const ScoreRules& rules, std::string_view group, ScoreMarks marks)
    : m_rules(rules.forGroup(group))
    , m_stopped(m_rules.size(), false)
    , m_needs(rules.needsFor(group))
    , m_marks(marks)
{
    for (const ScoreRule* rule : m_rules) {
        Gate gate;
        // Every condition of an all-of rule must hold: one that needs pairs
        // the value lacks settles it.
        for (const ScoreCondition& condition : rule->conditions) {
            if (rule->any || gate.pairs)
                break;
            // A negated pattern holds when the pairs are missing, and the signature of Header has
            // all bits set, so neither could rule an article out.
            if (condition.kind == ScoreCondition::Kind::Pattern && !condition.negated && condition.requiredPairs
                && condition.field != ScoreField::Header)
                gate = { condition.field, condition.requiredPairs };
        }
        // Pushed even when empty, because m_rules, m_gates and m_stopped share one index.
        m_gates.push_back(gate);
    }
}

int32_t Scorer::score(const ScoredArticle& article)
{
    int64_t total = 0;
    ValueSignatures signatures(article);
    for (size_t i = 0; i < m_rules.size(); ++i) {
        if (m_stopped[i])
            continue;
        const Gate& gate = m_gates[i];
        if (gate.pairs && (gate.pairs & ~signatures.of(gate.field)) != 0)
            continue;
        const ScoreRule& rule = *m_rules[i];
        const RuleOutcome outcome = evaluateRule(rule, article, signatures, m_scratch);
        if (outcome.stopped) {
            m_stopped[i] = true;
            m_stoppedLines.push_back(rule.line);
            continue;
        }
        if (!outcome.matched)
            continue;
        // The total so far is dropped: 10 and 5 followed by a final -20 give -20.
        if (rule.final)
            return rule.score;
        total += rule.score;
    }
    // The sum is kept in 64 bits: two rules of 2000000000 make 4000000000, which is returned as
    // 2147483647.
    return int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
}

ScoreVerdict Scorer::verdict(int32_t score) const
{
    // Kill is tested first and so wins where marks overlap. With the default marks -9999 is Kill,
    // -1 is Read, 0 is Plain and 1 is High.
    if (score <= m_marks.kill)
        return ScoreVerdict::Kill;
    if (score < m_marks.low)
        return ScoreVerdict::Read;
    if (score >= m_marks.high)
        return ScoreVerdict::High;
    return ScoreVerdict::Plain;
}

int64_t ageInDays(std::string_view date, int64_t nowSeconds)
{
    const uint32_t seconds = namesMonth(date) ? parseDateText(date) : 0;
    if (seconds == 0)
        return -1;
    // Part days are dropped, so 90000 seconds make 1 day. The lower bound of 0 keeps a future date
    // apart from the -1 of an unreadable one.
    return std::max<int64_t>(0, (nowSeconds - int64_t(seconds)) / SecondsPerDay);
}

std::string stoppedRulesText(const std::vector<int>& lines)
{
    if (lines.empty())
        return {};
    std::string text = "A pattern of the score file took too long to match and was stopped; the rule";
    text += lines.size() > 1 ? "s of lines " : " of line ";
    for (size_t i = 0; i < lines.size(); ++i)
        text += (i ? ", " : "") + std::to_string(lines[i]);
    text += lines.size() > 1 ? " were" : " was";
    text += " left out for the rest of this scan.";
    return text;
}
