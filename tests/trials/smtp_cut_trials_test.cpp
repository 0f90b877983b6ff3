// Cut trial of sending mail through the stack's Postfix to the trials
// mailbox: the relay closes or resets the connection after a random number of
// bytes in a random direction. POST.LOG then holds only whole entries; the
// send reports success only for a mail the server took, and shows the lost
// reply of a failed one; and, once Postfix has delivered, the mailbox holds
// exactly the mails whose data the server got in full (each once, with the
// body POST.LOG holds).
#include "cutting_proxy.h"
#include "kill_trial.h"
#include "post_log_entries.h"
#include "trials_mailbox.h"

#include "mail/send_mail.h"
#include "net/command_exchange.h"
#include "support/net_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Message-ID -> body (LF line ends) of the mails delivered to a Maildir.
std::map<std::string, std::vector<std::string>> deliveredMails(const std::string& maildir)
{
    std::map<std::string, std::vector<std::string>> mails;
    for (const char* sub : { "/new/", "/cur/" })
        for (const std::string& name : directoryNames(maildir + sub)) {
            const std::string text = readWholeFile(maildir + sub + name);
            size_t id = text.find("\nMessage-ID: ");
            size_t body = text.find("\n\n");
            if (id == std::string::npos || body == std::string::npos)
                continue;
            id += 13;
            mails[text.substr(id, text.find('\n', id) - id)].push_back(text.substr(body + 2));
        }
    return mails;
}

class SmtpCutTrial : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        CORVANE_REQUIRE_STACK();
        maildir = stackValue("CORVANE_TRIALS_POP_MAILDIR");
        to = stackValue("CORVANE_TRIALS_MAIL_TO");
        // A stack started before Postfix took mail for the trials mailbox
        // does not name the address; the first send shows whether it does.
        if (to.empty())
            to = stackValue("CORVANE_TRIALS_POP_USER") + "@" + stackValue("CORVANE_MAIL_DOMAIN");
        if (maildir.empty())
            GTEST_SKIP() << "the stack has no trials mailbox (CORVANE_TRIALS_POP_USER)";
        lock = std::make_unique<TrialsMailboxLock>(maildir);
        TrialsMailbox(maildir).empty();
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        proxy = std::make_unique<CuttingProxy>(stackValue("CORVANE_SMTP_HOST"), 25);
        ASSERT_TRUE(proxy->ok());
        settings().smtpHost = proxy->hostSetting();
        settings().maildir = dir.path();
        settings().user = "cuts";
        settings().site = "test.lan";
        settings().fullname = "Cut Trial";
        settings().timeout = 30;
        startNetwork();
        // Identifiers of one width, so that every run sends as many bytes.
        writeWholeFile(dir.file("NEWS.ID"), "1000000\r\n");
        std::string body = "A mail of the cut trial.\r\n.\r\n..two dots\r\nFrom the start\r\n";
        for (int line = 0; line < 60; ++line)
            body += "line " + std::to_string(line) + " of the mail, long enough to take a few packets in all\r\n";
        writeWholeFile(dir.file("mail.txt"), body);
    }

    void TearDown() override
    {
        if (lock)
            TrialsMailbox(maildir).empty();
        resetSendMailState();
        NetTest::TearDown();
    }

    bool send(int run)
    {
        resetSendMailState();
        statuses.clear();
        char subject[32];
        std::snprintf(subject, sizeof subject, "cut trial %04d", run);
        return SendMail(to, subject, "", dir.file("mail.txt"), false);
    }

    // Waits (at most a minute, woken by the Maildir's changes) until every
    // mail of `expected` has been delivered.
    std::map<std::string, std::vector<std::string>> awaitDelivery(const std::set<std::string>& expected)
    {
        const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        if (watch >= 0)
            inotify_add_watch(watch, (maildir + "/new").c_str(), IN_MOVED_TO | IN_CREATE);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        std::map<std::string, std::vector<std::string>> delivered;
        for (;;) {
            delivered = deliveredMails(maildir);
            bool all = true;
            for (const std::string& id : expected)
                all = all && delivered.count(id);
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (all || left.count() <= 0 || watch < 0)
                break;
            pollfd changed { watch, POLLIN, 0 };
            if (::poll(&changed, 1, int(left.count())) > 0) {
                char events[4096];
                while (::read(watch, events, sizeof events) > 0) { }
            }
        }
        if (watch >= 0)
            ::close(watch);
        return delivered;
    }

    TempDir dir;
    std::string maildir;
    std::string to;
    std::unique_ptr<TrialsMailboxLock> lock;
    std::unique_ptr<CuttingProxy> proxy;
};

