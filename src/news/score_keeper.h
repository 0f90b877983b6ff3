#pragma once
// The score file as the session holds it: read when a scan first needs it and
// again whenever the file changed on disk (the user edited it, or a command
// added a rule), so the patterns are compiled once per change and not once
// per scan. What the reader could not use is reported once per reading.
#include <cstdint>
#include <string>
#include <sys/types.h>

#include "news/score_rules.h"

// The file the settings name: score-file, or SCORE in the data directory.
std::string scoreFilePath();

// Today as a day number, in UTC, for Expires dates.
int32_t scoreToday(int64_t nowSeconds);

class ScoreKeeper {
public:
    // The rules of the file at `path` (none when there is no such file).
    const ScoreRules& rules(const std::string& path, int64_t nowSeconds);
    // The next call reads the file again, changed or not.
    void forget() { m_loaded = false; }

private:
    struct Identity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        int64_t modifiedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const std::string& path);

    bool m_loaded = false;
    std::string m_path;
    Identity m_identity;
    int32_t m_today = 0;
    ScoreRules m_rules;
};
