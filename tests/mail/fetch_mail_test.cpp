#include "mail/fetch_mail.h"

#include "mail/fetched_uids.h"
#include "mail/folder_sync.h"
#include "mail/mail_store.h"
#include "mail_test_util.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "text/fileutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sys/stat.h>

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
    EXPECT_EQ(result, "3 of 3 messages retrieved.");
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

// A message count that does not fit 32 bits, or is no count, is a protocol
// error, reported once: taken as it came it wrapped to "no mail" or to a run
// of RETRs without end. Nothing is fetched and the session ends with QUIT.
TEST_F(FetchMailTest, AStatCountOutOfRangeIsReportedAndNothingIsFetched)
{
    for (const char* count : { "2147483648 1", "99999999999999999999 1", "-1 0", "many" }) {
        SCOPED_TRACE(count);
        errors.clear();
        const std::string stat = std::string("+OK ") + count;
        EXPECT_EQ(fetch(Login + "C: STAT\nS: " + stat + "\nC: QUIT\nS: +OK\n"), "");
        EXPECT_EQ(errors, std::vector<std::string> { "The POP3 server's message count is not a number: " + stat });
        EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
    }
}

// Without UIDL only a "Status: RO" header keeps a message from being fetched
// again.
TEST_F(FetchMailTest, ReadOnlyWithoutUidlSkipsMarkedMessagesAndDeletesNothing)
{
    const std::string refused = "C: UIDL\nS: -ERR Unknown command\n";
    const std::string top1 = "C: TOP 1 0\nS: +OK\nS: Subject: One\nS:\nS: .\n";
    const std::string top2 = "C: TOP 2 0\nS: +OK\nS: Subject: Two\nS: STATUS: Ro\nS:\nS: .\n";
    const std::string top3 = "C: TOP 3 0\nS: +OK\nS: Subject: Three\nS:\nS: .\n";
    const std::string script = Login + "C: STAT\nS: +OK 3 420\n" + refused + top1 + retrieval(1, Message1) + top2 + top3
        + retrieval(3, Message3) + "C: QUIT\nS: +OK\n";
    EXPECT_EQ(fetch(script, true), "2 of 3 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 2);
    // Nothing tells the unmarked ones apart from new mail: fetched again.
    EXPECT_EQ(fetch(script, true), "2 of 3 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), 4);
    EXPECT_FALSE(fileExists(mailDir.file(FetchedUidsName)));

    // Every message marked: no mail although the mailbox is not empty.
    const std::string marked = "C: TOP 1 0\nS: +OK\nS: Status: RO\nS: .\n";
    EXPECT_EQ(
        fetch(Login + "C: STAT\nS: +OK 1 100\n" + refused + marked + "C: QUIT\nS: +OK\n", true), "You have no mail.");
}

std::string uidl(std::initializer_list<std::string> lines)
{
    std::string script = "C: UIDL\nS: +OK\n";
    for (const std::string& line : lines)
        script += "S: " + line + "\n";
    return script + "S: .\n";
}

std::string top(int i, const std::string& header)
{
    return "C: TOP " + std::to_string(i) + " 0\nS: +OK\nS: " + header + "\nS:\nS: .\n";
}

// With UIDL a read-only fetch stores each message once, however often it
// runs, and still honours a "Status: RO" mark.
TEST_F(FetchMailTest, ReadOnlyWithUidlFetchesEachMessageOnce)
{
    // Another account's list shares the file and is left alone.
    mailDir.write(FetchedUidsName, "other@pop.site9 aaa\r\n");

    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 3 300\n" + uidl({ "1 aaa", "2 bbb", "3 ro3" }) + top(1, "Subject: One")
                      + retrieval(1, Message1) + top(2, "Subject: Two") + retrieval(2, Message2) + top(3, "Status: RO")
                      + "C: QUIT\nS: +OK\n",
                  true),
        "2 of 3 messages retrieved.");
    EXPECT_EQ(mailDir.read(FetchedUidsName),
        crlfLines({ "other@pop.site9 aaa", "user1@127.0.0.1 aaa", "user1@127.0.0.1 bbb" }));
    struct stat info { };
    ASSERT_EQ(::stat(mailDir.file(FetchedUidsName).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A new message arrives: only it is fetched; the marked one is asked
    // about again.
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 4 400\n" + uidl({ "1 aaa", "2 bbb", "3 ro3", "4 ccc" })
                      + top(3, "Status: RO") + top(4, "Subject: Three") + retrieval(4, Message3) + "C: QUIT\nS: +OK\n",
                  true),
        "1 of 4 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    std::vector<std::string> subjects;
    for (const auto& item : store.items())
        subjects.push_back(item->subject);
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string> { "One", "Three", "Two" }));

    // Message aaa was deleted elsewhere and the rest renumbered: nothing to
    // fetch, and aaa leaves the list.
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 3 300\n" + uidl({ "1 bbb", "2 ro3", "3 ccc" }) + top(2, "Status: RO")
                      + "C: QUIT\nS: +OK\n",
                  true),
        "You have no mail.");
    EXPECT_EQ(mailDir.read(FetchedUidsName),
        crlfLines({ "other@pop.site9 aaa", "user1@127.0.0.1 bbb", "user1@127.0.0.1 ccc" }));
    EXPECT_TRUE(errors.empty());
}

