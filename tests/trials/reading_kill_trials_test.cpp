// Kill trial of reading by keys: the news window reads the stack's big group
// with Page Down (reading_trial_driver.cpp) and is killed with SIGKILL at a
// random moment. NEWS.INI must then hold every article marked more than one
// save period (plus the slack below) before the kill as read, and every
// article no key opened as unread. The period is scaled down from the
// program's minute so that a run takes seconds; the mechanism is the same.
#include "kill_trial.h"

#include "news/group_line_reader.h"
#include "news/line_source.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <sstream>

#ifndef CORVANE_READING_TRIAL_DRIVER
#error "CORVANE_READING_TRIAL_DRIVER names the reading driver executable"
#endif

namespace {

// The save period the driver runs with, in place of the program's minute.
constexpr int64_t PeriodMicroseconds = 1000000;
// A save that falls due during a network wait (an article being fetched) is
// made when the wait ends, and takes a moment itself.
constexpr int64_t SlackMicroseconds = 250000;
// Kills land anywhere in the first few periods of reading.
constexpr int64_t WindowMicroseconds = 4 * PeriodMicroseconds;
// The articles above this number are unread at the start of each run.
constexpr int32_t ReadTo = 8000;

struct Mark {
    int32_t number;
    int64_t microseconds; // after "ready"
};

std::vector<Mark> readMarks(const std::string& path)
{
    std::vector<Mark> marks;
    std::istringstream lines(readWholeFile(path));
    Mark mark {};
    while (lines >> mark.number >> mark.microseconds)
        marks.push_back(mark);
    return marks;
}

class ReadingTrialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        group = stackValue("CORVANE_SEED_BIG_GROUP");
        if (group.empty())
            GTEST_SKIP() << "the stack has no big group";
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setenv("CORVANE_NNTP_HOST", stackValue("CORVANE_NNTP_HOST").c_str(), 1);
    }

    void prepare()
    {
        std::remove(dir.file("marks.log").c_str());
        writeWholeFile(dir.file("NEWS.INI"), group + " Y " + std::to_string(ReadTo) + "\r\n");
    }

    // What is wrong with NEWS.INI after a kill at `killedAt` (or the end, when
    // the driver read to the end and ended without a save); `oldestLost`
    // gets the age at that moment of the oldest mark not on disk.
    std::string check(int64_t killedAt, int64_t& oldestLost)
    {
        const std::vector<Mark> marks = readMarks(dir.file("marks.log"));
        std::vector<std::string> reports;
        std::unique_ptr<GroupEntry> entry;
        const std::string file = readWholeFile(dir.file("NEWS.INI"));
        StringLineSource source(file);
        if (!source.nextLine() || !(entry = readGroupLine(source, true, reports)) || entry->name() != group)
            return "NEWS.INI does not hold the group: \"" + file.substr(0, 80) + "\"";
        if (!entry->isSubscribed() || !entry->readState() || !reports.empty())
            return "the group's line is damaged: \"" + file.substr(0, 80) + "\"";
        const ReadState& state = *entry->readState();
        auto isRead = [&state](int32_t n) { return n <= state.readTo && !state.unread.contains(n); };
        std::map<int32_t, int64_t> marked;
        for (const Mark& mark : marks)
            marked.emplace(mark.number, mark.microseconds);
        for (const auto& [number, at] : marked) {
            const int64_t age = killedAt - at;
            if (!isRead(number)) {
                oldestLost = std::max(oldestLost, age);
                if (age > PeriodMicroseconds + SlackMicroseconds)
                    return "article " + std::to_string(number) + ", marked " + std::to_string(age / 1000)
                        + " ms before the kill, is unread in NEWS.INI";
            }
        }
        // Read only what a key opened: no unread article was lost either.
        for (int32_t n = ReadTo + 1; n <= state.readTo; ++n) {
            if (isRead(n) && !marked.count(n))
                return "article " + std::to_string(n) + " is read in NEWS.INI, but no key opened it";
        }
        return {};
    }

    TempDir dir;
    std::string group;
};

TEST_F(ReadingTrialTest, ReadingByKeysKilledAnywhereLosesAtMostTheLastPeriod)
{
    TrialReport report;
    report.kind = "reading by keys (news window, INN)";
    report.checked = "after the kill NEWS.INI holds every article marked more than the save period ("
        + std::to_string(PeriodMicroseconds / 1000) + " ms, + " + std::to_string(SlackMicroseconds / 1000)
        + " ms) before the kill as read, and no other";
    report.seed = trialSeed();
    report.runs = trialRuns(10);
    std::mt19937_64 random(report.seed);
    std::uniform_int_distribution<int64_t> point(0, WindowMicroseconds);
    const std::vector<std::string> args = { dir.path(), group, std::to_string(PeriodMicroseconds / 1000) };
    int64_t oldestLost = 0;
    size_t marksChecked = 0;
    for (int run = 0; run < report.runs; ++run) {
        prepare();
        const int64_t delay = point(random);
        DriverRun result = runProgramKilledAfter(CORVANE_READING_TRIAL_DRIVER, args, delay);
        if (result.killed) {
            ++report.killedMidOperation;
        } else if (result.exitStatus != 0) {
            report.fail(run, "the driver failed by itself (status " + std::to_string(result.exitStatus) + ")");
            continue;
        }
        // The kill came no earlier than the delay: a mark older than the
        // bound at that moment was older still at the kill.
        std::string problem = check(result.killed ? delay : result.microseconds, oldestLost);
        marksChecked += readMarks(dir.file("marks.log")).size();
        if (!problem.empty())
            report.fail(run, problem);
    }
    report.note = std::to_string(marksChecked) + " marks made; the oldest mark not on disk at a kill was "
        + std::to_string(oldestLost / 1000) + " ms old";
    report.write();
    EXPECT_EQ(report.failures, 0) << report.firstFailures.front();
    EXPECT_GT(report.killedMidOperation, 0);
}

} // namespace
