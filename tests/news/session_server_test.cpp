// The session against scripted NNTP servers: greetings, AUTHINFO, the group
// scan, article retrieval, posting and the group lists, including the error
// paths a real server will not produce on demand.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>

#include "mime/attachments.h"
#include "mime/encoded_words.h"
#include "net/command_exchange.h"
#include "net/date_text.h"
#include "news/article_set_runs.h"
#include "news_fixture.h"
#include "platform/clock/dos_clock.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "text/fileutil.h"
#include "text/textutil.h"

namespace {

// Plays one side of an NNTP dialogue from a text script and checks what the session makes of it. A
// test composes the script from C: rows, the commands the client must send, and S: rows, the
// replies; serve starts the server on it and writes its address into the settings, and opening,
// scanning, fetching or posting then runs against it. Closing the session comes before asking the
// server for its problems, because QUIT is part of most scripts. What the session reports collects
// in the fixture's errors, statuses and trace, which the tests compare afterwards. Hooks and
// settings have to be in place before the call they are meant to affect.
std::string lines(std::initializer_list<std::string> items)
{
    std::string out;
    // An item gets its newline even when it is empty or already ends in one, as Quit and the reply
    // blocks do. Composed scripts therefore contain blank lines, and the script reader has to pass
    // over them.
    for (const std::string& item : items)
        out += item + "\n";
    return out;
}

// The numbers of the scanned articles in list order.
std::vector<int32_t> listedNumbers(NewsSession& session)
{
    std::vector<int32_t> numbers;
    // The list's own order is kept on purpose. Threads stand together in it, so a correct result
    // need not ascend: a scan can give 100, 103, 107, 2112, 1500.
    for (int i = 0; i < session.articles().count(); ++i)
        numbers.push_back(session.articles().at(i).number);
    return numbers;
}

// The session sends MODE READER right after every greeting it accepts.
const std::string ModeReader = "C: MODE READER\nS: 200 news.test.lan ready (posting ok)";
// Kept apart from Greeting because a login goes between the two: AUTHINFO follows MODE READER and
// comes before the capabilities question. It has no newline at its end; lines supplies it.
const std::string Connected = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\n" + ModeReader;
// After the login, if any: the question whether the server compresses.
const std::string Greeting = Connected + "\n" + CapabilitiesWithoutCompress;
// Unlike the constants above it ends in its own newline, so it can be appended to a script built
// by hand as well as passed to lines.
const std::string Quit = "C: QUIT\nS: 205 bye\n";

// Holds one session and the server it talks to. The usual order in a test is settings and groups,
// serve, openOk, the action, finish, then the checks on the lists and files the action left.
class SessionServer : public NewsTest {
protected:
    // Built on the fixture's connection, which tests also read directly to see whether the session
    // hung up. A second session on the same connection is possible once the first is closed.
    NewsSession session { connection };
    // Empty until serve is called, and finish dereferences it. Tests that aim at a refusing port
    // never start a server and so must not call finish.
    std::unique_ptr<ScriptedServer> server;

    void SetUp() override
    {
        // The base set-up runs first so that the change below lands on top of the settings it
        // leaves.
        NewsTest::SetUp();
        // The scripts here are those of the header batches; the overview
        // scan's tests switch it back on.
        settings().overview = false;
    }
    // Must run before the session opens, since open takes its host from the settings. The feed
    // says how the replies are cut into pieces on the wire; a second call replaces the server and
    // with it the port.
    void serve(const std::string& script, Feed feed = Feed::Whole)
    {
        // The server has to exist before the host can be written, because its port is asked from
        // the running object and is not known in advance.
        server = std::make_unique<ScriptedServer>(script, feed);
        settings().nntpHost = "127.0.0.1:" + std::to_string(server->port());
    }
    // Opens the session on the scripted server and expects success.
    void openOk()
    {
        // The ASSERT below ends this helper alone. The calling test carries on after a failed
        // open, so its later checks may fail as a consequence of this one.
        NewsSession::OpenResult result = session.open();
        ASSERT_TRUE(result.ok) << result.text;
    }
    // Ends the session and checks that the script was used up and nothing
    // more was sent.
    void finish()
    {
        // Closing sends the QUIT that the script still waits for. Asking for problems before that
        // would find the script unfinished.
        session.close();
        EXPECT_EQ(server->problems(), "");
    }
};

// --- Greeting and login ----------------------------------------------------

struct GreetingCase {
    // Becomes the last part of the test's name, so it may hold just letters, digits and
    // underscores, and must differ from row to row.
    const char* name;
    // The line without its "S: " prefix. It is served, and then expected unchanged both as the
    // text of the open result and as a status.
    std::string greeting;
    // Also shapes the script: an accepted greeting is followed by MODE READER and the capabilities
    // question, a refused one directly by QUIT.
    bool ok;
};

class Greetings : public SessionServer, public ::testing::WithParamInterface<GreetingCase> { };

// Serves one greeting and follows both outcomes to the end. A refused greeting does not hang up by
// itself, so close still exchanges QUIT with the server and returns its 205 line.
TEST_P(Greetings, OpenJudgesTheClassOfTheGreeting)
{
    const GreetingCase& c = GetParam();
    // For a refused greeting the middle item is empty, which makes QUIT the next command the
    // script allows. A client that sent MODE READER after "400 ..." would show up in the server's
    // problems.
    serve(lines({ "S: " + c.greeting, c.ok ? ModeReader + "\n" + CapabilitiesWithoutCompress : "", Quit }));
    NewsSession::OpenResult result = session.open();
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.greeting);
    // A refused greeting leaves the connection for close to end.
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_EQ(server->problems(), "");
    // The first four statuses are checked by position, so a further message between the steps
    // would fail here. The host appears as typed with its port, and the resolved address follows
    // in brackets.
    EXPECT_EQ(statuses.at(0), "Looking up " + settings().nntpHost);
    EXPECT_EQ(statuses.at(1), "Connecting to NNTP host " + settings().nntpHost + " (127.0.0.1)");
    EXPECT_EQ(statuses.at(2), "Connected to NNTP host " + settings().nntpHost + " (127.0.0.1)");
    EXPECT_EQ(statuses.at(3), c.greeting);
}

// The class is read from the first digit: 200 and 201 open the session, with or without the right
// to post. 400 is refused, and so is text that starts with no number, such as another service's
// "+OK".
const GreetingCase greetingCases[] = {
    { "PostingOk", "200 news.test.lan ready (posting ok)", true },
    { "NoPosting", "201 news.test.lan ready (no posting)", true },
    { "Unavailable", "400 service temporarily unavailable", false },
    { "NotANumber", "hello there", false },
    { "WrongService", "+OK POP3 ready", false },
};
INSTANTIATE_TEST_SUITE_P(Replies, Greetings, ::testing::ValuesIn(greetingCases),
    [](const auto& info) { return std::string(info.param.name); });

// A greeting without end is read up to a bound, not for as long as the
// server sends, and open fails with the reason instead of a cut greeting.
TEST_F(SessionServer, AGreetingWithoutEndFailsTheOpenWithAMessage)
{
    // The R: row sends its 100,000 characters without a line end and the server then stays silent.
    // The client therefore has to stop by its own bound; neither a line end nor a close will
    // release it.
    serve("R: 200 " + std::string(100000, 'g') + "\n-- silent\n");
    NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, ReplyTooLong);
    // Here open itself has hung up, so the close inside finish sends no QUIT, and the script
    // rightly contains none.
    EXPECT_FALSE(connection.isConnected());
    finish();
}

// No server is started, so the result of open is all there is to check. The text is the short
// reply; the longer explanation for the user is tested with the open failures below.
TEST_F(SessionServer, NothingListeningIsNotAllowedToConnect)
{
    // The object stays alive until the test ends, so that its port goes on refusing connections
    // while open tries it.
    const RefusingPort refusing;
    ASSERT_NE(refusing.port(), 0);
    settings().nntpHost = "127.0.0.1:" + std::to_string(refusing.port());
    NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "Not allowed to connect");
}

// What the user is told when the server cannot be opened: which step failed,
// with the host and the port, and what to do. The session reports nothing
// itself; the window shows the text once.
enum class NameServer { None, NoSuchName, Silent };

// One way for open to fail before any greeting is read, with the pieces of text the user must be
// told.
struct OpenFailureCase {
    const char* name;
    std::string host; // PORT stands for the port of the peer
    // The name server in the test looks at Silent alone. None and NoSuchName get the same "no such
    // name" answer; None marks the rows where no name has to be looked up.
    NameServer nameServer;
    // Each piece must occur somewhere in the failure text. The wording between the pieces is left
    // open, so it can change without touching the table.
    std::vector<std::string> said;
};

