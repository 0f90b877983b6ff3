#pragma once
// The socket endpoint layer: one record per socket and the few operations the
// connection, the resolver and the time client need, over the socket library.
#include <cstdint>

#include "platform/wlibsock/wlibsock.h"

enum class EndpointState : uint8_t { Closed = 0, Connected = 1, Connecting = 2 };
// How the last TCP connect ended, for telling the user why it failed.
enum class ConnectOutcome : uint8_t { Connected, Refused, TimedOut, Cancelled, Failed };

inline constexpr uint16_t ReceiveBufferSize = 1024;

struct SocketEndpoint {
    int16_t handle = -1;
    uint16_t lastError = 0; // after a read or write, 0 stands for 35
    uint32_t localAddress = 0; // from GETSOCKNAME
    uint16_t localPort = 0; // network byte order
    uint32_t remoteAddress = 0; // network byte order
    uint16_t remotePort = 0; // network byte order
    EndpointState state = EndpointState::Closed;
    ConnectOutcome connectOutcome = ConnectOutcome::Failed; // set by tcpConnect
    SocketAddress socketAddress;
    uint8_t receiveBuffer[ReceiveBufferSize] = {};
    uint16_t head = 0; // first unread byte
    uint16_t tail = 0; // after the last received byte; head <= tail <= 1024
};

// The socket layer's ready flag, set by startNetwork. While it is false every
// Connection operation does nothing (open and isConnected answer false).
void setSocketLayerReady(bool ready);
bool socketLayerReady();

// Ports are given in host byte order; the record keeps them in network order.
// type is SocketStream or SocketDatagram. True unless the socket failed.
bool endpointOpen(
    uint32_t remoteAddress, uint16_t localPort, uint16_t remotePort, int16_t type, SocketEndpoint& endpoint);
// One attempt to complete a connect (pumps messages first; waits at most
// 10 ms for the connect to make progress).
void connectStep(SocketEndpoint& endpoint);
// Releases the descriptor (handle becomes -1). A closed endpoint is never
// read again, so a descriptor number the system reuses stays safe.
void endpointClose(SocketEndpoint& endpoint);
int32_t bytesAvailable(SocketEndpoint& endpoint);
void endpointRead(SocketEndpoint& endpoint, void* buffer, uint16_t count, uint16_t& got);
void endpointWrite(SocketEndpoint& endpoint, const void* buffer, uint16_t count, uint16_t& put);

// TCP connect with the 30-second limit (or the configured time-out when it
// is shorter), ended early by a Cancel given while it waits (see WaitLimit);
// connectOutcome says how it ended. head and tail start at 0.
bool tcpConnect(uint32_t remoteAddress, uint16_t remotePort, SocketEndpoint& endpoint);
bool udpOpen(uint32_t remoteAddress, uint16_t localPort, uint16_t remotePort, SocketEndpoint& endpoint);
bool udpSend(SocketEndpoint& endpoint, const void* data, uint16_t length);
// Waits at most timeoutSeconds for a datagram, pumping messages; true with
// got bytes (at most maximum) when one came.
bool udpReceive(SocketEndpoint& endpoint, void* buffer, uint16_t maximum, int32_t timeoutSeconds, uint16_t& got);

// As udpReceive, with the wait ending at a tick deadline (the resolver keeps
// waiting on one deadline while it drops datagrams that are not its answer).
bool udpReceiveUntil(SocketEndpoint& endpoint, void* buffer, uint16_t maximum, int64_t deadline, uint16_t& got);

// How long one pass of a wait blocks in poll() before it pumps messages.
inline constexpr int WaitSliceMs = 10;