// Lines of the listing that hold no valid id leave their message without
// one: it is fetched by the "Status: RO" rule and not recorded.
TEST_F(FetchMailTest, ReadOnlyUidlIgnoresLinesWithoutAValidId)
{
    const std::string listing = uidl({ "1  aaa ", "garbage", "2 " + std::string(300, 'u'), "3", "9 zzz",
        "4 " + std::string(71, 'v'), "5 bad\x01id" });
    const std::string head = Login + "C: STAT\nS: +OK 5 500\n" + listing;
    std::string rest;
    for (int i = 2; i <= 5; ++i)
        rest += top(i, "Subject: S" + std::to_string(i)) + retrieval(i, "S: Subject: S" + std::to_string(i) + "\n");
    rest += "C: QUIT\nS: +OK\n";
    EXPECT_EQ(fetch(head + top(1, "Subject: S1") + retrieval(1, "S: Subject: S1\n") + rest, true),
        "5 of 5 messages retrieved.");
    EXPECT_EQ(mailDir.read(FetchedUidsName), crlfLines({ "user1@127.0.0.1 aaa" }));
    EXPECT_EQ(fetch(head + rest, true), "4 of 5 messages retrieved.");
}

// A listing that never ends stores nothing, and a lost UIDL reply is no
// refusal to fall back on.
TEST_F(FetchMailTest, ReadOnlyUidlCutOff)
{
    struct Row {
        const char* name;
        std::string afterStat;
    };
    const std::vector<Row> rows = {
        { "closed inside the listing", "C: UIDL\nS: +OK\nS: 1 aaa\n-- close\n" },
        { "closed inside a long line", "C: UIDL\nS: +OK\nR: 1 " + std::string(600, 'a') + "\n-- close\n" },
        { "closed before the reply", "C: UIDL\n-- close\n" },
        // A time-out ends the connection: a late answer could otherwise be
        // taken for the reply to QUIT.
        { "silent inside the listing", "C: UIDL\nS: +OK\nS: 1 aaa\n-- silent\n" },
        { "silent instead of the reply", "C: UIDL\n-- silent\n" },
    };
    settings().timeout = 1;
    FastClock clock(2);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 1 100\n" + row.afterStat, true), "");
        EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
        EXPECT_FALSE(fileExists(mailDir.file(FetchedUidsName)));
    }
}

