#pragma once
struct Settings;

// The start-up sequence: defaults, options, NetWare detection, NEWS.PRM, the
// environment and the command line (platform/files/environment.h), in that
// order of precedence.
void loadSettings(Settings& s);
