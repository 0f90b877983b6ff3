#pragma once
// The reply buffer of INT 21h function E3h and the cursor that reads it.
#include <array>
#include <cstdint>
#include <string>

inline constexpr size_t ReplyRoom = 130; // offered to the shell
inline constexpr size_t ReplyReadLimit = 128; // bytes the program reads

// A length word (low byte first) holding 130, then the reply bytes.
struct ReplyBuffer {
    std::array<uint8_t, 2 + ReplyRoom> bytes { uint8_t(ReplyRoom & 0xFF), uint8_t(ReplyRoom >> 8) };
};

// Starts at the first reply byte; every byte read advances it, and bytes past
// the 128th read as 0. Numbers are stored high byte first.
class ReplyReader {
public:
    explicit ReplyReader(const ReplyBuffer& reply)
        : m_reply(reply)
    {
    }

    uint8_t byte();
    uint16_t word();
    uint32_t id();
    // The characters of an n-byte field up to its first zero byte; the cursor
    // then stands at the end of the field.
    std::string name(size_t n);

private:
    const ReplyBuffer& m_reply;
    size_t m_cursor = 0;
};
