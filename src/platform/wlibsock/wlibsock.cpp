#include "platform/wlibsock/wlibsock.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace {

int16_t g_lastError = 0;
bool g_quickAck = true;

// The type of each open descriptor, so reads on stream sockets can re-arm
// quick acknowledgement without asking the kernel first.
std::array<uint8_t, 32768> g_socketType {};

// What a stream socket has taken from the system and not yet handed out. The
// program reads a connection 1 KiB at a time; one recv() of up to
// ReadAheadSize bytes serves many such reads, as a TCP/IP package's library
// serves reads from its own buffers. Every call that tells whether bytes are
// there (IOCTL bytes available, waitForSocket) counts these bytes too.
constexpr uint16_t ReadAheadSize = 16384;

struct ReadAhead {
    uint16_t head = 0; // first byte not handed out
    uint16_t tail = 0; // after the last byte received
    uint8_t bytes[ReadAheadSize];
};

// One entry per descriptor, created at the first read of a stream socket and
// released by SOCLOSE (and when SOCKET hands out the number again). The table
// itself is never destroyed, so a socket closed during program exit is safe.
std::array<std::unique_ptr<ReadAhead>, 32768>& readAheadTable()
{
    static auto* table = new std::array<std::unique_ptr<ReadAhead>, 32768>();
    return *table;
}

size_t readAheadBytes(int16_t handle)
{
    const ReadAhead* ahead = readAheadTable()[static_cast<size_t>(handle)].get();
    return ahead ? static_cast<size_t>(ahead->tail - ahead->head) : 0;
}

bool validHandle(int16_t handle)
{
    return handle >= 0;
}

// errno to the library's numbers (the BSD numbering).
int16_t libraryError(int error)
{
    switch (error) {
    case 0:
        return 0;
    case EAGAIN:
        return ErrorWouldBlock;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
        return ErrorWouldBlock;
#endif
    case EINPROGRESS:
        return ErrorInProgress;
    case EALREADY:
        return ErrorAlreadyInProgress;
    case EISCONN:
        return ErrorAlreadyConnected;
    case EINTR:
        return 4;
    case EBADF:
        return 9;
    case EACCES:
        return 13;
    case EFAULT:
        return 14;
    case EINVAL:
        return 22;
    case EMFILE:
        return 24;
    case EPIPE:
        return 32;
    case ENOTSOCK:
        return 38;
    case EDESTADDRREQ:
        return 39;
    case EMSGSIZE:
        return 40;
    case EPROTOTYPE:
        return 41;
    case ENOPROTOOPT:
        return 42;
    case EPROTONOSUPPORT:
        return 43;
    case EOPNOTSUPP:
        return 45;
    case EAFNOSUPPORT:
        return 47;
    case EADDRINUSE:
        return 48;
    case EADDRNOTAVAIL:
        return 49;
    case ENETDOWN:
        return 50;
    case ENETUNREACH:
        return 51;
    case ENETRESET:
        return 52;
    case ECONNABORTED:
        return 53;
    case ECONNRESET:
        return 54;
    case ENOBUFS:
        return 55;
    case ENOTCONN:
        return 57;
    case ESHUTDOWN:
        return 58;
    case ETIMEDOUT:
        return 60;
    case ECONNREFUSED:
        return 61;
    case EHOSTDOWN:
        return 64;
    case EHOSTUNREACH:
        return 65;
    default:
        return 99;
    }
}

bool isStream(int16_t handle)
{
    return static_cast<size_t>(handle) < g_socketType.size() && g_socketType[handle] == SocketStream;
}

// Linux delays the acknowledgement of a lone segment (about 40 ms) and drops
// back to doing so after a while, so quick acknowledgement is re-armed each
// time the program is about to wait for more. Re-arming also sends an ACK that
// is being held back at once: a server that wrote the status line and holds
// the body back (Nagle) until that line is acknowledged sends it now. A read
// that finds data does not wait, so it needs no re-arm.
void rearmQuickAcknowledgement(int16_t handle)
{
    const int on = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
}