// GoogleTest finds this overload through the parameter's own namespace and prints the row's name
// with it. Without it a failing row would be shown as a dump of its bytes.
void PrintTo(const OpenFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenFailures : public SessionServer, public ::testing::WithParamInterface<OpenFailureCase> { };

// Sets up a refusing port, an unresponsive listener and a small name server for each row, then
// lets the row's host decide which of them the session meets. What is judged is the failure text
// in the result, with the error list staying empty.
TEST_P(OpenFailures, SayWhatFailedWithTheHostAndPort)
{
    const OpenFailureCase& c = GetParam();
    const RefusingPort refusing;
    // Connecting here neither succeeds nor is refused, so the attempt runs into the time-out. The
    // ConnectTimedOut row uses it in place of the refusing port.
    const FullListener full;
    // The handler receives a query and returns the datagrams to send back. An empty list means no
    // answer at all, which is how the silent name server is played.
    ScriptedUdpServer dns([&c](const std::vector<uint8_t>& query) {
        std::vector<uint8_t> answer = query;
        // A DNS header is 12 bytes long. A shorter query has no complete header whose flags could
        // be set, so it is left unanswered instead of being written past its end.
        if (c.nameServer == NameServer::Silent || answer.size() < 12)
            return std::vector<std::vector<uint8_t>> {};
        // Sending the query back keeps its ID and question, by which a resolver matches an answer
        // to what it asked. The two flag bytes turn it into a response: 0x81 sets the response
        // bit, and the low four bits of 0x83 are code 3, no such name.
        answer[2] = 0x81; // an answer: no such name
        answer[3] = 0x83;
        return std::vector<std::vector<uint8_t>> { answer };
    });
    // Both the port and the address of the name server are redirected before open, so that the
    // look-up reaches the object above instead of a real name server.
    setNameServerPort(dns.port());
    settings().net.setNameServer(1, ScriptedServer::loopback());
    // Two rows end in a time-out, the silent name server and the unresponsive listener. One second
    // keeps them short.
    settings().timeout = 1;
    std::string host = c.host;
    if (const size_t at = host.find("PORT"); at != std::string::npos) {
        // The row's name picks the peer, so renaming ConnectTimedOut in the table alone would send
        // that row to the refusing port and change its outcome.
        const uint16_t port = std::string(c.name) == "ConnectTimedOut" ? full.port() : refusing.port();
        ASSERT_NE(port, 0);
        host.replace(at, 4, std::to_string(port));
    }
    settings().nntpHost = host;
    const NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    // The streamed errors.front() is evaluated only when the check fails, that is when the list
    // has an entry. The same pattern in the tests below is valid for the same reason.
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (std::string said : c.said) {
        if (const size_t at = said.find("PORT"); at != std::string::npos)
            said.replace(at, 4, host.substr(host.find(':') + 1));
        EXPECT_NE(result.failure.find(said), std::string::npos) << "\"" << said << "\" in " << result.failure;
    }
    // The connection's own "580 Not connected" is meant for the program; the text shown to the
    // user must not contain its code.
    EXPECT_EQ(result.failure.find("580"), std::string::npos);
}

// NameNotFound gives no port and expects 119, the standard one for NNTP, to be named;
// NameServerSilent gives 8119 and expects that. The last piece of each row is the menu command
// that helps, which differs with the cause.
const OpenFailureCase openFailureCases[] = {
    { "NoHost", "", NameServer::None, { "no news server is set up", "File, Setup" } },
    { "NameNotFound", "nosuch.test.lan.", NameServer::NoSuchName,
        { "the name nosuch.test.lan. was not found", "nosuch.test.lan. port 119", "File, Reconnect" } },
    { "NameServerSilent", "news.test.lan.:8119", NameServer::Silent,
        { "no name server answered", "news.test.lan. port 8119", "File, Network Setup" } },
    { "ConnectionRefused", "127.0.0.1:PORT", NameServer::None,
        { "127.0.0.1 port PORT refused the connection", "File, Reconnect" } },
    { "ConnectTimedOut", "127.0.0.1:PORT", NameServer::None,
        { "the connection to 127.0.0.1 port PORT timed out", "File, Reconnect" } },
};
INSTANTIATE_TEST_SUITE_P(Open, OpenFailures, ::testing::ValuesIn(openFailureCases),
    [](const auto& info) { return std::string(info.param.name); });

// After a failed connection a command is not answered with the raw
// "580 Not connected" but with how to connect again.
TEST_F(SessionServer, CommandAfterAFailedOpenSaysHowToConnectAgain)
{
    // A refused connection leaves the session unopened, with a group already in its list. That is
    // the state in which a user may still try to scan or send a group command.
    const RefusingPort refusing;
    settings().nntpHost = "127.0.0.1:" + std::to_string(refusing.port());
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    ASSERT_FALSE(session.open().ok);
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_FALSE(session.groupCommand(group).ok);
    // The scan and the group command are two attempts and leave two reports. Both carry the
    // explanation and not the bare reply code.
    EXPECT_EQ(errors, (std::vector<std::string> { ReplyNotOpen, ReplyNotOpen }));
    EXPECT_NE(std::string(ReplyNotOpen).find("File, Reconnect"), std::string::npos);
}

// The server ends the connection after the greeting and the script has no QUIT. A close that still
// sent one would be noted as a problem.
TEST_F(SessionServer, CloseAfterTheServerWentAwaySendsNothing)
{
    serve(lines({ Greeting, "-- close" }));
    openOk();
    std::string line;
    bool complete;
    // The line read is of no interest. The read makes the client notice the end of the stream;
    // without it the connection would still count as open and close would try to say goodbye.
    connection.readLine(line, 255, complete); // sees the end of the stream
    EXPECT_EQ(session.close(), "");
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(server->problems(), "");
}

// The script proves that the password does reach the server, and the loop at the end that no
// traced line contains it. Tracing must be on, otherwise there would be nothing for the loop to
// look at.
TEST_F(SessionServer, AuthinfoAcceptedKeepsThePasswordOutOfTheTrace)
{
    settings().trace = true;
    settings().nntpUsername = "reader";
    settings().nntpPassword = "s3cret";
    serve(lines({ Connected, "C: AUTHINFO USER reader", "S: 381 PASS required", "C: AUTHINFO PASS s3cret", "S: 281 Ok",
        CapabilitiesWithoutCompress, Quit }));
    openOk();
    finish();
    // The login reply is still the last status although the capabilities question and QUIT came
    // later, so neither of those two puts up a status of its own.
    EXPECT_EQ(statuses.back(), "281 Ok");
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

// After the 481 the script ends without QUIT: open drops the connection itself and the later close
// has nothing left to send, which its empty result shows.
TEST_F(SessionServer, AuthinfoRefusedFailsOpenAndCloses)
{
    settings().nntpUsername = "reader";
    settings().nntpPassword = "wrong";
    serve(lines({ Connected, "C: AUTHINFO USER reader", "S: 381 PASS required", "C: AUTHINFO PASS wrong",
        "S: 481 Authentication failed" }));
    NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, "481 Authentication failed");
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
}

// Only a request for the password leads to AUTHINFO PASS. After the 502 the script goes straight
// on to the capabilities question, and open succeeds although the reply is an error by its code.
TEST_F(SessionServer, AuthinfoUserNotAskingForAPasswordLeavesOpenSuccessful)
{
    settings().nntpUsername = "reader";
    serve(lines({ Connected, "C: AUTHINFO USER reader", "S: 502 not needed", CapabilitiesWithoutCompress, Quit }));
    openOk();
    finish();
}

// --- Group scan ----------------------------------------------------------------

// One batch's five replies. Each header is a list of reply lines, or a single
// line starting with a digit other than 2 for a refused request.
struct BatchReplies {
    // The article numbers as they stand in the XHDR command, such as 100-109. It is not derived
    // from the rows, so both have to be kept in step by hand.
    std::string range;
    // A row is the article number, a space and the value. An empty list stands for a reply with no
    // lines in it, and a number may be absent from one header while the others have it.
    std::vector<std::string> subject, from, lines, date, xref;
};

// Turns the rows of one header into its whole reply, with the status line in front and the closing
// dot behind.
std::string replyBlock(const std::vector<std::string>& rows)
{
    // A refusal is recognised by being the single row and starting with 5. Replies such as 423
    // have to be scripted by hand, and a lone row for an article whose number starts with 5 would
    // be taken for a refusal.
    if (rows.size() == 1 && rows[0].rfind("5", 0) == 0)
        return "S: " + rows[0] + "\n";
    std::string out = "S: 221 Header follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

// Writes one batch's dialogue in either of the two orders the client can use. Batched means that
// the five commands come first and the five replies after them; otherwise each command waits for
// its own reply.
std::string batchScript(const BatchReplies& batch, bool batched)
{
    // The two arrays are read with the same index and must keep the same order. It is also the
    // order in which the session sends its requests, and the scripted server checks that.
    const char* words[] = { "SUBJECT", "FROM", "LINES", "DATE", "XREF" };
    const std::vector<std::string>* replies[] = { &batch.subject, &batch.from, &batch.lines, &batch.date, &batch.xref };
    std::string out;
    if (batched) {
        for (const char* word : words)
            out += std::string("C: XHDR ") + word + " " + batch.range + "\n";
        for (const auto* reply : replies)
            out += replyBlock(*reply);
    } else {
        for (int h = 0; h < 5; ++h)
            out += std::string("C: XHDR ") + words[h] + " " + batch.range + "\n" + replyBlock(*replies[h]);
    }
    return out;
}

// Three articles in ten numbers, chosen for their gaps: 103 is a reply to 100, has no Lines row
// and a "(none)" date, while 107 has "(none)" for Lines and is cross-posted as alt.other:5. A
// missing row and "(none)" must both end as an empty field.
const BatchReplies FirstBatch = { "100-109", { "100 First post", "103 Re: first post", "107 Other topic" },
    { "100 Ann Abbott <ann@example.test>", "103 bob@example.test (Bob Brandt)", "107 carol@example.test" },
    { "100 12", "107 (none)" }, // 103 has no Lines: only its field stays empty
    { "100 Tue, 1 Mar 1994 08:00:00 GMT", "103 (none)", "107 Wed, 2 Mar 1994 08:00:00 GMT" },
    { "100 news.test.lan misc.test:100", "103 news.test.lan misc.test:103",
        "107 news.test.lan misc.test:107 alt.other:5" } };
// The last batch stops at the group's last article, 112, instead of filling up ten numbers, and
// holds that one article.
const BatchReplies SecondBatch = { "110-112", { "112 Last one" }, { "112 Dieter <d@example.test>" }, { "112 3" },
    { "112 Thu, 3 Mar 1994 08:00:00 GMT" }, { "112 news.test.lan misc.test:112" } };

// --- Overview scripts ------------------------------------------------------

// The overview lines a server would give for the articles of header batches:
// one line per subject line, each field from that header's line for the same
// number, empty when the header has none.
std::vector<std::string> overviewOf(std::initializer_list<const BatchReplies*> batches)
{
    std::vector<std::string> out;
    for (const BatchReplies* batch : batches) {
        // The space after the number belongs to the match: without it 10 would also find the row
        // of 100. For number 100 the row "100 12" gives "12", and a number with no row gives an
        // empty field.
        auto valueFor = [](const std::vector<std::string>& rows, const std::string& number) {
            for (const std::string& row : rows)
                if (row.rfind(number + " ", 0) == 0)
                    return row.substr(number.size() + 1);
            return std::string();
        };
        for (const std::string& row : batch->subject) {
            const std::string number = row.substr(0, row.find(' '));
            const std::string xref = valueFor(batch->xref, number);
            // The field order is that of InnFormat below, with an empty References field and a
            // fixed size. Xref carries its header name because the format calls it full. A
            // "(none)" is copied as it is, so the session has to turn it into an empty field here
            // too.
            out.push_back(number + "\t" + valueFor(batch->subject, number) + "\t" + valueFor(batch->from, number) + "\t"
                + valueFor(batch->date, number) + "\t<" + number + "@test.lan>\t\t1234\t"
                + valueFor(batch->lines, number) + "\t" + (xref.empty() ? "" : "Xref: " + xref));
        }
    }
    return out;
}

// The fields a server says its overview lines have, in order. "Xref:full" means that this field
// repeats the header's name in front of its value; the scan uses the overview only if Xref comes
// this way.
const std::string InnFormat = lines({ "C: LIST OVERVIEW.FMT", "S: 215 Order of fields in overview database",
    "S: Subject:", "S: From:", "S: Date:", "S: Message-ID:", "S: References:", "S: Bytes:", "S: Lines:", "S: Xref:full",
    "S: ." });
// CAPABILITIES with OVER, then the format: the scan asks with OVER.
const std::string OverOffered = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: VERSION 2", "S: READER",
                                    "S: HDR", "S: OVER MSGID", "S: LIST ACTIVE NEWSGROUPS OVERVIEW.FMT", "S: ." })
    + InnFormat;
// A server from before CAPABILITIES that has XOVER.
const std::string XoverOnly = lines({ "C: CAPABILITIES", "S: 500 What?" }) + InnFormat;

// The overview counterpart of replyBlock, with its own status code. Without rows it gives a valid
// reply that lists nothing.
std::string overviewReply(const std::vector<std::string>& rows)
{
    std::string out = "S: 224 Overview information follows\n";
    for (const std::string& row : rows)
        out += "S: " + row + "\n";
    return out + "S: .\n";
}

// One way of asking for the same articles. Since the expectations are shared, a difference between
// the modes shows up as a failure.
struct ScanMode {
    const char* name;
    bool batched;
    // Cuts the server's output into pieces. The result must not depend on where a line or a
    // closing dot happens to be divided between two reads.
    Feed feed;
    // Has a default so that the rows for the header batches can leave it out.
    bool overview = false;
};

void PrintTo(const ScanMode& c, std::ostream* out)
{
    *out << c.name;
}

class Scan : public SessionServer, public ::testing::WithParamInterface<ScanMode> { };

// The overview scan must list exactly what the header batches list.
TEST_P(Scan, ListsUnreadArticlesWithTheirHeaders)
{
    // Both switches have to be set before the scan and must agree with the script chosen below, or
    // the first command after GROUP would already differ.
    settings().batching = GetParam().batched;
    settings().overview = GetParam().overview;
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    group.readState()->unread.add(20); // expired: below the first article
    // The overview asks for 100-112 in one request because its steps are wider, while the header
    // batches go through the same range as 100-109 and 110-112.
    const std::string scan = GetParam().overview
        ? OverOffered + "C: OVER 100-112\n" + overviewReply(overviewOf({ &FirstBatch, &SecondBatch }))
        : batchScript(FirstBatch, GetParam().batched) + batchScript(SecondBatch, GetParam().batched);
    // The GROUP reply gives the count, the first and the last number. The group has been read to
    // 0, so the scan starts at the first article the server still has, 100.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", scan, Quit }), GetParam().feed);
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(session.articles().count(), 4);
    const ArticleIndex& articles = session.articles();
    EXPECT_EQ(articles.at(0).number, 100);
    EXPECT_EQ(articles.at(1).number, 103) << "the reply follows its thread";
    EXPECT_EQ(articles.at(2).number, 107);
    EXPECT_EQ(articles.at(3).number, 112);
    EXPECT_EQ(articles.at(0).subject, "First post");
    EXPECT_EQ(articles.at(0).author, "Ann Abbott");
    EXPECT_EQ(articles.at(1).author, "Bob Brandt");
    EXPECT_EQ(articles.at(0).lines, "12");
    EXPECT_EQ(articles.at(1).lines, "");
    EXPECT_EQ(articles.at(2).lines, "");
    EXPECT_EQ(articles.at(1).date, "");
    EXPECT_EQ(articles.at(2).date, "Wed, 2 Mar 1994 08:00:00 GMT");
    EXPECT_EQ(articles.at(2).xref, "news.test.lan misc.test:107 alt.other:5");
    EXPECT_EQ(articles.at(3).author, "Dieter");
    // The whole range up to the server's last article is now accounted for. What was listed stays
    // in the unread set, and 20 is gone from it because the server no longer has that article.
    EXPECT_EQ(group.readState()->readTo, 112);
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
    EXPECT_TRUE(session.modified());
    EXPECT_EQ(statuses.back(), "");
}

// Feeding one byte at a time and in random chunks is tried for both kinds of scan, since each of
// them reads several replies from one stream.
const ScanMode scanModes[] = {
    { "Batched", true, Feed::Whole },
    { "OneAtATime", false, Feed::Whole },
    { "BatchedByteAtATime", true, Feed::ByteAtATime },
    { "BatchedRandomChunks", true, Feed::RandomChunks },
    { "Overview", true, Feed::Whole, true },
    { "OverviewByteAtATime", true, Feed::ByteAtATime, true },
    { "OverviewRandomChunks", true, Feed::RandomChunks, true },
};
INSTANTIATE_TEST_SUITE_P(
    Modes, Scan, ::testing::ValuesIn(scanModes), [](const auto& info) { return std::string(info.param.name); });

// Article 103 is unread although readTo is 105, so the scan begins there and not at 106. 104 comes
// back inside the asked range but counts as read and is left out, while 106 lies above readTo and
// is new.
TEST_F(SessionServer, ScanStartsAtTheOldestUnreadAndKeepsReadArticlesOut)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 105);
    group.readState()->unread.add(103);
    // The range runs from the oldest unread article for ten numbers, 103 to 112, which here
    // reaches the group's end. The empty lists make replies without lines, so those fields stay
    // empty.
    BatchReplies batch = { "103-112", { "103 kept unread", "104 already read", "106 new" }, {}, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 112 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    ASSERT_EQ(session.articles().count(), 2);
    EXPECT_EQ(session.articles().at(0).number, 103);
    EXPECT_EQ(session.articles().at(1).number, 106);
    EXPECT_EQ(group.readState()->readTo, 112);
    EXPECT_EQ(runs(group.readState()->unread), "103 106");
}

