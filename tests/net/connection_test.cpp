#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "net/connection.h"
#include "settings/settings_file.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"

namespace {

struct ReadResult {
    bool ok;
    bool complete;
    std::string line;
    bool operator==(const ReadResult&) const = default;
};

void PrintTo(const ReadResult& r, std::ostream* os)
{
    *os << "{ok " << r.ok << ", complete " << r.complete << ", \"" << r.line << "\"}";
}

struct LineCase {
    std::string name;
    std::string sent; // the server's bytes, escaped for an "R:" script line
    std::vector<ReadResult> lines;
};

const std::vector<LineCase>& lineCases()
{
    static const std::vector<LineCase> cases = {
        { "CrLf", "one\\r\\ntwo\\r\\n", { { true, true, "one" }, { true, true, "two" } } },
        { "LoneLf", "one\\ntwo\\n", { { true, true, "one" }, { true, true, "two" } } },
        { "LoneCrEndsLine", "one\\rtwo\\r\\n", { { true, true, "one" }, { true, true, "two" } } },
        // The first line end wins: a LF that comes before a later CR ends the
        // line instead of becoming part of it.
        { "LfBeforeCr", "a\\nb\\r\\n", { { true, true, "a" }, { true, true, "b" } } },
        { "CrBeforeLf", "a\\rb\\nc\\r\\n", { { true, true, "a" }, { true, true, "b" }, { true, true, "c" } } },
        { "EmptyLines", "\\r\\n\\n\\r\\nend\\r\\n",
            { { true, true, "" }, { true, true, "" }, { true, true, "" }, { true, true, "end" } } },
        { "Line300", std::string(300, 'x') + "\\r\\n",
            { { true, false, std::string(255, 'x') }, { true, true, std::string(45, 'x') } } },
        { "Line255", std::string(255, 'y') + "\\r\\nz\\r\\n",
            { { true, false, std::string(255, 'y') }, { true, true, "" }, { true, true, "z" } } },
        // More than the 1024-byte buffer in one burst, lines crossing refills.
        { "ManyLines",
            [] {
                std::string s;
                for (int i = 0; i < 40; ++i)
                    s += std::string(50, char('a' + i % 26)) + "\\r\\n";
                return s;
            }(),
            [] {
                std::vector<ReadResult> r;
                for (int i = 0; i < 40; ++i)
                    r.push_back({ true, true, std::string(50, char('a' + i % 26)) });
                return r;
            }() },
    };
    return cases;
}

class LineReading : public NetTest, public ::testing::WithParamInterface<std::tuple<size_t, Feed>> { };

TEST_P(LineReading, GivesTheSameLinesHoweverTheBytesArrive)
{
    const auto& [index, feed] = GetParam();
    const LineCase& c = lineCases()[index];
    ScriptedServer server("R: " + c.sent + "\n-- silent", feed, 7);
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::vector<ReadResult> got;
    for (size_t i = 0; i < c.lines.size(); ++i) {
        ReadResult r { false, false, {} };
        r.ok = conn.readLine(r.line, 255, r.complete);
        got.push_back(r);
    }
    conn.close();
    EXPECT_EQ(got, c.lines);
    EXPECT_EQ(server.problems(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LineReading,
    ::testing::Combine(
        ::testing::Range<size_t>(0, 9), ::testing::Values(Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks)),
    [](const auto& info) {
        return lineCases()[std::get<0>(info.param)].name + "_" + feedName(std::get<1>(info.param));
    });

using ConnectionTest = NetTest;

TEST_F(ConnectionTest, SilentServerTimesOut)
{
    settings().timeout = 2;
    ScriptedServer server("S: partial line follows\nR: no end\n-- silent");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::string line;
    bool complete = true;
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "partial line follows");
    {
        FastClock clock(4);
        EXPECT_FALSE(conn.readLine(line, 255, complete));
        EXPECT_FALSE(complete);
    }
    EXPECT_TRUE(conn.isConnected());
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(ConnectionTest, DroppedConnectionEndsTheReadAndThenReadsNotConnected)
{
    ScriptedServer server("S: 200 hello\nR: half a li\n-- close");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    std::string line;
    bool complete = false;
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "200 hello");
    EXPECT_FALSE(conn.readLine(line, 255, complete));
    EXPECT_FALSE(conn.isConnected());
    EXPECT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "580 Not connected");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(ConnectionTest, LastLineBeforeCloseIsNotLost)
{
    ScriptedServer server("R: 205 bye\\n\n-- close");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_EQ(server.problems(), ""); // the server has closed by now
    std::string line;
    bool complete = false;
    EXPECT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "205 bye");
    EXPECT_TRUE(complete);
}

TEST_F(ConnectionTest, WritesLinesWithCrLfShortAndLong)
{
    const std::string l252(252, 'a'), l253(253, 'b'), l254(254, 'c'), l600(600, 'd');
    ScriptedServer server("C: " + l252 + "\nC: " + l253 + "\nC: " + l254 + "\nC: " + l600 + "\nC: .");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    conn.writeLine(l252);
    conn.writeLine(l253);
    conn.writeLine(l254);
    conn.writeLine(l600);
    conn.writeLine(".");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(ConnectionTest, WriteAfterPeerResetStopsInsteadOfRetrying)
{
    ScriptedServer server("-- close");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_EQ(server.problems(), "");
    // Enough to hit the reset: the first write goes out, later ones fail.
    const std::string big(200, 'z');
    for (int i = 0; i < 50; ++i)
        conn.writeLine(big);
    std::string line;
    bool complete = false;
    EXPECT_FALSE(conn.readLine(line, 255, complete));
    EXPECT_FALSE(conn.isConnected());
}

// A peer that takes nothing (its connection never accepted, its buffers
// full): the write ends at the time-out, or at a Cancel given while it
// waits, with the connection closed, since part of the line may be out.
TEST_F(ConnectionTest, AWriteThePeerNeverTakesEndsAtTheTimeOutOrACancel)
{
    settings().timeout = 1;
    const std::string huge(64 * 1024 * 1024, 'w'); // more than the socket buffers hold
    for (const bool cancel : { false, true }) {
        SCOPED_TRACE(cancel ? "Cancel" : "TimeOut");
        AnyAddressListener listener;
        Connection conn;
        ASSERT_TRUE(conn.open(ScriptedServer::loopback(), listener.port()));
        FastClock clock(2);
        int queries = 0;
        if (cancel)
            setAbortHook([&queries] { return ++queries > 1; });
        EXPECT_FALSE(conn.writeLine(huge));
        EXPECT_FALSE(conn.isConnected());
        EXPECT_EQ(conn.fault(), cancel ? ConnectionFault::Cancelled : ConnectionFault::None);
        setAbortHook({});
    }
}

TEST_F(ConnectionTest, AddressZeroIsNeverConnectedTo)
{
    // Address 0 on a port where this machine listens on every address: a
    // connect would reach the listener.
    AnyAddressListener listener;
    settings().timeout = 1; // a connection made by mistake must not wait long for a line
    Connection conn;
    EXPECT_FALSE(conn.open(0, listener.port()));
    EXPECT_FALSE(conn.isConnected());
    EXPECT_LT(conn.endpoint().handle, 0) << "no socket is made";
    EXPECT_FALSE(listener.attempted());
    std::string line;
    bool complete = false;
    EXPECT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "580 Not connected");
}

TEST_F(ConnectionTest, ConnectWhereNothingListensFailsAndTracesTheErrorOnlyWhenTracing)
{
    // Nothing listens there, and no other test can take the port meanwhile.
    const RefusingPort refusing;
    const uint16_t port = refusing.port();
    ASSERT_NE(port, 0);
    struct Row {
        const char* settingLine; // "" leaves the trace off
        std::vector<std::string> traced;
    } rows[] = {
        // With the trace off, nothing may reach the destination: in the GUI
        // it would open a trace window for the one line.
        { "", {} },
        { "debug", { "error : 61" } }, // connection refused
        { "dbfile=corvane-trace.txt", { "error : 61" } },
    };
    for (const Row& row : rows) {
        resetSettings(settings());
        trace.clear();
        if (*row.settingLine)
            applySettingLine(settings(), row.settingLine);
        Connection conn;
        EXPECT_FALSE(conn.open(ScriptedServer::loopback(), port)) << row.settingLine;
        EXPECT_FALSE(conn.isConnected());
        EXPECT_EQ(trace, row.traced) << row.settingLine;
    }
}

TEST_F(ConnectionTest, ConnectStillUnderWayAfterThirtySecondsFails)
{
    // A listener whose accept queue is full drops further SYNs, so the
    // connect stays under way. How many connections the queue takes is the
    // kernel's matter: they are made until the listener reports it full
    // (for a listener TCP_INFO gives the queue's length and its bound).
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    ASSERT_EQ(::listen(listener, 0), 0);
    socklen_t size = sizeof in;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&in), &size);
    const uint16_t port = ntohs(in.sin_port);
    auto queueFull = [listener] {
        tcp_info info {};
        socklen_t length = sizeof info;
        return ::getsockopt(listener, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
            && info.tcpi_unacked > info.tcpi_sacked;
    };
    std::vector<std::unique_ptr<Connection>> queued;
    while (!queueFull() && queued.size() < 64) {
        queued.push_back(std::make_unique<Connection>());
        ASSERT_TRUE(queued.back()->open(ScriptedServer::loopback(), port)) << "connection " << queued.size();
    }
    ASSERT_TRUE(queueFull()) << queued.size() << " connections did not fill the accept queue";

    FastClock clock(16); // 30 seconds are 546 ticks: about 35 connect steps
    Connection conn;
    EXPECT_FALSE(conn.open(ScriptedServer::loopback(), port));
    EXPECT_EQ(conn.endpoint().state, EndpointState::Connecting);
    EXPECT_TRUE(trace.empty()); // no hard error, so no "error : " line
    conn.close();
    for (const auto& connection : queued)
        connection->close();
    ::close(listener);
}

