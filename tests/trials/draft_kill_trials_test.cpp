// Kill trial of typing: the mail dialog is typed into (draft_trial_driver.cpp)
// and killed with SIGKILL at a random moment. DRAFTS.LTR must then hold the
// fields and a body that is what was typed up to some moment no more than one
// keep period (plus the slack below) before the kill; the next start offers
// exactly that text back in the mail dialog and keeps it in DEAD.LTR. The
// period is scaled down from the program's few seconds so that a run takes
// one; the mechanism is the same.
#include "draft_trial_text.h"
#include "kill_trial.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#ifndef CORVANE_DRAFT_TRIAL_DRIVER
#error "CORVANE_DRAFT_TRIAL_DRIVER names the drafts driver executable"
#endif

namespace {

constexpr int64_t PeriodMicroseconds = 200000;
// A keep that falls due takes a moment itself (the twin is synced).
constexpr int64_t SlackMicroseconds = 150000;
constexpr int64_t WindowMicroseconds = 8 * PeriodMicroseconds;

struct Mark {
    int64_t count;
    int64_t microseconds;
};

std::vector<Mark> readMarks(const std::string& path)
{
    std::vector<Mark> marks;
    std::istringstream lines(readWholeFile(path));
    Mark mark {};
    while (lines >> mark.count >> mark.microseconds)
        marks.push_back(mark);
    return marks;
}

// The first `count` characters of UTF-8 `text`.
std::string firstCharacters(const std::string& text, int64_t count)
{
    size_t at = 0;
    for (; at < text.size() && count > 0; --count) {
        ++at;
        while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
            ++at;
    }
    return text.substr(0, at);
}

std::string withoutLineEnds(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

// "body: " lines of the offer's output, and its fields.
struct Offered {
    std::string to, subject;
    std::vector<std::string> body;
};

Offered parseOffer(const std::string& output)
{
    Offered offered;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("To: ", 0) == 0)
            offered.to = line.substr(4);
        else if (line.rfind("Subject: ", 0) == 0)
            offered.subject = line.substr(9);
        else if (line.rfind("body: ", 0) == 0)
            offered.body.push_back(line.substr(6));
    }
    return offered;
}

class DraftTrialTest : public ::testing::Test {
protected:
    void prepare()
    {
        for (const char* name : { "marks.log", "DRAFTS.LTR", "DEAD.LTR" })
            std::remove(dir.file(name).c_str());
    }

    // What is wrong after a kill at `killedAt`.
    std::string check(int64_t killedAt)
    {
        const std::vector<Mark> marks = readMarks(dir.file("marks.log"));
        int64_t mustHave = 0;
        for (const Mark& mark : marks)
            if (killedAt - mark.microseconds > PeriodMicroseconds + SlackMicroseconds)
                mustHave = mark.count;
        const std::string typed = draftTrialText();
        bool exists = false;
        const std::string kept = readWholeFile(dir.file("DRAFTS.LTR"), &exists);
        if (!exists)
            return mustHave == 0 ? std::string() : "no DRAFTS.LTR, " + std::to_string(mustHave) + " characters typed";
        // The kept body: what the last "Lines:" line announces.
        const size_t lines = kept.find("\nLines: ");
        if (kept.rfind("Corvane draft: Mail Article\nTo: " + std::string(DraftTrialTo) + "\n", 0) != 0
            || kept.find("\nSubject: " + std::string(DraftTrialSubject) + "\n") == std::string::npos
            || lines == std::string::npos)
            return "DRAFTS.LTR is not the mail's draft: \"" + kept.substr(0, 120) + "\"";
        const size_t bodyStart = kept.find('\n', lines + 1) + 1;
        const std::string body = withoutLineEnds(kept.substr(bodyStart));
        const std::string plain = withoutLineEnds(typed);
        if (plain.compare(0, body.size(), body) != 0)
            return "the kept body is not what was typed: \"" + body.substr(0, 80) + "\"";
        const std::string needed = withoutLineEnds(firstCharacters(typed, mustHave));
        if (body.size() < needed.size())
            return "the kept body has " + std::to_string(body.size())
                + " bytes, typed long enough before the kill were " + std::to_string(needed.size());

        // The next start offers it back, and keeps it in DEAD.LTR.
        const DriverRun restart = runProgram(CORVANE_DRAFT_TRIAL_DRIVER, { dir.path(), "200", "offer" });
        if (restart.exitStatus != 0)
            return "the start after the kill failed";
        const Offered offered = parseOffer(restart.output);
        std::string offeredBody;
        for (const std::string& line : offered.body)
            offeredBody += line;
        if (offered.to != DraftTrialTo || offered.subject != DraftTrialSubject || offeredBody != body)
            return "the text offered back differs: To \"" + offered.to + "\", body \"" + offeredBody.substr(0, 80)
                + "\"";
        if (pathExists(dir.file("DRAFTS.LTR")))
            return "DRAFTS.LTR is still there after the offer";
        if (withoutLineEnds(readWholeFile(dir.file("DEAD.LTR"))).find(body) == std::string::npos)
            return "DEAD.LTR does not hold the text offered back";
        return {};
    }

    TempDir dir;
};

TEST_F(DraftTrialTest, TypingKilledAnywhereLosesAtMostTheLastPeriodAndIsOfferedBack)
{
    TrialReport report;
    report.kind = "typing in the mail dialog";
    report.checked = "after the kill DRAFTS.LTR holds all typed more than the keep period ("
        + std::to_string(PeriodMicroseconds / 1000) + " ms, + " + std::to_string(SlackMicroseconds / 1000)
        + " ms) before it, nothing else, and the next start offers that text back";
    report.seed = trialSeed();
    report.runs = trialRuns(6);
    std::mt19937_64 random(report.seed);
    std::uniform_int_distribution<int64_t> point(0, WindowMicroseconds);
    const std::vector<std::string> args = { dir.path(), std::to_string(PeriodMicroseconds / 1000), "type" };
    for (int run = 0; run < report.runs; ++run) {
        prepare();
        const int64_t delay = point(random);
        DriverRun result = runProgramKilledAfter(CORVANE_DRAFT_TRIAL_DRIVER, args, delay);
        if (result.killed) {
            ++report.killedMidOperation;
        } else if (result.exitStatus != 0) {
            report.fail(run, "the driver failed by itself (status " + std::to_string(result.exitStatus) + ")");
            continue;
        }
        const std::string problem = check(result.killed ? delay : result.microseconds);
        if (!problem.empty())
            report.fail(run, problem);
    }
    report.write();
    EXPECT_EQ(report.failures, 0) << (report.firstFailures.empty() ? "" : report.firstFailures.front());
    EXPECT_GT(report.killedMidOperation, 0) << "no run was killed while typing";
}

} // namespace
