#pragma once
// The rules the list's scoring commands add to the score file: what each
// command proposes for the selected article, and the text appended for it (a
// comment with what it is for and the date, a section for its groups, the
// Score line and its conditions). Formatters only; appendScoreRule writes.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "news/scorer.h"

enum class ScoreAction { IgnoreThread, WatchThread, KillAuthor, ScoreSubject };

// The selected article's values as the rules see them (as the server sent them).
struct ScoreTarget {
    std::string subject;
    std::string from;
    std::string messageId;
    std::string references;
};

struct ScoreRuleDraft {
    std::string comment; // what the rule is for
    std::string groups; // the section's group pattern
    int32_t score = 0;
    bool any = false; // "Score::"
    std::vector<std::pair<std::string, std::string>> conditions; // keyword, pattern
};

// The text as a pattern that matches only itself: every character a pattern
// gives a meaning to is escaped.
std::string literalPattern(std::string_view text);
// The same, anchored at both ends: the whole value and nothing else.
std::string exactPattern(std::string_view text);

// Ignore and Watch take the thread from its first article on (the first
// message ID of References, or the article's own): that article and every
// article whose References name it, in every group, at the kill or the high
// mark. Kill author gives the exact From in this group at the kill mark;
// Score subject the exact Subject in this group, below the low mark (the
// user edits both before they are added). Empty conditions when the article
// has nothing to go by (a thread command without a Message-ID).
ScoreRuleDraft draftScoreRule(ScoreAction action, const ScoreTarget& target, std::string_view group, ScoreMarks marks);

// "YYYY-MM-DD" (UTC) of seconds since 1970.
std::string scoreRuleDate(int64_t nowSeconds);

// The lines appended to the score file, each ended with "\n", after a blank
// line that keeps it apart from what is above.
std::string scoreRuleText(const ScoreRuleDraft& draft, std::string_view date);

// Appends to the file (created 0600 when missing; a link at the name is not
// followed), starting on a line of its own. False with the reason for the
// user in `failure`.
bool appendScoreRule(const std::string& path, const std::string& text, std::string& failure);
