/*
 * Plays the far end of a connection inside the test program, so client code meets real sockets
 * with scripted behaviour. The scripted TCP server binds its port in the constructor and runs the
 * transcript on its own thread, gathering output until a step needs the client; mismatches collect
 * in one string that the test reads after joining the thread. The UDP server loops on a thread
 * too, until its destructor stops it. The remaining listeners need no thread, because the kernel
 * alone accepts, refuses or ignores the connects. The clocks replace the program-wide tick source
 * for as long as they live.
 */
#include "support/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <random>

#include "platform/clock/tick_clock.h"
#include "support/script_steps.h"

namespace {

constexpr int PeerWaitMs = 10000; // a stuck client fails the test, never hangs it

} // namespace

const char* feedName(Feed feed)
{
    switch (feed) {
    case Feed::Whole:
        return "Whole";
    case Feed::ByteAtATime:
        return "ByteAtATime";
    case Feed::RandomChunks:
        return "RandomChunks";
    }
    return "?";
}

uint32_t ScriptedServer::loopback()
{
    return htonl(INADDR_LOOPBACK);
}

ScriptedServer::ScriptedServer(std::string script, Feed feed, unsigned seed)
    : m_script(std::move(script))
    , m_feed(feed)
    , m_seed(seed)
{
    // The port is known and listening before the thread starts, so a client may connect as soon as
    // the constructor returns.
    m_listener = listenOn(SOCK_STREAM, m_port);
    m_thread = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer()
{
    // Joins here too, for a test that did not call problems(); destroying a joinable thread would
    // end the program. The listener is closed afterwards because run() uses it.
    if (m_thread.joinable())
        m_thread.join();
    if (m_listener >= 0)
        ::close(m_listener);
}

std::string ScriptedServer::problems()
{
    if (m_thread.joinable())
        m_thread.join();
    // The client is done: a connection it made beyond the script is waiting.
    if (waitReadable(m_listener, 0))
        fail("client connected again");
    // Locked only now, because fail() above takes the same non-recursive mutex.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_problems;
}

void ScriptedServer::fail(const std::string& problem)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_problems.empty())
        m_problems += "; ";
    m_problems += problem;
}

int ScriptedServer::acceptClient()
{
    // accept4 alone would block without limit, so the wait comes first.
    if (!waitReadable(m_listener, PeerWaitMs)) {
        fail("no client connected");
        return -1;
    }
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
        fail("accept failed");
        return -1;
    }
    // Without this the kernel could merge the small sends of the chunked feeds into larger
    // segments.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void ScriptedServer::run()
{
    int fd = acceptClient();
    if (fd < 0)
        return;
    // A fixed seed gives the same chunk sizes on each run, so a failure can be repeated.
    std::mt19937 random(m_seed);
    std::string pending; // server bytes not yet written
    std::string received; // client bytes not yet matched

    // Sends what has gathered, in pieces set by the feed. A random piece is 1 to 17 bytes, cut to
    // what is left: with 5 bytes to go, a draw of 12 sends 5. MSG_NOSIGNAL turns a write to a
    // closed client into an error instead of a fatal SIGPIPE.
    auto flush = [&]() {
        size_t at = 0;
        while (fd >= 0 && at < pending.size()) {
            size_t n = pending.size() - at;
            if (m_feed == Feed::ByteAtATime)
                n = 1;
            else if (m_feed == Feed::RandomChunks)
                n = std::min<size_t>(n, 1 + random() % 17);
            const ssize_t put = ::send(fd, pending.data() + at, n, MSG_NOSIGNAL);
            if (put <= 0)
                break;
            at += static_cast<size_t>(put);
        }
        pending.clear();
    };
    // One recv may bring several lines or part of one, so the surplus stays in received: after
    // "A\r\nB\r\n" the first call yields "A" and leaves "B\r\n" for the next.
    auto readLine = [&](std::string& line) {
        for (;;) {
            const size_t lf = received.find('\n');
            if (lf != std::string::npos) {
                line = received.substr(0, lf);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                received.erase(0, lf + 1);
                return true;
            }
            if (fd < 0 || !waitReadable(fd, PeerWaitMs))
                return false;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                return false;
            received.append(buffer, static_cast<size_t>(got));
        }
    };
    // The client must close the connection and send nothing beyond the script.
    auto awaitClientClose = [&]() {
        // The time limit applies to each wait, not to the whole loop. Lines that arrived earlier
        // but were never matched are still in received and count as surplus too.
        for (;;) {
            if (!waitReadable(fd, PeerWaitMs)) {
                fail("client did not close");
                break;
            }
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            received.append(buffer, static_cast<size_t>(got));
        }
        if (!received.empty())
            fail("client sent more: \"" + received + "\"");
        received.clear();
    };

    bool closed = false;
    for (const std::string& step : scriptLines(m_script)) {
        if (step.rfind("S: ", 0) == 0 || step == "S:") {
            pending += (step.size() > 3 ? step.substr(3) : std::string()) + "\r\n";
        } else if (step.rfind("R: ", 0) == 0) {
            pending += unescape(step.substr(3));
        } else {
            // Every step other than S: and R: sends the gathered bytes first, since the client may
            // need them before it can act.
            flush();
            if (closed && step != "-- accept") {
                fail("script goes on after -- close without -- accept: " + step);
                break;
            }
            if (step.rfind("C: ", 0) == 0 || step == "C:") {
                const std::string want = step.size() > 3 ? step.substr(3) : std::string();
                std::string line;
                if (!readLine(line)) {
                    fail("expected \"" + want + "\", the client sent nothing");
                    // Skips the final wait for a close, which would add a second problem for the
                    // same silence.
                    closed = true;
                    break;
                }
                // A wrong line is noted but the script goes on, so one run can show several
                // mismatches.
                if (line != want) {
                    fail("expected \"" + want + "\", got \"" + line + "\"");
                }
            } else if (step == "-- close") {
                ::close(fd);
                // The number may be reused by another socket once closed, so flush and the final
                // close must not see it again.
                fd = -1;
                closed = true;
            } else if (step == "-- accept") {
                if (fd >= 0) {
                    awaitClientClose();
                    ::close(fd);
                }
                // After a "-- close" step, unmatched bytes of the old connection could remain;
                // they must not be taken for lines of the new one.
                received.clear();
                fd = acceptClient();
                closed = fd < 0;
                if (fd < 0)
                    break;
            } else if (step == "-- silent") {
                // Fall through to the end: wait for the client to close.
                break;
            } else {
                fail("bad script line: " + step);
            }
        }
    }
    // S: and R: lines at the end of the script have no later step to send them.
    flush();
    if (!closed && fd >= 0)
        awaitClientClose();
    if (fd >= 0)
        ::close(fd);
}

