/*
 * Exercises the socket library's calls over real loopback connections, mostly against a
 * ScriptedServer that plays the other side. The tests share one path: connectedSocket opens a
 * non-blocking socket and completes the connection, waitForSocket waits until it is ready, and
 * SOREAD's result is then read together with GETERRNO. A negative result with ErrorWouldBlock
 * means nothing has come yet, while 0 means the stream is over. Several tests depend on the
 * library taking bytes from the system ahead of the caller, so they check that such held bytes are
 * counted, delivered in order and dropped on close.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/wlibsock/wlibsock.h"
#include "support/scripted_server.h"

namespace {

// Port and address are stored in network byte order, so callers pass the port in host order. Port
// 0 leaves the choice to the system when binding.
SocketAddress loopbackAddress(uint16_t port)
{
    SocketAddress a;
    a.family = AddressFamilyInternet;
    a.port = htons(port);
    a.address = htonl(INADDR_LOOPBACK);
    return a;
}

// Connects the library's way: CONNECT again until it reports completion.
int16_t connectedSocket(uint16_t port)
{
    const int16_t s = SOCKET(AddressFamilyInternet, SocketStream, 0);
    int16_t on = 1;
    EXPECT_EQ(IOCTL(s, IoctlNonBlocking, &on), 0);
    const SocketAddress peer = loopbackAddress(port);
    for (int i = 0; i < 1000; ++i) {
        // A connection that completes between two calls may be reported as already connected
        // instead of as success, so both count as done.
        if (CONNECT(s, &peer, 16) >= 0 || GETERRNO() == ErrorAlreadyConnected)
            return s;
        const int16_t e = GETERRNO();
        EXPECT_TRUE(e == ErrorWouldBlock || e == ErrorInProgress || e == ErrorAlreadyInProgress) << e;
        // Waits for the socket to become writable, which is how a pending connect signals its end;
        // without it the 1000 tries could be used up at once.
        waitForSocket(s, true, 10);
    }
    // This records a failure without stopping the test, so the caller still gets a socket it can
    // close.
    ADD_FAILURE() << "connect did not complete";
    return s;
}

TEST(SocketLibrary, ReadsReportWouldBlockThenDataThenEndOfStream)
{
    ScriptedServer server("C: ping\nS: pong\n-- close");
    const int16_t s = connectedSocket(server.port());
    char buffer[64];
    // The server sends nothing before it has read "ping", so this read is certain to find the
    // stream empty.
    EXPECT_LT(SOREAD(s, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), ErrorWouldBlock);
    EXPECT_EQ(SOWRITE(s, "ping\r\n", 6), 6);
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    int16_t available = 0;
    EXPECT_EQ(IOCTL(s, IoctlBytesAvailable, &available), 0);
    // Script lines travel with CR LF, so "pong" counts as 4 + 2 bytes.
    EXPECT_EQ(available, 6);
    EXPECT_EQ(SOREAD(s, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "pong\r\n");
    EXPECT_EQ(server.problems(), "");
    // The end of the stream also makes a socket readable, so this wait ends when the server
    // closes.
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    EXPECT_EQ(SOREAD(s, buffer, sizeof buffer), 0);
    // Error number 0 marks an orderly end; a reset connection also reads as 0 bytes but leaves an
    // error number behind.
    EXPECT_EQ(GETERRNO(), 0);
    EXPECT_EQ(SOCLOSE(s), 0);
}

// The caller waits after a stream read that found nothing: quick
// acknowledgement must be on again by then.
TEST(SocketLibrary, StreamReadThatWouldBlockReArmsQuickAcknowledgement)
{
    ScriptedServer server("-- silent");
    const int16_t s = connectedSocket(server.port());
    const int off = 0;
    // The system call takes the library's socket number directly, since that number is the
    // descriptor itself.
    ASSERT_EQ(::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &off, sizeof off), 0);
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &value, &size);
    // Proves the option is really off beforehand, so that finding it on later can be put down to
    // SOREAD alone.
    ASSERT_EQ(value, 0);
    char buffer[8];
    EXPECT_LT(SOREAD(s, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), ErrorWouldBlock);
    ::getsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &value, &size);
    EXPECT_EQ(value, 1);
    SOCLOSE(s);
    EXPECT_EQ(server.problems(), "");
}

// A stream's bytes are taken from the system ahead of small reads (more than
// one read-ahead's worth here). They come out in order and count as
// available; held bytes alone end a wait at once; once they are all handed
// out, a read reports would-block again.
TEST(SocketLibrary, SmallStreamReadsGiveEveryByteInOrderAndCountWhatIsHeld)
{
    std::string script, expected;
    for (int i = 0; i < 700; ++i) {
        std::string line = "line " + std::to_string(i) + " ";
        // 28 characters and CR LF make 30 bytes a line, 21000 in all, which still fits the int16_t
        // counts. The line number at the front makes lost or swapped lines show in the comparison.
        line.resize(28, 'x');
        script += "S: " + line + "\n";
        expected += line + "\r\n";
    }
    script += "-- silent";
    ScriptedServer server(script);
    const int16_t s = connectedSocket(server.port());
    const auto total = static_cast<int16_t>(expected.size());
    int16_t available = 0;
    // Reads nothing until the whole script has arrived, so the exact counts below do not depend on
    // timing.
    for (int i = 0; i < 500 && available < total; ++i) {
        waitForSocket(s, false, 10);
        ASSERT_EQ(IOCTL(s, IoctlBytesAvailable, &available), 0);
    }
    ASSERT_EQ(available, total);

    // Seven does not divide 30, so reads keep crossing line ends at changing places.
    char buffer[7];
    std::string got;
    ASSERT_EQ(SOREAD(s, buffer, sizeof buffer), 7);
    got.append(buffer, 7);
    EXPECT_EQ(IOCTL(s, IoctlBytesAvailable, &available), 0);
    // The first read may take far more than 7 bytes from the system, yet just the 7 handed out
    // leave the count: 21000 - 7 = 20993.
    EXPECT_EQ(available, total - 7);
    // Each request is cut to what is still missing, so reading stops exactly at `size`. A failed
    // ASSERT leaves just the lambda, not the test.
    auto readUntil = [&](size_t size) {
        while (got.size() < size) {
            const int16_t n
                = SOREAD(s, buffer, static_cast<int16_t>(std::min<size_t>(sizeof buffer, size - got.size())));
            ASSERT_GT(n, 0) << "after " << got.size() << " bytes";
            got.append(buffer, static_cast<size_t>(n));
        }
    };
    // Well past the first refill: the system's queue is empty, the rest is held.
    readUntil(expected.size() - 100);
    EXPECT_TRUE(waitForSocket(s, false, 0));
    EXPECT_EQ(IOCTL(s, IoctlBytesAvailable, &available), 0);
    EXPECT_EQ(available, 100);
    readUntil(expected.size());
    EXPECT_EQ(got, expected);
    // The silent server keeps the connection open, so running dry gives would-block here and not
    // the end of the stream.
    EXPECT_LT(SOREAD(s, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), ErrorWouldBlock);
    EXPECT_FALSE(waitForSocket(s, false, 0));
    SOCLOSE(s);
    EXPECT_EQ(server.problems(), "");
}

// Bytes held for a closed socket never reach the next socket that gets the
// same descriptor number.
TEST(SocketLibrary, HeldBytesGoWithTheClosedSocket)
{
    ScriptedServer first("S: first server, more than one read\n-- close");
    ScriptedServer second("S: second\n-- close");
    const int16_t s = connectedSocket(first.port());
    EXPECT_EQ(first.problems(), "");
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    char buffer[64];
    // Taking 5 bytes of a longer line leaves the rest unread when the socket is closed.
    ASSERT_EQ(SOREAD(s, buffer, 5), 5);
    EXPECT_EQ(SOCLOSE(s), 0);

    const int16_t again = connectedSocket(second.port());
    // Without the same number the test would prove nothing, as bytes held under the old one could
    // not show up here.
    ASSERT_EQ(again, s) << "the lowest free descriptor number is handed out again";
    EXPECT_EQ(second.problems(), "");
    ASSERT_TRUE(waitForSocket(again, false, 5000));
    const int16_t n = SOREAD(again, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "second\r\n");
    EXPECT_EQ(SOREAD(again, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), 0);
    SOCLOSE(again);
}

TEST(SocketLibrary, ConnectionResetByThePeerReadsAsTheEnd)
{
    // A plain system listener is used because the test needs the accepted socket itself to set its
    // linger time.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in in {};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&in), sizeof in), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t size = sizeof in;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&in), &size);
    // The system completes the connection from the listen queue, so this returns before accept is
    // called and one thread is enough.
    const int16_t s = connectedSocket(ntohs(in.sin_port));
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    // Closing with a zero linger time resets the connection instead of ending it.
    const linger reset { 1, 0 };
    ::setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(peer);
    ::close(listener);
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    char buffer[64];
    EXPECT_EQ(SOREAD(s, buffer, sizeof buffer), 0);
    // The error number is the one thing that tells this 0 from an orderly end, where it is 0 too.
    EXPECT_NE(GETERRNO(), 0);
    EXPECT_NE(GETERRNO(), ErrorWouldBlock);
    SOCLOSE(s);
}

TEST(SocketLibrary, GetSockNameGivesTheBoundPort)
{
    const int16_t s = SOCKET(AddressFamilyInternet, SocketDatagram, 0);
    SocketAddress a = loopbackAddress(0);
    EXPECT_EQ(BIND(s, &a, 16), 0);
    SocketAddress found;
    // Starts at 0 so that the 16 found afterwards must have been written by the call.
    int16_t length = 0;
    EXPECT_EQ(GETSOCKNAME(s, &found, &length), 0);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(found.family, AddressFamilyInternet);
    // Binding to port 0 made the system pick a free port, and the call must report that one, not
    // the 0 passed in.
    EXPECT_NE(found.port, 0);
    EXPECT_EQ(found.address, htonl(INADDR_LOOPBACK));
    SOCLOSE(s);
}

TEST(SocketLibrary, BadCallsFailWithAnErrorNumber)
{
    EXPECT_LT(SOCKET(1, SocketStream, 0), 0);
    EXPECT_NE(GETERRNO(), 0);
    char buffer[4];
    EXPECT_LT(SOREAD(-1, buffer, 4), 0);
    EXPECT_LT(SOCLOSE(-1), 0);
    // Compared with an exact number, so the library has to keep this error value stable for its
    // callers.
    EXPECT_EQ(GETERRNO(), 9);
    EXPECT_NE(GETMYIPADDR(), 0u);
    EXPECT_NE(GETSUBNETMASK(), 0u);
}

} // namespace