// The folder is on disk before the server may delete its copy: a sync of the
// folder file comes between each message's last line and its DELE.
TEST_F(FetchMailTest, FolderIsSyncedBeforeEachDele)
{
    setFolderSyncHook([this](bool synced) {
        trace.push_back(synced ? "-- synced" : "-- sync failed");
        return synced;
    });
    std::string result = fetch(Login + "C: STAT\nS: +OK 2 420\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\n"
        + retrieval(2, Message2) + "C: DELE 2\nS: +OK\n" + "C: QUIT\nS: +OK\n");
    setFolderSyncHook({});
    EXPECT_EQ(result, "2 of 2 messages retrieved.");
    std::vector<std::string> order;
    for (const std::string& line : trace)
        if (line.rfind("C: RETR", 0) == 0 || line.rfind("C: DELE", 0) == 0 || line.rfind("-- ", 0) == 0)
            order.push_back(line);
    EXPECT_EQ(order,
        (std::vector<std::string> { "C: RETR 1", "-- synced", "C: DELE 1", "C: RETR 2", "-- synced", "C: DELE 2" }));
}

TEST_F(FetchMailTest, FailedSyncKeepsTheMessageOnTheServer)
{
    setFolderSyncHook([](bool) { return false; });
    std::string result = fetch(Login + "C: STAT\nS: +OK 2 420\n" + retrieval(1, Message1) + "C: QUIT\nS: +OK\n");
    setFolderSyncHook({});
    // No DELE; the folder holds no half-known copy that a later fetch would
    // store again.
    EXPECT_EQ(result, "");
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
}

// A refusal ends the fetch, and the status line still shows the server's
// reason when "Error retrieving mail" comes up: the QUIT that follows does
// not put its own "+OK" over it.
TEST_F(FetchMailTest, ARefusalEndsTheFetchWithTheServersReplyShown)
{
    struct Row {
        const char* name;
        std::string script;
        const char* refusal;
    };
    const Row rows[] = {
        { "WrongPassword",
            "S: +OK POP3 ready\nC: USER user1\nS: +OK\nC: PASS secret\nS: -ERR [AUTH] Authentication failed.\n",
            "-ERR [AUTH] Authentication failed." },
        { "UnknownUser", "S: +OK POP3 ready\nC: USER user1\nS: -ERR no such user\n", "-ERR no such user" },
        { "MailboxInUse", Login + "C: STAT\nS: -ERR [IN-USE] Mailbox locked\n", "-ERR [IN-USE] Mailbox locked" },
        { "RetrRefused", Login + "C: STAT\nS: +OK 1 210\nC: RETR 1\nS: -ERR message gone\n", "-ERR message gone" },
    };
    for (const Row& row : rows) {
        statuses.clear();
        EXPECT_EQ(fetch(row.script + "C: QUIT\nS: +OK Logging out\n"), "") << row.name;
        ASSERT_FALSE(statuses.empty()) << row.name;
        EXPECT_EQ(statuses.back(), row.refusal) << row.name;
        EXPECT_EQ(folder(), "/title Incoming Mail\r\n") << row.name;
    }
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

// The server deletes at QUIT: a fetch cut off before its QUIT was answered
// leaves every message it stored on the server. The next fetch deletes those
// without storing them again, and stores what is new, even a message whose
// bytes equal one the folder holds from an earlier, confirmed fetch: only
// the unconfirmed deletions are known to be on the server twice.
struct UnconfirmedCase {
    const char* name;
    std::string firstEnd; // the first fetch after RETR 1 and its DELE
    std::string secondServes; // the second fetch's messages after STAT
    int storedAfterFirst;
    // Stored whole, the messages were retrieved, whatever became of QUIT.
    std::string firstResult;
    // A fetch before the others, its QUIT answered; empty for none.
    std::string earlierFetch = {};
    std::vector<std::string> subjects = { "One", "Three", "Two" };
};

class UnconfirmedDeletes : public FetchMailTest, public ::testing::WithParamInterface<UnconfirmedCase> { };

TEST_P(UnconfirmedDeletes, NextFetchStoresNothingTwice)
{
    const UnconfirmedCase& c = GetParam();
    int storedBefore = 0;
    if (!c.earlierFetch.empty()) {
        EXPECT_EQ(fetch(Login + c.earlierFetch + "C: QUIT\nS: +OK\n"), "1 of 1 messages retrieved.");
        ASSERT_FALSE(fileExists(mailDir.file("POPDELE.TXT")));
        storedBefore = 1;
    }
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 2 420\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\n" + c.firstEnd),
        c.firstResult);
    ASSERT_TRUE(store.scanFolder());
    EXPECT_EQ(store.items().count(), storedBefore + c.storedAfterFirst);
    EXPECT_TRUE(fileExists(mailDir.file("POPDELE.TXT")));

    EXPECT_EQ(fetch(Login + c.secondServes + "C: QUIT\nS: +OK\n"), "3 of 3 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    std::vector<std::string> subjects;
    for (const auto& item : store.items())
        subjects.push_back(item->subject);
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, c.subjects);
    // The server confirmed: nothing is remembered any more.
    EXPECT_FALSE(fileExists(mailDir.file("POPDELE.TXT")));
}

