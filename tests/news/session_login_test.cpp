// Where the stored news login goes: only to the server it was stored for (a
// link to another server connects without it), and in clear only to this
// machine or to a host the user allowed. The scripted peers show exactly
// which lines reached them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "net/clear_login.h"
#include "news_fixture.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/tls_peer.h"

namespace {

const std::string Greeting = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\n";
const std::string ModeReader = "C: MODE READER\nS: 200 news.test.lan ready (posting ok)\n";
const std::string Login = "C: AUTHINFO USER reader\nS: 381 PASS required\nC: AUTHINFO PASS s3cret\nS: 281 Ok\n";
const std::string Quit = "C: QUIT\nS: 205 bye\n";
const std::string Capabilities = "C: CAPABILITIES\nS: 101 Capability list:\nS: VERSION 2\nS: READER\n";
const std::string StartTlsOffered = "S: STARTTLS\n";
const std::string EndOfList = "S: .\n";

class NewsLogin : public NewsTest {
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        settings().trace = true;
        settings().nntpUsername = "reader";
        settings().nntpPassword = "s3cret";
        settings().tlsCaFile = TestCertificates::instance().caFile();
    }
    void TearDown() override
    {
        setClearLoginHook({});
        setLocalAddressRule({});
        NewsTest::TearDown();
    }
    // The scripted peer on 127.0.0.1 stands for a host elsewhere.
    void peerIsElsewhere()
    {
        setLocalAddressRule([](uint32_t) { return false; });
    }
    void answerWith(ClearLoginAnswer answer)
    {
        setClearLoginHook([this, answer](const ClearLoginQuestion& question) {
            questions.push_back(question);
            return answer;
        });
    }

    std::vector<ClearLoginQuestion> questions;
};

// nntp://other/group: the stored login stays with the stored server.
TEST_F(NewsLogin, ALinkToAnotherServerConnectsWithoutTheStoredLogin)
{
    ScriptedServer stored("");
    ScriptedServer other(Greeting + ModeReader + CapabilitiesWithoutCompress + Quit);
    settings().nntpHost = "127.0.0.1:" + std::to_string(stored.port());
    settings().linkNntpHost = "127.0.0.1:" + std::to_string(other.port());
    NewsSession session(connection);
    EXPECT_TRUE(session.open().ok);
    session.close();
    EXPECT_EQ(other.problems(), "");
    // The stored server was never reached.
    Connection nudge;
    ASSERT_TRUE(nudge.open(ScriptedServer::loopback(), stored.port()));
    nudge.close();
    EXPECT_EQ(stored.problems(), "");
    for (const std::string& line : trace)
        EXPECT_EQ(line.find("AUTHINFO"), std::string::npos) << line;
}

// A link that names the stored server gets the stored login.
TEST_F(NewsLogin, ALinkToTheStoredServerLogsIn)
{
    ScriptedServer server(Greeting + ModeReader + Login + CapabilitiesWithoutCompress + Quit);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    settings().linkNntpHost = settings().nntpHost;
    NewsSession session(connection);
    EXPECT_TRUE(session.open().ok);
    session.close();
    EXPECT_EQ(server.problems(), "");
}

struct ClearCase {
    const char* name;
    std::string script;
    std::optional<ClearLoginAnswer> answer = std::nullopt; // none: no window, the default answer
    bool remembered = false; // the user allowed the host before
    bool asked = true;
    bool startTlsOffered = false;
    const char* error = "";
    bool loggedIn = false;
    bool encrypted = false;
};

class NewsClearLogin : public NewsLogin, public ::testing::WithParamInterface<ClearCase> { };