int16_t fail()
{
    g_lastError = libraryError(errno);
    return -1;
}

int16_t succeed(int16_t result)
{
    g_lastError = 0;
    return result;
}

sockaddr_in toPosix(const SocketAddress& address)
{
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_port = address.port;
    in.sin_addr.s_addr = address.address;
    return in;
}

// The interface that carries the default route, from the kernel's table.
std::string defaultRouteInterface()
{
    FILE* f = std::fopen("/proc/net/route", "r");
    if (!f)
        return {};
    char line[512];
    std::string found;
    while (std::fgets(line, sizeof line, f)) {
        char name[64];
        unsigned long destination = 0;
        if (std::sscanf(line, "%63s %lx", name, &destination) == 2 && destination == 0) {
            found = name;
            break;
        }
    }
    std::fclose(f);
    return found;
}

void interfaceAddress(uint32_t& address, uint32_t& mask)
{
    address = htonl(INADDR_LOOPBACK);
    mask = htonl(0xFF000000u);
    const std::string wanted = defaultRouteInterface();
    if (wanted.empty())
        return;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET || wanted != i->ifa_name)
            continue;
        address = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr;
        if (i->ifa_netmask)
            mask = reinterpret_cast<sockaddr_in*>(i->ifa_netmask)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(list);
}

} // namespace

int16_t SOCKET(int16_t family, int16_t type, int16_t protocol)
{
    if (family != AddressFamilyInternet || (type != SocketStream && type != SocketDatagram)) {
        g_lastError = libraryError(EAFNOSUPPORT);
        return -1;
    }
    const int fd = ::socket(AF_INET, (type == SocketStream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, protocol);
    if (fd < 0)
        return fail();
    if (fd >= static_cast<int>(g_socketType.size())) {
        ::close(fd);
        g_lastError = libraryError(EMFILE);
        return -1;
    }
    g_socketType[fd] = static_cast<uint8_t>(type);
    // The number may have been closed behind the library's back: no bytes of
    // an earlier socket may be handed out on this one.
    readAheadTable()[static_cast<size_t>(fd)].reset();
    return succeed(static_cast<int16_t>(fd));
}

int16_t BIND(int16_t handle, const SocketAddress* address, int16_t length)
{
    if (!validHandle(handle) || !address || length < 16) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    const sockaddr_in in = toPosix(*address);
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0)
        return fail();
    return succeed(0);
}

int16_t LISTEN(int16_t handle, int16_t backlog)
{
    if (::listen(handle, backlog) != 0)
        return fail();
    return succeed(0);
}

int16_t GETSOCKNAME(int16_t handle, SocketAddress* address, int16_t* length)
{
    if (!validHandle(handle) || !address) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    sockaddr_in in {};
    socklen_t size = sizeof in;
    if (::getsockname(handle, reinterpret_cast<sockaddr*>(&in), &size) != 0)
        return fail();
    *address = SocketAddress {};
    address->family = AddressFamilyInternet;
    address->port = in.sin_port;
    address->address = in.sin_addr.s_addr;
    if (length)
        *length = 16;
    return succeed(0);
}

int16_t IOCTL(int16_t handle, int32_t command, int16_t* argument)
{
    if (!validHandle(handle) || !argument) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    if (command == IoctlNonBlocking) {
        const int flags = ::fcntl(handle, F_GETFL);
        if (flags < 0)
            return fail();
        const int wanted = *argument ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
        if (::fcntl(handle, F_SETFL, wanted) != 0)
            return fail();
        return succeed(0);
    }
    if (command == IoctlBytesAvailable) {
        int count = 0;
        if (::ioctl(handle, FIONREAD, &count) != 0)
            return fail();
        const size_t total = static_cast<size_t>(count) + (isStream(handle) ? readAheadBytes(handle) : 0);
        *argument = static_cast<int16_t>(std::min<size_t>(total, 32767));
        return succeed(0);
    }
    g_lastError = libraryError(EINVAL);
    return -1;
}