TEST_F(SmtpCutTrial, SendCutAtAnyByte)
{
    writeWholeFile(dir.file("POST.LOG"), "");
    proxy->passNext();
    const bool sentWhole = send(0);
    const RelayedConnection whole = proxy->first();
    if (!sentWhole && stackValue("CORVANE_TRIALS_MAIL_TO").empty()
        && whole.toClient.find("\r\n550 ") != std::string::npos)
        GTEST_SKIP() << "the stack's Postfix takes no mail for " << to << " (a stack started by an older start.sh)";
    ASSERT_TRUE(sentWhole);
    ASSERT_FALSE(whole.cut);
    const std::vector<PostLogEntry> first = postLogEntries(readWholeFile(dir.file("POST.LOG")), "To: ");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(first[0].whole);
    // The server has the mail once the data's final "." reached it; the
    // client sends the data only after the whole 354 reply reached it.
    const size_t dataEnd = whole.toServer.find("\r\n.\r\n");
    const size_t dataAnswered = whole.toClient.find("\r\n", whole.toClient.find("\r\n354 ") + 2);
    ASSERT_NE(dataEnd, std::string::npos);
    ASSERT_NE(dataAnswered, std::string::npos);
    std::set<std::string> expected { first[0].messageId };
    std::map<std::string, std::string> logged { { first[0].messageId, bodyText(first[0].body) } };

    const uint32_t seed = trialSeed();
    std::mt19937 random(seed);
    TrialReport report;
    report.kind = "SMTP send cut (Postfix)";
    report.checked = "POST.LOG holds only whole entries, success only for a mail the server took, a failed send "
                     "shows the lost reply on the status line, and the mailbox holds exactly the mails whose data "
                     "reached the server, once each, with POST.LOG's body";
    report.seed = seed;
    report.runs = trialRuns(10);
    int sent = 0;
    std::map<std::string, int> runOf;
    for (int run = 1; run <= report.runs; ++run) {
        const auto [direction, bytes, style, where] = drawCut(whole, random);
        writeWholeFile(dir.file("POST.LOG"), "");
        proxy->cutNext(direction, bytes, style);
        settings().timeout = style == CutStyle::Silent ? SilentCutTimeout : 30;
        const bool reported = send(run);
        settings().timeout = 30;
        const RelayedConnection relayed = proxy->first();
        if (relayed.cut)
            ++report.killedMidOperation;
        const bool taken
            = direction == CutDirection::ToServer ? size_t(bytes) >= dataEnd + 5 : size_t(bytes) >= dataAnswered + 2;
        std::vector<PostLogEntry> mails = postLogEntries(readWholeFile(dir.file("POST.LOG")), "To: ");
        std::string problem;
        for (const PostLogEntry& mail : mails)
            if (!mail.whole)
                problem = "a partial entry in POST.LOG";
        if (problem.empty() && taken && mails.size() != 1)
            problem = "the server took the mail, but POST.LOG holds " + std::to_string(mails.size()) + " entries";
        if (problem.empty() && reported && !taken)
            problem = "reported as sent, but the server cannot have taken it";
        // The mail dialog says the send failed; the reason is on the status
        // line.
        if (problem.empty() && !reported && std::none_of(statuses.begin(), statuses.end(), [](const std::string& text) {
                return text == ReplyTimeOut || text == ReplyNotConnected;
            }))
            problem = "the failed send showed no reply on the status line";
        if (reported)
            ++sent;
        if (problem.empty() && taken) {
            expected.insert(mails[0].messageId);
            runOf[mails[0].messageId] = run;
        }
        for (const PostLogEntry& mail : mails)
            logged[mail.messageId] = bodyText(mail.body);
        if (!problem.empty())
            report.fail(run, where + problem);
    }

    const std::map<std::string, std::vector<std::string>> delivered = awaitDelivery(expected);
    for (const std::string& id : expected)
        if (!delivered.count(id))
            report.fail(runOf[id], "the mail " + id + " never arrived");
    for (const auto& [id, bodies] : delivered) {
        if (!expected.count(id))
            report.fail(-1, "the mailbox holds " + id + ", whose data the server never got in full");
        else if (bodies.size() != 1)
            report.fail(runOf[id], "the mailbox holds " + id + " " + std::to_string(bodies.size()) + " times");
        else if (bodies[0] != logged[id])
            report.fail(runOf[id], "the body of " + id + " differs from POST.LOG");
    }
    report.note
        = std::to_string(sent) + " reported as sent, " + std::to_string(expected.size() - 1) + " taken by the server";
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    EXPECT_GT(report.killedMidOperation, 0);
}

} // namespace
