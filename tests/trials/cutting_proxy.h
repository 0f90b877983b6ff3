#pragma once
// A TCP relay on 127.0.0.1 (port 0) between the program and one of the
// stack's servers that can cut the connection: it passes a chosen number of
// bytes in one direction, and when the next byte that way comes it cuts the
// link (closed, reset or gone silent, see CutStyle), as a broken link or a
// server that dies mid-reply would. The
// cut trials draw that number from a seeded random generator; an uncut run
// through the same relay gives the byte counts to draw from and the
// transcript to judge a cut run by.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <random>
#include <string>
#include <thread>

enum class CutDirection { ToServer, ToClient };
// What the cut does: close both sides with FIN, as a peer that ends; with
// RST, as a host that fails; or pass nothing more and keep both open, as a
// link that goes dead, until the client gives up and closes.
enum class CutStyle { Close, Reset, Silent };

const char* directionName(CutDirection direction);
const char* styleName(CutStyle style);
// One of the three, evenly.
CutStyle drawCutStyle(std::mt19937& random);
// The timeout setting (seconds) for a run with a silent cut, which ends only
// when the program's read times out.
inline constexpr int SilentCutTimeout = 2;

// A cut point for a transcript of `direction` (the bytes an uncut run sent
// that way): every other draw is uniform over its bytes, the rest fall inside
// a protocol line (a command, or a reply's status line), which a uniform draw
// over long message texts would rarely hit. Always below the size.
int64_t drawCutPoint(const std::string& transcript, CutDirection direction, std::mt19937& random);

// What passed through the relay on one connection, as forwarded.
struct RelayedConnection {
    std::string toServer;
    std::string toClient;
    // The relay closed both sides at the planned byte count (more came).
    bool cut = false;
};

// The cut of one trial run: its direction (even odds), its point in what the
// uncut run sent that way, and its style, with the words a failure report
// starts with ("cut after N bytes to the server, reset: ").
struct DrawnCut {
    CutDirection direction;
    int64_t bytes;
    CutStyle style;
    std::string where;
};
DrawnCut drawCut(const RelayedConnection& whole, std::mt19937& random);

class CuttingProxy {
public:
    // The server at `host` ("127.0.0.1" or "127.0.0.1:port"; loopback only)
    // with `defaultPort` when the text names none.
    CuttingProxy(const std::string& host, uint16_t defaultPort);
    ~CuttingProxy();
    CuttingProxy(const CuttingProxy&) = delete;
    CuttingProxy& operator=(const CuttingProxy&) = delete;

    // False when the listener could not be set up or the host is not a
    // loopback address.
    bool ok() const { return m_listener >= 0; }
    uint16_t port() const { return m_port; }
    // "127.0.0.1:port", the host setting that reaches the relay.
    std::string hostSetting() const;

    // The next connection is cut after `bytes` bytes towards `direction`
    // (when more come that way); connections after it pass whole. Clears what earlier ones recorded.
    void cutNext(CutDirection direction, int64_t bytes, CutStyle style = CutStyle::Close);
    // The next connection passes whole.
    void passNext();

    // Waits until every connection accepted so far has ended, then returns
    // the first one of them since the last cutNext / passNext (empty when
    // none came) and how many there were.
    RelayedConnection first();
    int connections();

private:
    void run();
    void relay(int client, bool cutThis, bool firstOfRound, uint64_t round);
    // Takes every connection queued on the listener and waits for each one
    // accepted to end.
    void settle();

    uint32_t m_upstream = 0; // network byte order
    uint16_t m_upstreamPort = 0;
    int m_listener = -1;
    int m_wake[2] = { -1, -1 };
    uint16_t m_port = 0;
    std::thread m_thread;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_armed = false;
    CutDirection m_direction = CutDirection::ToServer;
    CutStyle m_style = CutStyle::Close;
    int64_t m_bytes = 0;
    bool m_stopping = false;
    uint64_t m_round = 0; // advanced by cutNext / passNext
    uint64_t m_syncAsked = 0;
    uint64_t m_syncDone = 0;
    int m_accepted = 0;
    int m_finished = 0;
    int m_counted = 0; // connections of this round
    RelayedConnection m_first;
};