// Two cases in which GROUP alone settles the scan, so the script has no XHDR. A last number of 300
// under a readTo of 500 means the server started its numbers over, and a first number above the
// last means there are no articles.
TEST_F(SessionServer, RenumberedServerLowersReadToAndEmptyGroupAsksNothing)
{
    GroupEntry& renumbered = addGroup(session, "misc.test", true, 500);
    GroupEntry& empty = addGroup(session, "test.empty", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 201 100 300 misc.test", "C: GROUP test.empty",
        "S: 211 0 1 0 test.empty", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    // Lowered to the server's last article. Left at 500 it would make the articles from 301 to 500
    // count as read when they arrive.
    EXPECT_EQ(renumbered.readState()->readTo, 300);
    EXPECT_EQ(session.articles().count(), 0) << "nothing above the new readTo";
    session.selectGroup(1);
    session.scanGroup();
    EXPECT_EQ(session.articles().count(), 0);
    EXPECT_EQ(empty.readState()->readTo, 0);
    finish();
}

// Group numbers that do not fit 32 bits are a protocol error, reported
// once; wrapped, they made a scan of another range (or none, silently).
TEST_F(SessionServer, GroupNumbersOutOfRangeAreReportedAndScanNothing)
{
    // 4294967396 is 2 to the 32nd plus 100 and would wrap to 100; the second number is too large
    // for 64 bits as well. 2147483648 is one more than a signed 32-bit count can hold, and the
    // last row lacks a number altogether.
    for (const char* numbers : { "4 100 4294967396", "4 100 99999999999999999999", "2147483648 100 112", "4 100" }) {
        SCOPED_TRACE(numbers);
        // The fixture's list outlives a pass of the loop, so it is emptied to let each reply be
        // checked for exactly one report.
        errors.clear();
        // A session of its own for each reply gives a group list with a single entry. They share
        // the connection, which is why each is closed before the next one opens.
        NewsSession fresh { connection };
        GroupEntry& group = addGroup(fresh, "misc.test", true, 50);
        const std::string reply = std::string("211 ") + numbers + " misc.test";
        serve(lines({ Greeting, "C: GROUP misc.test", "S: " + reply, Quit }));
        ASSERT_TRUE(fresh.open().ok);
        fresh.selectGroup(0);
        fresh.scanGroup();
        fresh.close();
        EXPECT_EQ(server->problems(), "");
        EXPECT_EQ(errors, std::vector<std::string> { "The server's group numbers cannot be read: " + reply });
        EXPECT_EQ(fresh.articles().count(), 0);
        EXPECT_EQ(group.readState()->readTo, 50);
    }
}

// The refusal comes before any header is asked for. Both readTo and the unread article 40 must
// survive it, as the group may be back later with its articles.
TEST_F(SessionServer, NoSuchGroupIsReportedAndChangesNothing)
{
    GroupEntry& group = addGroup(session, "misc.gone", true, 50);
    group.readState()->unread.add(40);
    serve(lines({ Greeting, "C: GROUP misc.gone", "S: 411 No such group misc.gone", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "411 No such group misc.gone" });
    EXPECT_EQ(session.articles().count(), 0);
    EXPECT_EQ(group.readState()->readTo, 50);
    EXPECT_EQ(runs(group.readState()->unread), "40");
}

// Xref is an extra: without it the articles are still listed with their other fields. The refusal
// is reported for each batch, hence two errors for the two batches.
TEST_F(SessionServer, RefusedXrefIsReportedAndTheScanGoesOn)
{
    addGroup(session, "misc.test", true, 99);
    BatchReplies first = FirstBatch;
    // Starting with 5 and standing alone, the row is sent by replyBlock as a bare refusal without
    // a closing dot.
    first.xref = { "500 What?" };
    BatchReplies second = SecondBatch;
    second.xref = { "500 What?" };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(first, true),
        batchScript(second, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(errors, (std::vector<std::string> { "500 What?", "500 What?" }));
    ASSERT_EQ(session.articles().count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(session.articles().at(i).xref, "");
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

// Three articles come from the complete first batch and 112 from the one subject line of the
// second. They stay in the list although the remaining headers of 112 never arrived.
TEST_F(SessionServer, DroppedConnectionMidScanKeepsWhatWasListed)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    std::string script
        = lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test" }) + batchScript(FirstBatch, true);
    // Cut the second batch after its first subject line.
    script += lines({ "C: XHDR SUBJECT 110-112", "C: XHDR FROM 110-112", "C: XHDR LINES 110-112",
        "C: XHDR DATE 110-112", "C: XHDR XREF 110-112", "S: 221 Header follows", "S: 112 Last one", "-- close" });
    serve(script);
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
    EXPECT_EQ(errors, std::vector<std::string> { "599 Command time out" }) << "the cut is reported once";
    EXPECT_EQ(session.articles().count(), 4);
    // The group started at 0. Everything below the first article, 100, can count as read, so
    // readTo moves to 99, but it goes no further because the scan did not finish.
    EXPECT_EQ(group.readState()->readTo, 99) << "readTo stays where the scan left it";
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 112");
}

// A range wide enough for three overview requests of up to 1000 numbers: 100-1099, 1100-2099 and
// 2100-2112.
const std::string ThreeSteps = "S: 211 5 100 2112 misc.test";
// The opening of the probe up to the start of the format list, so that a row can let the list
// break off after a few fields.
const std::string XoverOnlyHead
    = "C: CAPABILITIES\nS: 500 What?\nC: LIST OVERVIEW.FMT\nS: 215 Order of fields in overview database\n";

// Where the server goes away (closes, or falls silent past the time-out)
// during a scan of 100-112 read to 99: the scan stops there with one report,
// keeps what it listed and leaves readTo at 99, so nothing it never listed
// counts as read.
struct ScanCut {
    const char* name;
    bool batched;
    // Ends in the directive that plays the cut, "-- close" or "-- silent". What stands before it
    // decides how far the scan has come by then.
    std::string afterGroup; // the script after the GROUP reply
    bool silent; // the server falls silent instead of closing
    // The number of articles listed when the cut comes. A subject line or an overview line is what
    // creates an item, so later headers of the same batch do not change it.
    int listed;
    // The line expected in NEWS.INI without its CR LF: the group, the letter, readTo and then the
    // unread articles.
    std::string newsIni;
    // The cut comes before a command's reply: the session connects once more,
    // and the server is gone for good.
    bool reconnects = false;
    bool overview = false;
    // Rows for the overview replace this with a longer range, so that a second request is in
    // flight when the server goes.
    std::string groupReply = "S: 211 4 100 112 misc.test";
};

// The five requests with no reply to any of them, for cuts that fall somewhere between the first
// and the last reply of a batch.
std::string batchCommands(const std::string& range)
{
    std::string out;
    for (const char* word : { "SUBJECT", "FROM", "LINES", "DATE", "XREF" })
        out += std::string("C: XHDR ") + word + " " + range + "\n";
    return out;
}

// The first batch's replies up to, not including, header `upTo` (0 SUBJECT ... 4 XREF).
std::string firstRepliesBefore(int upTo)
{
    const std::vector<std::string>* replies[]
        = { &FirstBatch.subject, &FirstBatch.from, &FirstBatch.lines, &FirstBatch.date, &FirstBatch.xref };
    std::string out;
    // For example, 1 gives the subject reply alone, and 4 gives everything but Xref. A row then
    // adds its own beginning of the next reply.
    for (int h = 0; h < upTo; ++h)
        out += replyBlock(*replies[h]);
    return out;
}

void PrintTo(const ScanCut& c, std::ostream* out)
{
    *out << c.name;
}

class ScanCuts : public SessionServer, public ::testing::WithParamInterface<ScanCut> { };

// Runs a scan into a server that goes away at a chosen point and checks that it ends there: one
// report, the listed articles kept, readTo untouched and the connection given up. The saved file
// shows that nothing unseen was counted as read.
TEST_P(ScanCuts, StopAtOnceReportOnceAndLeaveReadTo)
{
    const ScanCut& c = GetParam();
    settings().batching = c.batched;
    settings().overview = c.overview;
    settings().timeout = 2;
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    std::string afterGroup = c.afterGroup;
    if (c.reconnects) {
        // "-- accept" itself waits, silent, for the client to give up first.
        const std::string silence = "\n-- silent";
        // Takes off exactly the last line of the script, including the newline before it, so that
        // "-- accept" follows the last command directly. Rows that end in "-- close" keep it.
        if (afterGroup.size() >= silence.size() && afterGroup.ends_with(silence))
            afterGroup.erase(afterGroup.size() - silence.size());
        // The second connection is accepted and then closed at once, so the session's attempt to
        // reconnect fails as well and the loss has to be reported.
        afterGroup += "\n-- accept\n-- close";
    }
    serve(lines({ Greeting, "C: GROUP misc.test", c.groupReply, afterGroup }));
    openOk();
    session.selectGroup(0);
    {
        // Its scope is the scan alone, so opening the session before it still runs on the ordinary
        // clock.
        FastClock clock; // the time-out passes after a few dozen waits
        session.scanGroup();
    }
    // Given up on, or found closed: nothing late can pose as a reply.
    EXPECT_FALSE(connection.isConnected());
    // The progress display stays as the cut left it.
    ASSERT_FALSE(statuses.empty());
    if (!c.reconnects) {
        // The first eight characters are compared because the rest of the progress text varies.
        // Rows that reconnect are left out, since connecting puts up statuses of its own.
        EXPECT_EQ(statuses.back().substr(0, 8), "Scanning") << statuses.back();
    }
    // The connection is closed directly, and not through finish, because these scripts end with
    // the server gone and contain no QUIT.
    connection.close();
    EXPECT_EQ(server->problems(), "");
    // An ASSERT, because the first entry is read right below and must exist.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    // Which message is right depends on the cut. A lost reconnect has its own text and a silence
    // ends in the time-out; after a close, either the next write or the next read may be the one
    // that notices it, so both replies are accepted.
    if (c.reconnects)
        EXPECT_EQ(errors[0], ReplyServerLost);
    else if (c.silent)
        EXPECT_EQ(errors[0], "599 Command time out");
    else
        EXPECT_TRUE(errors[0] == "599 Command time out" || errors[0] == "580 Not connected") << errors[0];
    EXPECT_EQ(session.articles().count(), c.listed);
    EXPECT_EQ(group.readState()->readTo, 99);
    session.saveReadState(dir.file("NEWS.INI"));
    EXPECT_EQ(dir.read("NEWS.INI"), c.newsIni + "\r\n");
}

// The listed numbers follow from the cut: 0 before any subject line, 1 after the line of 100, 3
// once the first batch's subjects are complete, and 4 when overview article 1100 has come too. In
// the NEWS.INI text "99 100 103 107", 99 is readTo and the rest are the unread articles.
const ScanCut scanCuts[] = {
    { .name = "CloseBeforeTheFirstReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true },
    { .name = "CloseInsideTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "S: 221 Header follows\nS: 100 First post\n-- close",
        .silent = false,
        .listed = 1,
        .newsIni = "misc.test Y 99 100" },
    { .name = "CloseAfterTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(1) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "CloseInsideTheXrefReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(4)
            + "S: 221 Header follows\nS: 100 news.test.lan misc.test:100\n-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "CloseBetweenBatches",
        .batched = true,
        .afterGroup = batchScript(FirstBatch, true) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "OneAtATimeCloseAfterTheSubjectReply",
        .batched = false,
        .afterGroup = "C: XHDR SUBJECT 100-109\n" + firstRepliesBefore(1) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "OneAtATimeCloseBetweenBatches",
        .batched = false,
        .afterGroup = batchScript(FirstBatch, false) + "-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    { .name = "SilentBeforeTheFirstReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + "-- silent",
        .silent = true,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true },
    { .name = "SilentAfterTheSubjectReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(1) + "-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "SilentInsideTheDateReply",
        .batched = true,
        .afterGroup = batchCommands("100-109") + firstRepliesBefore(3)
            + "S: 221 Header follows\nS: 100 Tue, 1 Mar 1994 08:00:00 GMT\n-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107" },
    { .name = "OneAtATimeSilentAfterTheFromCommand",
        .batched = false,
        .afterGroup = "C: XHDR SUBJECT 100-109\n" + firstRepliesBefore(1) + "C: XHDR FROM 100-109\n-- silent",
        .silent = true,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .reconnects = true },
    // The overview in three steps (100-1099, 1100-2099, 2100-2112), two
    // requests always in flight.
    { .name = "OverviewSilentAfterCapabilities",
        .batched = true,
        .afterGroup = "C: CAPABILITIES\n-- silent",
        .silent = true,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .reconnects = true,
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheFormat",
        .batched = true,
        .afterGroup = XoverOnlyHead + "S: Subject:\nS: From:\n-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseBeforeTheFirstReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n-- close",
        .silent = false,
        .listed = 0,
        .newsIni = "misc.test Y 99",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheFirstReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\nS: 224 follows\nS: "
            + overviewOf({ &FirstBatch })[0] + "\n-- close",
        .silent = false,
        .listed = 1,
        .newsIni = "misc.test Y 99 100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseWhileTheSecondIsAwaited",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\n-- close",
        .silent = false,
        .listed = 3,
        .newsIni = "misc.test Y 99 100 103 107",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewCloseInsideTheSecondReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\nS: 224 follows\nS: 1100\tLate\tAnn\n-- close",
        .silent = false,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewSilentInsideTheSecondReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\nS: 224 follows\nS: 1100\tLate\tAnn\n-- silent",
        .silent = true,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
    { .name = "OverviewSilentBeforeTheLastReply",
        .batched = true,
        .afterGroup = OverOffered + "C: OVER 100-1099\nC: OVER 1100-2099\n" + overviewReply(overviewOf({ &FirstBatch }))
            + "C: OVER 2100-2112\n" + overviewReply({ "1100\tLate\tAnn" }) + "-- silent",
        .silent = true,
        .listed = 4,
        .newsIni = "misc.test Y 99 100 103 107 1100",
        .overview = true,
        .groupReply = ThreeSteps },
};
INSTANTIATE_TEST_SUITE_P(
    Cuts, ScanCuts, ::testing::ValuesIn(scanCuts), [](const auto& info) { return std::string(info.param.name); });

// A server leaves out the XHDR line of an article that lacks the header. With
// 103's line missing from one header's reply, only 103's field of that header
// stays empty; 107 after it still gets its value. A missing subject line means
// 103 is not listed at all, and the other replies' lines for it are passed by.
struct HeaderGap {
    const char* name;
    // Serves as index into the arrays of the test, which all follow this order.
    int header; // 0 SUBJECT, 1 FROM, 2 LINES, 3 DATE, 4 XREF
};

void PrintTo(const HeaderGap& c, std::ostream* out)
{
    *out << c.name;
}

class HeaderGaps : public SessionServer, public ::testing::WithParamInterface<HeaderGap> { };

// Serves three articles with the line of 103 missing from one header and compares every field of
// the result. Matching lines to articles by position instead of by number would shift the value of
// 107 onto 103.
TEST_P(HeaderGaps, MissingLineEmptiesOnlyThatItemsField)
{
    const int gap = GetParam().header;
    const int32_t numbers[] = { 100, 103, 107 };
    // Server lines of each header for each article; what the item must show.
    const std::string served[5][3] = {
        { "First post", "Second post", "Third post" },
        { "Ann Abbott <ann@example.test>", "bob@example.test (Bob Brandt)", "Carol <carol@example.test>" },
        { "12", "7", "30" },
        { "Tue, 1 Mar 1994 08:00:00 GMT", "Wed, 2 Mar 1994 08:00:00 GMT", "Thu, 3 Mar 1994 08:00:00 GMT" },
        { "news.test.lan misc.test:100", "news.test.lan misc.test:103 alt.other:4",
            "news.test.lan misc.test:107 alt.other:5" },
    };
    // Equal to what is served except for From, where the item holds just the person's name. Both
    // usual forms appear, the name before the address and the name in brackets after it.
    const std::string shown[5][3] = {
        { served[0][0], served[0][1], served[0][2] },
        { "Ann Abbott", "Bob Brandt", "Carol" },
        { served[2][0], served[2][1], served[2][2] },
        { served[3][0], served[3][1], served[3][2] },
        { served[4][0], served[4][1], served[4][2] },
    };
    // Maps the header index to the item's member, in the order of the served rows. It returns a
    // reference into the item, so the item has to stay in the list while the value is used.
    auto field = [](const ArticleItem& item, int header) -> const std::string& {
        const std::string* fields[] = { &item.subject, &item.author, &item.lines, &item.date, &item.xref };
        return *fields[header];
    };
    std::vector<std::string> replies[5];
    for (int h = 0; h < 5; ++h)
        for (int a = 0; a < 3; ++a)
            if (!(h == gap && numbers[a] == 103))
                replies[h].push_back(std::to_string(numbers[a]) + " " + served[h][a]);
    // The replies go in by position, so their order here must be that of the struct's members.
    BatchReplies batch = { "100-109", replies[0], replies[1], replies[2], replies[3], replies[4] };
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    std::vector<int32_t> listed;
    for (int i = 0; i < session.articles().count(); ++i)
        listed.push_back(session.articles().at(i).number);
    // Items are created from the subject lines. Without one, 103 does not exist for the list and
    // its lines in the other four replies have nowhere to go.
    const std::vector<int32_t> expected
        = gap == 0 ? std::vector<int32_t> { 100, 107 } : std::vector<int32_t> { 100, 103, 107 };
    EXPECT_EQ(listed, expected);
    for (int i = 0; i < session.articles().count(); ++i) {
        const ArticleItem& item = session.articles().at(i);
        // Finds the column of the tables for the article: 100 is 0, 103 is 1 and 107 is 2. The
        // position in the list will not do, since without 103 the article 107 stands second.
        int a = item.number == 100 ? 0 : item.number == 103 ? 1 : 2;
        for (int h = 0; h < 5; ++h) {
            std::string value = h == gap && item.number == 103 ? std::string() : shown[h][a];
            EXPECT_EQ(field(item, h), value) << "article " << item.number << ", header " << h;
        }
    }
}

const HeaderGap headerGaps[] = {
    { "Subject", 0 },
    { "From", 1 },
    { "Lines", 2 },
    { "Date", 3 },
    { "Xref", 4 },
};
INSTANTIATE_TEST_SUITE_P(Headers, HeaderGaps, ::testing::ValuesIn(headerGaps),
    [](const auto& info) { return std::string(info.param.name); });

// Carries the header gap on to its consequence in another group. If 107 lost its Xref because 103
// has none, marking it read would no longer reach alt.other.
TEST_F(SessionServer, CrossPostAfterAMissingXrefLineIsStillMarkedInTheOtherGroup)
{
    addGroup(session, "misc.test", true, 99);
    GroupEntry& other = addGroup(session, "alt.other", true, 0);
    // As INN answers when 103 has no Xref: its line is left out.
    BatchReplies batch = { "100-109", { "100 a", "103 b", "107 c" }, {}, {}, {},
        { "100 news.test.lan misc.test:100", "107 news.test.lan misc.test:107 alt.other:5" } };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    // The group list is sorted by name and not by order of adding, so misc.test has index 1.
    session.selectGroup(1); // misc.test sorts after alt.other
    ASSERT_EQ(session.currentGroup()->name(), "misc.test");
    session.scanGroup();
    finish();
    ASSERT_EQ(session.articles().count(), 3);
    // Index 2 is article 107, whose Xref names alt.other:5. Marking it read here has to mark that
    // number in the other group as well.
    session.markArticle(2, true);
    ASSERT_NE(other.readState(), nullptr);
    // That group had been read to 0. Marking 5 raises its readTo to 5, and the articles below,
    // such as 4, stay unread as exceptions.
    EXPECT_EQ(other.readState()->readTo, 5);
    EXPECT_TRUE(other.isArticleRead(5));
    EXPECT_FALSE(other.isArticleRead(4));
}

TEST_F(SessionServer, HostileXhdrLinesListOnlyTheBatchAskedFor)
{
    addGroup(session, "misc.test", true, 99);
    // Four characters for the number and its space, 251 letters and the dot make 256. A line is
    // held to 255, so the dot is what is left over; taken as a line of its own it would end the
    // reply too early.
    std::string longSubject = "103 " + std::string(251, 'x') + ".";
    // The rows arrive out of order, repeated, outside the range, with number 0 and without a
    // number. The second row for 105 or 101 must not replace the first, and 102 keeps 251 of its
    // 400 letters.
    BatchReplies batch = { "100-109",
        { "105 second", "101 first", "999 not asked for", "junk without number", "0 zero", longSubject,
            "102 " + std::string(400, 'y'), "105 repeated", "101 repeated" },
        { "101 Out Of Order", "105 Bee <b@x>" }, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 109 misc.test", batchScript(batch, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // Each number once, in ascending order, with the line that came first.
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 101, 102, 103, 105 }));
    EXPECT_EQ(session.articles().at(0).subject, "first");
    EXPECT_EQ(session.articles().at(0).author, "Out Of Order");
    EXPECT_EQ(session.articles().at(1).subject, std::string(251, 'y'));
    // The line of 256 characters is cut to 255; its last "." does not end the reply.
    EXPECT_EQ(session.articles().at(2).subject, std::string(251, 'x'));
    EXPECT_EQ(session.articles().at(3).subject, "second");
    EXPECT_EQ(session.articles().at(3).author, "Bee");
    EXPECT_EQ(runs(session.currentGroup()->readState()->unread), "101-103 105");
    // The batch was answered in full, so readTo goes to the end of its range, including the
    // numbers for which nothing came.
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 109);
}

// Some servers answer XHDR on a range with no articles 423, as OVER does:
// nothing there, and no message for it.
TEST_F(SessionServer, XhdrRangeWithNoArticlesIsPassedOverSilently)
{
    addGroup(session, "misc.test", true, 99);
    // Written by hand because replyBlock knows only refusals that start with 5. As in a normal
    // batch, all five commands precede the five replies.
    std::string nothing;
    for (const char* word : { "SUBJECT", "FROM", "LINES", "DATE", "XREF" })
        nothing += std::string("C: XHDR ") + word + " 100-109\n";
    for (int h = 0; h < 5; ++h)
        nothing += "S: 423 No articles in 100-109\n";
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 3 100 112 misc.test", nothing, batchScript(SecondBatch, true),
        Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 112 });
    // The empty first range counts as dealt with and the second batch is still asked for, so
    // readTo reaches the group's end.
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 112);
}

