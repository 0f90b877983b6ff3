#include <gtest/gtest.h>

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"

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
        Connection conn(ReplyLines::Continued);
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        Reply reply;
        readReply(conn, reply);
        EXPECT_EQ(reply.text(), "200 last") << feedName(feed);
        EXPECT_EQ(sendCommand(conn, "HELP").text(), "100 end") << feedName(feed);
        conn.close();
        EXPECT_EQ(server.problems(), "") << feedName(feed);
        EXPECT_EQ(trace, (std::vector<std::string> { "S: 200 last", "C: HELP", "S: 100 end" })) << feedName(feed);
    }
}

TEST_F(CommandExchange, ShortReplyEndsTheReply)
{
    ScriptedServer server("S: 2-\nS: ok\nS: 12\n");
    Connection conn(ReplyLines::Continued);
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    Reply reply;
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), "2-");
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), "ok");
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), "12");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(CommandExchange, AnOverlongReplyLineDoesNotSpillIntoTheNextReply)
{
    const std::string longGreeting = "200 " + std::string(296, 'g');
    for (Feed feed : { Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks }) {
        ScriptedServer server("S: " + longGreeting + "\nC: GROUP misc.test\nS: 211 3 1 3 misc.test\n", feed, 5);
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        Reply reply;
        readReply(conn, reply);
        EXPECT_EQ(reply.text(), longGreeting.substr(0, 255)) << feedName(feed);
        EXPECT_EQ(sendCommand(conn, "GROUP misc.test").text(), "211 3 1 3 misc.test") << feedName(feed);
        conn.close();
        EXPECT_EQ(server.problems(), "") << feedName(feed);
    }
    // The peer closes in the middle of the rest: the reply still comes back,
    // and the session is over.
    ScriptedServer closing("R: " + longGreeting + "\n-- close\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), closing.port()));
    Reply reply;
    readReply(conn, reply);
    EXPECT_EQ(reply.text(), longGreeting.substr(0, 255));
    EXPECT_FALSE(conn.isConnected());
    conn.close();
    EXPECT_EQ(closing.problems(), "");
}

// Only SMTP frames a reply with "nnn-" lines: an NNTP or POP3 reply is its
// first line, whatever follows its code.
TEST_F(CommandExchange, OnlyAnSmtpConversationHasContinuationLines)
{
    struct Row {
        const char* name;
        ReplyLines framing;
        const char* script;
        std::vector<std::string> replies;
    } rows[] = {
        { "NntpHyphen", ReplyLines::One, "S: 200-news.test.lan ready\nS: 211 3 1 3 misc.test\n",
            { "200-news.test.lan ready", "211 3 1 3 misc.test" } },
        { "Pop3Hyphen", ReplyLines::One, "S: +OK- ready\nS: +OK 2 320\n", { "+OK- ready", "+OK 2 320" } },
        { "SmtpCode", ReplyLines::Continued, "S: 250-mail.test.lan\nS: 250-SIZE\nS: 250 HELP\nS: 221 bye\n",
            { "250 HELP", "221 bye" } },
        // Only three digits before the hyphen make a continuation line.
        { "SmtpNotACode", ReplyLines::Continued, "S: +OK-x\nS: 25-x\nS: 2500-x\n", { "+OK-x", "25-x", "2500-x" } },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(row.script);
        Connection conn(row.framing);
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        for (const std::string& want : row.replies) {
            Reply reply;
            readReply(conn, reply);
            EXPECT_EQ(reply.text(), want);
        }
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
}

std::string repeated(const std::string& step, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += step;
    return out;
}

// A server that sends continuation lines without end: the reply stops at a
// bound of lines and of bytes, the session ends and the reply says why.
TEST_F(CommandExchange, EndlessContinuationLinesEndTheSessionWithAMessage)
{
    settings().trace = true;
    settings().timeout = 1;
    FastClock clock(2);
    struct Row {
        const char* name;
        std::string script;
    } rows[] = {
        { "ShortLines", repeated("S: 250-x\n", 2000) },
        { "LongLines", repeated("S: 250-" + std::string(251, 'x') + "\n", 2000) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        trace.clear();
        errors.clear();
        ScriptedServer server(row.script + "-- silent\n");
        Connection conn(ReplyLines::Continued);
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        Reply reply;
        std::vector<std::string> lines;
        readReplyLines(conn, reply, lines);
        EXPECT_EQ(reply.text(), ReplyTooLong);
        EXPECT_EQ(reply.failure(), ReplyFailure::TooLong);
        // What was kept stays within a few hundred lines and 64 KB.
        size_t bytes = 0;
        for (const std::string& line : lines)
            bytes += line.size();
        EXPECT_LE(lines.size(), 300u);
        EXPECT_LE(bytes, 65536u + 255u);
        EXPECT_FALSE(conn.isConnected());
        EXPECT_TRUE(reportUnexpectedReply(reply, 250));
        EXPECT_EQ(errors, std::vector<std::string> { ReplyTooLong });
        EXPECT_EQ(trace, std::vector<std::string> { std::string("S: ") + ReplyTooLong });
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
}

// One line without end: read up to a bound and no further; the session ends
// with a message instead of a cut greeting taken for the reply. A long line
// that ends within the bound is a reply like any other.
TEST_F(CommandExchange, AReplyLineWithoutEndEndsTheSessionWithAMessage)
{
    const std::string endless = "200 " + std::string(70000, 'g');
    const std::string long60k = "200 " + std::string(60000, 'g');
    struct Row {
        const char* name;
        std::string script;
        Feed feed;
        std::string reply;
        ReplyFailure failure;
        bool connected;
    } rows[] = {
        { "EndlessWhole", "R: " + endless + "\n-- silent\n", Feed::Whole, ReplyTooLong, ReplyFailure::TooLong, false },
        { "EndlessInChunks", "R: " + endless + "\n-- silent\n", Feed::RandomChunks, ReplyTooLong, ReplyFailure::TooLong,
            false },
        { "EndlessThenClose", "R: " + endless + "\n-- close\n", Feed::Whole, ReplyTooLong, ReplyFailure::TooLong,
            false },
        { "LongButEnded", "S: " + long60k + "\nC: QUIT\nS: 205 bye\n", Feed::Whole, long60k.substr(0, 255),
            ReplyFailure::None, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedServer server(row.script, row.feed, 9);
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        Reply reply;
        readReply(conn, reply);
        EXPECT_EQ(reply.text(), row.reply);
        EXPECT_EQ(reply.failure(), row.failure);
        EXPECT_EQ(conn.isConnected(), row.connected);
        if (row.connected) {
            EXPECT_EQ(sendCommand(conn, "QUIT").text(), "205 bye");
        }
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
}

// Cancel ends a wait that it comes in, and is not reported (the user asked
// for it); a Cancel given before the wait began leaves it to finish: the
// reply to a request already sent is read, so the session stays in step.
TEST_F(CommandExchange, ACancelDuringAWaitEndsItUnreported)
{
    settings().timeout = 1;
    FastClock clock(2);
    {
        ScriptedServer server("C: GROUP misc.test\n-- silent\n");
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        int queries = 0;
        setAbortHook([&queries] { return ++queries > 1; }); // pressed once the wait is on
        const Reply reply = sendCommand(conn, "GROUP misc.test");
        EXPECT_EQ(reply.text(), ReplyCancelled);
        EXPECT_EQ(reply.failure(), ReplyFailure::Cancelled);
        EXPECT_FALSE(conn.isConnected()) << "a late reply must not answer the next command";
        EXPECT_TRUE(reportUnexpectedReply(reply, 211));
        EXPECT_TRUE(errors.empty());
        setAbortHook({});
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
    {
        ScriptedServer server("C: GROUP misc.test\nS: 211 3 1 3 misc.test\n");
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        setAbortHook([] { return true; }); // pressed before the command
        EXPECT_EQ(sendCommand(conn, "GROUP misc.test").text(), "211 3 1 3 misc.test");
        setAbortHook({});
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
    {
        // A block read cut by Cancel ends the session; the next operation's
        // command finds it closed, not cancelled again.
        ScriptedServer server("C: LIST\nS: 215 list follows\nS: misc.test 3 1 y\n-- silent\n");
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        EXPECT_EQ(sendCommand(conn, "LIST").text(), "215 list follows");
        int queries = 0;
        setAbortHook([&queries] { return ++queries > 1; });
        TextBlockReader block(conn, LineTrace::Off);
        std::string line;
        EXPECT_EQ(block.readLine(line), BlockRead::Line);
        EXPECT_EQ(block.readLine(line), BlockRead::TimedOut);
        setAbortHook({});
        EXPECT_EQ(sendCommand(conn, "QUIT").failure(), ReplyFailure::NotConnected);
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
}

// A text holding a line break is never sent: nothing of it reaches the peer,
// the session ends, and the next reply says why, once.
TEST_F(CommandExchange, ALineHoldingALineBreakIsNeverSent)
{
    const char* texts[] = { "GROUP misc.test\r\nPOST", "QUIT\nPOST", "ARTICLE 1\rDELE 1", "QUIT\r\n" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        errors.clear();
        ScriptedServer server(""); // expects nothing at all
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        const Reply reply = sendCommand(conn, text);
        EXPECT_EQ(reply.text(), ReplyLineRefused);
        EXPECT_EQ(reply.failure(), ReplyFailure::LineRefused);
        EXPECT_TRUE(reportUnexpectedReply(reply, 211));
        EXPECT_EQ(errors, std::vector<std::string> { ReplyLineRefused });
        EXPECT_FALSE(conn.isConnected());
        EXPECT_EQ(sendCommand(conn, "QUIT").failure(), ReplyFailure::NotConnected);
        conn.close();
        EXPECT_EQ(server.problems(), "");
    }
    // A batch goes out whole or not at all.
    ScriptedServer server("");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_FALSE(conn.writeLines({ "XHDR subject 1-10", "XHDR from 1-10\r\nPOST" }));
    EXPECT_FALSE(conn.writeLine("more")) << "nothing follows a refused line";
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(CommandExchange, SilentServerGivesTimeOutAndCheckReplyReportsIt)
{
    settings().timeout = 1;
    ScriptedServer server("C: GROUP misc.test\n-- silent");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    Reply reply;
    {
        FastClock clock(2);
        reply = sendCommand(conn, "GROUP misc.test");
    }
    EXPECT_EQ(reply.text(), "599 Command time out");
    EXPECT_EQ(reply.failure(), ReplyFailure::TimedOut);
    EXPECT_TRUE(reportUnexpectedReply(reply, 211));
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
        EXPECT_EQ(sendCommand(conn, "GROUP misc.test").failure(), ReplyFailure::TimedOut);
    }
    EXPECT_FALSE(conn.isConnected()) << "the session is closed, not left out of step";
    const Reply article = sendCommand(conn, "ARTICLE 1");
    EXPECT_EQ(article.text(), "580 Not connected");
    EXPECT_EQ(article.failure(), ReplyFailure::NotConnected);
    conn.close();
    EXPECT_EQ(server.problems(), "expected \"ARTICLE 1\", the client sent nothing");
}

TEST_F(CommandExchange, NotConnectedGivesReply580)
{
    Connection conn;
    const Reply reply = sendCommand(conn, "STAT");
    EXPECT_EQ(reply.text(), "580 Not connected");
    EXPECT_TRUE(replyLost(reply));
    EXPECT_TRUE(reportUnexpectedReply(reply, 223));
}

TEST_F(CommandExchange, ReportUnexpectedReplyComparesTheFirstNumber)
{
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
        EXPECT_EQ(reportUnexpectedReply(Reply::received(row.reply), row.expected), row.wrong) << row.reply;
        EXPECT_EQ(errors.size(), row.wrong ? 1u : 0u) << row.reply;
    }
}

TEST(ReplyJudging, TheCodeIsTheFirstWordAndOnlyAReplyThatNeverCameIsLost)
{
    struct Row {
        const char* name;
        Reply reply;
        int32_t code;
        bool lost;
    } rows[] = {
        { "Code", Reply::received("211 3 100 102 misc.test"), 211, false },
        { "LeadingBlanks", Reply::received("  211 ok"), 211, false },
        { "CodeAlone", Reply::received("221"), 221, false },
        { "Continuation", Reply::received("211-more"), 0, false }, // the first word is not a number
        { "CodeAndText", Reply::received("250ok"), 0, false },
        { "Pop3", Reply::received("+OK"), 0, false },
        { "Empty", Reply::received(""), 0, false },
        // A reply that never came has no code, whatever its text.
        { "TimedOut", Reply::failed(ReplyFailure::TimedOut, ReplyTimeOut), 0, true },
        { "NotConnected", Reply::failed(ReplyFailure::NotConnected, ReplyNotConnected), 0, true },
        // The connection is closed after these too, but they say why; the
        // command after them is not connected.
        { "Cancelled", Reply::failed(ReplyFailure::Cancelled, ReplyCancelled), 0, false },
        { "TooLong", Reply::failed(ReplyFailure::TooLong, ReplyTooLong), 0, false },
        { "LineRefused", Reply::failed(ReplyFailure::LineRefused, ReplyLineRefused), 0, false },
        // A server's own 599 or 580 is a reply that came.
        { "Server599", Reply::received("599 Command time out, said the server"), 599, false },
        { "Server580", Reply::received("580 Not connected to the feed"), 580, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(replyCode(row.reply), row.code);
        EXPECT_EQ(replyIs(row.reply, row.code), row.reply.came());
        EXPECT_FALSE(replyIs(row.reply, row.code + 1));
        EXPECT_EQ(replyLost(row.reply), row.lost);
    }
}

// A server line that reads word for word like a reply that never came is a
// reply that came: judged by its code, reported when it is not the one
// expected (a cancel too), and the connection stays open.
TEST_F(CommandExchange, AServerLineLikeAReplyThatNeverCameIsTheServers)
{
    const char* lookAlikes[] = { ReplyTimeOut, ReplyNotConnected, ReplyCancelled, ReplyTooLong, ReplyLineRefused };
    for (const char* line : lookAlikes) {
        SCOPED_TRACE(line);
        errors.clear();
        ScriptedServer server(std::string("C: GROUP misc.test\nS: ") + line + "\nC: QUIT\nS: 205 bye\n");
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
        const Reply reply = sendCommand(conn, "GROUP misc.test");
        EXPECT_EQ(reply.text(), line);
        EXPECT_EQ(reply.failure(), ReplyFailure::None);
        EXPECT_FALSE(replyLost(reply));
        EXPECT_TRUE(reportUnexpectedReply(reply, 211));
        EXPECT_EQ(errors, std::vector<std::string> { line });
        EXPECT_TRUE(conn.isConnected());
        EXPECT_EQ(sendCommand(conn, "QUIT").text(), "205 bye");
        conn.close();
        EXPECT_EQ(server.problems(), "");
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
    EXPECT_EQ(sendCommandShown(conn, "LIST").text(), "215 list follows");
    TextBlockReader block(conn, LineTrace::On);
    std::string line;
    std::vector<std::string> body;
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
    settings().trace = false;
    ScriptedServer server("C: QUIT\nS: 205 bye\n");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_EQ(sendCommand(conn, "QUIT").text(), "205 bye");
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
