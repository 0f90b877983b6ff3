// News and mail over TLS against the stack's INN, Dovecot and Postfix, and
// the stack's hostile TLS endpoints (openssl s_server with bad certificates).
#include <gtest/gtest.h>

#include <dirent.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/directory_listing.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "text/textutil.h"

namespace {

// Drives whole news and mail sessions against live servers and judges them by the server replies,
// the status and error texts and the protocol trace. The base fixture fills the process-wide
// settings and points the hooks at its own vectors, which the tests then read. A derived fixture
// adds a mail store and a server mailbox that is emptied around each test. Tables of ports and TLS
// modes run one test body several times; each body sets host and mode before it opens a session or
// sends, because both are taken from the shared settings.
class TlsStack : public ::testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        if (stackValue("CORVANE_TLS").empty())
            GTEST_SKIP() << "the running stack has no TLS servers (restart scripts/stack/start.sh)";
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        resetSettings(settings());
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        setStatusHook([this](const std::string& text) { statuses.push_back(text); });
        setSocketLayerReady(true);
        startNetwork();
        resetFetchMailState();
        resetSendMailState();
        Settings& s = settings();
        s.tlsCaFile = stackValue("CORVANE_TLS_CA_FILE");
        s.user = "tester";
        s.site = stackValue("CORVANE_MAIL_DOMAIN");
        s.maildir = dir.path();
        s.timeout = 30;
        s.newsreaderId = NewsreaderId;
        s.trace = true;
        setTraceSink([this](const std::string& line) { trace.push_back(line); });
    }
    void TearDown() override
    {
        // The hooks capture this fixture, and googletest destroys it after the test, so they must
        // be cleared here. TearDown also runs when SetUp was skipped.
        setErrorHook({});
        setStatusHook({});
        setTraceSink({});
        setSocketLayerReady(false);
    }
    bool shown(const std::string& status) const
    {
        // Matches a whole status text, at whatever point of the test it was shown.
        return std::find(statuses.begin(), statuses.end(), status) != statuses.end();
    }
    void noSecretIn(const std::string& secret) const
    {
        for (const std::string& line : trace)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }

    TempDir dir;
    std::vector<std::string> errors;
    std::vector<std::string> statuses;
    std::vector<std::string> trace;
};

// --- News ------------------------------------------------------------------

struct NewsForm {
    const char* name;
    const char* port; // empty: 119
    TlsMode mode; // Unset: the port decides
};

class NewsOverTls : public TlsStack, public ::testing::WithParamInterface<NewsForm> { };

TEST_P(NewsOverTls, ScanAndReadTheSeededGroup)
{
    const NewsForm& form = GetParam();
    Connection connection;
    NewsSession session(connection);
    // The port string brings its own colon, so the host becomes "news.test.lan" or
    // "news.test.lan:563".
    settings().nntpHost = std::string("news.test.lan") + form.port;
    settings().nntpTls = form.mode;
    NewsSession::OpenResult result = session.open();
    // The list may be empty when this fails, and front() on an empty vector is undefined, hence
    // the test before it.
    ASSERT_TRUE(result.ok) << result.text << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(result.text.substr(0, 3), "200");
    EXPECT_TRUE(shown("Connected to news.test.lan (TLS 1.3)"));
    EXPECT_FALSE(connection.tlsProtocol().empty());

    auto group = std::make_unique<GroupEntry>("misc.test");
    group->setSubscribed(true);
    group->ensureReadState().readTo = 0;
    // The raw pointer is taken before the first insert, which is handed the unique_ptr itself and
    // may leave it empty. The subscribed list gets this plain pointer to the same entry.
    GroupEntry* raw = group.get();
    ASSERT_TRUE(session.allGroups().insert(group));
    ASSERT_TRUE(session.subscribedGroups().insert(raw));
    session.selectGroup(0);
    session.scanGroup();
    // googletest evaluates the streamed text only when the check fails, so front() is not reached
    // with an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // A lower bound, not an equality: PostOverTlsAndFindIt adds articles to this same group, and
    // they pile up over runs.
    EXPECT_GE(session.articles().count(), std::stoi(stackValue("CORVANE_SEED_MISC_COUNT")));
    session.selectArticle(0);
    session.fetchArticle(Wrap::Off, Headers::Full, Rot13::Off, 80);
    EXPECT_GT(session.articleText().count(), 3);
    EXPECT_EQ(session.close().substr(0, 3), "205");
}

const NewsForm newsForms[] = {
    { "StartTlsOn119", "", TlsMode::StartTls },
    { "ImplicitOn563ByDefault", ":563", TlsMode::Unset },
};

// The lambda's string ends the test's name, as in
// Stack/NewsOverTls.ScanAndReadTheSeededGroup/StartTlsOn119, so the table names must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stack, NewsOverTls, ::testing::ValuesIn(newsForms),
    [](const ::testing::TestParamInfo<NewsForm>& info) { return std::string(info.param.name); });

