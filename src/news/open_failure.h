#pragma once
// What the user is told when the news server could not be opened: which
// step failed, the host and the port, and for a failed first connection
// what to do next.
#include <cstdint>
#include <string>

enum class OpenFailure {
    NoHost, // no news server set up
    NameNotFound, // the name servers know no such name
    NameServerSilent, // no name server answered within the time-out
    Refused, // nothing accepts connections on that port
    TimedOut, // the connect did not complete within the time-out
    Unreachable, // any other connect error
    Cancelled, // the user pressed Cancel: nothing to tell
    Other, // the server's greeting, the encryption or the login
};

// host as the user gave it (a ":port" is left out of the text), port the one
// tried. Empty for Cancelled.
std::string openFailureText(OpenFailure failure, const std::string& host, uint16_t port);

// A command on a session whose connection never opened (or was given up):
// the raw "580 Not connected" would not tell the user what to do.
inline constexpr const char* ReplyNotOpen
    = "Not connected to the news server - choose File, Reconnect to connect again";
