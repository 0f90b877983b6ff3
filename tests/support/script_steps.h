#pragma once
// What the scripted peers (plain and TLS) share: the steps of a script, its
// escapes, a loopback listener on a free port, and a bounded wait for input.
#include <cstdint>
#include <string>
#include <vector>

#include <netinet/in.h>

// The non-blank lines of a script, leading blanks removed.
std::vector<std::string> scriptLines(const std::string& script);
// "\r", "\n" and "\<c>" in a step's bytes.
std::string unescape(const std::string& text);
// A socket of `type` bound to `address`, port 0 (and listening for a stream);
// `port` is the one the system chose.
int listenOn(int type, uint16_t& port, uint32_t address = INADDR_LOOPBACK);
// True when `fd` has input within `ms` milliseconds.
bool waitReadable(int fd, int ms);
