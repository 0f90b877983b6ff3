// Opening the session on scripted NNTP servers: greetings, AUTHINFO and the
// ways a connection fails, including those a real server will not produce
// on demand.
#include <gtest/gtest.h>

#include "net/command_exchange.h"
#include "session_server_fixture.h"

namespace {

// --- Greeting and login ----------------------------------------------------

struct GreetingCase {
    const char* name;
    std::string greeting;
    bool ok;
};

class Greetings : public SessionServer, public ::testing::WithParamInterface<GreetingCase> { };

TEST_P(Greetings, OpenJudgesTheClassOfTheGreeting)
{
    const GreetingCase& c = GetParam();
    serve(lines({ "S: " + c.greeting, c.ok ? ModeReader + "\n" + CapabilitiesWithoutCompress : "", Quit }));
    NewsSession::OpenResult result = session.open();
    EXPECT_EQ(result.ok, c.ok);
    EXPECT_EQ(result.text, c.greeting);
    // A refused greeting leaves the connection for close to end.
    EXPECT_EQ(session.close(), "205 bye");
    EXPECT_EQ(server->problems(), "");
    EXPECT_EQ(statuses.at(0), "Looking up " + settings().nntpHost);
    EXPECT_EQ(statuses.at(1), "Connecting to NNTP host " + settings().nntpHost + " (127.0.0.1)");
    EXPECT_EQ(statuses.at(2), "Connected to NNTP host " + settings().nntpHost + " (127.0.0.1)");
    EXPECT_EQ(statuses.at(3), c.greeting);
}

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
    serve("R: 200 " + std::string(100000, 'g') + "\n-- silent\n");
    NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.text, ReplyTooLong);
    EXPECT_FALSE(connection.isConnected());
    finish();
}

TEST_F(SessionServer, NothingListeningIsNotAllowedToConnect)
{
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

struct OpenFailureCase {
    const char* name;
    std::string host; // PORT stands for the port of the peer
    NameServer nameServer;
    std::vector<std::string> said;
};

void PrintTo(const OpenFailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class OpenFailures : public SessionServer, public ::testing::WithParamInterface<OpenFailureCase> { };

TEST_P(OpenFailures, SayWhatFailedWithTheHostAndPort)
{
    const OpenFailureCase& c = GetParam();
    const RefusingPort refusing;
    const FullListener full;
    ScriptedUdpServer dns([&c](const std::vector<uint8_t>& query) {
        std::vector<uint8_t> answer = query;
        if (c.nameServer == NameServer::Silent || answer.size() < 12)
            return std::vector<std::vector<uint8_t>> {};
        answer[2] = 0x81; // an answer: no such name
        answer[3] = 0x83;
        return std::vector<std::vector<uint8_t>> { answer };
    });
    setNameServerPort(dns.port());
    settings().net.setNameServer(1, ScriptedServer::loopback());
    settings().timeout = 1;
    std::string host = c.host;
    if (const size_t at = host.find("PORT"); at != std::string::npos) {
        const uint16_t port = std::string(c.name) == "ConnectTimedOut" ? full.port() : refusing.port();
        ASSERT_NE(port, 0);
        host.replace(at, 4, std::to_string(port));
    }
    settings().nntpHost = host;
    const NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(errors.empty()) << errors.front();
    for (std::string said : c.said) {
        if (const size_t at = said.find("PORT"); at != std::string::npos)
            said.replace(at, 4, host.substr(host.find(':') + 1));
        EXPECT_NE(result.failure.find(said), std::string::npos) << "\"" << said << "\" in " << result.failure;
    }
    EXPECT_EQ(result.failure.find("580"), std::string::npos);
}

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
    const RefusingPort refusing;
    settings().nntpHost = "127.0.0.1:" + std::to_string(refusing.port());
    GroupEntry& group = addGroup(session, "misc.test", true, 0);
    ASSERT_FALSE(session.open().ok);
    session.selectGroup(0);
    session.scanGroup();
    EXPECT_FALSE(session.groupCommand(group).ok);
    EXPECT_EQ(errors, (std::vector<std::string> { ReplyNotOpen, ReplyNotOpen }));
    EXPECT_NE(std::string(ReplyNotOpen).find("File, Reconnect"), std::string::npos);
}

TEST_F(SessionServer, CloseAfterTheServerWentAwaySendsNothing)
{
    serve(lines({ Greeting, "-- close" }));
    openOk();
    std::string line;
    bool complete;
    connection.readLine(line, 255, complete); // sees the end of the stream
    EXPECT_EQ(session.close(), "");
    EXPECT_FALSE(connection.isConnected());
    EXPECT_EQ(server->problems(), "");
}

TEST_F(SessionServer, AuthinfoAcceptedKeepsThePasswordOutOfTheTrace)
{
    settings().trace = true;
    settings().nntpUsername = "reader";
    settings().nntpPassword = "s3cret";
    serve(lines({ Connected, "C: AUTHINFO USER reader", "S: 381 PASS required", "C: AUTHINFO PASS s3cret", "S: 281 Ok",
        CapabilitiesWithoutCompress, Quit }));
    openOk();
    finish();
    EXPECT_EQ(statuses.back(), "281 Ok");
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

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

TEST_F(SessionServer, AuthinfoUserNotAskingForAPasswordLeavesOpenSuccessful)
{
    settings().nntpUsername = "reader";
    serve(lines({ Connected, "C: AUTHINFO USER reader", "S: 502 not needed", CapabilitiesWithoutCompress, Quit }));
    openOk();
    finish();
}

} // namespace
