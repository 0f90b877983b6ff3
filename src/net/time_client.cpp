/*
 * Asks time servers over UDP for the time and turns the answer into seconds since 1970.
 * timeServerNow walks the four server slots, queryTimeServer opens a socket for one exchange and
 * closes it again, and secondsFromTimeAnswer does the arithmetic. The slot index and the port
 * outlive a call, so the next call starts at the slot that last answered.
 */
#include "net/time_client.h"

#include "net/socket_endpoint.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t SecondsFrom1900To1970 = 2208988800u;
constexpr int32_t AnswerWaitSeconds = 5;

uint16_t g_timeServicePort = 37;
int g_timeServerIndex = 1;

} // namespace

uint32_t secondsFromTimeAnswer(const uint8_t* bytes, uint16_t count)
{
    uint8_t value[4] = { 0, 0, 0, 0 };
    for (uint16_t i = 0; i < count && i < 4; ++i)
        value[i] = bytes[i];
    // Unsigned: the count passed 2^31 in 1968 and wraps in 2036.
    const uint32_t since1900
        = (uint32_t(value[0]) << 24) | (uint32_t(value[1]) << 16) | (uint32_t(value[2]) << 8) | uint32_t(value[3]);
    // The bytes 83 AA 7E 80 are 2208988800 and give 0. After the wrap, a count of 0 gives
    // 2085978496, which is still right for 2036.
    return since1900 - SecondsFrom1900To1970;
}

bool queryTimeServer(uint32_t address, uint16_t port, uint32_t& seconds)
{
    SocketEndpoint endpoint;
    bool ok = udpOpen(address, 0, port, endpoint);
    uint8_t answer[4] = { 0, 0, 0, 0 };
    uint16_t got = 0;
    if (ok) {
        const uint8_t zeros[4] = { 0, 0, 0, 0 };
        ok = udpSend(endpoint, zeros, sizeof zeros)
            && udpReceive(endpoint, answer, sizeof answer, AnswerWaitSeconds, got);
    }
    if (endpoint.handle >= 0)
        endpointClose(endpoint);
    if (!ok)
        return false;
    seconds = secondsFromTimeAnswer(answer, got);
    return true;
}

uint32_t timeServerNow()
{
    NetConfig& net = settings().net;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const uint32_t server = net.timeServers[g_timeServerIndex - 1];
        if (server != 0) {
            net.currentTimeServer = server;
            uint32_t seconds = 0;
            if (queryTimeServer(server, g_timeServicePort, seconds))
                return seconds;
        }
        // Slots run 1, 2, 3, 4 and back to 1, so four failures end at the starting slot. An empty
        // slot uses up an attempt without waiting.
        g_timeServerIndex = g_timeServerIndex % 4 + 1;
    }
    return 0;
}

void setTimeServicePort(uint16_t port)
{
    g_timeServicePort = port;
}

int timeServerIndex()
{
    return g_timeServerIndex;
}

void resetTimeClientState()
{
    g_timeServerIndex = 1;
    g_timeServicePort = 37;
}