// The script has the first batch alone: a second request would be a problem for the server. All
// five replies of the running batch are still read, so that QUIT gets its own reply and not a
// leftover.
TEST_F(SessionServer, CancelEndsTheScanAfterTheCurrentBatch)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    // Cancel while the scan runs: a connect would take it as its own.
    setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(session.articles().count(), 3);
    // The end of the finished batch. The numbers 110 to 112 were not asked for and are left for
    // the next scan.
    EXPECT_EQ(group.readState()->readTo, 109);
}

TEST_F(SessionServer, LowMemoryCutsTheListBelowTheFirstArticleNotAdded)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true), Quit }));
    openOk();
    session.selectGroup(0);
    int calls = 0;
    // Reports low memory once, at the second question, which comes with article 103. The hook
    // refers to a local counter and therefore has to be taken out before the test returns.
    setReserveInUseHook([&calls] { return ++calls == 2; });
    session.scanGroup();
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - please read some articles first" });
    ASSERT_EQ(session.articles().count(), 1);
    EXPECT_EQ(session.articles().at(0).author, "Ann Abbott");
    // One below 103, the first article that did not get in. A later scan starts there again, so
    // neither 103 nor 107 is lost, while 100 stays listed and unread.
    EXPECT_EQ(group.readState()->readTo, 102);
    EXPECT_EQ(runs(group.readState()->unread), "100");
}

// --- Overview scan ----------------------------------------------------------

class OverviewScan : public SessionServer {
protected:
    void SetUp() override
    {
        // The base set-up switches the overview off, so it has to run before the line that
        // switches it on.
        SessionServer::SetUp();
        settings().overview = true;
    }
    // Every field of every item, and the NEWS.INI line the scan left.
    std::string scanResult()
    {
        // One text for the whole outcome, with a line for each article and the saved group line
        // after them. Two scans can then be compared for equality in a single check.
        std::string out;
        for (int i = 0; i < session.articles().count(); ++i) {
            const ArticleItem& item = session.articles().at(i);
            out += numberText(item.number) + "|" + item.subject + "|" + item.author + "|" + item.lines + "|" + item.date
                + "|" + item.xref + "\n";
        }
        session.saveReadState(dir.file("NEWS.INI"));
        return out + dir.read("NEWS.INI");
    }
};

// The header batches of 1100-1112 that follow a refusal, with no article in them.
std::string emptyBatches(int32_t from, int32_t last)
{
    // Goes up in steps of ten as the session does and cuts the last one at the end. From 1110 to
    // 1112 that is the single batch 1110-1112; from 110 to 1112 it is 101 batches.
    std::string out;
    for (int32_t at = from; at <= last; at += 10) {
        BatchReplies batch = { numberText(at) + "-" + numberText(std::min(at + 9, last)), {}, {}, {}, {}, {} };
        out += batchScript(batch, true);
    }
    return out;
}

// First and second batch as the header batches list them (the Scan test's
// expectations, field by field).
const std::string BatchItems = "100|First post|Ann Abbott|12|Tue, 1 Mar 1994 08:00:00 GMT|news.test.lan misc.test:100\n"
                               "103|Re: first post|Bob Brandt|||news.test.lan misc.test:103\n"
                               "107|Other topic|carol@example.test||Wed, 2 Mar 1994 08:00:00 GMT|news.test.lan "
                               "misc.test:107 alt.other:5\n"
                               "112|Last one|Dieter|3|Thu, 3 Mar 1994 08:00:00 GMT|news.test.lan misc.test:112\n"
                               "misc.test Y 112 100 103 107 112\r\n";

// What the server answers to the probe decides between the overview and the
// header batches; the list is the same either way, and nothing is reported.
struct OfferCase {
    const char* name;
    // Has to contain the whole exchange that decides, including the format list if the session
    // asks for it. Without OVER in the capabilities it does not.
    std::string probe; // the probe's exchange; empty with nooverview
    // Starts with the first request after the probe, so a wrong choice by the session already
    // fails on that command.
    std::string scan; // the scan after it
    bool overviewSetting = true;
};

void PrintTo(const OfferCase& c, std::ostream* out)
{
    *out << c.name;
}

class Offers : public OverviewScan, public ::testing::WithParamInterface<OfferCase> { };

// Runs the same group with different answers to the probe. The articles come from the same two
// batches either way, which is why one expected text fits all rows.
TEST_P(Offers, ChooseTheOverviewOrTheHeaderBatches)
{
    const OfferCase& c = GetParam();
    settings().overview = c.overviewSetting;
    addGroup(session, "misc.test", true, 0);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", c.probe, c.scan, Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(scanResult(), BatchItems);
}

// Built from constants that stand further up. Within a source file such objects are initialised
// from top to bottom, so these two may not be moved above the batches and scripts they use.
const std::string BothBatches = batchScript(FirstBatch, true) + batchScript(SecondBatch, true);
const std::string OverviewOfBoth = overviewReply(overviewOf({ &FirstBatch, &SecondBatch }));

// The overview is used when OVER is listed, or when CAPABILITIES is unknown and the format list
// suits. Without OVER in a given list, without a full Xref, without Lines or with the format
// refused, the batches take over. The lower-case "over" still leads to the format question, so
// case does not matter.
const OfferCase offerCases[] = {
    { .name = "OverListed", .probe = OverOffered, .scan = "C: OVER 100-112\n" + OverviewOfBoth },
    { .name = "NoCapabilitiesButXover", .probe = XoverOnly, .scan = "C: XOVER 100-112\n" + OverviewOfBoth },
    { .name = "CapabilitiesWithoutOver",
        .probe = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: VERSION 2", "S: READER", "S: HDR", "S: ." }),
        .scan = BothBatches },
    { .name = "XrefNotFull",
        .probe = lines({ "C: CAPABILITIES", "S: 101 Capability list:", "S: over", "S: .", "C: LIST OVERVIEW.FMT",
            "S: 215 fields", "S: Subject:", "S: From:", "S: Date:", "S: Message-ID:", "S: References:", "S: Bytes:",
            "S: Lines:", "S: Xref:", "S: ." }),
        .scan = BothBatches },
    { .name = "NoLinesField",
        .probe = lines({ "C: CAPABILITIES", "S: 500 What?", "C: LIST OVERVIEW.FMT", "S: 215 fields",
            "S: Subject:", "S: From:", "S: Date:", "S: Xref:full", "S: ." }),
        .scan = BothBatches },
    { .name = "FormatRefused",
        .probe = lines({ "C: CAPABILITIES", "S: 500 What?", "C: LIST OVERVIEW.FMT", "S: 503 program error" }),
        .scan = BothBatches },
    { .name = "NoOverviewSetting", .probe = "", .scan = BothBatches, .overviewSetting = false },
};
INSTANTIATE_TEST_SUITE_P(
    Probes, Offers, ::testing::ValuesIn(offerCases), [](const auto& info) { return std::string(info.param.name); });

// Shows that two requests are in flight: 1100-2099 goes out before the first reply is read, and
// 2100-2112 before the second. The order of the script's rows is the whole proof, since the server
// insists on it.
TEST_F(OverviewScan, EachRequestIsWrittenBeforeTheReplyAheadOfItIsRead)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    addGroup(session, "misc.two", true, 4);
    // The server sends nothing until it has the next request: a client that
    // waited for each reply before asking again would never get one.
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), "C: OVER 2100-2112",
        overviewReply({ "1500\tMiddle\tEve <eve@example.test>\tD\t<m>\t\t9\t2\tXref: h misc.test:1500",
            "2200\tnot asked for in this step" }),
        overviewReply({ "2112\tRe: other topic\tFrank\tD\t<f>\t<o>\t9\t1\tXref: h misc.test:2112" }),
        // The probe is not asked again on the same connection.
        "C: GROUP misc.two", "S: 211 1 5 5 misc.two", "C: OVER 5-5", overviewReply({ "5\tFive\tAnn" }), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    // 2112 answers "Other topic" by its subject and is placed behind 107, ahead of 1500. The line
    // for 2200 lies outside the step it came in and is ignored.
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 2112, 1500 }));
    EXPECT_EQ(session.articles().at(4).author, "Eve");
    EXPECT_EQ(session.articles().at(4).xref, "h misc.test:1500");
    EXPECT_EQ(group.readState()->readTo, 2112);
    EXPECT_EQ(runs(group.readState()->unread), "100 103 107 1500 2112");
    // The second scan replaces the list of the first. On the wire it is just GROUP and one OVER,
    // because the answer to the probe is remembered for the connection.
    session.selectGroup(1);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 5 });
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(statuses.back(), "");
}

// A server that refuses the overview gets the header batches for the rest of
// the range, silently, and for the rest of the connection.
struct Refusal {
    const char* name;
    // The GROUP reply decides how many requests are out when the refusal comes: 100 to 112 fits in
    // one, 100 to 1112 needs two.
    std::string groupReply;
    std::string script; // after the probe
    std::vector<int32_t> listed;
    // Also the base for the second scan of the test, which covers the two numbers after it.
    int32_t readTo;
};

void PrintTo(const Refusal& c, std::ostream* out)
{
    *out << c.name;
}

class Refusals : public OverviewScan, public ::testing::WithParamInterface<Refusal> { };