const std::string ServesAllThree = "C: STAT\nS: +OK 3 620\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\n"
    + retrieval(2, Message2) + "C: DELE 2\nS: +OK\n" + retrieval(3, Message3) + "C: DELE 3\nS: +OK\n";

INSTANTIATE_TEST_SUITE_P(Cuts, UnconfirmedDeletes,
    ::testing::Values(
        UnconfirmedCase { "QuitNeverAnswered", retrieval(2, Message2) + "C: DELE 2\nS: +OK\nC: QUIT\n-- close\n",
            ServesAllThree, 2, "2 of 2 messages retrieved." },
        UnconfirmedCase { "CutBeforeTheSecondMessage", "C: RETR 2\n-- close\n", ServesAllThree, 1, "" },
        UnconfirmedCase { "QuitRefused", retrieval(2, Message2) + "C: DELE 2\nS: +OK\nC: QUIT\nS: -ERR not now\n",
            ServesAllThree, 2, "2 of 2 messages retrieved." },
        UnconfirmedCase { .name = "SameBytesAsAnEarlierConfirmedMessage",
            .firstEnd = retrieval(2, Message2) + "C: DELE 2\nS: +OK\nC: QUIT\n-- close\n",
            .secondServes = ServesAllThree,
            .storedAfterFirst = 2,
            .firstResult = "2 of 2 messages retrieved.",
            .earlierFetch = "C: STAT\nS: +OK 1 200\n" + retrieval(1, Message3) + "C: DELE 1\nS: +OK\n",
            .subjects = { "One", "Three", "Three", "Two" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The digest is recorded before the message is stored: one recorded for a
// message the folder does not hold whole (the store failed, or the program
// ended between the two) is fetched again, never deleted unstored.
TEST_F(FetchMailTest, RecordedButUnstoredMessageIsStoredByTheNextFetch)
{
    setFolderSyncHook([](bool) { return false; });
    EXPECT_EQ(fetch(Login + "C: STAT\nS: +OK 1 120\n" + retrieval(1, Message1) + "C: QUIT\n-- close\n"), "");
    setFolderSyncHook({});
    ASSERT_TRUE(fileExists(mailDir.file("POPDELE.TXT")));
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 0);

    EXPECT_EQ(
        fetch(Login + "C: STAT\nS: +OK 1 120\n" + retrieval(1, Message1) + "C: DELE 1\nS: +OK\nC: QUIT\nS: +OK\n"),
        "1 of 1 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 1);
    EXPECT_EQ(store.items().at(0)->subject, "One");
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
    EXPECT_EQ(result, "1 of 1 messages retrieved.");
    std::string expected = "/title Incoming Mail\r\nFrom  \r\n\r\n";
    for (size_t at = 0; at < longLine.size(); at += 255)
        expected += longLine.substr(at, 255) + "\r\n";
    expected += std::string(255, 'a') + "\r\n.\r\n>From inside\r\nafter\r\n";
    EXPECT_EQ(folder(), expected);
}

TEST_F(FetchMailTest, RefusedConnection)
{
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    settings().popHost = "127.0.0.1:" + std::to_string(refusing.port());
    std::string result = "unset";
    FetchMail(result, false, store);
    EXPECT_EQ(result, "");
    EXPECT_EQ(folder(), "/title Incoming Mail\r\n");
}

} // namespace
