/*
 * Settles whether and how a connection is encrypted, runs the handshake, and turns failures into a
 * closed connection and one report to the user.
 */
#include "net/tls_start.h"

#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/reply.h"
#include "net/user_feedback.h"
#include "settings/settings.h"

TlsMode tlsModeInForce(TlsMode configured, const char* key, uint16_t port, uint16_t implicitTlsPort)
{
    if (configured == TlsMode::Invalid) {
        reportError(std::string("Unknown value of ") + key + " (off, starttls or tls)");
        return TlsMode::Invalid;
    }
    return effectiveTlsMode(configured, port, implicitTlsPort);
}

bool secureConnection(Connection& conn, const std::string& hostText)
{
    const std::string name = tlsHostName(hostText);
    const TlsOutcome outcome = conn.startTls(name, settings().tlsCaFile);
    if (!outcome.ok) {
        traceNote("-- " + outcome.message);
        // Closed before the report, because an error hook may keep a message box open and dispatch
        // events meanwhile.
        conn.close();
        reportError(outcome.message);
        return false;
    }
    traceNote("-- " + conn.tlsProtocol());
    showStatus("Connected to " + name + " (" + conn.tlsProtocol() + ")");
    return true;
}

void refuseUpgrade(Connection& conn, const std::string& hostText, const std::string& command, const Reply& reply)
{
    // reply is read after the close, so it must not depend on anything conn releases there.
    conn.close();
    reportError(tlsHostName(hostText) + " refused " + command + ": " + reply.text());
}
