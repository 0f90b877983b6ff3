/*
 * Decides whether a password may cross an unencrypted connection, and finds out whether the server
 * lists a given capability. clearLoginAllowed is the silent check; decideClearLogin asks the user
 * and stores a yes in the same settings set the silent check reads. Both build the key with
 * rememberedName, so a host allowed once is found again whatever its case or port.
 */
#include "net/clear_login.h"

#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/tls_layer.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

constexpr uint8_t LoopbackNetwork = 127;

std::function<bool(uint32_t)>& localAddressRule()
{
    static std::function<bool(uint32_t)> rule;
    return rule;
}

bool isLocal(uint32_t address)
{
    // An empty std::function tests as false, which is how clearing the rule brings the loopback
    // test back.
    return localAddressRule() ? localAddressRule()(address) : isLoopbackAddress(address);
}

// How a host is remembered: its name in lower case, without a port.
std::string rememberedName(const std::string& hostText)
{
    return lowerCase(tlsHostName(hostText));
}

} // namespace

bool isLoopbackAddress(uint32_t address)
{
    return addressByte(address, 0) == LoopbackNetwork;
}

void setLocalAddressRule(std::function<bool(uint32_t address)> rule)
{
    localAddressRule() = std::move(rule);
}

bool clearLoginAllowed(Connection& conn, uint32_t address, const std::string& hostText)
{
    return !conn.tlsProtocol().empty() || isLocal(address)
        || settings().clearLoginHosts.count(rememberedName(hostText)) != 0;
}

ClearLogin decideClearLogin(const std::string& service, const std::string& hostText, bool startTlsOffered)
{
    const std::string name = rememberedName(hostText);
    switch (askClearLogin({ .service = service, .host = name, .startTlsOffered = startTlsOffered })) {
    case ClearLoginAnswer::SendInClear:
        settings().clearLoginHosts.insert(name);
        return ClearLogin::Send;
    case ClearLoginAnswer::StartTls:
        return ClearLogin::StartTls;
    case ClearLoginAnswer::Refuse:
        break;
    }
    reportError("The " + service + " password is not sent to " + tlsHostName(hostText) + " without TLS");
    return ClearLogin::Refuse;
}

bool capabilityOffered(
    Connection& conn, const std::string& command, std::string_view listFollows, std::string_view keyword)
{
    const Reply reply = sendCommandShown(conn, command);
    // Without the expected prefix no list follows, so reading on would wait for lines that never
    // come.
    if (!reply.came() || reply.text().compare(0, listFollows.size(), listFollows) != 0)
        return false;
    bool offered = false;
    forEachBlockLine(conn, [&](const std::string& line) {
        // Only the line's word is upper-cased, so keyword must arrive in upper case. A match does
        // not stop the reading: lines left over would pass for the next reply.
        if (upperCase(firstWord(line)) == keyword)
            offered = true;
    });
    return offered;
}
