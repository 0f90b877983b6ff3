// The POP, NNTP and SMTP passwords are stored scrambled so that a glance at
// NEWS.PRM does not reveal them. This is obfuscation, not encryption: the file
// itself is kept readable by its owner only.
//
// The scramble maps each printable character (32 to 126) to one of 32 to 127
// and cannot carry any other byte. A password holding any other byte (a UTF-8
// letter, a tab) is stored as EncodedMark followed by the scrambled
// hexadecimal digits of its bytes. The plain scramble writes EncodedMark first only for a
// password whose first byte is 31, 127 or 223, none of which it ever took in
// whole, so every file written before reads as it did.
#include "settings/settings_file.h"

#include "text/textutil.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace {

constexpr char EncodedMark = '^';
constexpr unsigned char FirstPrintable = 32;
constexpr unsigned char LastPrintable = 126;

class ScrambleSequence {
public:
    // Both directions restart at the same seed for every value.
    ScrambleSequence()
        : m_state(0x2C0A5E17u)
    {
    }
    // 0 to 95.
    int next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return int(((m_state >> 16) & 0x7FFF) % 96);
    }

private:
    uint32_t m_state;
};

std::string scrambled(std::string_view text)
{
    ScrambleSequence sequence;
    std::string out(text);
    for (char& c : out) {
        int p = static_cast<unsigned char>(c);
        c = char(((p + sequence.next() + 64) % 96) + 32);
    }
    return out;
}

std::string unscrambled(std::string_view text)
{
    ScrambleSequence sequence;
    std::string out(text);
    for (char& c : out) {
        int s = static_cast<unsigned char>(c);
        // Stored characters are 32 or more; a damaged file must not go negative.
        int p = (((s - sequence.next() + 64) % 96) + 96) % 96;
        c = char(p + 32);
    }
    return out;
}

bool printableOnly(std::string_view text)
{
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < FirstPrintable || byte > LastPrintable)
            return false;
    }
    return true;
}

// Nothing unless `digits` is pairs of hexadecimal digits.
std::optional<std::string> bytesFromHex(std::string_view digits)
{
    if (digits.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    for (size_t at = 0; at < digits.size(); at += 2) {
        const char* first = digits.data() + at;
        uint8_t byte = 0;
        if (std::from_chars(first, first + 2, byte, 16).ptr != first + 2)
            return std::nullopt;
        bytes += char(byte);
    }
    return bytes;
}

} // namespace

std::string scramblePassword(std::string_view text)
{
    if (printableOnly(text))
        return scrambled(text);
    std::string digits;
    for (char c : text)
        digits += hexByte(static_cast<unsigned char>(c));
    return EncodedMark + scrambled(digits);
}

std::string unscramblePassword(std::string_view text)
{
    if (!text.empty() && text.front() == EncodedMark) {
        if (std::optional<std::string> bytes = bytesFromHex(unscrambled(text.substr(1))))
            return *bytes;
    }
    return unscrambled(text);
}
