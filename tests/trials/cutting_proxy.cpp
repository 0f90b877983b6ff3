/*
 * Relays TCP connections between a client and one loopback server, copying bytes both ways and,
 * when told to, breaking a connection at an exact byte count. The caller opens a round with
 * cutNext or passNext, lets the client connect, then reads the record back through first or
 * connections. One thread accepts connections and starts a thread for each, and these threads meet
 * the caller's in the state guarded by m_mutex. A pipe wakes the accepting thread to synchronise
 * or stop. The free functions draw a cut's direction, byte count and style from a seeded
 * generator.
 */
#include "cutting_proxy.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

const char* directionName(CutDirection direction)
{
    return direction == CutDirection::ToServer ? "to the server" : "to the client";
}

const char* styleName(CutStyle style)
{
    return style == CutStyle::Close ? "closed" : style == CutStyle::Reset ? "reset" : "silent";
}

CutStyle drawCutStyle(std::mt19937& random)
{
    // The cast relies on CutStyle having exactly three values numbered from 0, so a new style
    // needs a new divisor here.
    return CutStyle(random() % 3);
}

namespace {

// Accepts a POP3 style reply, or three digits followed by a space or a dash: "250-SIZE" matches,
// "2500" does not. Only the text at `at` is examined, so a message line of that shape counts too.
// `at` must not lie past the end, or compare throws.
bool isStatusLine(const std::string& text, size_t at)
{
    if (text.compare(at, 3, "+OK") == 0 || text.compare(at, 4, "-ERR") == 0)
        return true;
    auto digit = [&](size_t i) { return at + i < text.size() && text[at + i] >= '0' && text[at + i] <= '9'; };
    return digit(0) && digit(1) && digit(2) && at + 3 < text.size() && (text[at + 3] == ' ' || text[at + 3] == '-');
}

// A send may take only part of the buffer, so the rest is offered again until nothing is left. A
// size of 0 succeeds without a call, which a cut at byte 0 relies on. MSG_NOSIGNAL turns a
// vanished peer into a false result instead of a SIGPIPE that would end the test process.
bool sendAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

} // namespace

int64_t drawCutPoint(const std::string& transcript, CutDirection direction, std::mt19937& random)
{
    // Returning here avoids a modulo by zero below. A cut at 0 fires on the first byte that comes.
    if (transcript.empty())
        return 0;
    const bool uniform = random() % 2 == 0;
    std::vector<std::pair<size_t, size_t>> lines; // start, length with the line end
    if (!uniform)
        for (size_t at = 0; at < transcript.size();) {
            size_t end = transcript.find('\n', at);
            end = end == std::string::npos ? transcript.size() : end + 1;
            // Each command line towards the server is a candidate, but towards the client only
            // status lines are. For "+OK\r\nhi\r\n" sent to the client the list holds just (0, 5),
            // so this branch draws 0 to 4 where the uniform one draws 0 to 8.
            if (direction == CutDirection::ToServer || isStatusLine(transcript, at))
                lines.emplace_back(at, end - at);
            at = end;
        }
    // Reached by the uniform draw and also when no line qualified.
    if (lines.empty())
        return int64_t(random() % transcript.size());
    const auto& [start, length] = lines[random() % lines.size()];
    // The result stays below the size because a cut needs one more byte than its count: a point
    // equal to the size would let the whole transcript pass uncut.
    return int64_t(std::min(start + random() % length, transcript.size() - 1));
}

DrawnCut drawCut(const RelayedConnection& whole, std::mt19937& random)
{
    DrawnCut cut;
    // The order of the draws is part of what a seed means: direction, then point, then style.
    // Reordering them gives another cut for the same seed.
    cut.direction = random() % 2 ? CutDirection::ToServer : CutDirection::ToClient;
    const std::string& full = cut.direction == CutDirection::ToServer ? whole.toServer : whole.toClient;
    cut.bytes = drawCutPoint(full, cut.direction, random);
    cut.style = drawCutStyle(random);
    cut.where = std::string("cut after ") + std::to_string(cut.bytes) + " bytes " + directionName(cut.direction) + ", "
        + styleName(cut.style) + ": ";
    return cut;
}

CuttingProxy::CuttingProxy(const std::string& host, uint16_t defaultPort)
{
    std::string address = host;
    m_upstreamPort = defaultPort;
    if (size_t colon = host.find(':'); colon != std::string::npos) {
        address = host.substr(0, colon);
        m_upstreamPort = uint16_t(std::atoi(host.c_str() + colon + 1));
    }
    // From here each early return leaves m_listener at -1, which is how ok() reports failure.
    // inet_pton takes numeric addresses only, so a host name is refused as well.
    in_addr parsed {};
    // Only loopback: the trials never leave the machine.
    if (::inet_pton(AF_INET, address.c_str(), &parsed) != 1 || (ntohl(parsed.s_addr) >> 24) != 127)
        return;
    m_upstream = parsed.s_addr;
    // Non-blocking, so that run can read the pipe until it is empty without getting stuck.
    if (::pipe2(m_wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // The zeroed port asks the system for a free one, and getsockname then writes the chosen port
    // back into `bound`.
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0
        || ::listen(listener, 16) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        if (listener >= 0)
            ::close(listener);
        return;
    }
    m_port = ntohs(bound.sin_port);
    m_listener = listener;
    // Started last, because run reads m_listener and m_wake without the lock.
    m_thread = std::thread([this] { run(); });
}

CuttingProxy::~CuttingProxy()
{
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Set before the byte is written, so the thread that wakes for it finds the flag.
            m_stopping = true;
        }
        char stop = 's';
        (void)!::write(m_wake[1], &stop, 1);
        // run joins its relay threads before it returns, so this waits for connections still open.
        // The descriptors are closed only afterwards, when no thread uses them.
        m_thread.join();
    }
    if (m_listener >= 0)
        ::close(m_listener);
    for (int fd : m_wake)
        if (fd >= 0)
            ::close(fd);
}

