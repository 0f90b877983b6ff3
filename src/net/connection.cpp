#include "net/connection.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "net/user_feedback.h"
#include "net/wait_limit.h"
#include "settings/settings.h"
#include "text/line_end.h"

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Lines shorter than this go out with their CR LF in one block.
constexpr size_t OneBlockLimit = 253;

bool holdsLineBreak(const std::string& text)
{
    return text.find_first_of("\r\n") != std::string::npos;
}

} // namespace

Connection::~Connection()
{
    m_deflate.reset();
    m_tls.reset();
    if (m_endpoint.handle >= 0)
        endpointClose(m_endpoint);
}

bool Connection::open(uint32_t address, uint16_t port)
{
    if (!socketLayerReady())
        return false;
    m_fault = ConnectionFault::None;
    // Reconnecting without a close in between must not leak the old socket.
    m_deflate.reset();
    m_tls.reset();
    if (m_endpoint.handle >= 0)
        endpointClose(m_endpoint);
    // Address 0 is "none" (a name that never resolved); connecting to it would
    // reach whatever listens on this machine.
    if (address == 0) {
        m_endpoint.state = EndpointState::Closed;
        return false;
    }
    return tcpConnect(address, port, m_endpoint);
}

void Connection::endTls()
{
    if (!m_tls)
        return;
    if (m_endpoint.state == EndpointState::Connected)
        m_tls->shutdown();
    m_tls.reset();
}

TlsOutcome Connection::startTls(const std::string& hostName, const std::string& caFile)
{
    TlsOutcome outcome;
    if (!socketLayerReady() || !isConnected() || m_tls) {
        outcome.message = "Unable to start TLS with " + hostName + ": not connected";
        return outcome;
    }
    if (m_endpoint.head < m_endpoint.tail || bytesAvailable(m_endpoint) > 0) {
        outcome.message = hostName + " sent data before the TLS handshake";
        return outcome;
    }
    auto tls = std::make_unique<TlsLayer>();
    outcome = tls->handshake(m_endpoint.handle, hostName, caFile);
    if (outcome.ok)
        m_tls = std::move(tls);
    return outcome;
}

std::string Connection::tlsProtocol() const
{
    return m_tls ? m_tls->protocolText() : std::string();
}

bool Connection::startCompression()
{
    if (!socketLayerReady() || !isConnected() || m_deflate)
        return false;
    auto deflate = std::make_unique<DeflateLayer>();
    if (!deflate->ready())
        return false;
    SocketEndpoint& e = m_endpoint;
    size_t space = 0;
    uint8_t* input = deflate->inputSpace(space);
    const size_t buffered = e.tail - e.head;
    std::memcpy(input, e.receiveBuffer + e.head, buffered);
    deflate->tookInput(buffered);
    e.head = 0;
    e.tail = 0;
    m_deflate = std::move(deflate);
    return true;
}

void Connection::close()
{
    if (!socketLayerReady())
        return;
    m_deflate.reset();
    endTls();
    if (m_endpoint.handle >= 0)
        endpointClose(m_endpoint);
    // The descriptor is gone: nothing may read or write it any more.
    m_endpoint.state = EndpointState::Closed;
}

bool Connection::isConnected()
{
    if (!socketLayerReady())
        return false;
    connectStep(m_endpoint);
    return m_endpoint.state == EndpointState::Connected;
}

void Connection::poll()
{
    if (!socketLayerReady())
        return;
    pumpMessages();
}

bool Connection::readLine(std::string& line, uint8_t max, bool& complete)
{
    complete = false;
    if (!socketLayerReady())
        return false;
    if (!isConnected()) {
        line = "580 Not connected";
        return true;
    }
    line.clear();
    // The clock is read only once the line did not come at once: a line that
    // is already buffered costs no clock read. The deadline then starts at
    // most one wait slice (10 ms) late.
    std::optional<WaitLimit> limit;
    for (;;) {
        readPiece(line, max - std::min<size_t>(line.size(), max), complete);
        // A line that has fully arrived is handed out even when the peer
        // closed right behind it.
        if (complete || line.size() >= max)
            return true;
        if (!limit)
            limit.emplace(settings().timeout);
        if (m_endpoint.state != EndpointState::Connected || limit->expired())
            return false;
        if (limit->cancelled()) {
            m_fault = ConnectionFault::Cancelled;
            return false;
        }
    }
}

bool Connection::readPiece(std::string& line, size_t wanted, bool& complete)
{
    SocketEndpoint& e = m_endpoint;
    bool found = false;
    complete = false;
    for (;;) {
        const size_t available = e.tail - e.head;
        const size_t scan = std::min(available, wanted);
        const uint8_t* start = e.receiveBuffer + e.head;
        const size_t take = findLineEnd(reinterpret_cast<const char*>(start), scan);
        found = take < scan;
        line.append(reinterpret_cast<const char*>(start), take);
        e.head = static_cast<uint16_t>(e.head + take);
        wanted -= take;
        if (e.head >= e.tail)
            fillBuffer();
        if (wanted == 0 || found || e.head >= e.tail)
            break;
    }
    if (!found)
        return false;
    if (e.tail - e.head < 2)
        fillBuffer();
    const uint8_t next = e.receiveBuffer[e.head];
    if (next == CR && e.tail - e.head >= 2) {
        ++e.head;
        if (e.receiveBuffer[e.head] == LF)
            ++e.head;
        complete = true;
    } else if (next == LF) {
        ++e.head;
        complete = true;
    }
    // Otherwise a CR with nothing behind it yet: it stays for the next try.
    return complete;
}

