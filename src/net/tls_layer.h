#pragma once
// TLS on a connected, non-blocking socket of the socket library: the layer a
// Connection reads and writes through once its conversation is encrypted.
//
// Every byte goes through SOREAD and SOWRITE, so the socket library's own
// receive buffering and waitForSocket keep working under TLS. The handshake
// is a wait like any other: it blocks in poll() for at most 10 ms at a time,
// pumps messages between attempts, and ends on Cancel (abortQuery) or after
// the connect limit of 30 seconds.
//
// Ownership: the layer does not own the socket; the Connection that owns both
// destroys the layer before it closes the socket.
#include <cstdint>
#include <memory>
#include <string>

struct ssl_ctx_st;
struct ssl_st;

// What a handshake came to: ok, or a message for the user that names the host
// and the reason.
struct TlsOutcome {
    bool ok = false;
    std::string message;
};

// What a read or write through the layer did.
enum class TlsIo { Done, WantRead, WantWrite, Closed };

class TlsLayer {
public:
    TlsLayer() = default;
    ~TlsLayer();
    TlsLayer(const TlsLayer&) = delete;
    TlsLayer& operator=(const TlsLayer&) = delete;

    // TLS 1.2 at least; the peer's chain is checked against caFile (PEM), or
    // the system's trust store when caFile is empty, and its name against
    // hostName (a dotted quad is checked as an address). Nothing but the
    // handshake is sent before the checks passed.
    TlsOutcome handshake(int16_t handle, const std::string& hostName, const std::string& caFile);

    // At most count bytes; got is set with Done. Closed: the peer ended the
    // stream or the session failed; nothing more comes.
    TlsIo read(void* buffer, int count, int& got);
    // Done with put > 0 bytes written (possibly fewer than count).
    TlsIo write(const void* buffer, int count, int& put);
    // Sends close_notify once, without waiting for the peer's.
    void shutdown();

    // "TLS 1.3", "TLS 1.2"; empty before a handshake succeeded.
    std::string protocolText() const;

private:
    TlsIo settle(int result, int& count);

    ssl_ctx_st* m_context = nullptr;
    ssl_st* m_ssl = nullptr;
    bool m_established = false;
};

// The host name part of a host text ("news.example.org:563" gives
// "news.example.org"; a final dot of a name that takes no suffix is dropped).
std::string tlsHostName(const std::string& hostText);
