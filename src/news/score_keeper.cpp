/*
 * Keeps the parsed rules between scans and reads the score file again only when its path, its
 * identity on disk or the day has changed. The returned rules are a reference to m_rules, which
 * the next reading overwrites.
 */
#include "news/score_keeper.h"

#include <sys/stat.h>

#include "net/user_feedback.h"
#include "news/score_file.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"

namespace {

constexpr int64_t SecondsPerDay = 86400;
// The day number of 1 January 1970.
constexpr int32_t EpochDayNumber = 2440588;
constexpr int64_t NanosecondsPerSecond = 1000000000;
constexpr const char* ScoreFileName = "SCORE";

} // namespace

std::string scoreFilePath()
{
    // Joined without a separator, so maildir has to end with one.
    const Settings& s = settings();
    return s.scoreFile.empty() ? s.maildir + ScoreFileName : s.scoreFile;
}

int32_t scoreToday(int64_t nowSeconds)
{
    // Second 86399 still gives 2440588, and second 86400 gives 2440589.
    return EpochDayNumber + int32_t(nowSeconds / SecondsPerDay);
}

ScoreKeeper::Identity ScoreKeeper::identityOf(const std::string& path)
{
    struct stat st { };
    if (::stat(hostPath(path).c_str(), &st) != 0)
        return {};
    return { st.st_dev, st.st_ino, st.st_size, int64_t(st.st_mtim.tv_sec) * NanosecondsPerSecond + st.st_mtim.tv_nsec };
}

const ScoreRules& ScoreKeeper::rules(const std::string& path, int64_t nowSeconds)
{
    // Taken before reading, so a change made meanwhile causes another reading next time.
    const Identity identity = identityOf(path);
    const int32_t today = scoreToday(nowSeconds);
    // A new day can expire rules; an unchanged file on the same day reads the same.
    if (m_loaded && path == m_path && identity == m_identity && today == m_today)
        return m_rules;
    ScoreFileRead read = readScoreFile(path, today);
    m_rules = std::move(read.rules);
    m_loaded = true;
    m_path = path;
    m_identity = identity;
    m_today = today;
    const std::string problems = scoreProblemsText(path, read);
    if (!problems.empty())
        reportError(problems);
    return m_rules;
}
