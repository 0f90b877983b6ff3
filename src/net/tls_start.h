#pragma once
// The steps the NNTP, POP3 and SMTP sessions share to encrypt their
// connection: the mode their settings key and port give, the handshake with
// its status text, and the reports when either goes wrong. Every failure here
// has been reported to the user and has closed the connection, so nothing is
// sent in the clear after it.
#include <cstdint>
#include <string>

#include "settings/tls_mode.h"

class Connection;
class Reply;

// The mode in force for a protocol (see effectiveTlsMode). An Invalid mode is
// reported ("Unknown value of <key>") and gives Invalid: the caller does not
// connect.
TlsMode tlsModeInForce(TlsMode configured, const char* key, uint16_t port, uint16_t implicitTlsPort);

// Handshake on conn for the host text the user gave (its name part is
// checked against the certificate; tls-ca-file names the trusted CAs). On
// success shows "Connected to <host> (TLS 1.3)"; on failure reports the reason
// and closes conn.
bool secureConnection(Connection& conn, const std::string& hostText);

// The server answered the upgrade command (STARTTLS, STLS) with reply instead
// of going ahead: reports "<host> refused <command>: <reply>" and closes conn.
void refuseUpgrade(Connection& conn, const std::string& hostText, const std::string& command, const Reply& reply);
