#pragma once
// Reading a score file (the format slrn and Pan share): sections of group
// patterns in brackets, Score lines that start a rule, and the conditions of
// each rule below it. A line that cannot be read is reported with its line
// number and left out; a rule with such a line is left out whole, so a
// mistyped condition never widens a rule to every article. The rest of the
// file applies.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "news/score_rules.h"

// A score file is a few hundred kilobytes even with ten thousand rules; a
// larger one is not a score file.
inline constexpr size_t ScoreFileLimitBytes = 8 * 1024 * 1024;
// A longer line is reported and left out.
inline constexpr size_t ScoreLineLimit = 4096;
// Problems kept word for word; further ones are only counted.
inline constexpr size_t ScoreProblemsKept = 20;

struct ScoreFileRead {
    ScoreRules rules;
    std::vector<std::string> problems; // "line 12: ..."
    size_t problemsNotKept = 0;
    // The whole file was refused (too large, not text, unreadable): no rules.
    bool refused = false;
};

// `today` is the day number (see dayNumber) on and after which an Expires
// date leaves its rule out.
ScoreFileRead parseScoreFile(std::string_view text, int32_t today);

// Reads and parses the file; a file that does not exist gives no rules and
// no problem.
ScoreFileRead readScoreFile(const std::string& path, int32_t today);

// The message for the user: the file's name and its problems; empty when
// there are none.
std::string scoreProblemsText(const std::string& path, const ScoreFileRead& read);
