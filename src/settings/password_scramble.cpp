// The POP and NNTP passwords are stored scrambled so that a glance at
// NEWS.PRM does not reveal them. This is obfuscation, not encryption: the file
// itself is kept readable by its owner only.
#include "settings/settings_file.h"

#include <cstdint>

namespace {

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

} // namespace

std::string scramblePassword(std::string_view text)
{
    ScrambleSequence sequence;
    std::string out(text);
    for (char& c : out) {
        int p = static_cast<unsigned char>(c);
        c = char(((p + sequence.next() + 64) % 96) + 32);
    }
    return out;
}

std::string unscramblePassword(std::string_view text)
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