// A post over STARTTLS comes back in a scan over the TLS port.
TEST_F(TlsStack, PostOverTlsAndFindIt)
{
    dir.write("post.msg", "Posted over TLS.\r\n");
    // Process id and time tell this article from those of earlier runs: process 4242 at 1700000000
    // posts "TLS post 4242.1700000000".
    const std::string subject = "TLS post " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    {
        // This scope ends the posting session and its connection before the second pair is made,
        // so the article can only be found through the server.
        Connection connection;
        NewsSession session(connection);
        settings().nntpHost = "news.test.lan";
        settings().nntpTls = TlsMode::StartTls;
        ASSERT_TRUE(session.open().ok);
        PostHeaders headers { "misc.test", subject, "", "", "", "", "" };
        ASSERT_TRUE(session.post(headers, dir.file("post.msg"))) << statuses.back();
        session.close();
    }
    Connection connection;
    NewsSession session(connection);
    settings().nntpHost = "news.test.lan:563";
    settings().nntpTls = TlsMode::Unset;
    ASSERT_TRUE(session.open().ok);
    // The highest number in the group is taken to be the article just posted, so nothing else may
    // post to misc.test in between.
    const std::string reply = sendCommand(connection, "GROUP misc.test").text();
    ASSERT_EQ(reply.substr(0, 3), "211") << reply;
    std::string rest = reply;
    // The reply reads code, count, lowest, highest, group. From "211 12 1 12 misc.test" these
    // three calls drop 211, 12 and 1, and the fourth gives the highest, 12.
    takeNumber(rest);
    takeNumber(rest);
    takeNumber(rest);
    const int32_t last = takeNumber(rest);
    const std::string head = sendCommand(connection, "XHDR Subject " + std::to_string(last)).text();
    ASSERT_EQ(head.substr(0, 3), "221") << head;
    bool complete = false;
    std::string line;
    ASSERT_TRUE(connection.readLine(line, 255, complete));
    EXPECT_EQ(line, std::to_string(last) + " " + subject);
    // The lone dot ends the multi-line reply. One line before it means that exactly one article
    // answered.
    ASSERT_TRUE(connection.readLine(line, 255, complete));
    EXPECT_EQ(line, ".");
    session.close();
}

// The stack's s_server endpoints: each certificate is refused with its reason
// before anything is sent, and no login follows.
struct HostileCase {
    const char* name;
    // Names the stack value that holds the port, not the port itself; the test body looks it up.
    const char* portVariable;
    const char* message;
};

class HostileEndpoint : public TlsStack, public ::testing::WithParamInterface<HostileCase> { };

TEST_P(HostileEndpoint, IsRefusedWithItsReason)
{
    const HostileCase& c = GetParam();
    Connection connection;
    NewsSession session(connection);
    settings().nntpHost = "news.test.lan:" + stackValue(c.portVariable);
    settings().nntpTls = TlsMode::Implicit;
    // With a login configured, a session that went on past the bad certificate would have
    // something to send.
    settings().nntpUsername = "reader";
    settings().nntpPassword = "hostile-secret";
    const NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    // Compares the whole list, so a second error fails the test as well as a wrong text.
    EXPECT_EQ(errors, std::vector<std::string> { c.message });
    EXPECT_FALSE(connection.isConnected());
    for (const std::string& line : trace)
        EXPECT_EQ(line.rfind("C: ", 0), std::string::npos) << line;
}

const HostileCase hostileCases[] = {
    { "Expired", "CORVANE_TLS_EXPIRED_PORT", "news.test.lan: certificate has expired" },
    { "OtherName", "CORVANE_TLS_OTHER_NAME_PORT", "news.test.lan: certificate is for another host name" },
    { "SelfSigned", "CORVANE_TLS_SELF_SIGNED_PORT", "news.test.lan: certificate is not trusted" },
};