// Scans twice on one connection. The first scan meets the refusal and finishes with header
// batches; the second must use them from the start, without CAPABILITIES and without XOVER.
TEST_P(Refusals, HandTheRestToTheHeaderBatches)
{
    const Refusal& c = GetParam();
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    // With a readTo of 112 the second GROUP reply offers 113 to 114, and the later batch has
    // article 113 alone.
    const std::string next = numberText(c.readTo + 1), nextLast = numberText(c.readTo + 2);
    BatchReplies later = { next + "-" + nextLast, { next + " later" }, {}, {}, {}, {} };
    serve(lines({ Greeting, "C: GROUP misc.test", c.groupReply, XoverOnly, c.script,
        // Later scans on this connection go straight to the batches.
        "C: GROUP misc.test", "S: 211 2 " + next + " " + nextLast + " misc.test", batchScript(later, true), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), c.listed);
    EXPECT_EQ(group.readState()->readTo, c.readTo);
    EXPECT_TRUE(errors.empty()) << errors.front();
    session.scanGroup();
    finish();
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { c.readTo + 1 });
}

// Once refused, the reply to the request already sent still has to be read, whether it is another
// 500 or a real overview; its article 1105 is then passed over. In MidScan the first step stays
// listed and the batches begin at 1100, where the refusal came.
const Refusal refusals[] = {
    { "FirstRequest", "S: 211 4 100 112 misc.test", "C: XOVER 100-112\nS: 500 What?\n" + BothBatches,
        { 100, 103, 107, 112 }, 112 },
    { "FirstRequestWithTheNextInFlight", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\nS: 500 What?\nS: 500 What?\n" + batchScript(FirstBatch, true)
            + emptyBatches(110, 1112),
        { 100, 103, 107 }, 1112 },
    { "NextInFlightAnsweredAnyway", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\nS: 500 What?\n" + overviewReply({ "1105\tpassed over" })
            + batchScript(FirstBatch, true) + emptyBatches(110, 1112),
        { 100, 103, 107 }, 1112 },
    { "MidScan", "S: 211 4 100 1112 misc.test",
        "C: XOVER 100-1099\nC: XOVER 1100-1112\n" + overviewReply(overviewOf({ &FirstBatch })) + "S: 500 What?\n"
            + batchScript(BatchReplies { "1100-1109", { "1105 Late one" }, {}, {}, {}, {} }, true)
            + emptyBatches(1110, 1112),
        { 100, 103, 107, 1105 }, 1112 },
};
INSTANTIATE_TEST_SUITE_P(
    Refused, Refusals, ::testing::ValuesIn(refusals), [](const auto& info) { return std::string(info.param.name); });

// When the cancel is noticed the second request is already out. Its reply is read and thrown away,
// so that QUIT gets its own, and the third request is not sent.
TEST_F(OverviewScan, CancelEndsTheScanAfterTheStepAndPassesOverTheReplyAhead)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), overviewReply({ "1500\tnot wanted any more" }), Quit }));
    openOk();
    // Cancel while the scan runs: a connect would take it as its own.
    setAbortHook([] { return true; });
    session.selectGroup(0);
    session.scanGroup();
    finish();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    // The end of the completed step 100-1099. Article 1500 was received but not listed, so it must
    // not count as read.
    EXPECT_EQ(group.readState()->readTo, 1099);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Cancel while the server keeps the reply back: the wait ends, the scan
// stops there without a report, and the session is not made again behind
// the user's back (nor overview given up for a refusal).
TEST_F(OverviewScan, CancelWhileAReplyIsAwaitedStopsTheScanUnreported)
{
    // The hook below takes its bearings from the trace, so tracing must be on before the session
    // opens.
    settings().trace = true;
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        "-- silent" }));
    openOk();
    session.selectGroup(0);
    // Cancel comes once the client waits for the first OVER reply: the
    // first query of that wait (nothing traced since) answers no, the next
    // one yes.
    size_t seen = 0;
    // Answers no whenever something was traced since the last question, and otherwise yes if the
    // last thing traced is the second OVER. That puts the cancel inside the wait for the first
    // reply and not into the sending of the requests.
    setAbortHook([this, &seen] {
        if (trace.size() != seen) {
            seen = trace.size();
            return false;
        }
        return trace.back() == "C: OVER 1100-2099";
    });
    session.scanGroup();
    // Taken out before finish, because it refers to a local counter and would go on being asked.
    setAbortHook({});
    // The script ends in the silence without a QUIT, so the close in here must find the connection
    // already given up.
    finish();
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(listedNumbers(session).empty());
    EXPECT_EQ(group.readState()->readTo, 99);
    EXPECT_EQ(trace.back(), std::string("S: ") + ReplyCancelled);
}

// The overview counterpart of the test with header batches. Memory runs out at 103, the lines left
// in this reply and the whole next reply are read without being listed, and readTo stops at 102.
TEST_F(OverviewScan, LowMemoryCutsTheListAndPassesOverTheRest)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), overviewReply({ "1500\tnot listed" }), Quit }));
    openOk();
    session.selectGroup(0);
    int calls = 0;
    setReserveInUseHook([&calls] { return ++calls == 2; });
    session.scanGroup();
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - please read some articles first" });
    EXPECT_EQ(listedNumbers(session), std::vector<int32_t> { 100 });
    EXPECT_EQ(group.readState()->readTo, 102);
    EXPECT_EQ(runs(group.readState()->unread), "100");
}

// The same kinds of bad lines as for XHDR, and some that only an overview can have. The
// 3000-character References field must not cost 103 the Lines and Xref behind it, and "104"
// without any tab is still an article, with empty fields.
TEST_F(OverviewScan, HostileLinesListOnlyTheRangeAskedFor)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 10 100 109 misc.test", OverOffered, "C: OVER 100-109",
        overviewReply({ "105\tsecond\tBee <b@x>", "101\tfirst", "999\tnot asked for", "junk without number", "0\tzero",
            "102\t" + std::string(400, 'y') + "\tFrom",
            "103\tS\tF\tD\tM\t" + std::string(3000, 'r') + "\t1\t7\tXref: h misc.test:103", "104",
            "105\trepeated\tNot Bee", "101\trepeated" }),
        Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    finish();
    // Each number once, in ascending order, with the line that came first.
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 101, 102, 103, 104, 105 }));
    EXPECT_EQ(session.articles().at(0).subject, "first");
    // The overview could deliver more, but the subject is held to what a 255-character XHDR line
    // leaves after "102 ", so both kinds of scan list the same text.
    EXPECT_EQ(session.articles().at(1).subject, std::string(251, 'y')) << "cut as a 255-character XHDR line";
    EXPECT_EQ(session.articles().at(1).author, "From");
    EXPECT_EQ(session.articles().at(2).lines, "7");
    EXPECT_EQ(session.articles().at(2).xref, "h misc.test:103");
    EXPECT_EQ(session.articles().at(3).subject, "");
    EXPECT_EQ(session.articles().at(4).subject, "second");
    EXPECT_EQ(session.articles().at(4).author, "Bee");
    EXPECT_EQ(runs(session.currentGroup()->readState()->unread), "101-105");
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 109);
}

// INN answers OVER on a range with no articles (all expired or cancelled)
// "423 No articles in that range": the scan goes on with the next range, and
// later scans on the connection still use the overview.
TEST_F(OverviewScan, ARangeWithNoArticlesGoesOnWithTheNextRange)
{
    settings().timeout = 2; // a client that went to the header batches waits for their replies
    // Read to 99, so that three requests are needed and the empty range is the middle one, with
    // the next request already sent when its 423 arrives.
    GroupEntry& group = addGroup(session, "misc.test", true, 99);
    addGroup(session, "misc.two", true, 4);
    serve(lines({ Greeting, "C: GROUP misc.test", ThreeSteps, OverOffered, "C: OVER 100-1099", "C: OVER 1100-2099",
        overviewReply(overviewOf({ &FirstBatch })), "C: OVER 2100-2112", "S: 423 No articles in 1100-2099",
        overviewReply({ "2112\tLast one\tFrank\tD\t<f>\t\t9\t1\tXref: h misc.test:2112" }), "C: GROUP misc.two",
        "S: 211 1 5 5 misc.two", "C: OVER 5-5", "S: 423 No articles in 5-5", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 2112 }));
    EXPECT_EQ(group.readState()->readTo, 2112);
    session.selectGroup(1);
    session.scanGroup();
    finish();
    EXPECT_TRUE(listedNumbers(session).empty());
    // The group had been read to 4. A range without articles still counts as dealt with, so readTo
    // moves to 5 although nothing was listed.
    EXPECT_EQ(session.currentGroup()->readState()->readTo, 5);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Needs just the GROUP reply and asks for no headers. The last number, 300, becomes readTo, and
// older exceptions such as the unread article 5 are dropped.
TEST_F(SessionServer, CatchUpTakesTheLastArticleOfTheServer)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 10);
    group.readState()->unread.add(5);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 90 11 300 misc.test", Quit }));
    openOk();
    session.selectGroup(0);
    session.catchUp();
    finish();
    EXPECT_EQ(group.readState()->readTo, 300);
    EXPECT_TRUE(group.readState()->unread.isEmpty());
}

// --- Article retrieval -----------------------------------------------------------

const std::string ArticleScript = lines({
    "C: ARTICLE 100",
    "S: 220 100 <a1@test.lan> article",
    "S: Path: news.test.lan!not-for-mail",
    "S: From: Ann Abbott <ann@example.test>",
    "S: Newsgroups: misc.test",
    "S: Subject: Summary of the meeting",
    "S: Date: Tue, 1 Mar 1994 08:00:00 GMT",
    "S: Message-Id: <lower@test.lan>",
    "S: Message-ID: <a1@test.lan>",
    "S: Date-Received: later",
    "S: Keywords: one two",
    "S: X-Tab:\tvalue",
    "S:",
    "S: Hello World",
    "S: ..leading dot",
    "S: ..",
    "S: \tindented",
    "S: " + std::string(600, 'z'),
    "S: ",
    "S: " + std::string(70, 'a') + " " + std::string(20, 'b'),
    "S: .",
});

struct ViewCase {
    const char* name;
    Wrap wrap;
    Headers headers;
    Rot13 rot13;
    // The complete display text, from the first header line to the last body line, so an extra or
    // missing blank line is a failure too.
    std::vector<std::string> want;
};

class ArticleServer : public SessionServer {
protected:
    // Puts article 100 into the list without a scan, which keeps the scripts down to the ARTICLE
    // command. They contain no GROUP either, so selecting must not talk to the server.
    void selectArticle100()
    {
        addGroup(session, "misc.test", true, 99);
        session.selectGroup(0);
        auto item = std::make_unique<ArticleItem>();
        item->number = 100;
        session.articles().insert(item);
        session.selectArticle(0);
    }
};

class Fetch : public ArticleServer, public ::testing::WithParamInterface<ViewCase> { };

// The subset shown with short headers, in the order of the article, with the empty line that
// separates it from the body. Date-Received is included because it begins like Date.
std::vector<std::string> shortHeader()
{
    return { "From: Ann Abbott <ann@example.test>", "Subject: Summary of the meeting",
        "Date: Tue, 1 Mar 1994 08:00:00 GMT", "Date-Received: later", "Keywords: one two", "" };
}

// What the body of the article must look like in each view. Doubled dots at the start of a line
// have lost one, and the tab has become eight spaces.
std::vector<std::string> body(bool rot13, bool wrap)
{
    std::vector<std::string> out = { rot13 ? "Uryyb Jbeyq" : "Hello World", rot13 ? ".yrnqvat qbg" : ".leading dot",
        ".", "        " + std::string(rot13 ? "vaqragrq" : "indented") };
    // Rot 13 moves a letter by 13 places, so z becomes m, and further down a becomes n and b
    // becomes o. Dots, digits and spaces stay.
    char z = rot13 ? 'm' : 'z';
    // The line has 600 letters and no space to break at. Wrapped at 80 it gives seven full lines
    // and one of 40; unwrapped it is held in pieces of 255, 255 and 90.
    if (wrap) {
        for (int i = 0; i < 7; ++i)
            out.push_back(std::string(80, z));
        out.push_back(std::string(40, z));
    } else {
        out.push_back(std::string(255, z));
        out.push_back(std::string(255, z));
        out.push_back(std::string(90, z));
    }
    out.push_back("");
    char a = rot13 ? 'n' : 'a', b = rot13 ? 'o' : 'b';
    // 70 letters, a space and 20 more make 91 characters. Wrapping breaks at the space and drops
    // it, so the second line does not start with a blank.
    if (wrap) {
        out.push_back(std::string(70, a));
        out.push_back(std::string(20, b));
    } else {
        out.push_back(std::string(70, a) + " " + std::string(20, b));
    }
    return out;
}

// The first list is taken by value and extended, so the caller's header lines stay as they were.
std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// With full headers everything is shown in the order it came. In "X-Tab:" the tab follows six
// characters and fills up to column eight, which makes two spaces.
std::vector<std::string> fullHeader()
{
    return { "Path: news.test.lan!not-for-mail", "From: Ann Abbott <ann@example.test>", "Newsgroups: misc.test",
        "Subject: Summary of the meeting", "Date: Tue, 1 Mar 1994 08:00:00 GMT", "Message-Id: <lower@test.lan>",
        "Message-ID: <a1@test.lan>", "Date-Received: later", "Keywords: one two", "X-Tab:  value", "" };
}

