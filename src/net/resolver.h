#pragma once
// Host name resolution with the program's own DNS client over UDP, and the
// network start-up that fills NetConfig from the resolver configuration file.
#include <cstdint>
#include <string>
#include <vector>

// Marks the socket layer ready, takes the own address and mask from the
// socket library, and reads the resolver configuration: $EXCELAN/TCP/RESOLV.CFG
// when EXCELAN is set, else /etc/resolv.conf ("domain", "nameserver" and
// "timeserver" lines; four servers of each kind at most). Returns true.
bool startNetwork();

// The configuration file startNetwork reads.
std::string resolverConfigPath();

// Why a look-up found no address: the name servers said there is no such
// name, none answered in time, or the user pressed Cancel.
enum class LookupOutcome { Found, NotFound, NoAnswer, Cancelled };

// lookupHost without the report. The names tried share one deadline (the
// configured time-out, 30 seconds at most), and once no name server answers
// no further name is tried; the busy dialog's Cancel ends the wait at once.
LookupOutcome resolveHost(const std::string& host, uint32_t& address, uint16_t& port);

// Resolves host text (a dotted quad, a name, "name." for no domain suffix,
// each optionally with ":port") into address, which is written only on
// success. port keeps its value unless the text carries one. Reports
// "Unable to locate <host>" when address is still 0 afterwards.
void lookupHost(const std::string& host, uint32_t& address, uint16_t& port);

// The PTR query for address; false and an empty name when none came.
bool reverseLookup(uint32_t address, std::string& name);

// One A query for an exact name (no suffixes); true with the address.
bool queryAddress(const std::string& name, uint32_t& address);

// Sends the message to the name servers of NetConfig, from the slot named by
// the name-server index, for at most 30 seconds (and the configured time-out)
// or until Cancel; the answer replaces the
// message. An answer counts only when its identifier equals the query's and it
// comes from the server asked.
bool exchangeWithNameServer(std::vector<uint8_t>& message);

// The UDP port of name servers: 53. Tests point the resolver at a scripted
// server on another port.
void setNameServerPort(uint16_t port);
// The resolver's rotating state (name-server index 1 to 4).
int nameServerIndex();
void resetResolverState();
