#include "news/group_line_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "news/byte_pair_search.h"
#include "news/read_state_line.h"
#include "text/textutil.h"

namespace {

constexpr size_t PieceSize = 128;

struct ScannedNumber {
    int32_t value = 0;
    bool consumed = false; // anything at all was taken
};

// The number at `p` (at most `end`, where the NUL is); false when the
// buffer ends before the number and its blanks do and more of the line
// is to come (`lineInBuffer` false).
// Inlined: it is the reader's inner loop, and the constant `lineInBuffer`
// of a whole line folds away.
[[gnu::always_inline]] inline bool scanNumber(const char*& p, const char* end, bool lineInBuffer, ScannedNumber& number)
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

    using Number = ScannedNumber;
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

std::string rangeReport(std::string_view name, int32_t n, int32_t m, int32_t readTo)
{
    return std::string(name) + ": error in NEWS.INI (" + numberText(n) + "-" + numberText(m)
        + ") readto = " + numberText(readTo);
}

} // namespace

namespace {

// What both ways of reading a line share: the checks of a range and its
// entry into the unread set. Ranges that come in ascending order, as a save
// writes them, go straight into the packed set; the first that does not
// moves what was built into the blocks of `unread`, and the rest of the line
// goes there too.
class RangeSink {
public:
    RangeSink(ArticleSet& unread, ArticleSet::PackedBuilder& builder, const GroupEntry& entry, int32_t readTo,
        std::vector<std::string>& reports)
        : m_unread(unread)
        , m_builder(builder)
        , m_entry(entry)
        , m_readTo(readTo)
        , m_reports(reports)
    {
    }
    [[gnu::always_inline]] void range(int32_t n, int32_t m)
    {
        // Numbers below 1 are no article numbers; the set never holds them.
        if (n <= 0 || m <= 0 || m < n || int64_t(m) - int64_t(n) > MaxRangeSpan)
            badRange(n, m);
        else if (m_packing && m_builder.follows(n)) {
            if (!m_builder.append(n, m))
                setFull();
        } else
            addToBlocks(n, m);
    }
    // range for each of `count` ranges in turn; those the packed set takes
    // as they come go to it in one pass.
    void ranges(const int32_t* firsts, const int32_t* lasts, size_t count)
    {
        for (size_t next = 0; next < count; ++next) {
            if (m_packing)
                next += m_builder.appendEach(firsts + next, lasts + next, count - next, int32_t(MaxRangeSpan));
            if (next < count)
                range(firsts[next], lasts[next]);
        }
    }
    // The entry's set: packed, as built or from the blocks.
    void finish(ArticleSet& into)
    {
        if (m_packing)
            m_builder.finishInto(into);
        else
            into.packFrom(m_unread);
    }
    // Text that is no number at all: reported once, and the caller drops the
    // rest of the line, so the reader never stalls on it.
    void noNumber() { m_reports.push_back(rangeReport(m_entry.name(), 0, 0, m_readTo)); }

private:
    [[gnu::noinline]] void addToBlocks(int32_t n, int32_t m)
    {
        if (m_packing) {
            m_builder.replayInto(m_unread);
            m_packing = false;
        }
        if (!m_unread.addRange(n, m))
            setFull();
    }
    [[gnu::noinline]] void badRange(int32_t n, int32_t m)
    {
        m_reports.push_back(rangeReport(m_entry.name(), n, m, m_readTo));
    }
    [[gnu::noinline]] void setFull()
    {
        if (!m_memoryReported)
            m_reports.push_back("Memory low - unable to complete operation");
        m_memoryReported = true;
    }

    ArticleSet& m_unread;
    ArticleSet::PackedBuilder& m_builder;
    bool m_packing = true;
    const GroupEntry& m_entry;
    int32_t m_readTo;
    std::vector<std::string>& m_reports;
    bool m_memoryReported = false;
};

const char* skipSpaces(const char* p)
{
    while (*p == ' ')
        ++p;
    return p;
}

// The word at p up to the next blank or `end`; with `roomAfter`, the
// PlainRangesReadAhead bytes from `end` on may be loaded.
std::string_view wordAt(const char* p, const char* end, bool roomAfter)
{
    if (roomAfter)
        return std::string_view(p, firstOfPairWithRoom(p, size_t(end - p), ' ', ' '));
    const void* blank = std::memchr(p, ' ', size_t(end - p));
    return std::string_view(p, size_t((blank ? static_cast<const char*>(blank) : end) - p));
}

} // namespace

