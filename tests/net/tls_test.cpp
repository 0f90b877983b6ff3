/*
 * Runs a client connection's TLS upgrade against a scripted peer on the loopback address and
 * checks both the outcome and what crosses the wire. A test starts a server from a script, opens a
 * plain connection to its port, and then calls startTls with the host name to verify and the file
 * of trusted certificates. Lines are read and written afterwards through the same calls as on a
 * plain connection. Two tables drive the certificate checks and the failed handshakes; single
 * tests cover long lines, closing, reuse, cancelling and time-outs. Most tests end by asking the
 * server for its problems, which shows whether the client kept to the script.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/connection.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/tls_peer.h"

namespace {

class TlsTest : public NetTest {
protected:
    // Opens conn to the peer and runs the handshake for hostName.
    TlsOutcome handshake(Connection& conn, uint16_t port, const std::string& hostName, const std::string& caFile)
    {
        if (!conn.open(ScriptedServer::loopback(), port))
            return { false, "open failed" };
        return conn.startTls(hostName, caFile);
    }

    static std::string caFile() { return TestCertificates::instance().caFile(); }
};

struct CheckCase {
    const char* name;
    CertKind kind;
    const char* hostName;
    bool systemStore = false; // the system's trust store instead of the test CA
    // The start of this text also decides what the test expects: "TLS 1.3" begins with "TLS " and
    // means accept, "news.test.lan: certificate has expired" does not and means refuse. A refusal
    // row must therefore not expect a message that begins with "TLS ", such as "TLS handshake with
    // ...", or it would run as an accepted one.
    const char* expected = ""; // the protocol on success, else the message
};

class CertificateCheck : public TlsTest, public ::testing::WithParamInterface<CheckCase> { };

// Each refused certificate is refused before anything but the handshake is
// sent: the peer reads nothing after it.
TEST_P(CertificateCheck, AcceptsOnlyATrustedCurrentCertificateForTheName)
{
    const CheckCase& c = GetParam();
    const bool accept = std::string(c.expected).rfind("TLS ", 0) == 0;
    // The peer needs to know which way the handshake will end: after a refusal there is no
    // encrypted channel on which it could send its greeting.
    TlsScriptedServer server(accept ? "-- tls\nS: 200 ready\n" : "-- tls refused\n", c.kind);
    Connection conn;
    const TlsOutcome outcome = handshake(conn, server.port(), c.hostName, c.systemStore ? "" : caFile());
    EXPECT_EQ(outcome.ok, accept) << outcome.message;
    if (accept) {
        EXPECT_EQ(conn.tlsProtocol(), c.expected);
        std::string line;
        bool complete = false;
        // Reading the greeting shows that the channel carries data, not just that the handshake
        // reported success.
        EXPECT_TRUE(conn.readLine(line, 255, complete));
        EXPECT_EQ(line, "200 ready");
    } else {
        EXPECT_EQ(outcome.message, c.expected);
        EXPECT_EQ(conn.tlsProtocol(), "");
    }
    conn.close();
    EXPECT_EQ(server.problems(), "");
    // Holds for accepted rows too, since the client only reads in them.
    EXPECT_EQ(server.received(), "");
}

const CheckCase checkCases[] = {
    { .name = "GoodForTheName", .kind = CertKind::Good, .hostName = "news.test.lan", .expected = "TLS 1.3" },
    { .name = "GoodForTheAddress", .kind = CertKind::Good, .hostName = "127.0.0.1", .expected = "TLS 1.3" },
    { .name = "NameCaseIgnored", .kind = CertKind::Good, .hostName = "NEWS.Test.LAN", .expected = "TLS 1.3" },
    { .name = "Tls12Server", .kind = CertKind::GoodTls12Only, .hostName = "news.test.lan", .expected = "TLS 1.2" },
    { .name = "Expired",
        .kind = CertKind::Expired,
        .hostName = "news.test.lan",
        .expected = "news.test.lan: certificate has expired" },
    { .name = "OtherName",
        .kind = CertKind::OtherName,
        .hostName = "news.test.lan",
        .expected = "news.test.lan: certificate is for another host name" },
    { .name = "WildcardForTheName", .kind = CertKind::Wildcard, .hostName = "news.test.lan", .expected = "TLS 1.3" },
    // A wildcard inside a label ("n*") matches no name, not even one it
    // would fit.
    { .name = "PartialWildcard",
        .kind = CertKind::PartialWildcard,
        .hostName = "news.test.lan",
        .expected = "news.test.lan: certificate is for another host name" },
    // The certificate names 127.0.0.1; the user gave another address.
    { .name = "OtherAddress",
        .kind = CertKind::Good,
        .hostName = "127.0.0.2",
        .expected = "127.0.0.2: certificate is for another host name" },
    { .name = "SuffixOfTheName",
        .kind = CertKind::Good,
        .hostName = "test.lan",
        .expected = "test.lan: certificate is for another host name" },
    { .name = "SelfSigned",
        .kind = CertKind::SelfSigned,
        .hostName = "news.test.lan",
        .expected = "news.test.lan: certificate is not trusted" },
    // The test CA is in no system store.
    { .name = "SystemStore",
        .kind = CertKind::Good,
        .hostName = "news.test.lan",
        .systemStore = true,
        .expected = "news.test.lan: certificate is not trusted" },
};

// The row's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tls, CertificateCheck, ::testing::ValuesIn(checkCases),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

TEST_F(TlsTest, LinesCrossRecordsAndTheBufferBothWays)
{
    // The script wants both client lines before it sends anything, so the writes below have to
    // come before the first read. The 300-character line must arrive as one line, although reads
    // here are limited to 255.
    std::string script = "-- tls\nC: first\nC: " + std::string(300, 'w') + "\n";
    std::string burst;
    for (int i = 0; i < 60; ++i)
        burst += std::string(50, char('a' + i % 26)) + "\\r\\n";
    script += "R: " + burst + "\nS: " + std::string(300, 'x') + "\nS: last\n";
    TlsScriptedServer server(script);
    Connection conn;
    ASSERT_TRUE(handshake(conn, server.port(), "news.test.lan", caFile()).ok);
    conn.writeLine("first");
    conn.writeLine(std::string(300, 'w'));
    std::string line;
    bool complete = false;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(conn.readLine(line, 255, complete));
        EXPECT_TRUE(complete);
        EXPECT_EQ(line, std::string(50, char('a' + i % 26)));
    }
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    // The 300 characters exceed the limit of 255, so the first read hands out 255 and reports the
    // line as unfinished; the next one gives the remaining 45.
    EXPECT_FALSE(complete);
    EXPECT_EQ(line, std::string(255, 'x'));
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, std::string(45, 'x'));
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "last");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TlsTest, APeerThatClosesEndsTheEncryptedConversation)
{
    TlsScriptedServer server("-- tls\nS: 205 bye\n-- close\n");
    Connection conn;
    ASSERT_TRUE(handshake(conn, server.port(), "news.test.lan", caFile()).ok);
    std::string line;
    bool complete = false;
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "205 bye");
    // A close noticed while reading makes readLine return false and leaves the connection closed,
    // without a call to close().
    EXPECT_FALSE(conn.readLine(line, 255, complete));
    EXPECT_FALSE(conn.isConnected());
    EXPECT_EQ(server.problems(), "");
}

// After close the connection is plain again and can be reused.
TEST_F(TlsTest, CloseEndsTlsAndTheConnectionOpensPlainAgain)
{
    TlsScriptedServer secure("-- tls\nS: 200 secure\n");
    Connection conn;
    ASSERT_TRUE(handshake(conn, secure.port(), "news.test.lan", caFile()).ok);
    std::string line;
    bool complete = false;
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    conn.close();
    EXPECT_EQ(conn.tlsProtocol(), "");
    EXPECT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "580 Not connected");
    EXPECT_EQ(secure.problems(), "");

    ScriptedServer plain("S: 200 plain\n");
    // The same object is opened again on purpose: TLS state left over from the first conversation
    // would spoil this plain greeting.
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), plain.port()));
    EXPECT_EQ(conn.tlsProtocol(), "");
    ASSERT_TRUE(conn.readLine(line, 255, complete));
    EXPECT_EQ(line, "200 plain");
    conn.close();
    EXPECT_EQ(plain.problems(), "");
}

struct FailureCase {
    const char* name;
    const char* script;
    const char* expected; // the start of the message
    // Where the bytes may come before or after the ClientHello goes out: the
    // other message that is right then.
    const char* alsoRight = nullptr;
};

class HandshakeFailure : public TlsTest, public ::testing::WithParamInterface<FailureCase> { };

TEST_P(HandshakeFailure, EndsWithAMessageNamingTheHost)
{
    const FailureCase& c = GetParam();
    TlsScriptedServer server(c.script);
    Connection conn;
    // The steps of handshake() are taken apart here because one row has to read a line between
    // opening and the upgrade.
    ASSERT_TRUE(conn.open(ScriptedServer::loopback(), server.port()));
    // What a session reads before it asks for the upgrade.
    if (std::string(c.script).find("382") != std::string::npos) {
        std::string line;
        bool complete = false;
        // Takes only the "382" line and leaves "281 injected" waiting, which is what startTls must
        // refuse. Without this read the 382 reply itself would be the early data.
        ASSERT_TRUE(conn.readLine(line, 255, complete));
        EXPECT_EQ(line, "382 go ahead");
    }
    const TlsOutcome outcome = conn.startTls("news.test.lan", caFile());
    EXPECT_FALSE(outcome.ok);
    // Only the start is compared, so the detail after "failed (" may vary. The null test on
    // alsoRight must come first, as a null pointer can't be searched for.
    EXPECT_TRUE(
        outcome.message.rfind(c.expected, 0) == 0 || (c.alsoRight && outcome.message.rfind(c.alsoRight, 0) == 0))
        << outcome.message;
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

const FailureCase failureCases[] = {
    { "DropsMidHandshake", "-- drop\n", "news.test.lan closed the connection during the TLS handshake" },
    // A plain server on a TLS port greets in the clear.
    { "PlainServer", "S: 200 plain news server\n-- stall\n", "TLS handshake with news.test.lan failed (",
        "news.test.lan sent data before the TLS handshake" },
    // Bytes behind the upgrade reply would be read as if they came encrypted.
    { "BytesBeforeTheHandshake", "R: 382 go ahead\\r\\n281 injected\\r\\n\n-- stall\n",
        "news.test.lan sent data before the TLS handshake" },
};

INSTANTIATE_TEST_SUITE_P(Tls, HandshakeFailure, ::testing::ValuesIn(failureCases),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// A server that never answers the ClientHello: the handshake waits as every
// wait does, pumping messages, until Cancel or the limit.
TEST_F(TlsTest, CancelEndsAHandshakeThatHangs)
{
    TlsScriptedServer server("-- stall\n");
    int pumps = 0;
    setPumpHook([&] { ++pumps; });
    // Cancel depends on the pump count, so a handshake that waited without pumping would not see
    // it and would fail the message check below. Both hooks are set before the handshake starts.
    setAbortHook([&] { return pumps >= 5; });
    Connection conn;
    const TlsOutcome outcome = handshake(conn, server.port(), "news.test.lan", caFile());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "TLS handshake with news.test.lan cancelled");
    EXPECT_GE(pumps, 5);
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TlsTest, AHandshakeThatHangsTimesOut)
{
    TlsScriptedServer server("-- stall\n");
    // Started before the handshake so that the whole wait is measured by the fast clock and the
    // test needn't sit through the real limit.
    FastClock clock(20);
    Connection conn;
    const TlsOutcome outcome = handshake(conn, server.port(), "news.test.lan", caFile());
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "TLS handshake with news.test.lan timed out");
    conn.close();
    EXPECT_EQ(server.problems(), "");
}

TEST_F(TlsTest, AnUnreadableCaFileIsNamed)
{
    TlsScriptedServer server("-- stall\n");
    Connection conn;
    const TlsOutcome outcome = handshake(conn, server.port(), "news.test.lan", "/nonexistent/ca.pem");
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.message, "Unable to read the certificates of tls-ca-file /nonexistent/ca.pem");
    conn.close();
    EXPECT_EQ(server.problems(), "");
    // Nothing reached the peer, so the certificate file is tried before the handshake sends its
    // first bytes. The message names the setting and the path rather than the host.
    EXPECT_EQ(server.received(), "");
}

TEST(TlsHostName, IsTheNamePartOfTheHostText)
{
    struct Row {
        const char* text;
        const char* name;
    };
    const Row rows[] = { { "news.example.org", "news.example.org" }, { "news.example.org:563", "news.example.org" },
        { "news.:119", "news" }, { "127.0.0.1:995", "127.0.0.1" }, { "", "" } };
    for (const Row& row : rows)
        EXPECT_EQ(tlsHostName(row.text), row.name) << row.text;
}

} // namespace
