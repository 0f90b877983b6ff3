#pragma once
// Which news server a run talks to, and whether the stored login goes there.
// A news:// or nntp:// link may name another server than nntp-host; the
// stored nntp-username and password belong to nntp-host alone.
#include <string>

struct Settings;

// The server a link named, else nntp-host.
const std::string& newsServerHost(const Settings& s);

// True when newsServerHost is the server the login was stored for: the same
// host name (in any case) and the same port (119 when none is written).
bool storedNewsLoginApplies(const Settings& s);
