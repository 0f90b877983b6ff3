#pragma once
struct NetWareLogin;
struct Settings;

// The start-up sequence: defaults, options, NetWare detection, NEWS.PRM, the
// environment and the command line (platform/files/environment.h), in that
// order of precedence.
void loadSettings(Settings& s);

// Step 3 of loadSettings: programDir, then what NetWare detection finds
// (asked unless disable_nw without protect switches it off): netwareMode, the
// login and full names, the permission mask, and maildir = the user's NetWare
// mail directory, or programDir when nobody is logged in. Returns the finding.
NetWareLogin applyNetWare(Settings& s);
