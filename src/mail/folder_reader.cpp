/*
 * Hands out lines from a block buffer while tracking their place in the file. The bytes from
 * m_start to m_end are unread and m_offset is the file position of m_start, so the two must
 * advance together: seek subtracts them to find where the block begins.
 */
#include "mail/folder_reader.h"

#include "text/line_end.h"
#include "text/textutil.h"

#include <cstring>

FolderReader::FolderReader(FILE* file, size_t bufferSize)
    : m_file(file)
    , m_buffer(bufferSize < 16 ? 16 : bufferSize)
{
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    // Counting starts at the stream's current position, or at 0 when ftell fails.
    long at = std::ftell(m_file);
    m_offset = at < 0 ? 0 : at;
}

bool FolderReader::fill()
{
    // Unread bytes are never overwritten, so atEnd can be called repeatedly without losing data.
    if (m_start < m_end)
        return true;
    m_start = m_end = 0;
    if (m_eof || m_failed)
        return false;
    size_t got = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
    if (got == 0) {
        if (std::ferror(m_file))
            m_failed = true;
        else
            m_eof = true;
        return false;
    }
    m_end = got;
    return true;
}

bool FolderReader::readLine(std::string& line, size_t limit)
{
    line.clear();
    for (;;) {
        // Text gathered before the end of the file stays in line, so a last line without a line
        // end is still returned.
        if (!fill())
            return !m_failed;
        const char* start = m_buffer.data() + m_start;
        size_t available = m_end - m_start;
        const size_t length = findLineEnd(start, available);
        const bool cr = length < available && start[length] == '\r';
        const bool lf = length < available && start[length] == '\n';
        // Only the copy is limited: with limit 5, a 12-byte line yields 5 bytes but moves the
        // offset by 12.
        if (line.size() < limit)
            line.append(start, std::min(length, limit - line.size()));
        m_start += length;
        m_offset += int64_t(length);
        if (cr) {
            ++m_start;
            ++m_offset;
            // The LF of a CR LF may sit in the next block.
            if (fill() && m_buffer[m_start] == '\n') {
                ++m_start;
                ++m_offset;
            }
            return !m_failed;
        }
        if (lf) {
            ++m_start;
            ++m_offset;
            return true;
        }
    }
}

bool FolderReader::atEnd()
{
    return !fill();
}

bool FolderReader::seek(int64_t offset)
{
    if (offset < 0)
        return false;
    // Within the block already read (the next message of a compress usually
    // is): move inside it instead of reading it again.
    int64_t blockStart = m_offset - int64_t(m_start);
    // A block of 4096 bytes starting at 4096 serves offsets 4096 to 8191. At the end of the file
    // m_end is 0, so no offset matches and the seek below clears m_eof.
    if (!m_failed && offset >= blockStart && offset < blockStart + int64_t(m_end)) {
        m_start = size_t(offset - blockStart);
        m_offset = offset;
        return true;
    }
    if (fseeko(m_file, off_t(offset), SEEK_SET) != 0)
        return false;
    m_start = m_end = 0;
    m_offset = offset;
    m_eof = false;
    std::clearerr(m_file);
    m_failed = false;
    return true;
}
