/*
 * Opens non-blocking TCP and UDP sockets and moves data through them, with all per-socket state in
 * the caller's SocketEndpoint. endpointOpen creates the socket and makes the first connect
 * attempt; tcpConnect repeats connectStep until the state leaves Connecting, the time runs out or
 * the user cancels, while udpOpen stops after that first attempt. Reads and writes both end in
 * settle, which turns the result and error code into lastError, state and a byte count. Waits
 * block for one short slice at a time and pump messages in between, so the program's one thread
 * keeps serving its windows.
 */
#include "net/socket_endpoint.h"

#include <arpa/inet.h>
#include <cstring>

#include "net/protocol_trace.h"
#include "net/user_feedback.h"
#include "net/wait_limit.h"
#include "platform/clock/tick_clock.h"
#include "settings/settings.h"
#include "text/textutil.h"

namespace {

// None of the functions below tests this flag; a caller that depends on it must ask
// socketLayerReady() itself.
bool g_socketLayerReady = false;

constexpr int32_t ConnectLimitSeconds = 30;

} // namespace

void setSocketLayerReady(bool ready)
{
    g_socketLayerReady = ready;
}

bool socketLayerReady()
{
    return g_socketLayerReady;
}

bool endpointOpen(
    uint32_t remoteAddress, uint16_t localPort, uint16_t remotePort, int16_t type, SocketEndpoint& endpoint)
{
    endpoint.handle = SOCKET(AddressFamilyInternet, type, 0);
    if (endpoint.handle < 0) {
        endpoint.state = EndpointState::Closed;
        endpoint.lastError = static_cast<uint16_t>(GETERRNO());
        return false;
    }

    endpoint.socketAddress = SocketAddress {};
    endpoint.socketAddress.family = AddressFamilyInternet;
    // Local port 0 lets the system pick a free port; GETSOCKNAME below then tells which one it
    // was.
    endpoint.socketAddress.port = htons(localPort);
    endpoint.socketAddress.address = 0;
    BIND(endpoint.handle, &endpoint.socketAddress, 16);

    int16_t length = 16;
    GETSOCKNAME(endpoint.handle, &endpoint.socketAddress, &length);
    endpoint.localAddress = endpoint.socketAddress.address;
    endpoint.localPort = endpoint.socketAddress.port;

    endpoint.remoteAddress = remoteAddress;
    endpoint.remotePort = htons(remotePort);
    // The record held the local address until here. From now on it must keep the remote one,
    // because connectStep passes it to CONNECT again on each attempt.
    endpoint.socketAddress = SocketAddress {};
    endpoint.socketAddress.family = AddressFamilyInternet;
    endpoint.socketAddress.port = endpoint.remotePort;
    endpoint.socketAddress.address = endpoint.remoteAddress;

    // Must come before the first CONNECT, which would otherwise block the thread until the peer
    // answers.
    int16_t on = 1;
    IOCTL(endpoint.handle, IoctlNonBlocking, &on);

    endpoint.state = EndpointState::Connecting;
    connectStep(endpoint);
    // True also covers Connecting: the caller may have to go on calling connectStep before it can
    // use the socket.
    const bool result = endpoint.state != EndpointState::Closed;
    endpoint.lastError = static_cast<uint16_t>(GETERRNO());
    return result;
}

void connectStep(SocketEndpoint& endpoint)
{
    pumpMessages();
    // Tested after the pump, since a dispatched event may have changed the state; this also makes
    // a call on a settled endpoint harmless to its state.
    if (endpoint.state != EndpointState::Connecting)
        return;
    const int16_t result = CONNECT(endpoint.handle, &endpoint.socketAddress, 16);
    if (result >= 0) {
        endpoint.state = EndpointState::Connected;
        return;
    }
    const int16_t error = GETERRNO();
    switch (error) {
    case ErrorWouldBlock:
    case ErrorInProgress:
    case ErrorAlreadyInProgress:
        // Block briefly until the connect makes progress instead of spinning.
        waitForSocket(endpoint.handle, true, WaitSliceMs);
        return;
    // An attempt made earlier has completed in the meantime, so this error is a success.
    case ErrorAlreadyConnected:
        endpoint.state = EndpointState::Connected;
        return;
    default:
        // Only into a trace the user asked for: with the trace off the GUI
        // would open a trace window for this line alone.
        traceNote("error : " + numberText(error));
        endpoint.lastError = static_cast<uint16_t>(error);
        endpoint.state = EndpointState::Closed;
        return;
    }
}

// Changes only the handle and lastError; state keeps its last value. A connect that failed or
// timed out has not released its descriptor, so it needs this call too.
void endpointClose(SocketEndpoint& endpoint)
{
    SOCLOSE(endpoint.handle);
    endpoint.lastError = static_cast<uint16_t>(GETERRNO());
    endpoint.handle = -1;
}

int32_t bytesAvailable(SocketEndpoint& endpoint)
{
    // A failed query gives 0 as well, so 0 does not prove that the socket is in order.
    int16_t count = 0;
    if (IOCTL(endpoint.handle, IoctlBytesAvailable, &count) < 0)
        return 0;
    return count;
}

