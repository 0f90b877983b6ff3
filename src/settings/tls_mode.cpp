/*
 * Turns the words of a TLS setting into a TlsMode and back, and settles a connection's mode from
 * the setting and the port.
 */
#include "settings/tls_mode.h"

#include <string>

#include "text/textutil.h"

TlsMode parseTlsMode(std::string_view value)
{
    // Blanks inside the word go too, so "Start TLS" is accepted. An empty value ends as Invalid,
    // not Unset.
    const std::string word = lowerCase(removeBlanks(value));
    if (word == "off")
        return TlsMode::Off;
    if (word == "starttls")
        return TlsMode::StartTls;
    if (word == "tls")
        return TlsMode::Implicit;
    return TlsMode::Invalid;
}

const char* tlsModeText(TlsMode mode)
{
    switch (mode) {
    case TlsMode::Off:
        return "off";
    case TlsMode::StartTls:
        return "starttls";
    case TlsMode::Implicit:
        return "tls";
    case TlsMode::Unset:
    case TlsMode::Invalid:
        break;
    }
    return "";
}

TlsMode effectiveTlsMode(TlsMode configured, uint16_t port, uint16_t implicitTlsPort)
{
    if (configured != TlsMode::Unset)
        return configured;
    return port == implicitTlsPort ? TlsMode::Implicit : TlsMode::Off;
}
