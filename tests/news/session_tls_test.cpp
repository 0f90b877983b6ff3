// The news session over TLS: implicit TLS and STARTTLS, and every way the
// upgrade can fail, with the proof that no login went out after a failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "news_fixture.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/tls_peer.h"

namespace {

const std::string Greeting = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\n";
// The session asks for reader mode at once, over TLS where TLS was asked for.
const std::string ModeReader = "C: MODE READER\nS: 200 news.test.lan ready (posting ok)\n";
const std::string Login
    = ModeReader + "C: AUTHINFO USER reader\nS: 381 PASS required\nC: AUTHINFO PASS s3cret\nS: 281 Ok\n";
const std::string Quit = "C: QUIT\nS: 205 bye\n";
const std::string StartTls = "C: STARTTLS\nS: 382 Continue with TLS negotiation\n";

struct UpgradeCase {
    const char* name;
    TlsMode mode;
    std::string script;
    CertKind kind = CertKind::Good;
    const char* error = ""; // empty: the session opens
};

class NntpTls : public NewsTest, public ::testing::WithParamInterface<UpgradeCase> { };

TEST_P(NntpTls, OpensOnlyOverAVerifiedConnection)
{
    const UpgradeCase& c = GetParam();
    settings().trace = true;
    settings().nntpUsername = "reader";
    settings().nntpPassword = "s3cret";
    settings().nntpTls = c.mode;
    settings().tlsCaFile = TestCertificates::instance().caFile();
    TlsScriptedServer server(c.script, c.kind);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    const NewsSession::OpenResult result = session.open();
    const bool opens = std::string(c.error).empty();
    EXPECT_EQ(result.ok, opens) << result.text;
    if (opens) {
        EXPECT_EQ(result.text, "200 news.test.lan InterNetNews NNRP server ready (posting ok)");
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Connected to 127.0.0.1 (TLS 1.3)"), statuses.end());
        EXPECT_TRUE(errors.empty());
    } else {
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), c.error);
        EXPECT_FALSE(connection.isConnected());
        EXPECT_EQ(server.received().find("AUTHINFO"), std::string::npos);
    }
    session.close();
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(server.received().find("s3cret") != std::string::npos, opens);
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("s3cret"), std::string::npos) << line;
}

const UpgradeCase upgradeCases[] = {
    { .name = "StartTlsThenLogin",
        .mode = TlsMode::StartTls,
        .script = Greeting + StartTls + "-- tls\n" + Login + CapabilitiesWithoutCompress + Quit },
    { .name = "ImplicitTls",
        .mode = TlsMode::Implicit,
        .script = "-- tls\n" + Greeting + Login + CapabilitiesWithoutCompress + Quit },
    { .name = "StartTlsRefused502",
        .mode = TlsMode::StartTls,
        .script = Greeting + "C: STARTTLS\nS: 502 Command unavailable\n",
        .error = "127.0.0.1 refused STARTTLS: 502 Command unavailable" },
    // What nnrpd answers when its TLS is not set up.
    { .name = "StartTlsRefused580",
        .mode = TlsMode::StartTls,
        .script = Greeting + "C: STARTTLS\nS: 580 Error initializing TLS\n",
        .error = "127.0.0.1 refused STARTTLS: 580 Error initializing TLS" },
    { .name = "ExpiredAfterStartTls",
        .mode = TlsMode::StartTls,
        .script = Greeting + StartTls + "-- tls refused\n",
        .kind = CertKind::Expired,
        .error = "127.0.0.1: certificate has expired" },
    { .name = "OtherNameOnTheTlsPort",
        .mode = TlsMode::Implicit,
        .script = "-- tls refused\n",
        .kind = CertKind::OtherName,
        .error = "127.0.0.1: certificate is for another host name" },
    { .name = "SelfSignedOnTheTlsPort",
        .mode = TlsMode::Implicit,
        .script = "-- tls refused\n",
        .kind = CertKind::SelfSigned,
        .error = "127.0.0.1: certificate is not trusted" },
    { .name = "DropsMidHandshake",
        .mode = TlsMode::StartTls,
        .script = Greeting + StartTls + "-- drop\n",
        .error = "127.0.0.1 closed the connection during the TLS handshake" },
};

INSTANTIATE_TEST_SUITE_P(Session, NntpTls, ::testing::ValuesIn(upgradeCases),
    [](const ::testing::TestParamInfo<UpgradeCase>& info) { return std::string(info.param.name); });

// A plain news server on the TLS port greets in the clear: the handshake
// fails and the session does not take the greeting.
TEST_F(NewsTest, PlainServerOnTheTlsPortIsRefused)
{
    settings().nntpTls = TlsMode::Implicit;
    settings().tlsCaFile = TestCertificates::instance().caFile();
    TlsScriptedServer server(Greeting + "-- stall\n");
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    const NewsSession::OpenResult result = session.open();
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(errors.size(), 1u);
    // The greeting comes before or after the ClientHello goes out, as the
    // timing gives: either way the handshake is refused, with its reason.
    EXPECT_TRUE(errors[0].rfind("TLS handshake with 127.0.0.1 failed (", 0) == 0
        || errors[0].rfind("127.0.0.1 sent data before the TLS handshake", 0) == 0)
        << errors[0];
    EXPECT_EQ(server.problems(), "");
}

TEST_F(NewsTest, AnUnknownTlsValueConnectsNowhere)
{
    settings().nntpTls = parseTlsMode("yes");
    TlsScriptedServer server("-- stall\n");
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    EXPECT_FALSE(session.open().ok);
    EXPECT_EQ(errors, std::vector<std::string> { "Unknown value of nntp-tls (off, starttls or tls)" });
    // The peer is never reached; let it go.
    Connection nudge;
    ASSERT_TRUE(nudge.open(ScriptedServer::loopback(), server.port()));
    nudge.close();
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(server.received(), "");
}

} // namespace
