#pragma once
// DNS messages as the resolver writes and reads them. Pure functions over
// bytes: every read is bounded by the given length, so any input is safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t DnsMessageLimit = 512;
inline constexpr uint16_t DnsTypeA = 1;
inline constexpr uint16_t DnsTypePtr = 12;

// Header (id, flags 0x0100, one question), the name as labels, type, class 1.
// False (and no message) when the name cannot be encoded: an empty label, a
// label over 63 bytes, or a message over 512 bytes.
bool buildDnsQuery(uint16_t id, std::string_view name, uint16_t type, std::vector<uint8_t>& message);

// Reads a possibly compressed name starting at position; labels joined with
// ".". position moves past the name (past the first pointer, if any). False
// for a read past length, a pointer outside the message or a pointer loop.
bool readDnsName(const uint8_t* message, size_t length, size_t& position, std::string& name);

// The answer's identifier (0 when shorter than 2 bytes).
uint16_t dnsAnswerId(const uint8_t* message, size_t length);

// Reads an answer to an A query: true with the first A record's address
// (network byte order as received). False for an error response, no A
// record, or a malformed message.
bool readAddressAnswer(const uint8_t* message, size_t length, uint32_t& address);
// Reads an answer to a PTR query: true with the name of the first PTR record.
bool readPointerAnswer(const uint8_t* message, size_t length, std::string& name);

// "3.2.1.10.IN-ADDR.ARPA" for 10.1.2.3 (address in network byte order).
std::string reverseQueryName(uint32_t address);
