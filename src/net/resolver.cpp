#include "net/resolver.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <random>

#include "net/dns_message.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "platform/clock/tick_clock.h"
#include "platform/files/environment.h"
#include "platform/files/host_path.h"
#include "platform/wlibsock/wlibsock.h"
#include "settings/settings.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

constexpr int32_t ExchangeLimitSeconds = 30;
constexpr int32_t AnswerWaitSeconds = 4;
// How often a wait for an answer looks at the busy dialog's Cancel.
constexpr int32_t CancelCheckTicks = 2;

enum class Exchange { Answered, NoAnswer, Cancelled };

// At most 30 seconds, and never longer than the configured time-out.
Ticks exchangeDeadline()
{
    const int32_t timeout = settings().timeout;
    return deadlineAfterSeconds(timeout > 0 && timeout < ExchangeLimitSeconds ? timeout : ExchangeLimitSeconds);
}

uint16_t g_nameServerPort = 53;
// Counts from 1, so the array is read at index - 1.
int g_nameServerIndex = 1;

// Random identifiers, so an answer to an old query (or a forged one) does not
// pass for the answer to this one.
uint16_t nextQueryId()
{
    static std::mt19937 generator { std::random_device {}() };
    return static_cast<uint16_t>(generator() & 0xFFFF);
}

// One attempt with one server, waiting until `limit` at the latest:
// Answered with the answer in message.
Exchange askServer(uint32_t server, std::vector<uint8_t>& message, Ticks limit)
{
    const uint16_t id = dnsAnswerId(message.data(), message.size());
    SocketEndpoint endpoint;
    if (!udpOpen(server, 0, g_nameServerPort, endpoint)) {
        if (endpoint.handle >= 0)
            endpointClose(endpoint);
        return Exchange::NoAnswer;
    }
    Exchange outcome = Exchange::NoAnswer;
    uint8_t answer[DnsMessageLimit];
    uint16_t got = 0;
    if (udpSend(endpoint, message.data(), static_cast<uint16_t>(message.size()))) {
        const Ticks deadline = std::min(deadlineAfterSeconds(AnswerWaitSeconds), limit);
        // Waits in short slices, so Cancel ends the wait at once. A datagram
        // with another identifier is not the answer: keep waiting.
        while (!expired(deadline)) {
            if (abortQuery()) {
                outcome = Exchange::Cancelled;
                break;
            }
            const Ticks slice = std::min(deadlineAfterTicks(CancelCheckTicks), deadline);
            if (udpReceiveUntil(endpoint, answer, sizeof answer, slice, got) && got >= 2
                && dnsAnswerId(answer, got) == id) {
                outcome = Exchange::Answered;
                break;
            }
        }
    }
    endpointClose(endpoint);
    if (outcome == Exchange::Answered)
        message.assign(answer, answer + got);
    return outcome;
}

// Every attempt with nobody to ask fails at once; wait a slice so the
// 30-second loop does not spin.
void idlePass()
{
    pumpMessages();
    ::poll(nullptr, 0, WaitSliceMs);
}

// The name servers in turn until one answers, Cancel is pressed or the
// deadline passes.
Exchange exchangeUntil(std::vector<uint8_t>& message, Ticks deadline)
{
    NetConfig& net = settings().net;
    do {
        if (abortQuery())
            return Exchange::Cancelled;
        const uint32_t server = net.nameServers[g_nameServerIndex - 1];
        if (server != 0) {
            net.currentNameServer = server;
            const Exchange outcome = askServer(server, message, deadline);
            if (outcome != Exchange::NoAnswer)
                return outcome;
        } else {
            idlePass();
        }
        g_nameServerIndex = g_nameServerIndex % 4 + 1;
    } while (!expired(deadline));
    return Exchange::NoAnswer;
}

// One A query for an exact name, answered by `deadline`.
LookupOutcome queryAddressUntil(const std::string& name, uint32_t& address, Ticks deadline)
{
    std::vector<uint8_t> message;
    if (!buildDnsQuery(nextQueryId(), name, DnsTypeA, message))
        return LookupOutcome::NotFound;
    switch (exchangeUntil(message, deadline)) {
    case Exchange::Cancelled:
        return LookupOutcome::Cancelled;
    case Exchange::NoAnswer:
        return LookupOutcome::NoAnswer;
    case Exchange::Answered:
        break;
    }
    uint32_t found = 0;
    if (!readAddressAnswer(message.data(), message.size(), found))
        return LookupOutcome::NotFound;
    address = found;
    return LookupOutcome::Found;
}

