// Kill trial of a POP3 fetch of 50 messages from the stack's Dovecot (its
// trials mailbox). After each kill every message must be whole in "Incoming
// Mail" or still on the server; after the next, uninterrupted fetch every
// message is in the folder exactly once and the server is empty.
#include "kill_trial.h"
#include "trials_mailbox.h"

#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MessageCount = 50;
const char* const FolderName = "MAIL0001.MFL";

class FetchTrialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        maildir = stackValue("CORVANE_TRIALS_POP_MAILDIR");
        if (maildir.empty())
            GTEST_SKIP() << "the stack has no trials mailbox (CORVANE_TRIALS_POP_USER)";
        lock = std::make_unique<TrialsMailboxLock>(maildir);
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setenv("trial_pop_host", stackValue("CORVANE_POP_HOST").c_str(), 1);
        setenv("trial_pop_user", stackValue("CORVANE_TRIALS_POP_USER").c_str(), 1);
        setenv("trial_pop_pass", stackValue("CORVANE_TRIALS_POP_PASS").c_str(), 1);
        mailDir = dir.path() + "mail/";
    }

    void TearDown() override
    {
        if (!maildir.empty())
            TrialsMailbox(maildir).empty();
    }

    void prepare()
    {
        removeTree(mailDir);
        ::mkdir(mailDir.c_str(), 0700);
        writeWholeFile(mailDir + FolderName, "/title Incoming Mail\r\n");
        TrialsMailbox(maildir).seed(MessageCount);
    }

    TempDir dir;
    std::unique_ptr<TrialsMailboxLock> lock;
    std::string maildir;
    std::string mailDir;
};

TEST_F(FetchTrialTest, FetchOfFiftyMessagesKilledAnywhere)
{
    const std::vector<std::string> args = { "fetch", mailDir };
    prepare();
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    ASSERT_EQ(whole.output, "50 of 50 messages retrieved.\n");
    ASSERT_TRUE(TrialsMailbox(maildir).ids().empty());
    std::map<int, std::string> expected;
    for (const StoredMessage& message : splitFolder(readWholeFile(mailDir + FolderName)).messages)
        expected[trialsMessageId(message.text)] = message.text;
    ASSERT_EQ(expected.size(), size_t(MessageCount));

    TrialReport report = killRepeatedly(
        "POP3 fetch (50 messages, Dovecot)",
        "after the kill each message is whole in Incoming Mail at most once, or still on the server; after the "
        "next fetch each is in the folder, whole and once, and the server is empty",
        args, whole.microseconds + whole.microseconds / 10, [&] { prepare(); },
        [&]() -> std::string {
            std::map<int, int> stored;
            std::string problem = storedTrialsMessages(readWholeFile(mailDir + FolderName), expected, stored, false);
            if (!problem.empty())
                return "after the kill: " + problem;
            std::map<int, int> onServer = TrialsMailbox(maildir).ids();
            for (int i = 0; i < MessageCount; ++i) {
                if (stored[i] > 1)
                    return "after the kill: message " + std::to_string(i) + " stored twice";
                if (stored[i] == 0 && onServer[i] == 0)
                    return "message " + std::to_string(i) + " is lost: neither stored nor on the server";
            }
            DriverRun again = runDriver(args);
            if (again.exitStatus != 0)
                return "the next fetch failed: " + again.output;
            stored.clear();
            problem = storedTrialsMessages(readWholeFile(mailDir + FolderName), expected, stored, true);
            if (!problem.empty())
                return "after the next fetch: " + problem;
            // Stored before the kill but not yet deleted on the server (a
            // POP3 server deletes only at QUIT): the next fetch knows it by
            // its recorded digest and deletes it without storing it again.
            for (int i = 0; i < MessageCount; ++i) {
                if (stored[i] == 0)
                    return "after the next fetch message " + std::to_string(i) + " is not stored";
                if (stored[i] > 1)
                    return "the next fetch stored message " + std::to_string(i) + " a second time";
            }
            if (!TrialsMailbox(maildir).ids().empty())
                return "the server still holds messages after the next fetch";
            return "";
        });
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

} // namespace
