#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/wlibsock/wlibsock.h"
#include "scripted_server.h"

namespace {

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
        if (CONNECT(s, &peer, 16) >= 0 || GETERRNO() == ErrorAlreadyConnected)
            return s;
        const int16_t e = GETERRNO();
        EXPECT_TRUE(e == ErrorWouldBlock || e == ErrorInProgress || e == ErrorAlreadyInProgress) << e;
        waitForSocket(s, true, 10);
    }
    ADD_FAILURE() << "connect did not complete";
    return s;
}

TEST(SocketLibrary, ReadsReportWouldBlockThenDataThenEndOfStream)
{
    ScriptedServer server("C: ping\nS: pong\n-- close");
    const int16_t s = connectedSocket(server.port());
    char buffer[64];
    EXPECT_LT(SOREAD(s, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), ErrorWouldBlock);
    EXPECT_EQ(SOWRITE(s, "ping\r\n", 6), 6);
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    int16_t available = 0;
    EXPECT_EQ(IOCTL(s, IoctlBytesAvailable, &available), 0);
    EXPECT_EQ(available, 6);
    EXPECT_EQ(SOREAD(s, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "pong\r\n");
    EXPECT_EQ(server.problems(), "");
    ASSERT_TRUE(waitForSocket(s, false, 5000));
    EXPECT_EQ(SOREAD(s, buffer, sizeof buffer), 0);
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
    ASSERT_EQ(::setsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &off, sizeof off), 0);
    int value = -1;
    socklen_t size = sizeof value;
    ::getsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &value, &size);
    ASSERT_EQ(value, 0);
    char buffer[8];
    EXPECT_LT(SOREAD(s, buffer, sizeof buffer), 0);
    EXPECT_EQ(GETERRNO(), ErrorWouldBlock);
    ::getsockopt(s, IPPROTO_TCP, TCP_QUICKACK, &value, &size);
    EXPECT_EQ(value, 1);
    SOCLOSE(s);
    EXPECT_EQ(server.problems(), "");
}

TEST(SocketLibrary, GetSockNameGivesTheBoundPort)
{
    const int16_t s = SOCKET(AddressFamilyInternet, SocketDatagram, 0);
    SocketAddress a = loopbackAddress(0);
    EXPECT_EQ(BIND(s, &a, 16), 0);
    SocketAddress found;
    int16_t length = 0;
    EXPECT_EQ(GETSOCKNAME(s, &found, &length), 0);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(found.family, AddressFamilyInternet);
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
    EXPECT_EQ(GETERRNO(), 9);
    EXPECT_NE(GETMYIPADDR(), 0u);
    EXPECT_NE(GETSUBNETMASK(), 0u);
}

} // namespace