int16_t CONNECT(int16_t handle, const SocketAddress* address, int16_t length)
{
    if (!validHandle(handle) || !address || length < 16) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    const sockaddr_in in = toPosix(*address);
    // A repeated connect reports progress the BSD way: EALREADY while under
    // way, EISCONN once done, the failure when it failed.
    if (::connect(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) != 0)
        return fail();
    return succeed(0);
}

int16_t SOREAD(int16_t handle, void* buffer, int16_t count)
{
    if (!validHandle(handle) || count < 0) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    if (count == 0 || !isStream(handle)) {
        // A datagram is read whole by the caller; nothing is kept back.
        const ssize_t n = ::recv(handle, buffer, static_cast<size_t>(count), 0);
        if (n < 0)
            return fail();
        return succeed(static_cast<int16_t>(n));
    }
    std::unique_ptr<ReadAhead>& ahead = readAheadTable()[static_cast<size_t>(handle)];
    if (!ahead)
        ahead = std::make_unique<ReadAhead>();
    if (ahead->head == ahead->tail) {
        const ssize_t n = ::recv(handle, ahead->bytes, ReadAheadSize, 0);
        if (n < 0) {
            const int error = errno;
            if ((error == EAGAIN || error == EWOULDBLOCK) && g_quickAck)
                rearmQuickAcknowledgement(handle);
            errno = error;
            // A peer that reset the connection (it closed with our bytes
            // unread) has ended the stream: 0 bytes with the error number, so
            // the caller sees the end instead of waiting for more.
            if (error == ECONNRESET || error == EPIPE) {
                fail();
                return 0;
            }
            return fail();
        }
        if (n == 0)
            return succeed(0);
        ahead->head = 0;
        ahead->tail = static_cast<uint16_t>(n);
    }
    const uint16_t n
        = std::min<uint16_t>(static_cast<uint16_t>(count), static_cast<uint16_t>(ahead->tail - ahead->head));
    std::memcpy(buffer, ahead->bytes + ahead->head, n);
    ahead->head = static_cast<uint16_t>(ahead->head + n);
    return succeed(static_cast<int16_t>(n));
}

int16_t SOWRITE(int16_t handle, const void* buffer, int16_t count)
{
    if (!validHandle(handle) || count < 0) {
        g_lastError = libraryError(EINVAL);
        return -1;
    }
    const ssize_t n = ::send(handle, buffer, static_cast<size_t>(count), MSG_NOSIGNAL);
    if (n < 0)
        return fail();
    return succeed(static_cast<int16_t>(n));
}

int16_t SOCLOSE(int16_t handle)
{
    if (!validHandle(handle)) {
        g_lastError = libraryError(EBADF);
        return -1;
    }
    if (static_cast<size_t>(handle) < g_socketType.size()) {
        g_socketType[handle] = 0;
        readAheadTable()[static_cast<size_t>(handle)].reset();
    }
    if (::close(handle) != 0)
        return fail();
    return succeed(0);
}

int16_t GETERRNO()
{
    return g_lastError;
}

uint32_t GETMYIPADDR()
{
    uint32_t address = 0, mask = 0;
    interfaceAddress(address, mask);
    return address;
}

uint32_t GETSUBNETMASK()
{
    uint32_t address = 0, mask = 0;
    interfaceAddress(address, mask);
    return mask;
}

void setQuickAcknowledgement(bool on)
{
    g_quickAck = on;
}

bool waitForSocket(int16_t handle, bool wantWrite, int timeoutMs)
{
    if (!validHandle(handle))
        return false;
    if (!wantWrite && isStream(handle) && readAheadBytes(handle) > 0)
        return true;
    pollfd p {};
    p.fd = handle;
    p.events = wantWrite ? POLLOUT : POLLIN;
    const int n = ::poll(&p, 1, timeoutMs);
    return n > 0;
}