TEST_P(Fetch, DisplayLinesFollowTheViewSettings)
{
    const ViewCase& c = GetParam();
    serve(lines({ Greeting, ArticleScript, Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(c.wrap, c.headers, c.rot13, 80);
    finish();
    EXPECT_TRUE(errors.empty());
    const ArticleText& text = session.articleText();
    std::vector<std::string> got(text.lines().begin(), text.lines().end());
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(text.headers.from, "Ann Abbott <ann@example.test>");
    EXPECT_EQ(text.headers.subject, "Summary of the meeting");
    // The subject begins with "Summary of", which must not be taken for a Summary header: a name
    // counts only at the start of the line, with its colon.
    EXPECT_EQ(text.headers.summary, "");
    EXPECT_EQ(text.headers.messageId, "<a1@test.lan>");
    EXPECT_EQ(text.headers.date, "later") << "Date-Received matches Date and comes later";
    EXPECT_EQ(text.headers.newsgroups, "misc.test");
    EXPECT_EQ(text.headers.keywords, "one two");
    // Follows from the 600-letter line: wrapped, its pieces are 80 wide, and unwrapped the longest
    // piece is 255.
    EXPECT_EQ(text.widestLine(), c.wrap == Wrap::On ? 80 : 255);
}

const ViewCase viewCases[] = {
    { "ShortNoWrap", Wrap::Off, Headers::Short, Rot13::Off, join(shortHeader(), body(false, false)) },
    { "ShortWrap", Wrap::On, Headers::Short, Rot13::Off, join(shortHeader(), body(false, true)) },
    { "FullNoWrap", Wrap::Off, Headers::Full, Rot13::Off, join(fullHeader(), body(false, false)) },
    { "FullRot13", Wrap::Off, Headers::Full, Rot13::On, join(fullHeader(), body(true, false)) },
    { "ShortWrapRot13", Wrap::On, Headers::Short, Rot13::On, join(shortHeader(), body(true, true)) },
};
INSTANTIATE_TEST_SUITE_P(
    Views, Fetch, ::testing::ValuesIn(viewCases), [](const auto& info) { return std::string(info.param.name); });

// The reply ends inside the header, so the empty line never comes, and none may be added to the
// display.
TEST_F(Fetch, ArticleWithoutBodyHasNoSeparatorLine)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: Subject: only a header", "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    std::vector<std::string> got(session.articleText().lines().begin(), session.articleText().lines().end());
    EXPECT_EQ(got, std::vector<std::string> { "Subject: only a header" });
}

// The line is split for display, but its second piece is still part of the same header. The text
// "Subject: not a header" in that piece must not compete with the real Subject line.
TEST_F(Fetch, HeaderLineLongerThan255CharactersStaysOneHeader)
{
    std::string references = "References: " + std::string(280, 'r') + " Subject: not a header";
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: " + references, "S: Subject: real",
        "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Full, Rot13::Off, 80);
    finish();
    const ArticleText& text = session.articleText();
    ASSERT_EQ(text.count(), 3);
    EXPECT_EQ(text.line(0), references.substr(0, 255));
    EXPECT_EQ(text.line(1), references.substr(255));
    EXPECT_EQ(text.line(2), "Subject: real");
    EXPECT_EQ(text.headers.subject, "real");
    // The stored value comes from the first 255 characters of the line, of which "References: "
    // takes 12, leaving 243.
    EXPECT_EQ(text.headers.references, std::string(243, 'r'));
}

// Values folded onto continuation lines, as a long Subject is sent, are
// taken whole (up to 255 bytes): a follow-up answers the whole subject.
TEST_F(Fetch, FoldedHeaderValuesAreUnfolded)
{
    // The continuation of X-Other belongs to a header of no interest here and must not be added to
    // Subject or References on either side of it.
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article",
        "S: Subject: =?UTF-8?B?R3LDvMOfZQ==?=", "S:  =?UTF-8?B?IGF1cyBLw7Zsbg==?=", "S: X-Other: x", "S:  y",
        "S: References: <1@x>", "S: \t<2@x>", "S: ", "S: body", "S: .", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    const ArticleText& text = session.articleText();
    // The continuation line's leading space is what separates the two encoded words in the stored
    // value. Decoding then drops it, since white space between adjacent encoded words does not
    // count.
    EXPECT_EQ(text.headers.subject, "=?UTF-8?B?R3LDvMOfZQ==?= =?UTF-8?B?IGF1cyBLw7Zsbg==?=");
    EXPECT_EQ(decodeHeaderText(text.headers.subject), "Grüße aus Köln");
    // The tab at the start of the continuation line is expanded by itself, hence eight spaces
    // between the two IDs.
    EXPECT_EQ(text.headers.references, "<1@x>        <2@x>") << "tabs are expanded in header lines";
}

TEST_F(Fetch, ExpiredArticleIsReportedAndLeavesTheTextEmpty)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 423 No such article number in this group", Quit }));
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "423 No such article number in this group" });
    EXPECT_TRUE(session.articleText().empty());
}

// Memory counts as low from the third question on. The header line and the empty line are in by
// then, both body lines are dropped with one report, and the reply is still read to its end so
// that QUIT works.
TEST_F(Fetch, LowMemoryDropsLinesAndReportsOnce)
{
    serve(lines({ Greeting, "C: ARTICLE 100", "S: 220 100 <a@b> article", "S: Subject: big", "S:", "S: one", "S: two",
        "S: .", Quit }));
    openOk();
    selectArticle100();
    int calls = 0;
    setReserveInUseHook([&calls] { return ++calls >= 3; });
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    setReserveInUseHook({});
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Low memory - unable to completely load article" });
    EXPECT_EQ(session.articleText().count(), 2);
}

// --- MIME articles -------------------------------------------------------------------

struct MimeViewCase {
    const char* name;
    // Kept as sent, with leading dots doubled. The test adds the S: prefixes and the closing dot.
    std::vector<std::string> article; // header, empty line, body, as sent
    Wrap wrap;
    Headers headers;
    Rot13 rot13;
    std::vector<std::string> want;
};

class FetchMime : public ArticleServer, public ::testing::WithParamInterface<MimeViewCase> { };

// Sends the row's article line by line and compares the display. An empty string in the list
// becomes an empty line on the wire, which is where the header ends.
TEST_P(FetchMime, BodyIsDecodedAndHeadersShowDecodedWords)
{
    const MimeViewCase& c = GetParam();
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <m@test.lan> article\n";
    for (const std::string& line : c.article)
        script += "S: " + line + "\n";
    script += "S: .\n" + Quit;
    serve(script);
    openOk();
    selectArticle100();
    session.fetchArticle(c.wrap, c.headers, c.rot13, 80);
    finish();
    EXPECT_TRUE(errors.empty());
    const ArticleText& text = session.articleText();
    EXPECT_EQ(std::vector<std::string>(text.lines().begin(), text.lines().end()), c.want);
}

// Shared by several rows, so that they differ in the view settings alone. The line "..=20a" needs
// two steps in the right order: first the doubled dot is reduced, then the =20 becomes a space.
const std::vector<std::string> QuotedPrintableArticle = { "From: =?ISO-8859-1?Q?J=F6rg?= <j@example.test>",
    "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?=", "Newsgroups: misc.test", "MIME-Version: 1.0",
    "Content-Type: text/plain; charset=ISO-8859-1", "Content-Transfer-Encoding: quoted-printable", "",
    "Gr=FC=DFe aus K=F6ln", "..=20a line that began with a dot", "Hello =E9t=E9" };

// Joins the words with single spaces and adds none at the end. The word itself comes out once even
// for a count below 1.
std::string repeated(const std::string& word, int count)
{
    std::string text = word;
    for (int i = 1; i < count; ++i)
        text += " " + word;
    return text;
}

// Thirteen words of five letters with twelve spaces are 77 characters, and a fourteenth would make
// 83, so seven go to the second line. Counted in bytes the first line would be 142 long and would
// have been broken much earlier.
const MimeViewCase mimeViewCases[] = {
    { "ShortHeadersDecoded", QuotedPrintableArticle, Wrap::Off, Headers::Short, Rot13::Off,
        { "From: Jörg <j@example.test>", "Subject: Grüße", "", "Grüße aus Köln", ". a line that began with a dot",
            "Hello été" } },
    // Full headers show the header lines as they came; the body is decoded.
    { "FullHeadersAsTheyCame", QuotedPrintableArticle, Wrap::Off, Headers::Full, Rot13::Off,
        join(std::vector<std::string>(QuotedPrintableArticle.begin(), QuotedPrintableArticle.begin() + 6),
            { "", "Grüße aus Köln", ". a line that began with a dot", "Hello été" }) },
    // Rot 13 turns the decoded letters, not the quoted-printable code.
    { "Rot13OnTheDecodedText", QuotedPrintableArticle, Wrap::Off, Headers::Short, Rot13::On,
        { "From: Jörg <j@example.test>", "Subject: Grüße", "", "Teüßr nhf Xöya", ". n yvar gung ortna jvgu n qbg",
            "Uryyb égé" } },
    // 20 Cyrillic words of five letters: wrapped at 80 characters, not bytes.
    { "WrapCountsCharacters",
        { "Subject: wrap", "MIME-Version: 1.0", "Content-Type: text/plain; charset=UTF-8",
            "Content-Transfer-Encoding: 8bit", "", repeated("слово", 20) },
        Wrap::On, Headers::Short, Rot13::Off, { "Subject: wrap", "", repeated("слово", 13), repeated("слово", 7) } },
    // A folded encoded subject is joined before it is decoded.
    { "FoldedEncodedSubjectJoined",
        { "Subject: =?UTF-8?B?SsO2cmc=?=", "\t=?UTF-8?B?IE3DvGxsZXI=?=", "Keywords: plain", "MIME-Version: 1.0", "",
            "body" },
        Wrap::Off, Headers::Short, Rot13::Off, { "Subject: Jörg Müller", "Keywords: plain", "", "body" } },
    { "AttachmentListed",
        { "Subject: report", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b",
            "Content-Type: text/plain; charset=UTF-8", "", "See the report.", "--b",
            "Content-Type: application/pdf; name=\"report.pdf\"", "Content-Transfer-Encoding: base64", "",
            "JVBERi0xLjQK", "--b--" },
        Wrap::Off, Headers::Short, Rot13::Off,
        { "Subject: report", "", "See the report.", "", "[report.pdf: application/pdf, 9 bytes]" } },
    // No MIME header: 8-bit bytes and "=?" in the body stay as they came.
    { "PlainArticleUntouched", { "Subject: plain", "", "caf\xE9 =?UTF-8?Q?x?= =E9" }, Wrap::Off, Headers::Short,
        Rot13::Off, { "Subject: plain", "", "caf\xE9 =?UTF-8?Q?x?= =E9" } },
};
INSTANTIATE_TEST_SUITE_P(
    Mime, FetchMime, ::testing::ValuesIn(mimeViewCases), [](const auto& info) { return std::string(info.param.name); });

// An article whose end never comes (the connection closed or went silent):
// what came is shown, then a line that says it was cut off, which is also
// the status; no message box, and the progress display goes.
struct CutCase {
    const char* name;
    // Complete script rows with their prefixes, unlike the MIME table above, because one row needs
    // R: to send a line that has no end.
    std::vector<std::string> sent; // after the 220 line
    const char* end; // "-- close" or "-- silent"
    Wrap wrap;
    // Without the two lines the test adds, an empty one and the notice.
    std::vector<std::string> shown; // before the notice
};

void PrintTo(const CutCase& c, std::ostream* out)
{
    *out << c.name;
}

class CutArticles : public ArticleServer, public ::testing::WithParamInterface<CutCase> { };

// The script stops without the closing dot. The fetch must come back with CutOff, leave the
// connection closed and put the same notice in the text and in the status, with the error list
// staying empty.
TEST_P(CutArticles, ShowWhatCameAndSayItWasCutOff)
{
    const CutCase& c = GetParam();
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <a@b> article\n";
    for (const std::string& line : c.sent)
        script += line + "\n";
    serve(script + c.end + "\n");
    openOk();
    selectArticle100();
    // Set after the session is open, so it shortens the wait for the rest of the article and
    // leaves the opening alone.
    settings().timeout = 1; // the silent peer
    EXPECT_EQ(session.fetchArticle(c.wrap, Headers::Short, Rot13::Off, 80), NewsSession::Fetched::CutOff);
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(session.close(), "");
    EXPECT_EQ(server->problems(), "");
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.back(), ArticleCutOffNotice);
    std::vector<std::string> want = c.shown;
    want.push_back("");
    want.push_back(ArticleCutOffNotice);
    std::vector<std::string> got(session.articleText().lines().begin(), session.articleText().lines().end());
    EXPECT_EQ(got, want);
}

// 300 letters arrive without a line end, and the first piece of 255 has been handed on when the
// connection closes. Wrapped at 80 it gives three full lines and one of 15; the remaining 45
// letters are not shown.
const CutCase cutCases[] = {
    { "PlainBody", { "S: Subject: cut", "S:", "S: first line", "S: second line" }, "-- close", Wrap::Off,
        { "Subject: cut", "", "first line", "second line" } },
    { "SilentInThePlainBody", { "S: Subject: cut", "S:", "S: first line" }, "-- silent", Wrap::Off,
        { "Subject: cut", "", "first line" } },
    { "InsideTheHeader", { "S: Subject: cut", "S: Keywords: one" }, "-- close", Wrap::Off,
        { "Subject: cut", "Keywords: one" } },
    // The part of a long line handed out before the close is shown, wrapped
    // as the rest: its first piece of 255 characters.
    { "InsideAWrappedLongLine", { "S: Subject: cut", "S:", "R: " + std::string(300, 'x') }, "-- close", Wrap::On,
        { "Subject: cut", "", std::string(80, 'x'), std::string(80, 'x'), std::string(80, 'x'),
            std::string(15, 'x') } },
    { "MimeBody",
        { "S: Subject: cut", "S: MIME-Version: 1.0", "S: Content-Transfer-Encoding: quoted-printable",
            "S:", "S: caf=C3=A9", "S: second" },
        "-- close", Wrap::Off, { "Subject: cut", "", "café", "second" } },
};
INSTANTIATE_TEST_SUITE_P(
    Cut, CutArticles, ::testing::ValuesIn(cutCases), [](const auto& info) { return std::string(info.param.name); });

// A MIME article is held whole while it is decoded: past the limit the rest
// is not fetched, the text says so first, and the next command connects
// again, so nothing of the rest is taken for its reply.
TEST_F(ArticleServer, MimeArticleOverTheLimitStopsThereWithANotice)
{
    const std::string base64Line(76, 'A');
    // A line takes 77 bytes with its line end. The division gives about the number that fills the
    // limit, and 1000 more make sure it is passed.
    const size_t lineCount = (MimeBodyLimitMegabytes << 20) / (base64Line.size() + 1) + 1000;
    std::string script = Greeting
        + "\nC: ARTICLE 100\nS: 220 100 <big@test.lan> article\nS: Subject: big\nS: MIME-Version: 1.0\n"
          "S: Content-Type: multipart/mixed; boundary=\"b\"\nS:\nS: --b\nS:\nS: the text\nS: --b\n"
          "S: Content-Type: application/octet-stream; name=\"big.bin\"\nS: Content-Transfer-Encoding: base64\nS:\n";
    // Each row adds "S: ", the 76 characters and a newline, four more than the line itself.
    // Reserving the sum keeps the long loop from moving the text again and again.
    script.reserve(script.size() + lineCount * (base64Line.size() + 4));
    for (size_t i = 0; i < lineCount; ++i)
        script += "S: " + base64Line + "\n";
    // The rest of the article and the closing dot are in the script but need not be taken by the
    // client. After "-- accept" a second connection starts with the full greeting, and the next
    // ARTICLE is answered there.
    script += "S: --b--\nS: .\n-- accept\n" + Greeting
        + "\nC: ARTICLE 100\nS: 423 No such article number in this group\n" + Quit;
    serve(script);
    openOk();
    selectArticle100();
    // Stopping at the limit is the session's own decision and counts as Whole, unlike a lost
    // connection, which gives CutOff.
    EXPECT_EQ(session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80), NewsSession::Fetched::Whole);
    EXPECT_TRUE(errors.empty()) << errors.front();
    const ArticleText& text = session.articleText();
    ASSERT_GE(text.count(), 4);
    EXPECT_EQ(text.line(0), "Subject: big");
    EXPECT_EQ(text.line(2), articleOverLimitNotice());
    EXPECT_EQ(text.line(4), "the text");
    // The source is held at the limit, give or take the header and one line. The lower bound shows
    // that the text was really filled up and not dropped.
    EXPECT_LE(text.mimeSource.size(), (MimeBodyLimitMegabytes << 20) + 200) << "the header and the body's limit";
    EXPECT_GT(text.mimeSource.size(), (MimeBodyLimitMegabytes << 20) - 100);
    // If the rest of the first article were still in the stream, one of its lines would be taken
    // as the reply. Getting the 423 shows that the command went out on the new connection.
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "423 No such article number in this group" });
}

