/*
 * Every read goes through byte(), so the limit and the cursor are handled in one place.
 */
#include "netware/reply_reader.h"

uint8_t ReplyReader::byte()
{
    // The 2 skips the length word.
    uint8_t value = m_cursor < ReplyReadLimit ? m_reply.bytes[2 + m_cursor] : 0;
    ++m_cursor;
    return value;
}

uint16_t ReplyReader::word()
{
    // Read in its own statement, as C++ does not fix the order of two byte() calls within one
    // expression.
    uint16_t high = byte();
    return uint16_t((high << 8) | byte());
}

uint32_t ReplyReader::id()
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | byte();
    return value;
}

std::string ReplyReader::name(size_t n)
{
    std::string text;
    bool ended = false;
    for (size_t i = 0; i < n; ++i) {
        // Bytes after the zero are still read, so that the next field starts in the right place.
        uint8_t c = byte();
        if (c == 0)
            ended = true;
        if (!ended)
            text += char(c);
    }
    return text;
}
