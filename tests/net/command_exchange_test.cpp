/*
 * Runs the command and reply functions over a real connection to a scripted server on the loopback
 * address. In a script, "S:" is a line the server sends, "C:" a line it expects from the client,
 * and "R:" raw bytes without an added line end. A test sends its commands, closes the connection
 * and only then reads server.problems(), which is empty if the script was followed. The trace,
 * errors and statuses lists show what was reported on the way. The last test works without a
 * server and checks the trace file itself.
 */
#include <gtest/gtest.h>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net_fixture.h"
#include "scripted_server.h"

namespace {

class CommandExchange : public NetTest {
protected:
    // Tracing is turned on after the base class has set up, so nothing done there can undo it.
    void SetUp() override
    {
        NetTest::SetUp();
        settings().trace = true;
    }
};

TEST_F(CommandExchange, ContinuationLinesAreDroppedAndOnlyTheLastLineIsTraced)
{
    for (Feed feed : { Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks }) {
        // The fixture lives through all three rounds, so the lines of the round before must go.
        trace.clear();
        ScriptedServer server(R"(
            S: 200-first
            S: 200-second
            S: 200 last
            C: HELP
            S: 100-help
            R: 100 e
            R: nd\r
            R: \n
        )",
            feed, 3);
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        std::string reply;
        // A "-" after the three digits means that more lines follow, so two lines are read and
        // dropped before "200 last" ends the reply. The HELP reply comes in three raw pieces, with
        // its CR and LF apart, and must still be put together as "100 end".
        readReply(conn, reply);
        EXPECT_EQ(reply, "200 last") << feedName(feed);
        EXPECT_EQ(sendCommand(conn, "HELP"), "100 end") << feedName(feed);
        conn.close();
        EXPECT_EQ(server.problems(), "") << feedName(feed);
        EXPECT_EQ(trace, (std::vector<std::string> { "S: 200 last", "C: HELP", "S: 100 end" })) << feedName(feed);
    }
}

TEST_F(CommandExchange, ShortReplyEndsTheReply)
{
    // "2-" has a dash, but not after three digits, so it is no continuation. If it were taken for
    // one, the first read would run on and return "ok".
    ScriptedServer server("S: 2-\nS: ok\nS: 12\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::string reply;
    readReply(conn, reply);
    EXPECT_EQ(reply, "2-");
    readReply(conn, reply);
    EXPECT_EQ(reply, "ok");
    readReply(conn, reply);
    EXPECT_EQ(reply, "12");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(CommandExchange, AnOverlongReplyLineDoesNotSpillIntoTheNextReply)
{
    // 300 characters, of which the reply keeps 255. The other 45 must be read and dropped up to
    // the line end, or the GROUP command below would get a run of "g" as its reply.
    const std::string longGreeting = "200 " + std::string(296, 'g');
    for (Feed feed : { Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks }) {
        ScriptedServer server("S: " + longGreeting + "\nC: GROUP misc.test\nS: 211 3 1 3 misc.test\n", feed, 5);
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        std::string reply;
        readReply(conn, reply);
        EXPECT_EQ(reply, longGreeting.substr(0, 255)) << feedName(feed);
        EXPECT_EQ(sendCommand(conn, "GROUP misc.test"), "211 3 1 3 misc.test") << feedName(feed);
        conn.close();
        EXPECT_EQ(server.problems(), "") << feedName(feed);
    }
    // The peer closes in the middle of the rest: the reply still comes back.
    ScriptedServer closing("R: " + longGreeting + "\n");
    // "R:" sends no line end, so the search for the end of the long line meets the closed
    // connection instead. The 255 characters already kept must survive that.
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), closing.port()));
    std::string reply;
    readReply(conn, reply);
    EXPECT_EQ(reply, longGreeting.substr(0, 255));
    conn.close();
}