// The entry of a line, with its read state when the line gives one; the
// ranges then go into the kept builder or set, which have long had the room
// they need, and the entry takes its packed runs.
std::unique_ptr<GroupEntry> GroupLineReader::startEntry(std::string_view name, bool subscribed, int32_t readTo)
{
    auto entry = readTo > 0 ? GroupEntry::withReadState(name) : GroupEntry::make(name);
    entry->setSubscribed(subscribed);
    if (readTo <= 0)
        return entry;
    entry->readState()->readTo = readTo;
    m_unread.clearKeepingRoom();
    m_packed.clear();
    return entry;
}

std::unique_ptr<GroupEntry> GroupLineReader::readWhole(
    std::string_view line, bool roomAfter, bool defaultSubscribed, std::vector<std::string>& reports)
{
    // The character after the line is CR, LF or NUL: it ends every blank
    // and digit loop as the NUL after a piece does.
    const char* p = skipSpaces(line.data());
    const char* const end = line.data() + line.size();
    const std::string_view name = wordAt(p, end, roomAfter);
    if (name.empty())
        return nullptr;
    p = skipSpaces(p + name.size());

    bool subscribed = defaultSubscribed;
    if (p < end && (*p == 'N' || *p == 'Y')) {
        const std::string_view word = wordAt(p, end, roomAfter);
        subscribed = word == "Y";
        p = skipSpaces(p + word.size());
    }

    ScannedNumber number;
    scanNumber(p, end, true, number);
    const int32_t readTo = number.value;
    auto entry = startEntry(name, subscribed, readTo);
    if (readTo <= 0)
        return entry;
    ReadState& state = *entry->readState();
    RangeSink sink(m_unread, m_packed, *entry, readTo, reports);
    if (p < end && uint32_t((unsigned char)*p) - '0' <= 9) {
        int32_t firsts[PlainRangesBatch], lasts[PlainRangesBatch];
        for (bool more = true; more;) {
            const PlainRangesScan scan = scanPlainRanges(p, size_t(end - p), roomAfter, firsts, lasts);
            sink.ranges(firsts, lasts, scan.count);
            p += scan.taken;
            more = scan.more;
        }
    }
    while (p < end) {
        ScannedNumber first, second;
        scanNumber(p, end, true, first);
        if (*p == '-') {
            ++p;
            scanNumber(p, end, true, second);
        } else if (!first.consumed) {
            sink.noNumber();
            break;
        } else {
            second = first;
        }
        sink.range(first.value, second.value);
    }
    sink.finish(state.unread);
    return entry;
}

std::unique_ptr<GroupEntry> GroupLineReader::read(
    LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports)
{
    // A line the source holds whole is read where it lies.
    std::string_view line;
    if (source.takeRestOfLine(line))
        return readWhole(line, source.roomAfterLine(), defaultSubscribed, reports);

    PieceReader reader(source);
    reader.skipBlanks();
    std::string name = reader.takeWord(MaxText);
    if (name.empty())
        return nullptr;

    reader.skipBlanks();
    char c = reader.peek();
    bool subscribed = defaultSubscribed;
    if (c == 'N' || c == 'Y')
        subscribed = reader.takeWord(MaxText) == "Y";

    reader.skipBlanks();
    int32_t readTo = reader.takeNumber().value;
    auto entry = startEntry(name, subscribed, readTo);
    if (readTo <= 0)
        return entry;
    ReadState& state = *entry->readState();
    RangeSink sink(m_unread, m_packed, *entry, readTo, reports);
    while (!reader.atEnd()) {
        int32_t n = 0, m = 0;
        if (!reader.takeRangeInPiece(n, m)) {
            ScannedNumber first = reader.takeNumber();
            n = m = first.value;
            if (reader.peek() == '-') {
                reader.drop();
                m = reader.takeNumber().value;
            } else if (!first.consumed) {
                sink.noNumber();
                break;
            }
        }
        sink.range(n, m);
    }
    sink.finish(state.unread);
    return entry;
}

std::unique_ptr<GroupEntry> readGroupLine(LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports)
{
    GroupLineReader reader;
    return reader.read(source, defaultSubscribed, reports);
}

std::unique_ptr<GroupEntry> parseGroupLine(
    std::string_view line, bool defaultSubscribed, std::vector<std::string>& reports)
{
    StringLineSource source(line);
    if (!source.nextLine())
        return nullptr;
    return readGroupLine(source, defaultSubscribed, reports);
}
