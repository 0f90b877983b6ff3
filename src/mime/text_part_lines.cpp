#include "mime/text_part_lines.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "mime/hex_digits.h"
#include "mime/part_walk.h"

namespace {

enum class Charset { None, Utf8, Ascii, Latin1 };

bool charsetOf(GMimeObject* part, Charset& charset)
{
    GMimeContentType* type = g_mime_object_get_content_type(part);
    const char* name = type ? g_mime_content_type_get_parameter(type, "charset") : nullptr;
    if (!name)
        charset = Charset::None;
    else if (g_ascii_strcasecmp(name, "utf-8") == 0)
        charset = Charset::Utf8;
    else if (g_ascii_strcasecmp(name, "us-ascii") == 0)
        charset = Charset::Ascii;
    else if (g_ascii_strcasecmp(name, "iso-8859-1") == 0)
        charset = Charset::Latin1;
    else
        return false;
    return true;
}

// How many bytes at the start need no care: ASCII other than NUL, LF, CR
// and `special`, looked at eight at a time where the bytes allow.
size_t plainRun(const char* text, size_t size, char special)
{
    constexpr uint64_t Ones = 0x0101010101010101, Highs = 0x8080808080808080;
    auto holds = [](uint64_t bytes, unsigned char c) {
        const uint64_t x = bytes ^ (Ones * c);
        return ((x - Ones) & ~x & Highs) != 0;
    };
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t bytes;
        std::memcpy(&bytes, text + i, 8);
        if ((bytes & Highs) || holds(bytes, 0) || holds(bytes, '\n') || holds(bytes, '\r')
            || holds(bytes, static_cast<unsigned char>(special)))
            break;
    }
    for (; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x80 || byte == 0 || byte == '\n' || byte == '\r' || text[i] == special)
            break;
    }
    return i;
}

// Decoded bytes in, display lines out, as addText splits the library's text.
class LineSplitter {
public:
    LineSplitter(std::vector<std::string>& lines, Charset charset)
        : m_lines(lines)
        , m_first(lines.size())
        , m_charset(charset)
    {
    }

    // Bytes that are all plain (see plainRun).
    void addPlain(const char* bytes, size_t size)
    {
        m_line.append(bytes, size);
        m_begun = m_begun || size > 0;
    }

    // Any one byte; false when the text must be left to the library.
    bool addByte(unsigned char byte)
    {
        if (byte == 0) {
            m_ended = true;
            return true;
        }
        m_begun = true;
        if (byte == '\n')
            return endLine();
        if (byte < 0x80 || m_charset == Charset::None || m_charset == Charset::Utf8) {
            m_line += char(byte);
            return true;
        }
        if (m_charset == Charset::Ascii)
            return false;
        m_line += char(0xC0 | byte >> 6);
        m_line += char(0x80 | (byte & 0x3F));
        return true;
    }

    // The text ended at a NUL: nothing after it is text.
    bool ended() const { return m_ended; }

    bool finish() { return !m_begun || endLine(); }

    void discard() { m_lines.resize(m_first); }

private:
    bool endLine()
    {
        if (!m_line.empty() && m_line.back() == '\r')
            m_line.pop_back();
        // A line is whole here: a character is never split across one.
        if (m_charset == Charset::Utf8 && !g_utf8_validate(m_line.data(), gssize(m_line.size()), nullptr))
            return false;
        m_lines.push_back(m_line);
        m_line.clear();
        m_begun = false;
        return true;
    }

    std::vector<std::string>& m_lines;
    const size_t m_first;
    const Charset m_charset;
    std::string m_line;
    bool m_begun = false;
    bool m_ended = false;
};

bool splitPlain(std::string_view text, LineSplitter& out)
{
    for (size_t i = 0; i < text.size() && !out.ended();) {
        const size_t plain = plainRun(text.data() + i, text.size() - i, '\0');
        out.addPlain(text.data() + i, plain);
        i += plain;
        if (i < text.size() && !out.addByte(static_cast<unsigned char>(text[i++])))
            return false;
    }
    return true;
}

// Quoted-printable undone as the library's decoder undoes it: "=" and two
// hexadecimal digits is a byte, "=" before LF or CR LF is a soft break, any
// other "=" and the two bytes after it stay as they are, and an "=" with
// fewer than two bytes after it at the end is dropped.
bool splitQuotedPrintable(std::string_view text, LineSplitter& out)
{
    const size_t size = text.size();
    for (size_t i = 0; i < size && !out.ended();) {
        const size_t plain = plainRun(text.data() + i, size - i, '=');
        out.addPlain(text.data() + i, plain);
        i += plain;
        if (i == size)
            break;
        if (text[i] != '=') {
            if (!out.addByte(static_cast<unsigned char>(text[i++])))
                return false;
            continue;
        }
        if (i + 1 >= size)
            break;
        if (text[i + 1] == '\n') {
            i += 2;
            continue;
        }
        if (i + 2 >= size)
            break;
        const char first = text[i + 1], second = text[i + 2];
        i += 3;
        const int high = hexDigitValue(first), low = hexDigitValue(second);
        if (high >= 0 && low >= 0) {
            if (!out.addByte(static_cast<unsigned char>(high << 4 | low)))
                return false;
        } else if (!(first == '\r' && second == '\n')) {
            for (char c : { '=', first, second })
                if (!out.ended() && !out.addByte(static_cast<unsigned char>(c)))
                    return false;
        }
    }
    return true;
}

// The part's bytes as they stand in the message, when the library reads
// them from memory (it does for a message parsed from bytes); else nothing.
bool encodedBytes(GMimeDataWrapper* content, std::string_view& bytes)
{
    GMimeStream* stream = g_mime_data_wrapper_get_stream(content);
    if (!stream || !GMIME_IS_STREAM_MEM(stream))
        return false;
    GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
    if (!array)
        return false;
    const gint64 length = gint64(array->len);
    const gint64 start = std::clamp<gint64>(stream->bound_start, 0, length);
    const gint64 end = stream->bound_end < 0 ? length : std::clamp<gint64>(stream->bound_end, start, length);
    bytes = std::string_view(reinterpret_cast<const char*>(array->data) + start, size_t(end - start));
    return true;
}

} // namespace

bool appendCommonTextLines(GMimeTextPart* part, std::vector<std::string>& lines)
{
    Charset charset;
    GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(part));
    if (!content || !charsetOf(GMIME_OBJECT(part), charset))
        return false;
    LineSplitter out(lines, charset);
    bool read = false;
    switch (g_mime_data_wrapper_get_encoding(content)) {
    case GMIME_CONTENT_ENCODING_DEFAULT:
    case GMIME_CONTENT_ENCODING_7BIT:
    case GMIME_CONTENT_ENCODING_8BIT:
    case GMIME_CONTENT_ENCODING_BINARY:
    case GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE: {
        std::string_view bytes;
        if (!encodedBytes(content, bytes))
            return false;
        read = g_mime_data_wrapper_get_encoding(content) == GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE
            ? splitQuotedPrintable(bytes, out)
            : splitPlain(bytes, out);
        break;
    }
    default:
        read = splitPlain(decodedContent(GMIME_PART(part)), out);
        break;
    }
    if (read && out.finish())
        return true;
    out.discard();
    return false;
}
