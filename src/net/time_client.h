#pragma once
// The time protocol client (RFC 868 over UDP): seconds since 1970 from the
// time servers of NetConfig.
#include <cstdint>

// Up to four attempts, one per slot from the time-server index on (5 seconds
// each); 0 when none answered. The 32-bit answer is read unsigned and
// 2208988800 subtracted modulo 2^32.
uint32_t timeServerNow();

// One query of one server on the given port; true with the seconds value.
bool queryTimeServer(uint32_t address, uint16_t port, uint32_t& seconds);

// The server's 4 bytes (fewer are padded with zeros) as seconds since 1970.
uint32_t secondsFromTimeAnswer(const uint8_t* bytes, uint16_t count);

// The UDP port of time servers: 37. Tests point it at a scripted server.
void setTimeServicePort(uint16_t port);
int timeServerIndex();
void resetTimeClientState();
