#pragma once
// A NetWare request packet for INT 21h function E3h, built byte by byte: the
// length word (low byte first, counting itself), the subfunction number, then
// the fields in order. 16-bit fields go high byte first; a name goes as a
// length byte followed by its characters.
#include <cstdint>
#include <string_view>
#include <vector>

class RequestPacket {
public:
    explicit RequestPacket(uint8_t subfunction);

    void addByte(uint8_t value);
    void addWord(uint16_t value);
    // At most 255 characters are sent; a longer name is cut.
    void addName(std::string_view name);

    // The whole packet with its length word filled in.
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    uint16_t length() const { return uint16_t(m_bytes.size()); }

private:
    void setLength();
    std::vector<uint8_t> m_bytes;
};
