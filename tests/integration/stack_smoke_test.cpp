// Proves that every server of the local stack answers its own protocol, with
// plain sockets and nothing of the program, so a failing integration test
// elsewhere can be told apart from a stack that is not there.
#include "support/stack.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Picks the branch of the Answers test, and with it the socket type: TCP for Greeting, UDP for Dns
// and Time.
enum class Probe { Greeting, Dns, Time };

struct Server {
    const char* name;
    const char* hostVariable;
    int port;
    Probe probe;
    const char* greeting; // Greeting: the reply must start with this
};

// googletest finds this by argument lookup and prints the name in failure messages instead of the
// bytes of the struct.
void PrintTo(const Server& server, std::ostream* out)
{
    *out << server.name;
}

// Bounds one wait, not a whole reply: line() starts a new wait for each piece it reads.
constexpr int WaitMs = 5000;

// Owns one IPv4 descriptor. Copying is deleted because two owners would close the same descriptor
// twice.
class Socket {
public:
    explicit Socket(int type)
        : m_fd(socket(AF_INET, type, 0))
    {
    }
    ~Socket()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connectTo(const std::string& host, int port)
    {
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        // inet_pton takes dotted addresses and no host names, so the host variables must hold
        // addresses; the probes thus need no resolver.
        if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
            return false;
        // On a UDP socket connect sends nothing and just fixes the peer, so success there does not
        // yet show that a server is listening.
        return m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }

    bool send(const std::vector<uint8_t>& bytes)
    {
        // An empty vector counts as sent: on a UDP socket it leaves as an empty datagram and 0 ==
        // 0 holds. The Time probe relies on this.
        return ::send(m_fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }

    // One read of what has arrived, waiting at most WaitMs; empty on time-out.
    std::vector<uint8_t> receive()
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (poll(&p, 1, WaitMs) != 1)
            return {};
        std::vector<uint8_t> bytes(1024);
        ssize_t n = recv(m_fd, bytes.data(), bytes.size(), 0);
        // A closed connection (0) and an error (-1) both end up as an empty vector, the same as a
        // time-out.
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }

    // Reads up to the first line end (TCP may deliver the greeting in pieces).
    std::string line()
    {
        std::string text;
        while (text.find('\n') == std::string::npos) {
            std::vector<uint8_t> more = receive();
            // Time-out, close or error: what has arrived so far is returned, without its line end.
            if (more.empty())
                break;
            text.append(more.begin(), more.end());
        }
        return text.substr(0, text.find_first_of("\r\n"));
    }

private:
    int m_fd;
};

// An A query for `name` with the given identifier, recursion desired.
std::vector<uint8_t> dnsQuery(uint16_t id, const std::string& name)
{
    // Header: the identifier high byte first, flags 0x0100 (recursion desired), one question and
    // three empty sections.
    std::vector<uint8_t> q = { uint8_t(id >> 8), uint8_t(id), 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0 };
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        // Each label goes out behind its length: "news.test.lan" becomes 4 news 4 test 3 lan.
        // After the last label start is size + 1, which ends the loop.
        q.push_back(static_cast<uint8_t>(dot - start));
        q.insert(q.end(), name.begin() + static_cast<long>(start), name.begin() + static_cast<long>(dot));
        start = dot + 1;
    }
    // The zero length ends the name; type 1 (A) and class 1 (IN) follow as 16-bit numbers.
    q.insert(q.end(), { 0, 0, 1, 0, 1 });
    return q;
}

// Reads a 16-bit number, high byte first. The caller must make sure that at + 1 is inside the
// vector.
uint16_t word(const std::vector<uint8_t>& b, size_t at)
{
    return uint16_t(b[at] << 8 | b[at + 1]);
}

