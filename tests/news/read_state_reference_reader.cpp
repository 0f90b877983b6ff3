// The NEWS.INI line reader as it was before it learnt to take a whole line
// from its source in one step: it reads only through LineSource::readPiece,
// into the frozen unread set. The differential tests hold the current reader
// to its results.
#include "read_state_reference_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/textutil.h"

namespace {

constexpr size_t PieceSize = 128;
// The widest range a line may carry: m - n at most 32000.
constexpr int64_t MaxRangeSpan = 32000;

// The unread part of the current line, topped up from the source in pieces
// of 128 characters whenever a word or number needs more of it. A NUL after
// the piece's last character ends the digit and blank loops without a bounds
// test; a NUL inside the line stops them too and is told apart by position.
class PieceReader {
public:
    explicit PieceReader(LineSource& source)
        : m_source(source)
    {
    }

    bool atEnd()
    {
        if (m_position < m_size)
            return false;
        refill();
        return m_position >= m_size;
    }
    void drop() { ++m_position; }
    char peek() { return atEnd() ? '\0' : m_buffer[m_position]; }
    // True when a blank was skipped.
    bool skipBlanks()
    {
        bool skipped = false;
        while (!atEnd()) {
            const char* p = m_buffer + m_position;
            const char* start = p;
            while (*p == ' ')
                ++p;
            skipped = skipped || p != start;
            m_position = size_t(p - m_buffer);
            if (m_position < m_size)
                break;
        }
        return skipped;
    }
    // The word up to the next blank; only its first `limit` characters are kept.
    std::string takeWord(size_t limit)
    {
        std::string word;
        while (!atEnd()) {
            size_t start = m_position;
            const void* blank = std::memchr(m_buffer + start, ' ', m_size - start);
            m_position = blank ? size_t(static_cast<const char*>(blank) - m_buffer) : m_size;
            size_t room = limit - std::min(limit, word.size());
            word.append(m_buffer + start, std::min(room, m_position - start));
            if (m_position < m_size)
                break;
        }
        return word;
    }

    struct Number {
        int32_t value = 0;
        bool consumed = false; // anything at all was taken
    };
    // An optional "-", blanks, decimal digits, blanks; no digits give 0.
    // Digits beyond what 32 bits hold wrap around.
    Number takeNumber()
    {
        Number number;
        if (takeNumberInPiece(number))
            return number;
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            ++m_position;
            number.consumed = true;
        }
        if (skipBlanks())
            number.consumed = true;
        uint32_t value = 0;
        bool digits = false;
        while (!atEnd()) {
            const char* p = m_buffer + m_position;
            const char* start = p;
            for (uint32_t digit; (digit = uint32_t((unsigned char)*p) - '0') <= 9; ++p)
                value = value * 10u + digit;
            digits = digits || p != start;
            m_position = size_t(p - m_buffer);
            if (m_position < m_size)
                break;
        }
        if (digits) {
            number.consumed = true;
            skipBlanks();
            number.value = int32_t(negative ? 0u - value : value);
        }
        return number;
    }

