#pragma once
// IPv4 addresses as the settings, the resolver and the status texts hold
// them: a 32-bit value, its bytes and its dotted form.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// IPv4 addresses are held in network byte order: the first octet of the
// dotted form is the lowest-addressed byte of the value, so the value can be
// stored in sin_addr.s_addr as it is.
uint32_t addressFromBytes(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4);
uint8_t addressByte(uint32_t address, int index); // index 0..3, in dotted order

struct AddressParse {
    uint32_t address = 0;
    size_t stop = 0; // index of the first character not taken
};
// Parses a dotted quad from the start of `text`; bytes not reached keep the
// values of `start`.
AddressParse parseAddressPrefix(std::string_view text, uint32_t start = 0);
uint32_t parseAddress(std::string_view text);
std::string addressText(uint32_t address);
