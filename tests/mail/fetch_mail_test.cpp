#include "mail/fetch_mail.h"

#include "mail/mail_store.h"
#include "mail_test_util.h"
#include "net/net_fixture.h"
#include "net/scripted_server.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

const std::string Date1 = "Mon, 1 Jan 1996 10:00:00 GMT";

class FetchMailTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        resetFetchMailState();
        settings().popUsername = "user1";
        settings().popPassword = "secret";
        settings().trace = true;
        mailDir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        store.init(mailDir.path());
        store.loadFolders();
    }
    // Runs one fetch against the script and checks the script was used up.
    std::string fetch(const std::string& script, bool readOnly = false, Feed feed = Feed::Whole)
    {
        ScriptedServer server(script, feed, 7);
        settings().popHost = "127.0.0.1:" + std::to_string(server.port());
        std::string result = "unset";
        FetchMail(result, readOnly, store);
        EXPECT_EQ(server.problems(), "");
        return result;
    }
    std::string folder() const { return mailDir.read("MAIL0001.MFL"); }

    TempDir excelan;
    TempDir mailDir;
    MailStore store;
};

const std::string Login = "S: +OK POP3 ready\n"
                          "C: USER user1\n"
                          "S: +OK\n"
                          "C: PASS secret\n"
                          "S: +OK Logged in.\n";

std::string retrieval(int i, const std::string& lines)
{
    return "C: RETR " + std::to_string(i) + "\nS: +OK message follows\n" + lines + "S: .\n";
}

const std::string Message1 = "S: From: First Last <user1@site1>\n"
                             "S: Date: "
    + Date1
    + "\n"
      "S: Subject: One\n"
      "S:\n"
      "S: From the start\n"
      "S: ..hidden\n"
      "S: ...\n";
const std::string Message2 = "S: Subject: Two\n"
                             "S: Date: Tue, 2 Jan 1996 10:00:00 GMT\n"
                             "S:\n"
                             "S: second body\n";
const std::string Message3 = "S: From: third@site3\n"
                             "S: Subject: Three\n"
                             "S:\n"
                             "S: third body\n";

const std::string Stored1 = crlfLines({ "From First " + Date1, "From: First Last <user1@site1>", "Date: " + Date1,
    "Subject: One", "", ">From the start", ".hidden", ".." });

class FetchMailFeeds : public FetchMailTest, public ::testing::WithParamInterface<Feed> { };

TEST_P(FetchMailFeeds, StoresEachMessageThenDeletesIt)
{
    std::string result = fetch(Login + "C: STAT\nS: +OK 3 420\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\n"
            + retrieval(2, Message2) + "C: DELE 2\nS: +OK\n" + retrieval(3, Message3) + "C: DELE 3\nS: +OK\n"
            + "C: QUIT\nS: +OK Logging out.\n",
        false, GetParam());
    EXPECT_EQ(result, "3 of 3 articles retrieved.");
    EXPECT_EQ(folder(),
        "/title Incoming Mail\r\n" + Stored1
            + crlfLines({ "From  Tue, 2 Jan 1996 10:00:00 GMT", "Subject: Two", "Date: Tue, 2 Jan 1996 10:00:00 GMT",
                "", "second body" })
            + crlfLines({ "From third@site3 ", "From: third@site3", "Subject: Three", "", "third body" }));
    EXPECT_EQ(mailDir.read("pop.tmp"), crlfLines({ "From: third@site3", "Subject: Three", "", "third body" }));
    EXPECT_EQ(store.currentFolder()->title, "Incoming Mail");
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 3);

    // The password reaches neither the status line nor the trace.
    for (const std::string& text : statuses)
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
    bool passTraced = false;
    for (const std::string& line : trace) {
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
        passTraced = passTraced || line.rfind("C: PASS ", 0) == 0;
    }
    EXPECT_TRUE(passTraced);
    EXPECT_TRUE(errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Feeds, FetchMailFeeds, ::testing::Values(Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks),
    [](const auto& info) { return std::string(feedName(info.param)); });

TEST_F(FetchMailTest, EmptyMailbox)
{
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 0 0\nC: QUIT\nS: +OK\n"), "You have no mail.");
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
}