std::string CuttingProxy::hostSetting() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void CuttingProxy::cutNext(CutDirection direction, int64_t bytes, CutStyle style)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = true;
    m_direction = direction;
    m_style = style;
    m_bytes = bytes;
    m_first = {};
    m_counted = 0;
    // A connection of an earlier round may still be running. The new number keeps it from storing
    // its record in m_first. m_accepted and m_finished are not reset, since settle compares them
    // across rounds.
    ++m_round;
}

void CuttingProxy::passNext()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_armed = false;
    m_first = {};
    m_counted = 0;
    ++m_round;
}

void CuttingProxy::settle()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // The accept loop takes every connection already queued on the listener
    // before it answers, so a client that has connected and gone is counted.
    const uint64_t asked = ++m_syncAsked;
    char sync = 'y';
    (void)!::write(m_wake[1], &sync, 1);
    // The first condition says the queue has been taken, the second that each accepted relay has
    // stored its record. A client that keeps its connection open, as after a silent cut, holds
    // this up until it closes.
    m_changed.wait(lock, [&] { return m_syncDone >= asked && m_finished == m_accepted; });
}

RelayedConnection CuttingProxy::first()
{
    // settle locks m_mutex itself, so it has to come before the lock below.
    settle();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_first;
}

int CuttingProxy::connections()
{
    settle();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_counted;
}

void CuttingProxy::run()
{
    std::vector<std::thread> relays;
    for (;;) {
        pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        bool syncing = false;
        // The pipe is emptied before the accept loop. A connection made before settle wrote its
        // byte is therefore already queued when that loop runs.
        if (fds[1].revents & POLLIN) {
            char c;
            while (::read(m_wake[0], &c, 1) == 1)
                syncing = true;
        }
        for (;;) {
            // The listener is non-blocking, so this fails once the queue is empty and ends the
            // loop.
            int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                break;
            bool firstOfRound = false;
            bool cutThis = false;
            uint64_t round = 0;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_accepted;
                // Decided in the accepting thread under the lock, so exactly one connection in a
                // round is the first, and only that one can be cut.
                firstOfRound = m_counted == 0;
                cutThis = firstOfRound && m_armed;
                round = m_round;
                ++m_counted;
            }
            relays.emplace_back(
                [this, client, cutThis, firstOfRound, round] { relay(client, cutThis, firstOfRound, round); });
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_stopping)
            break;
        if (syncing) {
            m_syncDone = m_syncAsked;
            m_changed.notify_all();
        }
    }
    for (std::thread& relay : relays)
        relay.join();
}

void CuttingProxy::relay(int client, bool cutThis, bool firstOfRound, uint64_t round)
{
    RelayedConnection record;
    CutDirection direction;
    CutStyle style;
    int64_t remaining;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        direction = m_direction;
        style = m_style;
        remaining = m_bytes;
    }
    int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in peer {};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = m_upstream;
    peer.sin_port = htons(m_upstreamPort);
    // If the server can't be reached the loop is skipped, but the connection still counts as
    // finished, with an empty record.
    bool open = server >= 0 && ::connect(server, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    char buffer[16384];
    // After a silent cut nothing passes; the relay only waits for the client
    // to give up, reading and dropping what either side sends.
    bool silent = false;
    bool serverOpen = true;
    while (open) {
        // poll ignores a negative descriptor, so a server that has ended during a silent cut no
        // longer wakes the loop.
        pollfd fds[2] = { { client, POLLIN, 0 }, { serverOpen ? server : -1, POLLIN, 0 } };
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int side = 0; side < 2 && open; ++side) {
            // Hang-ups and errors go to recv too, whose result then ends the connection.
            if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const int from = side == 0 ? client : server;
            const int to = side == 0 ? server : client;
            ssize_t got = ::recv(from, buffer, sizeof buffer, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0 && silent && side == 1) {
                serverOpen = false;
                continue;
            }
            if (got <= 0) {
                open = false;
                break;
            }
            if (silent)
                continue;
            size_t pass = size_t(got);
            const CutDirection way = side == 0 ? CutDirection::ToServer : CutDirection::ToClient;
            bool cutNow = false;
            if (cutThis && way == direction) {
                // The byte after the planned count is the one that never
                // arrives: the link fails as it comes.
                if (int64_t(pass) > remaining) {
                    pass = size_t(remaining);
                    cutNow = true;
                }
                remaining -= int64_t(pass);
            }
            (way == CutDirection::ToServer ? record.toServer : record.toClient).append(buffer, pass);
            if (!sendAll(to, buffer, pass)) {
                open = false;
            } else if (cutNow) {
                record.cut = true;
                silent = style == CutStyle::Silent;
                // Close and Reset leave the loop here, while Silent stays in it to drain both
                // sides.
                open = silent;
            }
        }
    }
    if (record.cut && style == CutStyle::Reset) {
        // A zero linger time makes close send RST.
        const linger abort { 1, 0 };
        for (int fd : { client, server })
            if (fd >= 0)
                ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    }
    // Both sockets are closed before m_finished goes up, so when settle returns the link is
    // already down.
    if (server >= 0)
        ::close(server);
    ::close(client);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (firstOfRound && round == m_round)
        m_first = record;
    ++m_finished;
    m_changed.notify_all();
}
