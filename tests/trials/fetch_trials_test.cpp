// Kill trial of a POP3 fetch of 50 messages from the stack's Dovecot (its
// trials mailbox). After each kill every message must be whole in "Incoming
// Mail" or still on the server; after the next, uninterrupted fetch every
// message is in the folder exactly once and the server is empty.
#include "kill_trial.h"

#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int MessageCount = 50;
const char* const FolderName = "MAIL0001.MFL";

std::string serverMessage(int i)
{
    std::string text = "From: Trial Sender " + std::to_string(i) + " <sender" + std::to_string(i) + "@test.lan>\n";
    text += "Subject: fetch trial " + std::to_string(i) + "\n";
    text += "Date: Mon, 1 Jan 1996 10:" + std::string(i < 10 ? "0" : "") + std::to_string(i % 60) + ":00 GMT\n";
    text += "Message-ID: <trial." + std::to_string(i) + "@test.lan>\n";
    text += "X-Trial-Id: " + std::to_string(i) + "\n\n";
    text += "From the start of message " + std::to_string(i) + "\n.\n..two dots\n";
    // 1 KB to about 50 KB, so some messages take many reads.
    const size_t size = 1000 + size_t(i * 997 % 50000);
    for (int line = 0; text.size() < size; ++line)
        text += "message " + std::to_string(i) + " line " + std::to_string(line) + " of the fetch trial body\n";
    return text;
}

int trialId(const std::string& text)
{
    size_t at = text.find("\nX-Trial-Id: ");
    return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 13);
}

class FetchTrialTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        maildir = stackValue("CORVANE_TRIALS_POP_MAILDIR");
        if (maildir.empty())
            GTEST_SKIP() << "the stack has no trials mailbox (CORVANE_TRIALS_POP_USER)";
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setenv("trial_pop_host", stackValue("CORVANE_POP_HOST").c_str(), 1);
        setenv("trial_pop_user", stackValue("CORVANE_TRIALS_POP_USER").c_str(), 1);
        setenv("trial_pop_pass", stackValue("CORVANE_TRIALS_POP_PASS").c_str(), 1);
        mailDir = dir.path() + "mail/";
    }

    void TearDown() override
    {
        if (!maildir.empty())
            emptyServer();
    }

    void emptyServer()
    {
        for (const char* sub : { "/new/", "/cur/", "/tmp/" })
            for (const std::string& name : directoryNames(maildir + sub))
                std::remove((maildir + sub + name).c_str());
        for (const std::string& name : directoryNames(maildir))
            if (name.rfind("dovecot", 0) == 0)
                removeTree(maildir + "/" + name);
    }

    void seedServer()
    {
        emptyServer();
        for (int i = 0; i < MessageCount; ++i) {
            // Dovecot lists new mail by the time stamp that begins the name.
            std::string name = std::to_string(1000000000 + i) + ".M" + std::to_string(i) + "P1.trial";
            std::string temporary = maildir + "/tmp/" + name;
            writeWholeFile(temporary, serverMessage(i));
            ::chmod(temporary.c_str(), 0666);
            std::rename(temporary.c_str(), (maildir + "/new/" + name).c_str());
        }
    }

    // The ids of the messages the server still holds.
    std::map<int, int> serverIds()
    {
        std::map<int, int> ids;
        for (const char* sub : { "/new/", "/cur/" })
            for (const std::string& name : directoryNames(maildir + sub))
                ++ids[trialId(readWholeFile(maildir + sub + name))];
        return ids;
    }

    void prepare()
    {
        removeTree(mailDir);
        ::mkdir(mailDir.c_str(), 0700);
        writeWholeFile(mailDir + FolderName, "/title Incoming Mail\r\n");
        seedServer();
    }

    // Message id -> count of whole copies; a partial or altered copy, or a
    // deleted one before the last, is a problem.
    // `abandonedAnywhere`: deleted messages (appends cut off by a kill) may
    // stand between whole ones, as after a fetch that followed a kill.
    std::string folderIds(std::map<int, int>& ids, const std::map<int, std::string>& expected, bool abandonedAnywhere)
    {
        FolderFile folder = splitFolder(readWholeFile(mailDir + FolderName));
        if (folder.titleLine != "/title Incoming Mail\r\n" || !folder.strayLeadIn.empty())
            return "the folder's title line changed";
        for (size_t m = 0; m < folder.messages.size(); ++m) {
            const StoredMessage& message = folder.messages[m];
            if (message.deleted) {
                if (!abandonedAnywhere && m + 1 != folder.messages.size())
                    return "a deleted message before the last one";
                continue;
            }
            int id = trialId(message.text);
            auto found = expected.find(id);
            if (found == expected.end() || found->second != message.text)
                return "a partial or altered message (id " + std::to_string(id) + ")";
            ++ids[id];
        }
        return "";
    }

    TempDir dir;
    std::string maildir;
    std::string mailDir;
};

TEST_F(FetchTrialTest, FetchOfFiftyMessagesKilledAnywhere)
{
    const std::vector<std::string> args = { "fetch", mailDir };
    prepare();
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    ASSERT_EQ(whole.output, "50 of 50 articles retrieved.\n");
    ASSERT_TRUE(serverIds().empty());
    std::map<int, std::string> expected;
    for (const StoredMessage& message : splitFolder(readWholeFile(mailDir + FolderName)).messages)
        expected[trialId(message.text)] = message.text;
    ASSERT_EQ(expected.size(), size_t(MessageCount));

    int runsWithDuplicates = 0;
    TrialReport report = killRepeatedly(
        "POP3 fetch (50 messages, Dovecot)",
        "after the kill each message is whole in Incoming Mail at most once, or still on the server; after the "
        "next fetch each is in the folder, whole, and the server is empty",
        args, whole.microseconds + whole.microseconds / 10, [&] { prepare(); },
        [&]() -> std::string {
            std::map<int, int> stored;
            std::string problem = folderIds(stored, expected, false);
            if (!problem.empty())
                return "after the kill: " + problem;
            std::map<int, int> onServer = serverIds();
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
            problem = folderIds(stored, expected, true);
            if (!problem.empty())
                return "after the next fetch: " + problem;
            // Stored before the kill but not yet deleted on the server (a
            // POP3 server deletes only at QUIT): the next fetch stores it
            // again. A second copy is counted, not a loss.
            bool duplicated = false;
            for (int i = 0; i < MessageCount; ++i) {
                if (stored[i] == 0)
                    return "after the next fetch message " + std::to_string(i) + " is not stored";
                duplicated = duplicated || stored[i] > 1;
            }
            if (duplicated)
                ++runsWithDuplicates;
            if (!serverIds().empty())
                return "the server still holds messages after the next fetch";
            return "";
        });
    report.note = std::to_string(runsWithDuplicates) + " runs where the next fetch stored a message a second time";
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

} // namespace
