#pragma once
// The TCP/IP package's socket library, by the names the program imports.
//
// Every call works on non-blocking POSIX sockets (IPv4 only). Descriptors are
// the POSIX ones. Error numbers are the library's, mapped from errno; the ones
// the program tests are below, the rest follow the BSD numbering.
#include <cstdint>

inline constexpr int16_t AddressFamilyInternet = 2;
inline constexpr int16_t SocketStream = 1;
inline constexpr int16_t SocketDatagram = 2;

inline constexpr int16_t ErrorWouldBlock = 35;
inline constexpr int16_t ErrorInProgress = 36;
inline constexpr int16_t ErrorAlreadyInProgress = 37;
inline constexpr int16_t ErrorAlreadyConnected = 56;
inline constexpr int16_t ErrorConnectionRefused = 61;

inline constexpr int32_t IoctlNonBlocking = 0x667E; // argument word 1 = on
inline constexpr int32_t IoctlBytesAvailable = 0x667F; // count in the argument word

// The BSD socket address, 16 bytes: family, port and address both in network
// byte order, 8 zero bytes.
struct SocketAddress {
    uint16_t family = 0;
    uint16_t port = 0;
    uint32_t address = 0;
    uint8_t zero[8] = {};
};
static_assert(sizeof(SocketAddress) == 16);

// All calls return a negative value on failure; GETERRNO then tells why.
int16_t SOCKET(int16_t family, int16_t type, int16_t protocol);
int16_t BIND(int16_t handle, const SocketAddress* address, int16_t length);
int16_t LISTEN(int16_t handle, int16_t backlog);
// Fills the local address and port of the socket.
int16_t GETSOCKNAME(int16_t handle, SocketAddress* address, int16_t* length);
// IoctlNonBlocking: *argument 1 switches non-blocking mode on, 0 off.
// IoctlBytesAvailable: *argument := bytes readable now (at most 32767).
int16_t IOCTL(int16_t handle, int32_t command, int16_t* argument);
// 0 when connected; negative with 35, 36 or 37 while a connect is under way,
// 56 once a connect that was under way has completed.
int16_t CONNECT(int16_t handle, const SocketAddress* address, int16_t length);
// Bytes read, 0 at end of stream, negative on error (35 when nothing is
// there). A stream read that finds nothing (35) re-arms quick acknowledgement
// before it returns, since the caller is about to wait: a reply written in two
// segments then does not wait for a delayed ACK. A stream socket's bytes are
// taken from the system up to 16 KiB at a time and handed out from there;
// IOCTL bytes available and waitForSocket count what is held this way.
int16_t SOREAD(int16_t handle, void* buffer, int16_t count);
// Bytes written, negative on error (35 when the send buffer is full).
int16_t SOWRITE(int16_t handle, const void* buffer, int16_t count);
int16_t SOCLOSE(int16_t handle);
// The library's error number of the last failing call (0 after a success).
int16_t GETERRNO();
// The address and mask of the interface that carries the default route
// (loopback when there is none), network byte order.
uint32_t GETMYIPADDR();
uint32_t GETSUBNETMASK();

// Blocks at most timeoutMs until the socket is readable (wantWrite false) or
// writable (wantWrite true); true when it is. Not a library call: every wait of
// the program uses it before it pumps messages, so waiting costs no CPU.
bool waitForSocket(int16_t handle, bool wantWrite, int timeoutMs);

// Re-arming quick acknowledgement before each wait for a stream is on by default;
// the benchmarks switch it off to show the delayed-ACK stall it avoids.
void setQuickAcknowledgement(bool on);