// The addresses of the A records in a reply, every offset checked.
std::vector<std::string> dnsAddresses(const std::vector<uint8_t>& reply)
{
    std::vector<std::string> addresses;
    if (reply.size() < 12)
        return addresses;
    size_t at = 12;
    auto skipName = [&] {
        while (at < reply.size()) {
            uint8_t length = reply[at];
            // Both top bits set mark a compression pointer. It takes two bytes and ends the name,
            // and it need not be followed because just the position after the name matters.
            if ((length & 0xC0) == 0xC0) {
                at += 2;
                return;
            }
            // This may step past the end; the loop condition here and the size checks below stop
            // any read from there.
            at += 1 + length;
            if (length == 0)
                return;
        }
    };
    // The question count is at offset 4. Each question is a name plus four bytes of type and
    // class.
    for (int i = 0; i < word(reply, 4); ++i) {
        skipName();
        at += 4;
    }
    for (int i = 0; i < word(reply, 6) && at < reply.size(); ++i) {
        skipName();
        // Ten fixed bytes follow the name: type 2, class 2, time to live 4, data length 2. Hence
        // the length is read at offset 8.
        if (at + 10 > reply.size())
            break;
        uint16_t type = word(reply, at);
        uint16_t length = word(reply, at + 8);
        at += 10;
        if (at + length > reply.size())
            break;
        // Other records, such as a CNAME ahead of the address, are stepped over by their length.
        if (type == 1 && length == 4) {
            char text[INET_ADDRSTRLEN];
            inet_ntop(AF_INET, &reply[at], text, sizeof text);
            addresses.push_back(text);
        }
        at += length;
    }
    return addresses;
}

class StackServerTest : public testing::TestWithParam<Server> { };

TEST_P(StackServerTest, Answers)
{
    CORVANE_REQUIRE_STACK();
    const Server& server = GetParam();
    std::string host = stackValue(server.hostVariable);
    ASSERT_FALSE(host.empty()) << server.hostVariable << " is not set";

    if (server.probe == Probe::Greeting) {
        Socket s(SOCK_STREAM);
        ASSERT_TRUE(s.connectTo(host, server.port)) << host << ":" << server.port;
        // rfind with position 0 tries no other place, so a result of 0 means "starts with".
        EXPECT_EQ(s.line().rfind(server.greeting, 0), 0u) << "expected " << server.greeting;
        s.send({ 'Q', 'U', 'I', 'T', '\r', '\n' });
    } else if (server.probe == Probe::Dns) {
        Socket s(SOCK_DGRAM);
        ASSERT_TRUE(s.connectTo(host, server.port));
        // The low 16 bits of the clock; the reply must repeat them, which ties it to this query.
        const uint16_t id = static_cast<uint16_t>(std::time(nullptr));
        ASSERT_TRUE(s.send(dnsQuery(id, "news.test.lan")));
        std::vector<uint8_t> reply = s.receive();
        ASSERT_GE(reply.size(), 12u) << "no answer";
        EXPECT_EQ(word(reply, 0), id);
        EXPECT_EQ(reply[3] & 0x0F, 0) << "rcode";
        EXPECT_EQ(dnsAddresses(reply), std::vector<std::string> { "127.0.0.1" });
    } else {
        Socket s(SOCK_DGRAM);
        ASSERT_TRUE(s.connectTo(host, server.port));
        ASSERT_TRUE(s.send({}));
        std::vector<uint8_t> reply = s.receive();
        ASSERT_EQ(reply.size(), 4u);
        // Seconds since 1900, unsigned (past 2^31 since 1968).
        uint32_t seconds = uint32_t(reply[0]) << 24 | uint32_t(reply[1]) << 16 | uint32_t(reply[2]) << 8 | reply[3];
        // 1900 to 1970 is 70 * 365 + 17 leap days = 25567 days, times 86400 = 2208988800 seconds.
        // The signed 64-bit type keeps an early server time negative instead of wrapping.
        const int64_t unixTime = int64_t(seconds) - 2208988800LL;
        EXPECT_NEAR(static_cast<double>(unixTime), static_cast<double>(std::time(nullptr)), 60.0);
    }
}

// The greeting "20" lets nntp_auth answer 200 or 201. The names become test name suffixes, so they
// must be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Stack, StackServerTest,
    testing::Values(Server { "nntp", "CORVANE_NNTP_HOST", 119, Probe::Greeting, "200 " },
        Server { "nntp_auth", "CORVANE_NNTP_AUTH_HOST", 119, Probe::Greeting, "20" },
        Server { "pop3", "CORVANE_POP_HOST", 110, Probe::Greeting, "+OK" },
        Server { "smtp", "CORVANE_SMTP_HOST", 25, Probe::Greeting, "220 " },
        Server { "dns", "CORVANE_DNS", 53, Probe::Dns, nullptr },
        Server { "time", "CORVANE_TIME_HOST", 37, Probe::Time, nullptr }),
    [](const testing::TestParamInfo<Server>& info) { return std::string(info.param.name); });

} // namespace
