/*
 * Turns byte strings into QString and back, testing at each non-ASCII byte whether a valid UTF-8
 * sequence starts there. The way back writes UTF-8 only, so a byte shown as Windows-1252 does not
 * return as it was.
 */
#include "framework/text_codec.h"

#include "text/windows1252.h"

namespace {

// Length of the valid UTF-8 sequence starting at i, or 0.
size_t utf8SequenceLength(std::string_view s, size_t i, char32_t& codePoint)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char lead = byte(i);
    size_t length;
    char32_t minimum;
    // C0 and C1 could only start overlong forms, so they are refused here.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > s.size())
        return 0;
    for (size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C2 BB gives 0x02, then 0x80 | 0x3B = 0xBB.
        codePoint = (codePoint << 6) | (byte(i + k) & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 decodes to 0, below 0x800), surrogates and values beyond
    // Unicode.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

QString displayText(std::string_view bytes)
{
    QString text;
    text.reserve(qsizetype(bytes.size()));
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
        char32_t codePoint = 0;
        if (size_t length = utf8SequenceLength(bytes, i, codePoint)) {
            text += QString::fromUcs4(&codePoint, 1);
            i += length;
            continue;
        }
        // Only this one byte is used up; the next is tested afresh as a possible lead.
        text += QChar(char16_t(windows1252Character(c)));
        ++i;
    }
    return text;
}

std::string bytesFromDisplay(const QString& text)
{
    return text.toStdString();
}

std::string cutUtf8(std::string bytes, size_t limit)
{
    if (bytes.size() <= limit)
        return bytes;
    // bytes[end] is the first byte dropped: "a" C2 BB cut to 2 finds BB there, steps back to C2
    // and keeps "a".
    size_t end = limit;
    // Back to the first byte of the sequence the cut would split.
    while (end > 0 && (static_cast<unsigned char>(bytes[end]) & 0xC0) == 0x80)
        --end;
    bytes.resize(end);
    return bytes;
}
