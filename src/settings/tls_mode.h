#pragma once
// How a protocol's connection is protected: the values of the nntp-tls,
// pop-tls and smtp-tls keys.
#include <cstdint>
#include <string_view>

// Unset: the key is absent, and the port decides (see effectiveTlsMode).
// Invalid: the key holds a value that is none of "off", "starttls", "tls"; a
// connection is then refused rather than guessed to be plain.
enum class TlsMode : uint8_t { Unset, Off, StartTls, Implicit, Invalid };

// "off", "starttls" or "tls" in any case, blanks around ignored; anything
// else is Invalid.
TlsMode parseTlsMode(std::string_view value);
// The key's value as written to the settings file; empty for Unset and Invalid.
const char* tlsModeText(TlsMode mode);
// An absent key means TLS on the protocol's own TLS port and plain otherwise.
TlsMode effectiveTlsMode(TlsMode configured, uint16_t port, uint16_t implicitTlsPort);

inline constexpr uint16_t NntpsPort = 563;
inline constexpr uint16_t Pop3sPort = 995;
inline constexpr uint16_t SmtpsPort = 465;
