#pragma once
// What the scan asks of the score file for one group: the score of an article
// and what that score does to it. Below the low mark it is listed as read, at
// or below the kill mark it is not listed at all (and counts as read), at or
// above the high mark it is listed marked.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/score_rules.h"

struct ScoreMarks {
    int32_t low = 0;
    int32_t kill = -9999;
    int32_t high = 1;
};

enum class ScoreVerdict { Kill, Read, Plain, High };

class Scorer {
public:
    // `rules` must outlive the scorer.
    Scorer(const ScoreRules& rules, std::string_view group, ScoreMarks marks);

    // No rule applies to the group: every article is Plain.
    bool idle() const { return m_rules.empty(); }
    // What the rules look at beyond what every listed article has.
    const RuleNeeds& needs() const { return m_needs; }

    // Rules in file order; a final rule ends the sum with its own score.
    // A rule whose pattern the match limits stopped is left out from then
    // on and listed in stoppedRules.
    int32_t score(const ScoredArticle& article);
    ScoreVerdict verdict(int32_t score) const;
    // Score lines of the rules stopped so far.
    const std::vector<int>& stoppedRules() const { return m_stoppedLines; }

private:
    // A rule that holds only when one pattern of it matches can be passed
    // over by that pattern's required pairs alone.
    struct Gate {
        ScoreField field = ScoreField::Subject;
        uint64_t pairs = 0; // 0: no gate
    };
    std::vector<const ScoreRule*> m_rules;
    std::vector<Gate> m_gates;
    std::vector<bool> m_stopped;
    std::vector<int> m_stoppedLines;
    RuleNeeds m_needs;
    ScoreMarks m_marks;
    PatternScratch m_scratch;
};

// Whole days from the Date text to `nowSeconds` (seconds since 1970); -1 when
// the date cannot be read. A date in the future is 0 days old.
int64_t ageInDays(std::string_view date, int64_t nowSeconds);

// The message for rules whose patterns took too long.
std::string stoppedRulesText(const std::vector<int>& lines);