INSTANTIATE_TEST_SUITE_P(Stack, HostileEndpoint, ::testing::ValuesIn(hostileCases),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

// --- Mail ----------------------------------------------------------------------

class MailOverTls : public TlsStack {
protected:
    void SetUp() override
    {
        TlsStack::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the stack's values are used.
        if (IsSkipped())
            return;
        maildir = stackValue("CORVANE_POP_MAILDIR");
        Settings& s = settings();
        s.popUsername = stackValue("CORVANE_POP_USER");
        s.popPassword = stackValue("CORVANE_POP_PASS");
        s.smtpUsername = stackValue("CORVANE_SMTP_USER");
        s.smtpPassword = stackValue("CORVANE_SMTP_PASS");
        dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        store.init(dir.path());
        store.loadFolders();
        // Mail left by an interrupted run would upset the "1 of 1" count of the round trip.
        emptyMailbox();
    }
    void TearDown() override
    {
        // After a skipped SetUp maildir is still empty, and the paths would become "/new/",
        // "/cur/" and "/tmp/" at the root of the file system.
        if (!maildir.empty())
            emptyMailbox();
        TlsStack::TearDown();
    }
    void emptyMailbox()
    {
        for (const char* sub : { "/new/", "/cur/", "/tmp/" })
            for (const std::string& name : filesIn(maildir + sub))
                unlink((maildir + sub + name).c_str());
    }
    bool waitForDelivery(int seconds)
    {
        const std::string directory = maildir + "/new";
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // The watch is set before the first listing, so a message arriving between the two still
        // raises an event. Maildir delivery usually renames a finished file into new, hence
        // IN_MOVED_TO.
        inotify_add_watch(fd, directory.c_str(), IN_MOVED_TO | IN_CREATE);
        bool arrived = !filesIn(directory).empty();
        const time_t deadline = time(nullptr) + seconds;
        while (!arrived && time(nullptr) < deadline) {
            pollfd p { fd, POLLIN, 0 };
            // The wait is cut into steps of one second and the directory is listed after each,
            // event or not, so a missed event costs a second at most. The total may run about a
            // second past the deadline.
            if (poll(&p, 1, 1000) > 0) {
                char events[4096];
                // Drains the queued events unread, as the listing decides. The descriptor is
                // non-blocking, so read fails once the queue is empty and the loop ends.
                while (read(fd, events, sizeof events) > 0) { }
            }
            arrived = !filesIn(directory).empty();
        }
        close(fd);
        return arrived;
    }
    std::string recipient() const { return stackValue("CORVANE_POP_USER") + "@" + stackValue("CORVANE_MAIL_DOMAIN"); }

    std::string maildir;
    MailStore store;
};

struct MailForm {
    const char* name;
    // Bare digits, since the test adds the colon; popPort carries its own colon and may be empty,
    // which leaves the port out of the host setting.
    const char* smtpPort;
    TlsMode smtpMode;
    const char* popPort;
    TlsMode popMode;
};

class MailRoundTrip : public MailOverTls, public ::testing::WithParamInterface<MailForm> { };

// Sent with a login over one form of SMTP over TLS, fetched back over one
// form of POP3 over TLS.
TEST_P(MailRoundTrip, SendWithALoginAndFetchItBack)
{
    const MailForm& form = GetParam();
    settings().smtpHost = std::string("mail.test.lan:") + form.smtpPort;
    settings().smtpTls = form.smtpMode;
    settings().popHost = std::string("mail.test.lan") + form.popPort;
    settings().popTls = form.popMode;
    dir.write("body.txt", "Sent over TLS.\r\n");
    ASSERT_TRUE(SendMail(recipient(), std::string("TLS ") + form.name, "", dir.file("body.txt"), false))
        << (errors.empty() ? statuses.back() : errors.front());
    EXPECT_TRUE(shown("Connected to mail.test.lan (TLS 1.3)"));
    // The server accepts a message before it is delivered to the mailbox, so a fetch right after
    // sending could find nothing.
    ASSERT_TRUE(waitForDelivery(20));
    // A value FetchMail would not report, so a call that leaves the result untouched shows up.
    std::string result = "unset";
    FetchMail(result, false, store);
    EXPECT_EQ(result, "1 of 1 messages retrieved.") << (errors.empty() ? "" : errors.front());
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->subject, std::string("TLS ") + form.name);
    EXPECT_TRUE(errors.empty());
    noSecretIn(stackValue("CORVANE_POP_PASS"));
}

const MailForm mailForms[] = {
    { "Submission587ThenStls", "587", TlsMode::StartTls, "", TlsMode::StartTls },
    { "Smtps465ThenPop3s", "465", TlsMode::Unset, ":995", TlsMode::Unset },
};

INSTANTIATE_TEST_SUITE_P(Stack, MailRoundTrip, ::testing::ValuesIn(mailForms),
    [](const ::testing::TestParamInfo<MailForm>& info) { return std::string(info.param.name); });

TEST_F(MailOverTls, RefusedLoginSendsNothing)
{
    settings().smtpHost = "mail.test.lan:587";
    settings().smtpTls = TlsMode::StartTls;
    // Replaces the right password from SetUp while the user name stays, so a login is still tried.
    settings().smtpPassword = "wrong-password";
    dir.write("body.txt", "Never sent.\r\n");
    EXPECT_FALSE(SendMail(recipient(), "Refused", "", dir.file("body.txt"), false));
    ASSERT_EQ(errors.size(), 1u);
    // Only the beginning is compared, up to SMTP's code 535 for failed authentication; the
    // server's own wording may follow.
    EXPECT_EQ(errors[0].rfind("mail.test.lan refused the SMTP login: 535", 0), 0u) << errors[0];
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("MAIL FROM"), std::string::npos) << line;
}

// Submission requires a login: without one the server refuses the mail.
TEST_F(MailOverTls, SubmissionWithoutALoginIsRefused)
{
    settings().smtpHost = "mail.test.lan:587";
    settings().smtpTls = TlsMode::StartTls;
    settings().smtpUsername.clear();
    dir.write("body.txt", "Never sent.\r\n");
    EXPECT_FALSE(SendMail(recipient(), "No login", "", dir.file("body.txt"), false));
    // Shows that the TLS connection was made, so the failure above is not just a server that could
    // not be reached.
    EXPECT_TRUE(shown("Connected to mail.test.lan (TLS 1.3)"));
}

} // namespace