TEST_F(ConnectionTest, NothingWorksBeforeTheSocketLayerIsReady)
{
    ScriptedServer server("S: 200 hello\n-- silent");
    setSocketLayerReady(false);
    Connection conn;
    EXPECT_FALSE(conn.open(ScriptedServer::loopback(), server.port()));
    EXPECT_FALSE(conn.isConnected());
    setSocketLayerReady(true);
    // Open the connection so the server's script can finish.
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(ConnectionTest, ReadAfterCloseIsNotConnectedAndReopenWorks)
{
    ScriptedServer first("S: 200 first\n-- silent");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), first.port()));
    conn.close();
    EXPECT_EQ(first.problems(), "");
    std::string line;
    bool complete = false;
    EXPECT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "580 Not connected");

    ScriptedServer second("S: 200 second\n-- silent");
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), second.port()));
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "200 second");
    conn.close();
    EXPECT_EQ(second.problems(), "");
}

TEST_F(ConnectionTest, WaitingPumpsMessagesAndPumpDoesNotReenter)
{
    settings().timeout = 1;
    ScriptedServer server("-- silent");
    Connection conn;
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    int pumps = 0;
    int nested = 0;
    setPumpHook([&] {
        ++pumps;
        // A wait started from inside a dispatched event must not pump again.
        const int before = pumps;
        pumpMessages();
        if (pumps != before)
            ++nested;
    });
    FastClock clock(2);
    std::string line;
    bool complete = false;
    EXPECT_FALSE(conn.readLine(line, 255, complete));
    EXPECT_GT(pumps, 2);
    EXPECT_EQ(nested, 0);
    setPumpHook({});
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

} // namespace
