/*
 * Converts between dotted text and a 32-bit address by copying bytes through memcpy, which puts
 * the first octet at the lowest address on any byte order.
 */
#include "text/ipv4_address.h"

#include <cstring>

uint32_t addressFromBytes(uint8_t b1, uint8_t b2, uint8_t b3, uint8_t b4)
{
    uint8_t bytes[4] = { b1, b2, b3, b4 };
    uint32_t value;
    std::memcpy(&value, bytes, 4);
    return value;
}

uint8_t addressByte(uint32_t address, int index)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address, 4);
    // The mask wraps the index into 0 to 3, so no index reads outside the array.
    return bytes[index & 3];
}

AddressParse parseAddressPrefix(std::string_view text, uint32_t start)
{
    AddressParse result;
    result.address = start;
    // Without a leading digit the address stays equal to start, and stop stays 0.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return result;
    uint8_t bytes[4];
    std::memcpy(bytes, &start, 4);
    size_t position = 0;
    for (int b = 0; b < 4; ++b) {
        uint16_t value = 0;
        while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
            value = uint16_t(value * 10 + (text[position] - '0'));
            ++position;
        }
        bytes[b] = uint8_t(value & 0xFF);
        result.stop = position;
        if (b == 3 || position >= text.size() || text[position] != '.')
            break;
        ++position;
    }
    std::memcpy(&result.address, bytes, 4);
    return result;
}

uint32_t parseAddress(std::string_view text)
{
    return parseAddressPrefix(text).address;
}

std::string addressText(uint32_t address)
{
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (i)
            out += '.';
        out += std::to_string(addressByte(address, i));
    }
    return out;
}