TEST_P(NewsClearLogin, APasswordGoesInClearOnlyWhereTheUserAllowedIt)
{
    const ClearCase& c = GetParam();
    peerIsElsewhere();
    if (c.answer)
        answerWith(*c.answer);
    if (c.remembered)
        settings().clearLoginHosts.insert("127.0.0.1");
    TlsScriptedServer server(c.script);
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    NewsSession session(connection);
    EXPECT_TRUE(session.open().ok);
    session.close();
    EXPECT_EQ(server.problems(), "");
    ASSERT_EQ(questions.size(), c.asked && c.answer ? 1u : 0u);
    if (!questions.empty()) {
        EXPECT_EQ(questions[0].service, "news");
        EXPECT_EQ(questions[0].host, "127.0.0.1");
        EXPECT_EQ(questions[0].startTlsOffered, c.startTlsOffered);
    }
    if (std::string(c.error).empty())
        EXPECT_TRUE(errors.empty());
    else
        EXPECT_EQ(errors, std::vector<std::string> { c.error });
    EXPECT_EQ(server.received().find("s3cret") != std::string::npos, c.loggedIn);
    EXPECT_EQ(server.received().find("AUTHINFO") != std::string::npos, c.loggedIn);
    // A yes is kept for the host; a choice of STARTTLS in nntp-tls.
    EXPECT_EQ(
        settings().clearLoginHosts.count("127.0.0.1") != 0, c.remembered || c.answer == ClearLoginAnswer::SendInClear);
    EXPECT_EQ(settings().nntpTls == TlsMode::StartTls, c.encrypted);
}

const std::string Refused = "The news password is not sent to 127.0.0.1 without TLS";

const ClearCase clearCases[] = {
    // Without a window nobody can say yes: no AUTHINFO line at all.
    { .name = "RefusedWithoutAWindow",
        .script = Greeting + ModeReader + Capabilities + EndOfList + CapabilitiesWithoutCompress + Quit,
        .error = Refused.c_str() },
    { .name = "UserSaysNo",
        .script
        = Greeting + ModeReader + Capabilities + StartTlsOffered + EndOfList + CapabilitiesWithoutCompress + Quit,
        .answer = ClearLoginAnswer::Refuse,
        .startTlsOffered = true,
        .error = Refused.c_str() },
    { .name = "UserSaysYes",
        .script = Greeting + ModeReader + Capabilities + EndOfList + Login + CapabilitiesWithoutCompress + Quit,
        .answer = ClearLoginAnswer::SendInClear,
        .loggedIn = true },
    // A server that knows no CAPABILITIES offers no STARTTLS either.
    { .name = "OldServerUserSaysYes",
        .script
        = Greeting + ModeReader + "C: CAPABILITIES\nS: 500 What?\n" + Login + CapabilitiesWithoutCompress + Quit,
        .answer = ClearLoginAnswer::SendInClear,
        .loggedIn = true },
    { .name = "AskedBeforeNotAgain",
        .script = Greeting + ModeReader + Login + CapabilitiesWithoutCompress + Quit,
        .answer = ClearLoginAnswer::Refuse,
        .remembered = true,
        .asked = false,
        .loggedIn = true },
    { .name = "UserChoosesStartTls",
        .script = Greeting + ModeReader + Capabilities + StartTlsOffered + EndOfList
            + "C: STARTTLS\nS: 382 Continue with TLS negotiation\n-- tls\n" + Login + CapabilitiesWithoutCompress
            + Quit,
        .answer = ClearLoginAnswer::StartTls,
        .startTlsOffered = true,
        .loggedIn = true,
        .encrypted = true },
    // STARTTLS is no answer where the server did not offer it.
    { .name = "StartTlsNotOffered",
        .script = Greeting + ModeReader + Capabilities + EndOfList + CapabilitiesWithoutCompress + Quit,
        .answer = ClearLoginAnswer::StartTls,
        .error = Refused.c_str() },
};

INSTANTIATE_TEST_SUITE_P(Session, NewsClearLogin, ::testing::ValuesIn(clearCases),
    [](const ::testing::TestParamInfo<ClearCase>& info) { return std::string(info.param.name); });

} // namespace