// The article as it came (dots unstuffed, lines ending in LF) is kept with
// its text, so its parts can be saved; a plain article keeps none, and the
// next fetch drops the last one's.
TEST_F(ArticleServer, MimeArticleKeepsItsSourceForSavingParts)
{
    // One body line starts with a doubled dot and the attachment's name has a path in front, to
    // see what becomes of each.
    const std::vector<std::string> article
        = { "Subject: report", "MIME-Version: 1.0", "Content-Type: multipart/mixed; boundary=\"b\"", "", "--b", "",
              "..dotted", "--b", "Content-Type: application/pdf; name=\"../report.pdf\"",
              "Content-Transfer-Encoding: base64", "", "JVBERi0xLjQK", "--b--" };
    std::string script = Greeting + "\nC: ARTICLE 100\nS: 220 100 <m@test.lan> article\n";
    for (const std::string& line : article)
        script += "S: " + line + "\n";
    script += "S: .\nC: ARTICLE <p@test.lan>\nS: 220 0 <p@test.lan> article\nS: Subject: plain\nS:\nS: body\nS: .\n"
        + Quit;
    serve(script);
    openOk();
    selectArticle100();
    session.fetchArticle(Wrap::Off, Headers::Short, Rot13::Off, 80);
    std::string source;
    // The expected source is the article with the doubled dot reduced and each line ended by a
    // single LF, whatever line ends were used on the wire.
    for (const std::string& line : article)
        source += (line == "..dotted" ? std::string(".dotted") : line) + "\n";
    EXPECT_EQ(session.articleText().mimeSource, source);
    const std::vector<MimeAttachment> parts = mimeAttachments(session.articleText().mimeSource);
    ASSERT_EQ(parts.size(), 1u);
    // The name is given back as it stands in the article, path included. Code that saves a part
    // has to make its own file name from it.
    EXPECT_EQ(parts[0].fileName, "../report.pdf");
    EXPECT_EQ(parts[0].content, "%PDF-1.4\n");

    // Fetching by ID needs no selected article and gets the number 0 in the reply. Being plain
    // text, this article must also clear the source kept from the one before.
    EXPECT_EQ(session.fetchArticleById("<p@test.lan>", Wrap::Off, Headers::Short, Rot13::Off, 80),
        NewsSession::Lookup::Shown);
    EXPECT_EQ(session.articleText().mimeSource, "");
    finish();
    EXPECT_TRUE(errors.empty());
}

// --- Posting ------------------------------------------------------------------------

class Post : public SessionServer {
protected:
    void SetUp() override
    {
        SessionServer::SetUp();
        // A fixed clock makes the Date line and the Message-ID predictable. 1 March 1994 was a
        // Tuesday, which is day 2 when Sunday is 0.
        DosDateTime fixed { .year = 1994, .month = 3, .day = 1, .dayOfWeek = 2, .hour = 8, .utcOffsetMinutes = 60 };
        // The lambda holds its own copy of the time, so it stays valid after this method has
        // returned.
        setDosClockSource([fixed] { return fixed; });
        // 8:00 one hour east of Greenwich; 28,800 seconds at 1,193,180 /
        // 65,536 ticks a second are 524,346 ticks.
        date = "Tue, 1 Mar 1994 08:00:00 +0100";
        // The tick count in eight hexadecimal digits: 524,346 is 8003A, filled up with zeros in
        // front. It goes into the Message-ID.
        ticks = "0008003A";
    }
    void TearDown() override
    {
        // The clock source is set outside the fixture object, so it has to be reset here or later
        // tests would run in 1994.
        setDosClockSource({});
        SessionServer::TearDown();
    }
    // The header lines every article carries, for message count `count`.
    std::vector<std::string> header(int count, const std::string& linesValue)
    {
        // Ends with Lines because optional headers such as Keywords come between it and
        // X-Newsreader. The tests append what follows themselves.
        return { "Path: test.lan!tester", "Newsgroups: misc.test", "From: tester@test.lan", "Subject: Hello",
            "Date: " + date, "Message-ID: <tester." + std::to_string(count) + "." + ticks + "@test.lan>",
            "Lines: " + linesValue };
    }
    // Marks each line as one the client must send, in this order. The closing dot is part of the
    // list and not added here.
    static std::string clientLines(const std::vector<std::string>& sent)
    {
        std::string out;
        for (const std::string& line : sent)
            out += "C: " + line + "\n";
        return out;
    }

    FastClock fast { 20 }; // no name server: the reverse lookup's wait passes at once
    // The texts expected for the fixed clock, filled by the set-up and put into the header lines
    // the tests compare.
    std::string date, ticks;
};

// Without a body file the article is its header, the empty line and the dot, with Lines at 0.
// Fields left empty in PostHeaders must not show up as empty header lines.
TEST_F(Post, MinimalArticleSendsExactlyTheRequiredHeaders)
{
    std::vector<std::string> sent = header(1, "0");
    sent.push_back("X-Newsreader: Corvane for Windows [Version 1.0 Rev A]");
    sent.push_back("");
    sent.push_back(".");
    // The log is kept only if the file is already there, so it is created empty first. The next
    // test leaves it out and finds none afterwards.
    dir.write("POST.LOG", "");
    serve(lines({ Greeting, "C: POST", "S: 340 Ok, recommended message-ID <x@y>", clientLines(sent),
        "S: 240 Article received <x@y>", Quit }));
    openOk();
    PostHeaders headers;
    headers.newsgroups = "misc.test";
    headers.subject = "Hello";
    EXPECT_TRUE(session.post(headers, ""));
    finish();
    std::string log;
    for (const std::string& line : sent)
        log += line + "\r\n";
    EXPECT_EQ(dir.read("POST.LOG"), log);
    // The counter used in the Message-ID, stored after the first article.
    EXPECT_EQ(dir.read("NEWS.ID"), "1\r\n");
    EXPECT_EQ(statuses.back(), "");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Posting being sent - please wait a while"), statuses.end());
}

TEST_F(Post, FullArticleWithBodySignatureAndDotStuffing)
{
    settings().fullname = "Test User";
    settings().organization = "Corvane Testers";
    settings().signame = dir.file("sig.txt");
    // A lone CR ends a line as CR LF does: sent inside a line, it would
    // split it on the wire behind the Lines count.
    dir.write("body.txt", "first\r\n.\r\n.dot text\r\n  blanks\nlone\r.cr\n");
    dir.write("sig.txt", "-- \r\nsig\r\n");
    // Lines counts six lines of the body and two of the signature, 8, as they are before dots are
    // doubled. On the wire each line that begins with a dot has one more.
    std::vector<std::string> sent
        = { "Path: test.lan!tester", "Newsgroups: misc.test,alt.test", "From: tester@test.lan (Test User)",
              "Subject: Hello", "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 8",
              "Keywords: k", "Summary: s", "References: <r@x>", "Organization: Corvane Testers", "Distribution: local",
              "Control: cancel <c@x>", "X-Newsreader: Corvane for Windows [Version 1.0 Rev A]", "", "first", "..",
              "..dot text", "  blanks", "lone", "..cr", "-- ", "sig", "." };
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    // The fields go in by position: newsgroups, subject, keywords, summary, references,
    // distribution, control.
    PostHeaders headers { "misc.test,alt.test", "Hello", "k", "s", "<r@x>", "local", "cancel <c@x>" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
    EXPECT_FALSE(fileExists(dir.file("POST.LOG"))) << "never created";
}

// Header values longer than a line are folded between their words, never
// cut; a body line of 300 bytes goes out whole.
TEST_F(Post, LongHeaderValuesAreFoldedAndLongLinesSentWhole)
{
    settings().fullname = "Test User";
    std::string longLine;
    // The letter takes two bytes in UTF-8, so 150 of them make a line of 300 bytes. Not being
    // ASCII, it also brings in the three MIME headers expected below.
    for (int i = 0; i < 150; ++i)
        longLine += "é";
    dir.write("body.txt", longLine + "\r\n");
    std::string keywords;
    for (int i = 0; i < 30; ++i)
        keywords += (i > 0 ? " " : "") + std::string("keyword") + std::to_string(i);
    const std::string references = "<first.1@test.lan> <second.22@test.lan> <third.333@test.lan> <fourth@test.lan>";
    // The third Keywords row has 70 characters and the next word with its space would make 80, so
    // it starts a new row. Continuation rows begin with a space, which marks them as part of the
    // same header, and no word is split.
    std::vector<std::string> sent
        = { "Path: test.lan!tester", "Newsgroups: misc.test", "From: tester@test.lan (Test User)", "Subject: Hello",
              "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 1",
              "Keywords: keyword0 keyword1 keyword2 keyword3 keyword4 keyword5 keyword6",
              " keyword7 keyword8 keyword9 keyword10 keyword11 keyword12 keyword13 keyword14",
              " keyword15 keyword16 keyword17 keyword18 keyword19 keyword20 keyword21",
              " keyword22 keyword23 keyword24 keyword25 keyword26 keyword27 keyword28", " keyword29",
              "References: <first.1@test.lan> <second.22@test.lan> <third.333@test.lan>", " <fourth@test.lan>",
              "X-Newsreader: Corvane for Windows [Version 1.0 Rev A]", "MIME-Version: 1.0",
              "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", longLine, "." };
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", keywords, "", references, "", "" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
}

struct Utf8PostCase {
    const char* name;
    const char* fullname;
    const char* subject;
    const char* body;
    // The first two entries are taken by index and stand inside the header, the others follow
    // X-Newsreader. A row needs both even when they are plain ASCII.
    std::vector<std::string> want; // From, Subject, then the lines after X-Newsreader
};

class Utf8Post : public Post, public ::testing::WithParamInterface<Utf8PostCase> { };

TEST_P(Utf8Post, NonAsciiTextGoesOutAsUtf8UnderMimeHeaders)
{
    const Utf8PostCase& c = GetParam();
    settings().fullname = c.fullname;
    dir.write("body.txt", c.body);
    dir.write("POST.LOG", "");
    // Lines is fixed at 1, so the body of each row has to be a single line.
    std::vector<std::string> sent = { "Path: test.lan!tester", "Newsgroups: misc.test", c.want[0], c.want[1],
        "Date: " + date, "Message-ID: <tester.1." + ticks + "@test.lan>", "Lines: 1",
        "X-Newsreader: Corvane for Windows [Version 1.0 Rev A]" };
    sent.insert(sent.end(), c.want.begin() + 2, c.want.end());
    serve(lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 240 Article received", Quit }));
    openOk();
    PostHeaders headers { "misc.test", c.subject, "", "", "", "", "" };
    EXPECT_TRUE(session.post(headers, dir.file("body.txt")));
    finish();
    std::string log;
    for (const std::string& line : sent)
        log += line + "\r\n";
    // The log is compared byte for byte with what went over the wire, so it must hold the encoded
    // header words and the converted body, not the text as typed.
    EXPECT_EQ(dir.read("POST.LOG"), log) << "the log holds the lines as sent";
}

// MIME headers appear as soon as the name, the subject or the body is not ASCII, and are absent
// from the last row. In the Latin1 body the string is divided after \xDF because the following e
// is a hexadecimal digit and would be read as part of the escape.
const Utf8PostCase utf8PostCases[] = {
    { "SubjectAndFullName", "Jörg Müller", "Re: Grüße aus Köln", "plain body\n",
        { "From: tester@test.lan (=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?=)",
            "Subject: Re: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?=", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "plain body", "." } },
    // The body alone makes the article MIME; the ASCII header stays as it is.
    { "BodyOnly", "Test User", "Hello", "Привет\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "Привет", "." } },
    // A body that is not UTF-8 (written by another program) is converted as
    // the display reads it before it is labelled UTF-8.
    { "Latin1BodyConverted", "Test User", "Hello",
        "Gr\xFC\xDF"
        "e \x80\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "Grüße €", "." } },
    { "Latin1FullNameEncodedAsUtf8", "J\xF6rg", "Hello", "plain body\n",
        { "From: tester@test.lan (=?UTF-8?B?SsO2cmc=?=)", "Subject: Hello", "MIME-Version: 1.0",
            "Content-Type: text/plain; charset=UTF-8", "Content-Transfer-Encoding: 8bit", "", "plain body", "." } },
    { "PureAsciiUnchanged", "Test User", "Hello", "plain body\n",
        { "From: tester@test.lan (Test User)", "Subject: Hello", "", "plain body", "." } },
};
INSTANTIATE_TEST_SUITE_P(
    Mime, Utf8Post, ::testing::ValuesIn(utf8PostCases), [](const auto& info) { return std::string(info.param.name); });

// A header value that would split its line (a Subject being answered that
// decoded to CR LF, a full name from the settings) or a body line holding a
// carriage return is refused before POST: the server sees no POST at all,
// so no stub article goes out and nothing is run as a command.
struct RefusedPostCase {
    const char* name;
    PostHeaders headers;
    std::string fullname;
    std::string body;
};

class RefusedPost : public Post, public ::testing::WithParamInterface<RefusedPostCase> { };

// The script goes from the greeting straight to QUIT, so even a bare POST would be a problem. The
// log stays empty and no counter file appears, which shows that the refusal comes before an
// article is made.
TEST_P(RefusedPost, SendsNoPost)
{
    const RefusedPostCase& c = GetParam();
    settings().fullname = c.fullname;
    dir.write("body.txt", c.body);
    dir.write("POST.LOG", "");
    serve(lines({ Greeting, Quit }));
    openOk();
    EXPECT_FALSE(session.post(c.headers, dir.file("body.txt")));
    finish();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nothing was posted"), std::string::npos) << errors[0];
    EXPECT_EQ(dir.read("POST.LOG"), "");
    EXPECT_FALSE(fileExists(dir.file("NEWS.ID")));
}

// Each row puts the character into a different field. In the first, a lone dot and the word POST
// would stand on lines of their own if the subject were sent as it is. The escape character in
// References shows that the rule goes beyond line ends.
const RefusedPostCase refusedPostCases[] = {
    { "SubjectWithLineBreaks", { "misc.test", "Re: Lunch\r\n.\r\nPOST", "", "", "", "", "" }, "", "body\r\n" },
    { "NewsgroupsWithLineFeed", { "misc.test\nControl: rmgroup misc.test", "Hi", "", "", "", "", "" }, "", "" },
    { "ReferencesWithControlCharacter", { "misc.test", "Hi", "", "", "<a@b>\x1B", "", "" }, "", "" },
    { "FullNameWithLineBreak", { "misc.test", "Hi", "", "", "", "", "" }, "Eve\r\nApproved: yes", "" },
};
INSTANTIATE_TEST_SUITE_P(Rows, RefusedPost, ::testing::ValuesIn(refusedPostCases),
    [](const auto& info) { return std::string(info.param.name); });

// The server says no to the command itself, so neither the log nor the counter is touched. Its
// reply stays as the last status and tells the user why.
TEST_F(Post, PostingNotAllowedSendsNothing)
{
    dir.write("POST.LOG", "");
    serve(lines({ Greeting, "C: POST", "S: 440 Posting not permitted", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", "", "", "", "", "" };
    EXPECT_FALSE(session.post(headers, ""));
    finish();
    EXPECT_EQ(dir.read("POST.LOG"), "");
    EXPECT_FALSE(fileExists(dir.file("NEWS.ID")));
    EXPECT_EQ(statuses.back(), "440 Posting not permitted");
}

// Here the refusal comes after the whole article was sent. The log already has it by then and
// keeps it, while post still returns false.
TEST_F(Post, RejectedArticleFailsAfterItWasLogged)
{
    dir.write("POST.LOG", "");
    std::vector<std::string> sent = header(1, "1");
    sent.push_back("X-Newsreader: Corvane for Windows [Version 1.0 Rev A]");
    sent.push_back("");
    sent.push_back("body");
    sent.push_back(".");
    dir.write("body.txt", "body\r\n");
    serve(
        lines({ Greeting, "C: POST", "S: 340 Ok", clientLines(sent), "S: 441 Newsgroups header field missing", Quit }));
    openOk();
    PostHeaders headers { "misc.test", "Hello", "", "", "", "", "" };
    EXPECT_FALSE(session.post(headers, dir.file("body.txt")));
    finish();
    EXPECT_NE(dir.read("POST.LOG").find("body\r\n.\r\n"), std::string::npos);
    EXPECT_EQ(statuses.back(), "");
}

// --- Group lists ----------------------------------------------------------------------

TEST_F(SessionServer, FirstSubscribeMergesTheFullListAndWritesNewsGrp)
{
    addGroup(session, "misc.test", true, 5);
    // alt.test comes twice and must be merged once, and the name of 300 letters is cut to 255.
    // With misc.test, which is already known, that makes three groups.
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: misc.test 0000000112 0000000100 y",
        "S: alt.test 0000000002 0000000001 y", "S: alt.test 0000000002 0000000001 y",
        "S: " + std::string(300, 'l') + " 1 1 y", "S: .", Quit }));
    openOk();
    std::vector<std::string> busy;
    // The first hook receives the caption when a long job starts and the second is called at its
    // end. Just the captions are collected.
    setBusyHooks([&busy](const std::string& caption, bool) { busy.push_back(caption); }, [] {});
    // False although groups were added: in a first full list nothing counts as new.
    EXPECT_FALSE(session.refreshGroupList());
    EXPECT_EQ(busy, std::vector<std::string> { "Merging news groups" });
    EXPECT_TRUE(session.groupListComplete());
    EXPECT_FALSE(session.refreshGroupList()) << "no second contact in the same run";
    finish();
    ASSERT_EQ(session.allGroups().count(), 3);
    EXPECT_FALSE(session.allGroups().find("alt.test")->isSubscribed());
    std::string date = std::to_string(todayAsNewGroupsDate());
    // The first line is the date from which the next run asks for new groups. The names follow in
    // sorted order.
    EXPECT_EQ(dir.read("NEWS.GRP"), date + "\r\nalt.test\r\n" + std::string(255, 'l') + "\r\nmisc.test\r\n");
}

// Servers that never sorted their active file list groups in creation order.
TEST_F(SessionServer, ListInAnyOrderIsMergedSortedAndOnce)
{
    // The reference is compared with the entry found after the merge. Replacing the entry would
    // lose its subscription and read state.
    GroupEntry& known = addGroup(session, "m.known", true, 5);
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: z.last 2 1 y", "S: b.second 2 1 y",
        "S: m.known 2 1 y", "S: a.first 2 1 y", "S: b.second 2 1 y", "S: zz.after 2 1 y", "S: a.first 2 1 y",
        "S: zz.after 2 1 y", "S: c.third 2 1 y", "S: .", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    std::vector<std::string> names;
    for (const auto& entry : session.allGroups())
        names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "a.first", "b.second", "c.third", "m.known", "z.last", "zz.after" }));
    EXPECT_EQ(session.allGroups().find("m.known"), &known) << "a known group keeps its entry and its state";
    EXPECT_TRUE(known.isSubscribed());
    EXPECT_EQ(dir.read("NEWS.GRP"),
        std::to_string(todayAsNewGroupsDate())
            + "\r\na.first\r\nb.second\r\nc.third\r\nm.known\r\nz.last\r\nzz.after\r\n");
    EXPECT_EQ(errors, std::vector<std::string> {});
}

// The connection closes without the final dot. What has come is merged and sorted like a complete
// list, but the list is not marked complete.
TEST_F(SessionServer, ListCutShortKeepsTheGroupsThatCameInOrder)
{
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: z.last 2 1 y", "S: b.second 2 1 y",
        "S: a.first 2 1 y", "-- close" }));
    openOk();
    session.refreshGroupList();
    std::vector<std::string> names;
    for (const auto& entry : session.allGroups())
        names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "a.first", "b.second", "z.last" }));
    EXPECT_FALSE(session.groupListComplete());
}