void Connection::fillBuffer()
{
    SocketEndpoint& e = m_endpoint;
    pumpMessages();
    if (e.head >= e.tail) {
        e.head = 0;
        e.tail = 0;
    } else if (e.head > 0) {
        std::memmove(e.receiveBuffer, e.receiveBuffer + e.head, e.tail - e.head);
        e.tail = static_cast<uint16_t>(e.tail - e.head);
        e.head = 0;
    }
    if (e.tail >= ReceiveBufferSize)
        return;
    if (m_deflate) {
        fillFromDeflate();
        return;
    }
    e.tail = static_cast<uint16_t>(e.tail + receiveRaw(e.receiveBuffer + e.tail, ReceiveBufferSize - e.tail));
}

size_t Connection::receiveRaw(uint8_t* buffer, size_t space)
{
    SocketEndpoint& e = m_endpoint;
    if (m_tls) {
        int got = 0;
        return afterTlsStep(m_tls->read(buffer, static_cast<int>(space), got)) ? static_cast<size_t>(got) : 0;
    }
    uint16_t got = 0;
    endpointRead(e, buffer, static_cast<uint16_t>(space), got);
    // Nothing there yet: block in poll() for a moment, so the caller's wait
    // loop costs no CPU.
    if (got == 0 && e.lastError == 0 && e.state == EndpointState::Connected)
        waitForSocket(e.handle, false, WaitSliceMs);
    return got;
}

void Connection::fillFromDeflate()
{
    SocketEndpoint& e = m_endpoint;
    // At most one read of compressed bytes per call, so a peer that sends
    // without end what inflates to nothing is timed by the caller's wait
    // limit like a silent one.
    for (bool readOnce = false;; readOnce = true) {
        size_t produced = 0;
        switch (m_deflate->inflate(e.receiveBuffer + e.tail, ReceiveBufferSize - e.tail, produced)) {
        case Inflated::Bytes:
            e.tail = static_cast<uint16_t>(e.tail + produced);
            return;
        case Inflated::Ended:
            // Nothing that follows can be read: as if the peer had closed.
            e.state = EndpointState::Closed;
            return;
        case Inflated::NeedInput:
            break;
        }
        if (readOnce)
            return;
        size_t space = 0;
        uint8_t* input = m_deflate->inputSpace(space);
        const size_t got = receiveRaw(input, space);
        m_deflate->tookInput(got);
        if (got == 0)
            return;
    }
}

bool Connection::afterTlsStep(TlsIo outcome)
{
    SocketEndpoint& e = m_endpoint;
    switch (outcome) {
    case TlsIo::Done:
        return true;
    case TlsIo::WantRead:
        waitForSocket(e.handle, false, WaitSliceMs);
        break;
    case TlsIo::WantWrite:
        waitForSocket(e.handle, true, WaitSliceMs);
        break;
    case TlsIo::Closed:
        e.state = EndpointState::Closed;
        break;
    }
    return false;
}

bool Connection::writeLine(const std::string& text)
{
    if (!socketLayerReady() || !isConnected())
        return false;
    if (holdsLineBreak(text))
        return refuseLine();
    if (text.size() < OneBlockLimit) {
        std::string block = text;
        block += "\r\n";
        return sendBlock(block.data(), block.size());
    }
    return sendBlock(text.data(), text.size()) && sendBlock("\r\n", 2);
}

bool Connection::writeLines(const std::vector<std::string>& lines)
{
    if (!socketLayerReady() || !isConnected())
        return false;
    std::string block;
    for (const std::string& line : lines) {
        if (holdsLineBreak(line))
            return refuseLine();
        block += line;
        block += "\r\n";
    }
    return sendBlock(block.data(), block.size());
}

bool Connection::refuseLine()
{
    // What went out before may be half a command or half a text: nothing
    // may follow it on this connection.
    close();
    m_fault = ConnectionFault::LineRefused;
    return false;
}

bool Connection::sendBlock(const char* data, size_t length)
{
    if (!m_deflate)
        return sendRaw(data, length);
    const std::string compressed = m_deflate->deflate(data, length);
    if (compressed.empty()) {
        close();
        return false;
    }
    return sendRaw(compressed.data(), compressed.size());
}

bool Connection::sendRaw(const char* data, size_t length)
{
    SocketEndpoint& e = m_endpoint;
    size_t sent = 0;
    // Started at the first wait only, as for a read.
    std::optional<WaitLimit> limit;
    // After a wait slice: false, with the connection closed, once the peer
    // has taken nothing for the `timeout` setting or the user cancelled.
    auto keepWaiting = [&]() {
        if (!limit)
            limit.emplace(settings().timeout);
        if (limit->cancelled())
            m_fault = ConnectionFault::Cancelled;
        else if (!limit->expired())
            return true;
        // Part of the line may be out: the conversation is out of step.
        close();
        return false;
    };
    while (sent < length) {
        pumpMessages();
        if (e.state != EndpointState::Connected)
            return false;
        if (m_tls) {
            // Retries after a wait pass the same bytes again, as TLS needs.
            int put = 0;
            const int rest = static_cast<int>(std::min<size_t>(length - sent, 16384));
            const TlsIo outcome = m_tls->write(data + sent, rest, put);
            if (afterTlsStep(outcome))
                sent += static_cast<size_t>(put);
            else if (outcome != TlsIo::Closed && !keepWaiting())
                return false;
            continue;
        }
        const size_t rest = std::min<size_t>(length - sent, 32767);
        uint16_t put = 0;
        endpointWrite(e, data + sent, static_cast<uint16_t>(rest), put);
        sent += put;
        if (put == 0) {
            // A hard error drops the rest; the next reply read then fails.
            if (e.lastError != 0)
                return false;
            waitForSocket(e.handle, true, WaitSliceMs);
            if (!keepWaiting())
                return false;
        }
    }
    return true;
}
