#pragma once
// In-process scripted peers for the transport tests.
//
// ScriptedServer plays a TCP transcript on 127.0.0.1 (port 0), one line per
// step, in the same form as the protocol trace:
//   S: text      the server sends text and CR LF
//   R: bytes     the server sends bytes as written, with \r, \n and \\ escapes
//   C: text      the server expects this line from the client (CR LF or LF)
//   -- close     the server closes the connection
//   -- accept    the client closes this connection (if the script did not),
//                sending nothing more on it, and connects again; the script
//                goes on on the new connection
//   -- silent    the server says nothing more until the client closes
// Consecutive S:/R: lines are written together, byte by byte, or in random
// chunks, as the feed says. After the script the server reads until the
// client closes; anything the client sent beyond the script is a problem.
//
// ScriptedUdpServer answers datagrams on 127.0.0.1 (port 0) with whatever its
// handler returns (zero or more datagrams per request).
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

enum class Feed { Whole, ByteAtATime, RandomChunks };

const char* feedName(Feed feed);

class ScriptedServer {
public:
    explicit ScriptedServer(std::string script, Feed feed = Feed::Whole, unsigned seed = 1);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    uint16_t port() const { return m_port; }
    // 127.0.0.1 in network byte order.
    static uint32_t loopback();

    // Waits for the server to finish (the client must have closed, or the
    // script ended with "-- close"); empty when the script was used up, the
    // client sent nothing more and did not connect again, else what went wrong.
    std::string problems();

private:
    void run();
    // The next client connection, or -1 (and a problem) when none came.
    int acceptClient();
    void fail(const std::string& problem);

    std::string m_script;
    Feed m_feed;
    unsigned m_seed;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::string m_problems;
};

// A listener on 0.0.0.0 (port 0) that accepts nothing: a client that connects
// to address 0 on its port reaches it, which attempted() then shows.
class AnyAddressListener {
public:
    AnyAddressListener();
    ~AnyAddressListener();
    AnyAddressListener(const AnyAddressListener&) = delete;
    AnyAddressListener& operator=(const AnyAddressListener&) = delete;

    uint16_t port() const { return m_port; }
    // A connection is waiting to be accepted (the client's connect completed).
    bool attempted() const;

private:
    int m_listener = -1;
    uint16_t m_port = 0;
};

// A port on 127.0.0.1 where nothing listens: a socket bound to port 0 and
// kept, never listening, so every connect to it is refused and no other test
// can be given the port while the object lives.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// A listener on 127.0.0.1 whose queue of connections not yet accepted is
// full (one of its own fills it): a further connect is never answered and
// times out, as to a host that drops the packets.
class FullListener {
public:
    FullListener();
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    int m_filler = -1;
    uint16_t m_port = 0;
};

// A name server's answer to any query: "no such name", so that a lookup a
// test does not care about ends at once.
std::vector<std::vector<uint8_t>> noSuchNameAnswer(const std::vector<uint8_t>& query);

class ScriptedUdpServer {
public:
    using Handler = std::function<std::vector<std::vector<uint8_t>>(const std::vector<uint8_t>& request)>;
    explicit ScriptedUdpServer(Handler handler);
    ~ScriptedUdpServer();
    ScriptedUdpServer(const ScriptedUdpServer&) = delete;
    ScriptedUdpServer& operator=(const ScriptedUdpServer&) = delete;

    uint16_t port() const { return m_port; }
    int requests() const { return m_requests.load(); }

private:
    void run();

    Handler m_handler;
    int m_socket = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop { false };
    std::atomic<int> m_requests { 0 };
    std::thread m_thread;
};

// A clock for the tests that advances one tick every time it is read, so the
// program's time-outs pass after a few hundred waits instead of real seconds.
// Restores the real clock when destroyed.
class FastClock {
public:
    explicit FastClock(int64_t ticksPerRead = 1);
    ~FastClock();
};

// A clock that only moves when the test says so.
class ManualClock {
public:
    ManualClock();
    ~ManualClock();
    void advance(int64_t ticks);

private:
    std::shared_ptr<std::atomic<int64_t>> m_now;
};
