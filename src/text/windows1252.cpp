/*
 * Converts byte strings that mix UTF-8 with single-byte text into clean UTF-8, copying what is
 * already valid and sending each other high byte through the table and the encoder.
 */
#include "text/windows1252.h"

#include "text/utf8_lines.h"

namespace {

// 0x80 to 0x9F; above them Windows-1252 is Latin-1.
constexpr char16_t HighCharacters[32] = {
    0x20AC,
    0x0081,
    0x201A,
    0x0192,
    0x201E,
    0x2026,
    0x2020,
    0x2021,
    0x02C6,
    0x2030,
    0x0160,
    0x2039,
    0x0152,
    0x008D,
    0x017D,
    0x008F,
    0x0090,
    0x2018,
    0x2019,
    0x201C,
    0x201D,
    0x2022,
    0x2013,
    0x2014,
    0x02DC,
    0x2122,
    0x0161,
    0x203A,
    0x0153,
    0x009D,
    0x017E,
    0x0178,
};

// Every Windows-1252 character lies in the Basic Multilingual Plane.
void appendUtf8(std::string& out, char32_t character)
{
    // Takes 0x80 and up; ASCII would come out overlong. 0xE9 becomes C3 A9, 0x20AC becomes E2 82
    // AC.
    if (character < 0x800) {
        out += char(0xC0 | character >> 6);
    } else {
        out += char(0xE0 | character >> 12);
        out += char(0x80 | (character >> 6 & 0x3F));
    }
    out += char(0x80 | (character & 0x3F));
}

} // namespace

char32_t windows1252Character(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? HighCharacters[byte - 0x80] : byte;
}

std::string utf8AsRead(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const size_t length = byte < 0x80 ? 1 : utf8SequenceLength(bytes, i);
        // Length 1 on a high byte means no valid sequence starts here, so this byte alone is
        // converted and the scan goes on at the next.
        if (byte < 0x80 || length > 1)
            out.append(bytes.substr(i, length));
        else
            appendUtf8(out, windows1252Character(byte));
        i += length;
    }
    return out;
}