// Resolves the host text into address; gives the position where the host
// name ends. The names tried (with each domain suffix, then as it is) share
// one deadline, and a name server that did not answer one is not asked the
// next: the whole look-up ends within the time-out.
size_t resolveHostText(const std::string& host, uint32_t& address, LookupOutcome& outcome)
{
    outcome = LookupOutcome::NotFound;
    if (!host.empty() && host[0] >= '0' && host[0] <= '9') {
        const AddressParse parsed = parseAddressPrefix(host, address);
        address = parsed.address;
        if (address != 0)
            outcome = LookupOutcome::Found;
        return parsed.stop;
    }
    const size_t colon = host.find(':');
    const size_t p = colon == std::string::npos ? host.size() : colon;
    std::string name = host.substr(0, p);
    if (name.empty())
        return p;
    const Ticks deadline = exchangeDeadline();
    if (name.back() == '.') {
        name.pop_back();
        outcome = queryAddressUntil(name, address, deadline);
        return p;
    }
    std::string domain = settings().net.domain;
    for (char& c : domain)
        if (c == ',')
            c = ' ';
    while (!firstWord(domain).empty()) {
        std::string suffix;
        splitFirstWord(suffix, domain);
        outcome = queryAddressUntil(name + "." + suffix, address, deadline);
        if (outcome != LookupOutcome::NotFound)
            return p;
    }
    outcome = queryAddressUntil(name, address, deadline);
    return p;
}

std::string stripLineEnd(std::string line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

std::string resolverConfigPath()
{
    std::string dir = environmentValue("EXCELAN");
    if (dir.empty())
        return "/etc/resolv.conf";
    for (char& c : dir)
        if (c == '\\')
            c = '/';
    // The separator is added only if absent: "C:\NET" and "C:\NET\" both give
    // "C:/NET/TCP/RESOLV.CFG".
    if (dir.back() != '/')
        dir += '/';
    return dir + "TCP/RESOLV.CFG";
}

bool startNetwork()
{
    setSocketLayerReady(true);
    NetConfig& net = settings().net;
    net.ownAddress = GETMYIPADDR();
    net.subnetMask = GETSUBNETMASK();

    FILE* file = openFile(resolverConfigPath(), "r");
    // No configuration file is not a failure; the server slots and the domain keep what they held.
    if (!file)
        return true;
    int nameServers = 0;
    int timeServers = 0;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) {
        // Also false for a last line without a line end; the skipping loop then meets the end of
        // the file at once.
        const bool wholeLine = std::strchr(buffer, '\n') != nullptr;
        std::string line = stripLineEnd(buffer);
        if (!wholeLine) {
            // Keep the first 255 characters; skip the rest of a long line.
            int c;
            while ((c = std::fgetc(file)) != EOF && c != '\n') { }
        }
        std::string word;
        splitFirstWord(word, line);
        word = lowerCase(word);
        if (word == "domain") {
            // Blanks are removed, not kept as separators, so several suffixes must be divided by
            // commas, which resolveHostText splits.
            net.domain = bounded(removeBlanks(line), 255);
        } else if (word == "nameserver") {
            // The nth such line fills slot n; lines after the fourth are counted but ignored.
            if (++nameServers <= 4)
                net.setNameServer(nameServers, parseAddress(trimBlanks(line)));
        } else if (word == "timeserver") {
            if (++timeServers <= 4)
                net.setTimeServer(timeServers, parseAddress(trimBlanks(line)));
        }
    }
    std::fclose(file);
    return true;
}

bool exchangeWithNameServer(std::vector<uint8_t>& message)
{
    return exchangeUntil(message, exchangeDeadline()) == Exchange::Answered;
}

bool queryAddress(const std::string& name, uint32_t& address)
{
    return queryAddressUntil(name, address, exchangeDeadline()) == LookupOutcome::Found;
}

LookupOutcome resolveHost(const std::string& host, uint32_t& address, uint16_t& port)
{
    LookupOutcome outcome = LookupOutcome::NotFound;
    const size_t p = resolveHostText(host, address, outcome);
    if (p < host.size() && host[p] == ':') {
        uint32_t value = 0;
        for (size_t i = p + 1; i < host.size() && host[i] >= '0' && host[i] <= '9'; ++i)
            value = (value * 10 + static_cast<uint32_t>(host[i] - '0')) & 0xFFFF;
        port = static_cast<uint16_t>(value);
    }
    return address == 0 ? outcome : LookupOutcome::Found;
}

void lookupHost(const std::string& host, uint32_t& address, uint16_t& port)
{
    resolveHost(host, address, port);
    if (address == 0)
        reportError("Unable to locate " + host);
}

bool reverseLookup(uint32_t address, std::string& name)
{
    name.clear();
    std::vector<uint8_t> message;
    if (!buildDnsQuery(nextQueryId(), reverseQueryName(address), DnsTypePtr, message))
        return false;
    if (!exchangeWithNameServer(message))
        return false;
    return readPointerAnswer(message.data(), message.size(), name);
}

void setNameServerPort(uint16_t port)
{
    g_nameServerPort = port;
}

int nameServerIndex()
{
    return g_nameServerIndex;
}

void resetResolverState()
{
    g_nameServerIndex = 1;
    g_nameServerPort = 53;
}
