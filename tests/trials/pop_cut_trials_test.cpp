// Cut trial of a POP3 fetch from the stack's Dovecot (its trials mailbox):
// the relay closes or resets the connection after a random number of bytes in
// a random direction. After each cut no message in "Incoming Mail" is partial
// or there twice, every message is stored or still on the server, the fetch
// reports failure exactly when the cut came before the conversation's end,
// and the next fetch stores the rest, each once, and empties the server.
#include "cutting_proxy.h"
#include "kill_trial.h"
#include "trials_mailbox.h"

#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "support/net_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <ostream>
#include <random>
#include <sys/stat.h>

namespace {

constexpr int MessageCount = 12;
const char* const FolderName = "MAIL0001.MFL";
const std::string WholeResult
    = std::to_string(MessageCount) + " of " + std::to_string(MessageCount) + " messages retrieved.";

struct FetchMode {
    const char* name;
    bool readOnly;
};

void PrintTo(const FetchMode& mode, std::ostream* out)
{
    *out << mode.name;
}

class PopCutTrial : public NetTest, public ::testing::WithParamInterface<FetchMode> {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CORVANE_REQUIRE_STACK();
        maildir = stackValue("CORVANE_TRIALS_POP_MAILDIR");
        if (maildir.empty())
            GTEST_SKIP() << "the stack has no trials mailbox (CORVANE_TRIALS_POP_USER)";
        lock = std::make_unique<TrialsMailboxLock>(maildir);
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        proxy = std::make_unique<CuttingProxy>(stackValue("CORVANE_POP_HOST"), 110);
        ASSERT_TRUE(proxy->ok());
        settings().popUsername = stackValue("CORVANE_TRIALS_POP_USER");
        settings().popPassword = stackValue("CORVANE_TRIALS_POP_PASS");
        settings().timeout = 30;
        mailDir = dir.path() + "mail/";
        settings().maildir = mailDir;
    }

    void TearDown() override
    {
        if (lock)
            TrialsMailbox(maildir).empty();
        resetFetchMailState();
        NetTest::TearDown();
    }

    void prepare()
    {
        removeTree(mailDir);
        ::mkdir(mailDir.c_str(), 0700);
        writeWholeFile(mailDir + FolderName, "/title Incoming Mail\r\n");
        TrialsMailbox(maildir).seed(MessageCount);
    }

    std::string fetch(bool throughProxy)
    {
        settings().popHost = throughProxy ? proxy->hostSetting() : stackValue("CORVANE_POP_HOST");
        resetFetchMailState();
        statuses.clear();
        MailStore store;
        store.init(mailDir);
        store.loadFolders();
        std::string result;
        FetchMail(result, GetParam().readOnly, store);
        return result;
    }

    std::string folder() { return readWholeFile(mailDir + FolderName); }

    TempDir dir;
    std::string maildir;
    std::string mailDir;
    std::unique_ptr<TrialsMailboxLock> lock;
    std::unique_ptr<CuttingProxy> proxy;
};

// Where the last line of a transcript begins.
size_t lastLineAt(const std::string& transcript)
{
    size_t end = transcript.size() >= 2 ? transcript.size() - 2 : 0;
    size_t at = transcript.rfind("\r\n", end == 0 ? 0 : end - 1);
    return at == std::string::npos ? 0 : at + 2;
}

// `part` is as long as the start of `whole` and the same but for the digits
// of unique ids (hexadecimal, of one width), which a mailbox seeded afresh
// numbers anew.
bool beginsAlike(const std::string& whole, const std::string& part)
{
    if (part.size() > whole.size())
        return false;
    auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    for (size_t i = 0; i < part.size(); ++i)
        if (part[i] != whole[i] && !(hex(part[i]) && hex(whole[i])))
            return false;
    return true;
}

