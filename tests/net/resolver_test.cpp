/*
 * Runs host look-ups against scripted name servers on loopback and checks what is asked, what
 * comes back and which errors are reported. Answers are built from the query itself, taking over
 * its identifier and question, except where a test wants them wrong. FakeNameServer and
 * SilentNameServer also record the questions under a mutex, for the tests to compare afterwards.
 * The Resolver tests fill the name server slots directly, while the NetworkStart tests let
 * startNetwork fill them from a configuration file in a temporary directory.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <sys/stat.h>

#include "dns_builder.h"
#include "net/dns_message.h"
#include "platform/files/environment.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

// The question name of a query, read here label by label rather than with
// the resolver's own name reader, so that a fault in that reader cannot hide
// the same fault in the query. A query never compresses its one name; a name
// that runs past the end reads as "?".
std::string questionName(const std::vector<uint8_t>& query)
{
    std::string name;
    // The question starts right after the 12-byte header. For the bytes 4 news 3 lan 0 the
    // position goes 12, 17, 21 and stops on the zero, giving news.lan.
    size_t at = 12;
    while (at < query.size() && query[at] != 0) {
        const size_t length = query[at++];
        if (length > 63 || at + length > query.size())
            return "?";
        if (!name.empty())
            name += '.';
        name.append(reinterpret_cast<const char*>(query.data() + at), length);
        at += length;
    }
    return at < query.size() ? name : "?";
}

// Answers with 10.0.0.last. An idDelta other than 0 makes the answer belong to some other query;
// the cast lets the identifier wrap from 65535 to 0.
std::vector<uint8_t> addressAnswer(const std::vector<uint8_t>& query, uint8_t last, uint16_t idDelta = 0)
{
    DnsBuilder b;
    b.header(static_cast<uint16_t>(dnsAnswerId(query.data(), query.size()) + idDelta), 0x8580, 1, 1);
    for (uint8_t byte : questionOf(query))
        b.byte(byte);
    // The copied question begins at offset 12, so this pointer repeats the name that was asked.
    b.pointer(12).record(DnsTypeA, 4).address(10, 0, 0, last);
    return b.bytes;
}

// The low four bits of the flags hold code 3, no such name, and no record follows the question.
std::vector<uint8_t> nameError(const std::vector<uint8_t>& query)
{
    DnsBuilder b;
    b.header(dnsAnswerId(query.data(), query.size()), 0x8583, 1, 0);
    for (uint8_t byte : questionOf(query))
        b.byte(byte);
    return b.bytes;
}

// A name server that knows a few names and records every question.
class FakeNameServer {
public:
    explicit FakeNameServer(std::map<std::string, uint8_t> known)
        : m_known(std::move(known))
        , m_server([this](const std::vector<uint8_t>& q) { return answer(q); })
    {
    }
    uint16_t port() const { return m_server.port(); }
    // Returns a copy made under the lock, so the caller can compare it while the handler goes on
    // adding questions.
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    std::vector<std::vector<uint8_t>> answer(const std::vector<uint8_t>& query)
    {
        const std::string name = questionName(query);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_asked.push_back(name);
        }
        const auto found = m_known.find(name);
        // Names must match exactly, letter case included. An unlisted one gets a name error rather
        // than silence, so the resolver can go on to the next suffix at once.
        if (found == m_known.end())
            return { nameError(query) };
        return { addressAnswer(query, found->second) };
    }

    std::map<std::string, uint8_t> m_known;
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
    // Declared last, so that it is built after the members its handler uses and destroyed before
    // them.
    ScriptedUdpServer m_server;
};

class Resolver : public NetTest {
protected:
    void useServer(uint16_t port)
    {
        setNameServerPort(port);
        settings().net.setNameServer(1, ScriptedServer::loopback());
    }
};

TEST_F(Resolver, DomainSuffixesAreTriedInOrderThenTheNameAlone)
{
    FakeNameServer dns({ { "news", 5 } });
    useServer(dns.port());
    settings().net.domain = "one.lan,two.lan";
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost("news", address, port);
    EXPECT_EQ(addressText(address), "10.0.0.5");
    EXPECT_EQ(port, 119);
    EXPECT_EQ(dns.asked(), (std::vector<std::string> { "news.one.lan", "news.two.lan", "news" }));
    EXPECT_TRUE(errors.empty());
}

// A blank separates the suffixes here, where the test before uses a comma. The number after the
// colon replaces the caller's port and is not part of the name asked.
TEST_F(Resolver, FirstSuffixThatAnswersWinsAndPortIsTaken)
{
    FakeNameServer dns({ { "news.one.lan", 1 }, { "news.two.lan", 2 } });
    useServer(dns.port());
    settings().net.domain = "one.lan two.lan";
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost("news:8119", address, port);
    EXPECT_EQ(addressText(address), "10.0.0.1");
    EXPECT_EQ(port, 8119);
    EXPECT_EQ(dns.asked(), (std::vector<std::string> { "news.one.lan" }));
}

TEST_F(Resolver, TrailingDotMeansOneQueryWithoutSuffix)
{
    FakeNameServer dns({});
    useServer(dns.port());
    settings().net.domain = "one.lan";
    uint32_t address = 0;
    uint16_t port = 25;
    lookupHost("mail.test.lan.", address, port);
    EXPECT_EQ(dns.asked(), (std::vector<std::string> { "mail.test.lan" }));
    // The closing dot is left out of the query but kept in the report, which shows the text as the
    // caller gave it.
    EXPECT_EQ(errors, (std::vector<std::string> { "Unable to locate mail.test.lan." }));
}

TEST_F(Resolver, DottedQuadWithPortMakesNoQuery)
{
    FakeNameServer dns({});
    useServer(dns.port());
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost("10.1.2.3:2119", address, port);
    EXPECT_EQ(addressText(address), "10.1.2.3");
    EXPECT_EQ(port, 2119);
    EXPECT_TRUE(dns.asked().empty());
}

// An address other than zero counts as the last known one and is kept without a report. With zero
// there is nothing to fall back on, so the same failure is reported.
TEST_F(Resolver, FailedLookupKeepsTheLastAddressAndReportsOnlyWithoutOne)
{
    FakeNameServer dns({});
    useServer(dns.port());
    uint32_t address = parseAddress("10.9.9.9");
    uint16_t port = 110;
    lookupHost("gone.lan", address, port);
    EXPECT_EQ(addressText(address), "10.9.9.9");
    EXPECT_TRUE(errors.empty());
    address = 0;
    lookupHost("gone.lan", address, port);
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(errors, (std::vector<std::string> { "Unable to locate gone.lan" }));
}

// Both datagrams answer the same query. The first has the wrong identifier, so the resolver must
// drop it and keep waiting, or it would take 10.0.0.66.
TEST_F(Resolver, AnswerWithAnotherIdentifierIsIgnored)
{
    ScriptedUdpServer dns([](const std::vector<uint8_t>& q) {
        return std::vector<std::vector<uint8_t>> { addressAnswer(q, 66, 1), addressAnswer(q, 7) };
    });
    useServer(dns.port());
    uint32_t address = 0;
    ASSERT_TRUE(queryAddress("news.test.lan", address));
    EXPECT_EQ(addressText(address), "10.0.0.7");
}

TEST_F(Resolver, OnlyForgedAnswersMeanNoAnswer)
{
    ScriptedUdpServer dns(
        [](const std::vector<uint8_t>& q) { return std::vector<std::vector<uint8_t>> { addressAnswer(q, 66, 1) }; });
    useServer(dns.port());
    FastClock clock(8);
    uint32_t address = 0;
    EXPECT_FALSE(queryAddress("news.test.lan", address));
    EXPECT_EQ(address, 0u);
}

TEST_F(Resolver, GarbageAnswersFailTheQueryCleanly)
{
    // The second message claims 65535 questions and as many answers, and its name is a pointer to
    // offset 12, which is the pointer itself.
    const std::vector<std::vector<uint8_t>> garbage = {
        std::vector<uint8_t>(512, 0),
        { 0, 0, 0x81, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0xC0, 0x0C },
        { 0, 0, 0x81 },
    };
    for (size_t i = 0; i < garbage.size(); ++i) {
        ScriptedUdpServer dns([&garbage, i](const std::vector<uint8_t>& q) {
            std::vector<uint8_t> m = garbage[i];
            if (m.size() >= 2) {
                m[0] = q[0]; // the right identifier, so the answer is read
                m[1] = q[1];
            }
            return std::vector<std::vector<uint8_t>> { m };
        });
        useServer(dns.port());
        FastClock clock(8);
        uint32_t address = 0;
        uint16_t port = 119;
        errors.clear();
        // The closing dot rules out suffixes, so each round looks up one name and gives one
        // report.
        lookupHost("news.test.lan.", address, port);
        EXPECT_EQ(address, 0u) << i;
        EXPECT_EQ(errors.size(), 1u) << i;
    }
}

TEST_F(Resolver, SilentServerMovesTheIndexToTheNextSlot)
{
    FakeNameServer dns({ { "news.test.lan", 3 } });
    setNameServerPort(dns.port());
    // Slot 1 is an address where nothing listens on that port.
    settings().net.setNameServer(1, parseAddress("127.0.0.2"));
    settings().net.setNameServer(2, ScriptedServer::loopback());
    FastClock clock(1);
    uint32_t address = 0;
    ASSERT_TRUE(queryAddress("news.test.lan", address));
    EXPECT_EQ(addressText(address), "10.0.0.3");
    EXPECT_EQ(nameServerIndex(), 2);
    EXPECT_EQ(settings().net.currentNameServer, ScriptedServer::loopback());
    // The next lookup starts with the server that answered.
    ASSERT_TRUE(queryAddress("news.test.lan", address));
    // Two look-ups, two questions: the second was sent to the server again and not answered from a
    // stored result.
    EXPECT_EQ(dns.asked().size(), 2u);
    EXPECT_EQ(nameServerIndex(), 2);
}

TEST_F(Resolver, NoNameServerFailsAfterTheDeadline)
{
    FastClock clock(16);
    uint32_t address = 0;
    uint16_t port = 119;
    lookupHost("news.test.lan.", address, port);
    EXPECT_EQ(errors, (std::vector<std::string> { "Unable to locate news.test.lan." }));
}

// A name server that records every question and answers none.
class SilentNameServer {
public:
    uint16_t port() const { return m_server.port(); }
    std::vector<std::string> asked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_asked;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_asked;
    ScriptedUdpServer m_server { [this](const std::vector<uint8_t>& query) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_asked.push_back(questionName(query));
        return std::vector<std::vector<uint8_t>> {};
    } };
};

// The steady clock does not follow changes of the system time, so the limits checked below depend
// on elapsed time alone.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A name server that does not answer costs the configured time-out once for
// the whole look-up, not the full wait for every name in a row, and gives
// one report.
TEST_F(Resolver, SilentNameServerEndsTheWholeLookUpWithinTheTimeOut)
{
    SilentNameServer dns;
    useServer(dns.port());
    settings().net.domain = "one.lan two.lan";
    settings().timeout = 1;
    uint32_t address = 0;
    uint16_t port = 119;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(resolveHost("news", address, port), LookupOutcome::NoAnswer);
    // One time-out of 1 second fits into this limit; a second one for another name would not.
    EXPECT_LT(secondsSince(start), 1.5);
    EXPECT_EQ(address, 0u);
    const std::vector<std::string> asked = dns.asked();
    ASSERT_FALSE(asked.empty());
    // The set folds repeats of one name together, so asking the same question again within the
    // time-out is allowed.
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()), std::set<std::string> { "news.one.lan" })
        << "no further name once none is answered";
    // One message after both calls means that resolveHost only returns its outcome and lookupHost
    // makes the report.
    lookupHost("news", address, port);
    EXPECT_EQ(errors, (std::vector<std::string> { "Unable to locate news" }));
}

TEST_F(Resolver, CancelEndsTheWaitForAnAnswerAtOnce)
{
    SilentNameServer dns;
    useServer(dns.port());
    const auto start = std::chrono::steady_clock::now();
    // Turns true only after 0.2 seconds, which leaves time for the question to go out first.
    setAbortHook([start] { return secondsSince(start) > 0.2; });
    uint32_t address = 0;
    uint16_t port = 119;
    // With ASSERT a wrong outcome would leave the test before the hook is cleared below.
    EXPECT_EQ(resolveHost("news.test.lan.", address, port), LookupOutcome::Cancelled);
    setAbortHook({});
    EXPECT_LT(secondsSince(start), 1.0) << "the time-out is " << settings().timeout << " s";
    EXPECT_FALSE(dns.asked().empty());
}

TEST_F(Resolver, ReverseLookupTakesTheFirstPointer)
{
    std::string asked;
    std::mutex m;
    // The inner block gives the lock back before the answer is built, so it covers only the shared
    // string.
    ScriptedUdpServer dns([&](const std::vector<uint8_t>& q) {
        {
            std::lock_guard<std::mutex> lock(m);
            asked = questionName(q);
        }
        DnsBuilder b;
        b.header(dnsAnswerId(q.data(), q.size()), 0x8580, 1, 2);
        for (uint8_t byte : questionOf(q))
            b.byte(byte);
        // 15 is the encoded size of either name: 1 + 4 + 1 + 4 + 1 + 3 and the closing zero.
        b.pointer(12).record(DnsTypePtr, 15).name("news.test.lan");
        b.pointer(12).record(DnsTypePtr, 15).name("mail.test.lan");
        return std::vector<std::vector<uint8_t>> { b.bytes };
    });
    useServer(dns.port());
    std::string name;
    ASSERT_TRUE(reverseLookup(parseAddress("127.0.0.1"), name));
    EXPECT_EQ(name, "news.test.lan");
    // Declared after the server, so the lock is given back before the server is destroyed.
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(asked, "1.0.0.127.IN-ADDR.ARPA");
}

class NetworkStart : public NetTest {
protected:
    // The environment strings outlive the fixture, and the directory they name is temporary, so
    // they are emptied after each test.
    void TearDown() override
    {
        setEnvironmentStrings({});
        NetTest::TearDown();
    }
    // The file has to be in place before startNetwork reads it. The variable name is in small
    // letters here and must be found all the same, or the path check fails.
    void startWith(const std::string& config)
    {
        ::mkdir((dir.path() + "TCP").c_str(), 0700);
        dir.write("TCP/RESOLV.CFG", config);
        setEnvironmentStrings({ "excelan=" + dir.path() });
        EXPECT_EQ(resolverConfigPath(), dir.path() + "TCP/RESOLV.CFG");
        EXPECT_TRUE(startNetwork());
    }
    TempDir dir;
};

TEST_F(NetworkStart, ConfigurationFileFillsTheSlotsAndDomain)
{
    settings().net.setNameServer(1, parseAddress("10.0.0.1"));
    settings().net.domain = "from.settings";
    // The file wins over values already set. It names five servers for four slots, so the first
    // four are kept in order. Key words match in either letter case, and the search line leaves
    // the domain alone.
    startWith("; comment\n"
              "DOMAIN  one.lan, two.lan\r\n"
              "nameserver 127.0.0.53\n"
              "nameserver 127.0.0.54\n"
              "nameserver 127.0.0.55\n"
              "nameserver 127.0.0.56\n"
              "nameserver 127.0.0.57\n"
              "timeserver 127.0.0.1\n"
              "search ignored.lan\n");
    const NetConfig& net = settings().net;
    EXPECT_EQ(net.domain, "one.lan,two.lan");
    EXPECT_EQ(addressText(net.nameServers[0]), "127.0.0.53");
    EXPECT_EQ(addressText(net.nameServers[3]), "127.0.0.56");
    EXPECT_EQ(addressText(net.currentNameServer), "127.0.0.53");
    EXPECT_EQ(addressText(net.timeServers[0]), "127.0.0.1");
    EXPECT_EQ(net.timeServers[1], 0u);
    EXPECT_NE(net.ownAddress, 0u);
    EXPECT_TRUE(socketLayerReady());
}

// Blanks are taken out of the file's domain line, so only a comma separates suffixes there, unlike
// in a domain put straight into the settings.
TEST_F(NetworkStart, BlanksInTheDomainMakeOneSuffix)
{
    startWith("domain one.lan two.lan\n");
    EXPECT_EQ(settings().net.domain, "one.lantwo.lan");
}

TEST_F(NetworkStart, MissingFileKeepsTheSettings)
{
    settings().net.domain = "kept.lan";
    // The directory named here is not created, so there is no file to read, and the start must
    // succeed without one.
    setEnvironmentStrings({ "EXCELAN=" + dir.path() + "nowhere" });
    EXPECT_TRUE(startNetwork());
    EXPECT_EQ(settings().net.domain, "kept.lan");
}

} // namespace