TEST_F(SessionServer, LaterRunAsksForNewGroupsSinceTheStoredDate)
{
    // The date is stored as a plain number, so 51231 stands for 051231. The command needs six
    // digits, and the leading zero has to be put back.
    dir.write("NEWS.GRP", "51231\r\nalt.test\r\n");
    serve(lines({ Greeting, "C: NEWGROUPS 051231 000000", "S: 231 list of new newsgroups follows",
        "S: alt.new 0000000001 0000000001 y", "S: alt.test 0000000002 0000000001 y", "S: .", Quit }));
    openOk();
    // True because alt.new was unknown. alt.test is in the reply as well but already in the file,
    // and must not be marked as new.
    EXPECT_TRUE(session.refreshGroupList());
    finish();
    ASSERT_EQ(session.allGroups().count(), 2);
    EXPECT_TRUE(session.allGroups().find("alt.new")->isNew());
    EXPECT_FALSE(session.allGroups().find("alt.test")->isNew());
    EXPECT_EQ(session.newGroupsDate(), todayAsNewGroupsDate());
    EXPECT_EQ(dir.read("NEWS.GRP"), std::to_string(todayAsNewGroupsDate()) + "\r\nalt.new\r\nalt.test\r\n");
}

// An empty date line is read as 700101, the earliest date asked for. When nothing new comes back
// the file is not rewritten, so even that empty line stays.
TEST_F(SessionServer, NoNewGroupsLeavesNewsGrpAsItWas)
{
    dir.write("NEWS.GRP", "\r\nalt.test\r\n");
    serve(lines({ Greeting, "C: NEWGROUPS 700101 000000", "S: 231 list follows", "S: .", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(dir.read("NEWS.GRP"), "\r\nalt.test\r\n");
}

TEST_F(SessionServer, RefusedListIsReportedAndNothingIsMerged)
{
    serve(lines({ Greeting, "C: LIST", "S: 502 Permission denied", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "502 Permission denied" });
    EXPECT_FALSE(session.groupListComplete());
    // The date must not move to today after a refusal, or a later run would ask just for newer
    // groups and miss the list it never got.
    EXPECT_EQ(session.newGroupsDate(), 700101);
    EXPECT_EQ(dir.read("NEWS.GRP"), "700101\r\n"); // written whether or not LIST succeeded
}

// --- Threads by References ------------------------------------------------------

TEST_F(SessionServer, ThreadsByReferencesAskOnceForTheListedRange)
{
    addGroup(session, "misc.test", true, 99);
    // The two extra requests cover the range from the first listed article to the last and appear
    // once in the script, although the test threads by References twice. 112 names a missing
    // article as its direct parent and is placed under 100, the older one it also names.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 112 misc.test", batchScript(FirstBatch, true),
        batchScript(SecondBatch, true), "C: XHDR MESSAGE-ID 100-112",
        replyBlock({ "100 <a@test>", "103 <b@test>", "107 <c@test>", "112 <d@test>" }), "C: XHDR REFERENCES 100-112",
        replyBlock({ "100 (none)", "107 <gone@test>", "112 <a@test> <gone@test>" }), Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    ASSERT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 112 }));
    // Selects 112. The selection belongs to the article and not to the position, so its index has
    // to follow as the list is put in another order, to 1 and later back to 3.
    session.selectArticle(3);
    session.threadArticles(ThreadBy::References);
    // 112 answers 100; 103 has no References and follows 100 by its subject.
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 112, 103, 107 }));
    EXPECT_EQ(session.currentArticleIndex(), 1);
    EXPECT_EQ(session.articles().at(1).references, "<a@test> <gone@test>");
    EXPECT_EQ(session.articles().at(0).references, "");
    session.threadArticles(ThreadBy::Subject);
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107, 112 }));
    EXPECT_EQ(session.currentArticleIndex(), 3);
    session.threadArticles(ThreadBy::References); // the values are kept: nothing asked
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 112, 103, 107 }));
    finish();
    EXPECT_EQ(errors, std::vector<std::string> {});
}

TEST_F(SessionServer, ThreadsByReferencesRefusedLeaveTheSubjectOrderUnreported)
{
    addGroup(session, "misc.test", true, 99);
    // The range ends at 107, the last article listed, although the group goes to 109. Both
    // requests are made even though the first is refused, and neither refusal is shown to the
    // user.
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 500 What?", "C: XHDR REFERENCES 100-107", "S: 500 What?", Quit }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    finish();
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(errors, std::vector<std::string> {});
}

// The server leaves after one Message-ID line. Half the values are no basis for a new order, so
// the list stays as the scan made it.
TEST_F(SessionServer, ThreadsByReferencesEndWhenTheServerGoes)
{
    addGroup(session, "misc.test", true, 99);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 4 100 109 misc.test", batchScript(FirstBatch, true),
        "C: XHDR MESSAGE-ID 100-107", "S: 221 Header follows", "S: 100 <a@test>", "-- close" }));
    openOk();
    session.selectGroup(0);
    session.scanGroup();
    session.threadArticles(ThreadBy::References);
    EXPECT_EQ(listedNumbers(session), (std::vector<int32_t> { 100, 103, 107 }));
    EXPECT_EQ(server->problems(), "");
}

} // namespace

// A server with more groups than the list holds: the merge keeps the first
// 1,048,576 names it was sent, reports once, and still counts as complete.
TEST_F(SessionServer, ListLongerThanTheGroupListKeepsWhatFitsAndReportsOnce)
{
    const int limit = GroupCollectionLimit;
    // Starting from ten million gives all the names the same length, so their order as text is the
    // same as that of their numbers.
    auto name = [](int i) { return "g" + std::to_string(10000000 + i); };
    std::string script = lines({ Greeting, "C: LIST", "S: 215 list follows" });
    // Three groups more than the list can hold, to see that the report comes once and not for each
    // name left over.
    for (int i = 0; i < limit + 3; ++i)
        script += "S: " + name(i) + " 0000000002 0000000001 y\n";
    script += lines({ "S: .", Quit });
    serve(script);
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
    ASSERT_EQ(session.allGroups().count(), limit);
    EXPECT_EQ(session.allGroups().at(0).name(), name(0));
    EXPECT_EQ(session.allGroups().at(limit - 1).name(), name(limit - 1));
    EXPECT_EQ(session.allGroups().find(name(limit)), nullptr);
    EXPECT_TRUE(session.groupListComplete());
    EXPECT_EQ(session.newGroupsDate(), todayAsNewGroupsDate());
    const std::string written = dir.read("NEWS.GRP");
    // One line for each group kept, and one for the date at the top.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), limit + 1);
    EXPECT_NE(written.find("\r\n" + name(limit - 1) + "\r\n"), std::string::npos);
    EXPECT_EQ(written.find(name(limit)), std::string::npos);
}

// The same in descending order: it is the first names sent that are kept,
// whatever their place in the list.
TEST_F(SessionServer, UnsortedListLongerThanTheGroupListKeepsTheFirstSent)
{
    const int limit = GroupCollectionLimit;
    auto name = [](int i) { return "g" + std::to_string(10000000 + i); };
    std::string script = lines({ Greeting, "C: LIST", "S: 215 list follows" });
    // Sent from the highest name down, so the three that no longer fit are 2, 1 and 0. The kept
    // names therefore begin with 3 and end with limit + 2.
    for (int i = limit + 2; i >= 0; --i)
        script += "S: " + name(i) + " 0000000002 0000000001 y\n";
    script += lines({ "S: .", Quit });
    serve(script);
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
    ASSERT_EQ(session.allGroups().count(), limit);
    EXPECT_EQ(session.allGroups().at(0).name(), name(3));
    EXPECT_EQ(session.allGroups().at(limit - 1).name(), name(limit + 2));
    EXPECT_EQ(session.allGroups().find(name(2)), nullptr);
    // Compares neighbours at every 4099th place, about 256 pairs instead of a million, as a sample
    // of the sorted order.
    for (int i = 1; i < limit; i += 4099)
        ASSERT_LT(session.allGroups().at(i - 1).name(), session.allGroups().at(i).name());
}