TEST_P(PopCutTrial, FetchCutAtAnyByte)
{
    const bool readOnly = GetParam().readOnly;
    prepare();
    proxy->passNext();
    ASSERT_EQ(fetch(true), WholeResult);
    const RelayedConnection whole = proxy->first();
    ASSERT_FALSE(whole.cut);
    ASSERT_EQ(TrialsMailbox(maildir).ids().size(), readOnly ? size_t(MessageCount) : 0u);
    std::map<int, std::string> expected;
    for (const StoredMessage& message : splitFolder(folder()).messages)
        expected[trialsMessageId(message.text)] = message.text;
    ASSERT_EQ(expected.size(), size_t(MessageCount));
    // The fetch has done its work once QUIT goes out; a cut after that point
    // loses only the deletions, which the server makes at QUIT. A deleting
    // fetch keeps the digests of what it stored until QUIT is answered, and
    // a read-only one records each message stored (by its UIDL) at once, so
    // either way the next fetch stores each message the cut one did not, and
    // no other.
    const size_t quitSent = whole.toServer.rfind("QUIT\r\n");
    ASSERT_NE(quitSent, std::string::npos);
    const size_t quitAnswered = lastLineAt(whole.toClient);

    const uint32_t seed = trialSeed();
    std::mt19937 random(seed);
    TrialReport report;
    report.kind = std::string(readOnly ? "POP3 read-only" : "POP3") + " fetch cut (" + std::to_string(MessageCount)
        + " messages, Dovecot)";
    report.checked = std::string("no partial or doubled message in Incoming Mail, each message stored or still on "
                                 "the server, failure reported (an empty result) exactly when cut before QUIT; ")
        + (readOnly ? "the next read-only fetch stores each of the rest once and the server keeps all"
                    : "the next fetch stores each of the rest once and empties the server");
    report.seed = seed;
    report.runs = trialRuns(10);
    int failedFetches = 0;
    for (int run = 0; run < report.runs; ++run) {
        const auto [direction, bytes, style, where] = drawCut(whole, random);
        prepare();
        proxy->cutNext(direction, bytes, style);
        settings().timeout = style == CutStyle::Silent ? SilentCutTimeout : 30;
        const std::string result = fetch(true);
        settings().timeout = 30;
        const RelayedConnection relayed = proxy->first();
        if (relayed.cut)
            ++report.killedMidOperation;
        if (!beginsAlike(whole.toServer, relayed.toServer) || !beginsAlike(whole.toClient, relayed.toClient)) {
            report.fail(run, where + "the conversation differs from the uncut one");
            continue;
        }
        const bool finished = size_t(bytes) >= (direction == CutDirection::ToServer ? quitSent : quitAnswered);
        if (result != (finished ? WholeResult : "")) {
            report.fail(run, where + "the fetch reported \"" + result + "\"");
            continue;
        }
        // An empty result is what the mail window turns into "Error
        // retrieving mail".
        if (result.empty())
            ++failedFetches;
        std::map<int, int> stored;
        std::string problem = storedTrialsMessages(folder(), expected, stored, false);
        if (!problem.empty()) {
            report.fail(run, where + problem);
            continue;
        }
        std::map<int, int> onServer = TrialsMailbox(maildir).ids();
        for (int i = 0; i < MessageCount && problem.empty(); ++i) {
            if (stored[i] > 1)
                problem = "message " + std::to_string(i) + " stored twice";
            else if (stored[i] == 0 && onServer[i] == 0)
                problem = "message " + std::to_string(i) + " is lost: neither stored nor on the server";
        }
        if (problem.empty()) {
            const std::string again = fetch(false);
            stored.clear();
            problem = storedTrialsMessages(folder(), expected, stored, false);
            if (again.empty())
                problem = "the next fetch failed";
            for (int i = 0; i < MessageCount && problem.empty(); ++i)
                if (stored[i] == 0)
                    problem = "after the next fetch message " + std::to_string(i) + " is not stored";
                else if (stored[i] > 1)
                    problem = std::string("the next ") + (readOnly ? "read-only " : "") + "fetch stored message "
                        + std::to_string(i) + " again";
            const size_t left = TrialsMailbox(maildir).ids().size();
            if (problem.empty() && left != (readOnly ? size_t(MessageCount) : 0u))
                problem = "the server holds " + std::to_string(left) + " messages after the next fetch";
        }
        if (!problem.empty())
            report.fail(run, where + problem);
    }
    report.note = std::to_string(failedFetches) + " fetches reported failure";
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, PopCutTrial,
    ::testing::Values(FetchMode { "deleting", false }, FetchMode { "readOnly", true }),
    [](const ::testing::TestParamInfo<FetchMode>& info) { return std::string(info.param.name); });

} // namespace