AnyAddressListener::AnyAddressListener()
{
    m_listener = listenOn(SOCK_STREAM, m_port, INADDR_ANY);
}

AnyAddressListener::~AnyAddressListener()
{
    ::close(m_listener);
}

bool AnyAddressListener::attempted() const
{
    // A completed connection makes the listening socket readable. Nothing accepts it, so asking
    // does not use it up.
    return waitReadable(m_listener, 0);
}

RefusingPort::RefusingPort()
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port stays 0 when the socket or the bind fails.
    if (m_socket >= 0 && ::bind(m_socket, reinterpret_cast<sockaddr*>(&in), sizeof in) == 0) {
        socklen_t size = sizeof in;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&in), &size);
        m_port = ntohs(in.sin_port);
    }
}

RefusingPort::~RefusingPort()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

FullListener::FullListener()
{
    // A backlog of 0 holds one connection; the filler's is that one once its
    // handshake is done.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0
        || ::listen(m_listener, 0) != 0)
        return;
    socklen_t size = sizeof in;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&in), &size);
    // Non-blocking, so that the wait for the handshake is bounded by the poll below, where
    // writability marks the end of the connect.
    m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_filler < 0)
        return;
    ::connect(m_filler, reinterpret_cast<sockaddr*>(&in), sizeof in);
    pollfd wait { m_filler, POLLOUT, 0 };
    if (::poll(&wait, 1, PeerWaitMs) == 1)
        m_port = ntohs(in.sin_port);
}

FullListener::~FullListener()
{
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

ScriptedUdpServer::ScriptedUdpServer(Handler handler)
    : m_handler(std::move(handler))
{
    m_socket = listenOn(SOCK_DGRAM, m_port);
    m_thread = std::thread([this] { run(); });
}

ScriptedUdpServer::~ScriptedUdpServer()
{
    // Set before the join, or run() would not end. The thread notices within about 20 ms when
    // idle, and only then may its socket be closed.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    ::close(m_socket);
}

void ScriptedUdpServer::run()
{
    while (!m_stop) {
        if (!waitReadable(m_socket, 20))
            continue;
        uint8_t buffer[2048];
        sockaddr_in from {};
        socklen_t size = sizeof from;
        const ssize_t got = ::recvfrom(m_socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (got < 0)
            continue;
        // Counted before the handler runs, so a request left without an answer counts as well.
        ++m_requests;
        const std::vector<uint8_t> request(buffer, buffer + got);
        // The handler runs on the server thread; whatever it shares with the test needs its own
        // synchronisation.
        for (const auto& datagram : m_handler(request))
            ::sendto(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&from), size);
    }
}

FastClock::FastClock(int64_t ticksPerRead)
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    // fetch_add returns the old value, so adding the step gives the new one: with 5 ticks per read
    // the reads give 5, 10, 15. The lambda shares ownership of the counter, which therefore lives
    // as long as the source does.
    setTickSource([now, ticksPerRead] { return now->fetch_add(ticksPerRead) + ticksPerRead; });
}

FastClock::~FastClock()
{
    // Installs an empty source, not the one that was there before, so nested clocks do not restore
    // each other.
    setTickSource({});
}

ManualClock::ManualClock()
    : m_now(std::make_shared<std::atomic<int64_t>>(1000))
{
    // The lambda captures the shared counter and not this object; advance() changes the same
    // counter.
    auto now = m_now;
    setTickSource([now] { return now->load(); });
}

ManualClock::~ManualClock()
{
    setTickSource({});
}

void ManualClock::advance(int64_t ticks)
{
    *m_now += ticks;
}

// Echoes the query, so its id and question match what the resolver sent. The top bit of byte 2
// marks a response, and the low four bits of byte 3 hold the result code, 3 for a name that does
// not exist: 0x20 becomes 0x23. Anything shorter than the 12-byte DNS header goes back unchanged.
std::vector<std::vector<uint8_t>> noSuchNameAnswer(const std::vector<uint8_t>& query)
{
    std::vector<uint8_t> reply = query;
    if (reply.size() >= 12) {
        reply[2] |= 0x80;
        reply[3] = uint8_t((reply[3] & 0xF0) | 3);
    }
    return { reply };
}