TEST_F(FetchMailTest, ReadOnlySkipsMarkedMessagesAndDeletesNothing)
{
    const std::string top1 = "C: TOP 1 0\nS: +OK\nS: Subject: One\nS:\nS: .\n";
    const std::string top2 = "C: TOP 2 0\nS: +OK\nS: Subject: Two\nS: STATUS: Ro\nS:\nS: .\n";
    const std::string top3 = "C: TOP 3 0\nS: +OK\nS: Subject: Three\nS:\nS: .\n";
    std::string result = fetch(Login + "C: STAT\nS: +OK 3 420\n" + top1 + retrieval(1, Message1) + top2 + top3
            + retrieval(3, Message3) + "C: QUIT\nS: +OK\n",
        true);
    EXPECT_EQ(result, "2 of 3 articles retrieved.");
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 2);

    // Every message marked: no mail although the mailbox is not empty.
    const std::string marked = "C: TOP 1 0\nS: +OK\nS: Status: RO\nS: .\n";
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 1 100\n" + marked + "C: QUIT\nS: +OK\n", true), "You have no mail.");
}

TEST_F(FetchMailTest, WrongPasswordEndsTheFetch)
{
    std::string result = fetch("S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\n"
                               "S: -ERR [AUTH] Authentication failed.\nC: QUIT\nS: +OK\n");
    EXPECT_EQ(result, "");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "-ERR [AUTH] Authentication failed."), statuses.end());
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
}

TEST_F(FetchMailTest, WrongServiceGreeting)
{
    EXPECT_EQ(fetch("S: 200 news.test.lan ready\nC: QUIT\nS: 205 bye\n"), "");
}

TEST_F(FetchMailTest, DropInTheMiddleOfRetrKeepsWhatWasStored)
{
    std::string result = fetch(Login + "C: STAT\nS: +OK 2 420\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\n"
        + "C: RETR 2\nS: +OK\nS: Subject: Two\nS:\nS: first half\n-- close\n");
    EXPECT_EQ(result, "");
    // Message 1 stays stored; nothing of message 2 reached the folder.
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n" + Stored1);
}

TEST_F(FetchMailTest, SilenceBeyondTheTimeOut)
{
    settings().timeout = 1;
    std::string result;
    {
        FastClock clock(2);
        // The server never answers STAT; the client gives up and closes
        // without QUIT: a late answer to STAT would pose as QUIT's.
        result = fetch(Login + "C: STAT\n-- silent\n");
    }
    EXPECT_EQ(result, "");
}

TEST_F(FetchMailTest, NoIncomingMailFolderLeavesTheMessageOnTheServer)
{
    mailDir.write("MAIL0001.MFL", "/title Other\r\n");
    store.loadFolders();
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 1 100\n" + retrieval(1, Message1) + "C: QUIT\nS: +OK\n"), "");
    EXPECT_EQ(folder(), "/title Other\r\n");
}

TEST_F(FetchMailTest, HostileMessages)
{
    const std::string longLine(2000, 'w');
    const std::string dotPiece = std::string(255, 'a') + ".";
    // No header at all, a 2000-byte line, and a line whose 256th byte is a
    // lone "." that arrives as a piece of its own.
    const std::string lines = "S:\nS: " + longLine + "\nS: " + dotPiece + "\nS: From inside\nS: after\n";
    std::string result
        = fetch(Login + "C: STAT\nS: +OK 1 3000\n" + retrieval(1, lines) + "C: DELE 1\nS: +OK\n" + "C: QUIT\nS: +OK\n");
    EXPECT_EQ(result, "1 of 1 articles retrieved.");
    std::string expected = "/title Incoming Mail\r\nFrom  \r\n\r\n";
    for (size_t at = 0; at < longLine.size(); at += 255)
        expected += longLine.substr(at, 255) + "\r\n";
    expected += std::string(255, 'a') + "\r\n.\r\n>From inside\r\nafter\r\n";
    EXPECT_EQ(folder(), expected);
}

TEST_F(FetchMailTest, RefusedConnection)
{
    settings().popHost = "127.0.0.1:" + std::to_string(unusedPort());
    std::string result = "unset";
    FetchMail(result, false, store);
    EXPECT_EQ(result, "");
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
}

} // namespace
