/*
 * Hands out the lines of a text in memory or of an open file without needing room for the longest
 * line. A caller starts a line with nextLine, then takes the rest in place with takeRestOfLine or,
 * when that gives false, copies it with readPiece until the line has ended. m_inLine ties the
 * calls together: nextLine sets it, consuming the line clears it, and nextLine first skips
 * whatever was left unread. The file source keeps its unread bytes between m_head and m_tail of
 * one buffer and refills it as it runs out.
 */
#include "news/line_source.h"

#include <algorithm>
#include <cstring>

#include "text/line_end.h"

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

// The first CR or LF in [begin, stop), or stop.
const char* lineEndIn(const char* begin, const char* stop)
{
    return begin + findLineEnd(begin, size_t(stop - begin));
}

} // namespace

void StringLineSource::skipLine()
{
    bool ended = false;
    char scratch[4096];
    while (!ended)
        readPiece(scratch, sizeof scratch, ended);
}

// A line needs at least one byte, if only its line end: "a\n\n" gives "a" and an empty line, but
// no third one.
bool StringLineSource::nextLine()
{
    if (m_inLine)
        skipLine();
    if (m_position >= m_text.size())
        return false;
    m_inLine = true;
    return true;
}

bool StringLineSource::takeRestOfLine(std::string_view& line)
{
    // Only a line with its line end: the text may end without a NUL.
    size_t length = m_inLine ? findLineEnd(m_text.data() + m_position, m_text.size() - m_position) : 0;
    if (!m_inLine || m_position + length >= m_text.size())
        return false;
    line = m_text.substr(m_position, length);
    m_position += length;
    // Counted before the line end is stepped over, because the room is measured from that
    // character: for "ab\r\ncd" it is 4.
    m_afterLine = m_text.size() - m_position;
    if (m_text[m_position] == '\r' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '\n')
        ++m_position;
    ++m_position;
    m_inLine = false;
    return true;
}

size_t StringLineSource::readPiece(char* out, size_t max, bool& lineEnded)
{
    lineEnded = false;
    if (!m_inLine) {
        lineEnded = true;
        return 0;
    }
    size_t start = m_position;
    size_t stop = m_text.size() - m_position < max ? m_text.size() : m_position + max;
    m_position = size_t(lineEndIn(m_text.data() + start, m_text.data() + stop) - m_text.data());
    size_t taken = m_position - start;
    m_text.copy(out, taken, start);
    if (m_position >= m_text.size()) {
        lineEnded = true;
    } else if (isLineEnd(m_text[m_position])) {
        if (m_text[m_position] == '\r' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '\n')
            ++m_position;
        ++m_position;
        lineEnded = true;
    }
    if (lineEnded)
        m_inLine = false;
    return taken;
}

int FileLineSource::peekByte()
{
    if (m_head >= m_tail) {
        if (m_eof || m_failed)
            return EOF;
        m_head = 0;
        m_tail = std::fread(m_buffer.get(), 1, BufferSize, m_file);
        m_buffer[m_tail] = '\0';
        if (m_tail == 0) {
            if (std::ferror(m_file))
                m_failed = true;
            m_eof = true;
            return EOF;
        }
    }
    // Through unsigned char, so that byte 0xFF reads as 255 and not as EOF.
    return (unsigned char)m_buffer[m_head];
}

void FileLineSource::fillBuffer()
{
    const size_t left = m_tail - m_head;
    std::memmove(m_buffer.get(), m_buffer.get() + m_head, left);
    m_head = 0;
    m_tail = left;
    if (!m_eof && !m_failed) {
        const size_t wanted = BufferSize - left;
        const size_t got = std::fread(m_buffer.get() + left, 1, wanted, m_file);
        m_tail += got;
        // fread stops short only at the end of the file or on an error.
        if (got < wanted) {
            m_failed = std::ferror(m_file) != 0;
            m_eof = true;
        }
    }
    m_buffer[m_tail] = '\0';
}

// The view points into m_buffer and holds only until the source is read again, since a refill
// overwrites those bytes. On false the buffer may have been moved and refilled, but m_head still
// stands at the same character.
bool FileLineSource::takeRestOfLine(std::string_view& line)
{
    if (!m_inLine)
        return false;
    // The line is whole when its end is in the buffer (with the LF that may
    // follow a CR) or the file ends with the buffer.
    auto lineEnd = [this](size_t& length) {
        // The buffer has room after its last byte.
        length = findLineEndWithRoom(m_buffer.get() + m_head, m_tail - m_head);
        const size_t end = m_head + length;
        if (end == m_tail)
            return m_eof || m_failed;
        // A CR as the last byte in the buffer leaves open whether an LF follows; if the line were
        // taken now, that LF would come back as an empty line.
        return m_buffer[end] != '\r' || end + 1 < m_tail || m_eof || m_failed;
    };
    size_t length = 0;
    if (!lineEnd(length)) {
        // The unread part already fills the buffer, so no refill can show more of the line;
        // readPiece has to copy it.
        if (m_tail - m_head >= BufferSize)
            return false;
        fillBuffer();
        if (!lineEnd(length))
            return false;
    }
    line = std::string_view(m_buffer.get() + m_head, length);
    m_head += length;
    if (m_head < m_tail) {
        const bool carriageReturn = m_buffer[m_head] == '\r';
        ++m_head;
        if (carriageReturn && m_head < m_tail && m_buffer[m_head] == '\n')
            ++m_head;
    }
    m_inLine = false;
    return true;
}

void FileLineSource::skipLine()
{
    bool ended = false;
    char scratch[4096];
    while (!ended)
        readPiece(scratch, sizeof scratch, ended);
}

bool FileLineSource::nextLine()
{
    if (m_inLine)
        skipLine();
    if (peekByte() == EOF)
        return false;
    m_inLine = true;
    return true;
}

size_t FileLineSource::readPiece(char* out, size_t max, bool& lineEnded)
{
    lineEnded = false;
    if (!m_inLine) {
        lineEnded = true;
        return 0;
    }
    size_t taken = 0;
    // A line may run over several buffers. When it fills max exactly its end is still unread:
    // "abcd\n" with max 4 gives 4 characters without lineEnded, and the next call gives 0 with it.
    while (taken < max) {
        if (m_head >= m_tail && peekByte() == EOF) {
            lineEnded = true;
            break;
        }
        // Copy the plain bytes of the buffer in one step.
        const char* begin = m_buffer.get() + m_head;
        const char* stop = begin + std::min(m_tail - m_head, max - taken);
        const char* p = lineEndIn(begin, stop);
        size_t count = size_t(p - begin);
        std::memcpy(out + taken, begin, count);
        taken += count;
        m_head += count;
        if (p < stop) {
            bool carriageReturn = *p == '\r';
            dropByte();
            // peekByte may refill the buffer, after which p no longer points at the line end; that
            // is why the CR was noted first.
            if (carriageReturn && peekByte() == '\n')
                dropByte();
            lineEnded = true;
            break;
        }
    }
    if (lineEnded)
        m_inLine = false;
    return taken;
}