    // A range "n" or "n-m" that begins with digits and ends (with its blanks)
    // inside the buffer, taken in one pass after topping the buffer up. False, with nothing consumed, for
    // anything else: the caller then takes it number by number.
    bool takeRangeInPiece(int32_t& n, int32_t& m)
    {
        topUp();
        const char* p = m_buffer + m_position;
        const char* end = m_buffer + m_size;
        if (p >= end || uint32_t((unsigned char)*p) - '0' > 9)
            return false;
        Number first, second;
        if (!scanNumber(p, end, m_ended, first))
            return false;
        if (*p == '-') {
            ++p;
            if ((p >= end && !m_ended) || !scanNumber(p, end, m_ended, second))
                return false;
        } else {
            second = first;
        }
        n = first.value;
        m = second.value;
        m_position = size_t(p - m_buffer);
        return true;
    }

private:
    // takeNumber for the usual case, a number that ends (with its blanks)
    // before the piece does: nothing is consumed and false is returned when
    // the piece ends first, and takeNumber then starts over piece by piece.
    bool takeNumberInPiece(Number& number)
    {
        const char* p = m_buffer + m_position;
        if (p >= m_buffer + m_size || !scanNumber(p, m_buffer + m_size, m_ended, number))
            return false;
        m_position = size_t(p - m_buffer);
        return true;
    }
    // The number at `p` (at most `end`, where the NUL is); false when the
    // buffer ends before the number and its blanks do and more of the line
    // is to come (`lineInBuffer` false).
    static bool scanNumber(const char*& p, const char* end, bool lineInBuffer, Number& number)
    {
        const char* q = p;
        bool negative = *q == '-';
        if (negative)
            ++q;
        const char* blanks = q;
        while (*q == ' ')
            ++q;
        const char* digits = q;
        uint32_t value = 0;
        for (uint32_t digit; (digit = uint32_t((unsigned char)*q) - '0') <= 9; ++q)
            value = value * 10u + digit;
        if (q == digits) {
            if (q >= end && !lineInBuffer)
                return false;
            number.consumed = negative || q != blanks;
            number.value = 0;
        } else {
            while (*q == ' ')
                ++q;
            if (q >= end && !lineInBuffer)
                return false;
            number.consumed = true;
            number.value = int32_t(negative ? 0u - value : value);
        }
        p = q;
        return true;
    }

    void refill()
    {
        m_position = m_size = 0;
        if (!m_ended)
            m_size = m_source.readPiece(m_buffer, PieceSize, m_ended);
        m_buffer[m_size] = '\0';
    }
    // Reads the next piece behind what is left when that is fewer than 127
    // characters, so a range of up to 127 characters is whole in the buffer
    // (which then holds at most 254).
    void topUp()
    {
        size_t left = m_size - m_position;
        if (m_ended || left >= PieceSize - 1)
            return;
        std::memmove(m_buffer, m_buffer + m_position, left);
        m_position = 0;
        m_size = left + m_source.readPiece(m_buffer + left, PieceSize, m_ended);
        m_buffer[m_size] = '\0';
    }

    LineSource& m_source;
    char m_buffer[2 * PieceSize - 1] = {};
    size_t m_position = 0, m_size = 0;
    bool m_ended = false;
};

std::string rangeReport(const std::string& name, int32_t n, int32_t m, int32_t readTo)
{
    return name + ": error in NEWS.INI (" + numberText(n) + "-" + numberText(m) + ") readto = " + numberText(readTo);
}

} // namespace

std::unique_ptr<ReferenceEntry> referenceReadGroupLine(
    LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports)
{
    PieceReader reader(source);
    reader.skipBlanks();
    std::string name = reader.takeWord(MaxText);
    if (name.empty())
        return nullptr;
    auto entry = std::make_unique<ReferenceEntry>();
    entry->name = name.substr(0, MaxText);

    reader.skipBlanks();
    char c = reader.peek();
    bool subscribed = defaultSubscribed;
    if (c == 'N' || c == 'Y')
        subscribed = reader.takeWord(MaxText) == "Y";
    entry->subscribed = subscribed;

    reader.skipBlanks();
    int32_t readTo = reader.takeNumber().value;
    if (readTo <= 0)
        return entry;
    entry->hasState = true;
    entry->readTo = readTo;

    bool memoryReported = false;
    while (!reader.atEnd()) {
        int32_t n = 0, m = 0;
        if (!reader.takeRangeInPiece(n, m)) {
            PieceReader::Number first = reader.takeNumber();
            n = m = first.value;
            if (reader.peek() == '-') {
                reader.drop();
                m = reader.takeNumber().value;
            } else if (!first.consumed) {
                // Text that is no number at all: report it once and drop the
                // rest of the line, so the reader never stalls on it.
                reports.push_back(rangeReport(entry->name, 0, 0, readTo));
                break;
            }
        }
        // Numbers below 1 are no article numbers; the set never holds them.
        if (n <= 0 || m <= 0 || m < n || int64_t(m) - int64_t(n) > MaxRangeSpan) {
            reports.push_back(rangeReport(entry->name, n, m, readTo));
            continue;
        }
        if (!entry->unread.addRange(n, m) && !memoryReported) {
            reports.push_back("Memory low - unable to complete operation");
            memoryReported = true;
        }
    }
    return entry;
}
