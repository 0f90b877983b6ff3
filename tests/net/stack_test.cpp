// Against the local server stack: dnsmasq for test.lan and the RFC 868 time
// service. Skipped without the stack; failing when the stack is up and a
// server does not answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "net/date_text.h"
#include "net/resolver.h"
#include "net/time_client.h"
#include "platform/files/environment.h"
#include "support/net_fixture.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

std::string env(const char* name)
{
    const char* v = std::getenv(name);
    return v ? v : "";
}

class Stack : public NetTest {
protected:
    void SetUp() override
    {
        if (env("CORVANE_STACK").empty())
            GTEST_SKIP() << "the local server stack is not up";
        NetTest::SetUp();
        // Never the machine's resolver: the stack's RESOLV.CFG only.
        ASSERT_FALSE(env("CORVANE_EXCELAN").empty());
        setEnvironmentStrings({ "EXCELAN=" + env("CORVANE_EXCELAN") });
        ASSERT_TRUE(startNetwork());
        ASSERT_EQ(addressText(settings().net.nameServers[0]), env("CORVANE_DNS"));
    }
    void TearDown() override
    {
        setEnvironmentStrings({});
        NetTest::TearDown();
    }
};

TEST_F(Stack, ConfigurationNamesTheStacksServerAndDomain)
{
    EXPECT_NE(settings().net.domain.find(env("CORVANE_DOMAIN")), std::string::npos);
}

TEST_F(Stack, LooksUpNamesAliasesAndSuffixes)
{
    struct Row {
        std::string host;
        std::string address;
    } rows[] = {
        { "news.test.lan", "127.0.0.1" }, { "mail.test.lan.", "127.0.0.1" }, { "ns.test.lan", "127.0.0.53" },
        { "alias.test.lan", "127.0.0.1" }, // CNAME: the answer carries compression pointers
        { "news", "127.0.0.1" }, // only with the domain suffix
    };
    for (const Row& row : rows) {
        uint32_t address = 0;
        uint16_t port = 119;
        lookupHost(row.host, address, port);
        EXPECT_EQ(addressText(address), row.address) << row.host;
        EXPECT_EQ(port, 119) << row.host;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(Stack, BareNameWithoutSuffixAndUnknownNamesAreNotFound)
{
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost("news.", address, port);
    lookupHost("nowhere.test.lan", address, port);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(errors, (std::vector<std::string> { "Unable to locate news.", "Unable to locate nowhere.test.lan" }));
}

TEST_F(Stack, ReverseLookupOfLoopback)
{
    std::string name;
    ASSERT_TRUE(reverseLookup(parseAddress("127.0.0.1"), name));
    EXPECT_EQ(lowerCase(name), "news.test.lan");
}

TEST_F(Stack, TimeServerAgreesWithTheSystemClock)
{
    // The inetd's time service drops a datagram that arrives while it answers
    // another one (other tests use it too): give it every slot, so the
    // client's own rotation asks again after a lost answer.
    for (int slot = 1; slot <= 4; ++slot)
        settings().net.setTimeServer(slot, parseAddress(env("CORVANE_TIME_HOST")));
    // The server's clock is this machine's: an answer lies between the times
    // before and after the query (a lost datagram makes the query last 5 s).
    const auto within
        = [](int64_t value, int64_t before, int64_t after) { return value >= before - 2 && value <= after + 2; };
    int64_t before = std::time(nullptr);
    const uint32_t seconds = timeServerNow();
    int64_t after = std::time(nullptr);
    ASSERT_NE(seconds, 0u);
    EXPECT_TRUE(within(seconds, before, after)) << seconds << " not in " << before << ".." << after;

    before = std::time(nullptr);
    const std::string header = dateHeaderNow();
    after = std::time(nullptr);
    ASSERT_GE(header.size(), 4u);
    EXPECT_EQ(header.substr(header.size() - 4), " GMT") << header;
    EXPECT_TRUE(within(parseDateText(header), before, after)) << header;
}

} // namespace