TEST_F(CommandExchange, SilentServerGivesTimeOutAndCheckReplyReportsIt)
{
    settings().timeout = 1;
    ScriptedServer server("C: GROUP misc.test\n-- silent");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::string reply;
    {
        // The clock lives only in this block, so just the one command runs under it; reply is
        // declared outside to be checked afterwards.
        FastClock clock(2);
        reply = sendCommand(conn, "GROUP misc.test");
    }
    EXPECT_EQ(reply, "599 Command time out");
    // checkReply returns true when the reply is wrong. The 599 is made on the client's side, as
    // the server sent nothing, yet it is compared and reported like any other reply.
    EXPECT_TRUE(checkReply(reply, 211));
    EXPECT_EQ(errors, (std::vector<std::string> { "599 Command time out" }));
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(CommandExchange, AReplyThatComesAfterTheTimeOutIsNeverTakenForTheNextOne)
{
    settings().timeout = 1;
    // The server answers GROUP late: only once the client has gone on with
    // ARTICLE. A client that did would read "211 ..." as ARTICLE's reply.
    ScriptedServer server("C: GROUP misc.test\nC: ARTICLE 1\nS: 211 3 1 3 misc.test\nS: 220 1 <a@b> article\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    {
        FastClock clock(2);
        EXPECT_EQ(sendCommand(conn, "GROUP misc.test"), "599 Command time out");
    }
    EXPECT_FALSE(conn.isConnected()) << "the session is closed, not left out of step";
    // This command gets its 580 without anything being sent, since the time out before it closed
    // the connection.
    EXPECT_EQ(sendCommand(conn, "ARTICLE 1"), "580 Not connected");
    conn.close();
    // Here a problem is wanted: the script was still waiting for ARTICLE, which proves that the
    // command never left the client.
    EXPECT_EQ(server.problems(), "expected \"ARTICLE 1\", the client sent nothing");
}

TEST_F(CommandExchange, NotConnectedGivesReply580)
{
    // Never opened, so no server is needed.
    Connection conn;
    const std::string reply = sendCommand(conn, "STAT");
    EXPECT_EQ(reply, "580 Not connected");
    EXPECT_TRUE(checkReply(reply, 223));
}

TEST_F(CommandExchange, CheckReplyComparesTheFirstNumber)
{
    // wrong is the expected return value: true for a reply that does not match. "+OK" has no
    // number and counts as 0, so replies of that form pass when 0 is expected.
    struct Row {
        const char* reply;
        int expected;
        bool wrong;
    } rows[] = {
        { "211 3 100 102 misc.test", 211, false }, { "  211 ok", 211, false },
        { "211-more", 211, true }, // the first word is not a number
        { "411 no such group", 211, true }, { "", 0, false }, { "+OK", 0, false }, // no number counts as 0
    };
    for (const Row& row : rows) {
        errors.clear();
        EXPECT_EQ(checkReply(row.reply, row.expected), row.wrong) << row.reply;
        // A wrong reply is reported exactly once and a right one not at all; the list is cleared
        // for each row to make that countable.
        EXPECT_EQ(errors.size(), row.wrong ? 1u : 0u) << row.reply;
    }
}

TEST_F(CommandExchange, PasswordsNeverReachTheTrace)
{
    // The script expects the real passwords, so the test also shows that they are masked in the
    // trace only and still reach the server.
    ScriptedServer server(R"(
        C: USER alice
        S: +OK
        C: PASS s3cret
        S: +OK logged in
        C: AUTHINFO PASS other
        S: 281 ok
        C: authinfo pass lower
        S: 281 ok
    )");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    sendCommand(conn, "USER alice");
    sendCommand(conn, "PASS s3cret");
    sendCommand(conn, "AUTHINFO PASS other");
    sendCommand(conn, "authinfo pass lower");
    conn.close();
    EXPECT_EQ(server.problems(), "");
    // The command words keep their case as typed, and a user name is not hidden.
    EXPECT_EQ(trace,
        (std::vector<std::string> { "C: USER alice", "S: +OK", "C: PASS ****", "S: +OK logged in",
            "C: AUTHINFO PASS ****", "S: 281 ok", "C: authinfo pass ****", "S: 281 ok" }));
}

TEST_F(CommandExchange, SendCommandShownShowsCommandThenReply)
{
    ScriptedServer server("C: LIST\nS: 215 list follows\nS: misc.test 3 1 y\nS: .\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    // Only the status line is read here. The list after it stays in the connection for the block
    // reader.
    EXPECT_EQ(sendCommandShown(conn, "LIST"), "215 list follows");
    TextBlockReader block(conn, LineTrace::On);
    std::string line;
    std::vector<std::string> body;
    // The lone dot ends the loop, so it is missing from body, though the trace below still shows
    // it.
    while (block.readLine(line) == BlockRead::Line)
        body.push_back(line);
    conn.close();
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(statuses, (std::vector<std::string> { "LIST", "215 list follows" }));
    EXPECT_EQ(body, (std::vector<std::string> { "misc.test 3 1 y" }));
    EXPECT_EQ(trace, (std::vector<std::string> { "C: LIST", "S: 215 list follows", "S: misc.test 3 1 y", "S: ." }));
}

TEST_F(CommandExchange, TraceOffWritesNothing)
{
    // Undoes what SetUp turned on for this fixture.
    settings().trace = false;
    ScriptedServer server("C: QUIT\nS: 205 bye\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_EQ(sendCommand(conn, "QUIT"), "205 bye");
    conn.close();
    EXPECT_EQ(server.problems(), "");
    EXPECT_TRUE(trace.empty());
}

TEST(ProtocolTrace, TraceFileReceivesLines)
{
    // This test has no fixture, so it resets the settings itself, here and at its end, to keep the
    // trace switch from reaching other tests.
    resetSettings(settings());
    settings().trace = true;
    const std::string path = ::testing::TempDir() + "corvane_trace_test.txt";
    ASSERT_TRUE(setTraceFile(path));
    // The password is masked although sendCommand is not involved, so the masking belongs to the
    // trace function.
    traceCommand("PASS hidden");
    traceReceived("+OK");
    // Closing writes out what is still buffered; the file is read back only after that.
    closeTraceFile();
    FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char buffer[256] = {};
    const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_EQ(std::string(buffer, n), "C: PASS ****\nS: +OK\n");
    // A file that cannot be created, here for want of its folder, is reported by the return value.
    EXPECT_FALSE(setTraceFile("/nonexistent-dir/x/trace.txt"));
    resetSettings(settings());
}

} // namespace