namespace {

// The shared tail of endpointRead and endpointWrite.
void settle(SocketEndpoint& endpoint, int16_t result, uint16_t& count)
{
    // Would-block means "nothing now": the state stays and lastError becomes 0. With another error
    // code, a result of 0 is taken as the end of the stream and closes the endpoint. A negative
    // result leaves count at the 0 its caller stored.
    const int16_t error = GETERRNO();
    if (error == ErrorWouldBlock) {
        endpoint.lastError = 0;
    } else {
        endpoint.lastError = static_cast<uint16_t>(error);
        if (result == 0)
            endpoint.state = EndpointState::Closed;
    }
    if (result >= 0)
        count = static_cast<uint16_t>(result);
}

int16_t chunk(uint16_t count)
{
    // The library counts in int16_t, where 40000 would turn into -25536. Such a request is cut to
    // 32767, and the caller learns from got or put how much was moved.
    return static_cast<int16_t>(count > 32767 ? 32767 : count);
}

} // namespace

void endpointRead(SocketEndpoint& endpoint, void* buffer, uint16_t count, uint16_t& got)
{
    got = 0;
    // A request for 0 bytes must not reach settle, which could take its result of 0 for the end of
    // the stream.
    if (count == 0)
        return;
    const int16_t result = SOREAD(endpoint.handle, buffer, chunk(count));
    settle(endpoint, result, got);
}

void endpointWrite(SocketEndpoint& endpoint, const void* buffer, uint16_t count, uint16_t& put)
{
    put = 0;
    if (count == 0)
        return;
    const int16_t result = SOWRITE(endpoint.handle, buffer, chunk(count));
    settle(endpoint, result, put);
}

bool tcpConnect(uint32_t remoteAddress, uint16_t remotePort, SocketEndpoint& endpoint)
{
    endpoint.head = 0;
    endpoint.tail = 0;
    // Refused at once (nothing listens on a port of this machine) or refused
    // later: the same to the user.
    auto failedOutcome = [&endpoint] {
        return endpoint.lastError == ErrorConnectionRefused ? ConnectOutcome::Refused : ConnectOutcome::Failed;
    };
    if (!endpointOpen(remoteAddress, 0, remotePort, SocketStream, endpoint)) {
        endpoint.connectOutcome = failedOutcome();
        return false;
    }
    // Never longer than the configured time-out; Cancel ends the wait.
    const int32_t timeout = settings().timeout;
    // A setting of 10 gives 10 seconds; 0, a negative value or 60 gives 30.
    const WaitLimit limit(timeout > 0 && timeout < ConnectLimitSeconds ? timeout : ConnectLimitSeconds);
    bool cancelled = false;
    while (endpoint.state == EndpointState::Connecting && !limit.expired()) {
        if (limit.cancelled()) {
            cancelled = true;
            break;
        }
        connectStep(endpoint);
    }
    // One last attempt notices a connect that completed during the final slice. After a Cancel it
    // is left out, so the state stays Connecting and the outcome becomes Cancelled.
    if (!cancelled)
        connectStep(endpoint);
    if (endpoint.state == EndpointState::Connected)
        endpoint.connectOutcome = ConnectOutcome::Connected;
    else if (endpoint.state == EndpointState::Connecting)
        endpoint.connectOutcome = cancelled ? ConnectOutcome::Cancelled : ConnectOutcome::TimedOut;
    else
        endpoint.connectOutcome = failedOutcome();
    return endpoint.state == EndpointState::Connected;
}

bool udpOpen(uint32_t remoteAddress, uint16_t localPort, uint16_t remotePort, SocketEndpoint& endpoint)
{
    return endpointOpen(remoteAddress, localPort, remotePort, SocketDatagram, endpoint);
}

bool udpSend(SocketEndpoint& endpoint, const void* data, uint16_t length)
{
    uint16_t put = 0;
    endpointWrite(endpoint, data, length, put);
    // One write without a retry: a full send buffer or a length of 0 gives false.
    return put > 0;
}

bool udpReceiveUntil(SocketEndpoint& endpoint, void* buffer, uint16_t maximum, int64_t deadline, uint16_t& got)
{
    got = 0;
    for (;;) {
        pumpMessages();
        // The pump comes first, so a deadline already past still dispatches events once, then
        // gives false without looking at the socket.
        if (expired(deadline))
            return false;
        if (!waitForSocket(endpoint.handle, false, WaitSliceMs))
            continue;
        if (bytesAvailable(endpoint) > 0)
            break;
        // Readable with nothing to read: an empty datagram or a pending ICMP
        // error. Take it off the socket, or poll() would report it again at
        // once and the wait would spin.
        uint8_t scratch[1];
        uint16_t ignored = 0;
        endpointRead(endpoint, scratch, sizeof scratch, ignored);
    }
    endpointRead(endpoint, buffer, maximum, got);
    return true;
}

bool udpReceive(SocketEndpoint& endpoint, void* buffer, uint16_t maximum, int32_t timeoutSeconds, uint16_t& got)
{
    return udpReceiveUntil(endpoint, buffer, maximum, deadlineAfterSeconds(timeoutSeconds), got);
}
