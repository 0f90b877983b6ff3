#include "news/read_state_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "news/byte_pair_search.h"
#include "text/line_end.h"
#include "text/textutil.h"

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
        return m_buffer[end] != '\r' || end + 1 < m_tail || m_eof || m_failed;
    };
    size_t length = 0;
    if (!lineEnd(length)) {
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

namespace {

constexpr size_t PieceSize = 128;
// The widest range a line may carry: m - n at most 32000.
constexpr int64_t MaxRangeSpan = 32000;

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

namespace {

// Collects a line's ranges in a local buffer and hands them to the output in
// large pieces: appending a few characters at a time to a string costs more
// than the formatting itself.
class RangeWriter {
public:
    explicit RangeWriter(std::string& out)
        : m_out(out)
    {
    }
    ~RangeWriter() { flush(); }
    void range(int32_t first, int32_t last)
    {
        if (m_used > sizeof m_buffer - 48)
            flush();
        char* p = m_buffer + m_used;
        *p++ = ' ';
        p = decimal(p, first);
        if (last != first) {
            *p++ = '-';
            p = decimal(p, last);
        }
        m_used = size_t(p - m_buffer);
    }
    void number(int32_t value) { m_used = size_t(decimal(m_buffer + m_used, value) - m_buffer); }
    void flush()
    {
        m_out.append(m_buffer, m_used);
        m_used = 0;
    }

private:
    // Writes `value` in decimal at `p` (at most 11 characters) and returns
    // the end: two digits per step from a table, the length known first.
    static char* decimal(char* p, int32_t value)
    {
        static constexpr char pairs[]
            = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
              "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
              "8081828384858687888990919293949596979899";
        uint32_t v = uint32_t(value);
        if (value < 0) {
            *p++ = '-';
            v = 0u - v;
        }
        // log10 from the bit length (1233 / 4096 is just above log10(2)),
        // corrected by one comparison; v | 1 has as many digits as v.
        static constexpr uint32_t powers[10]
            = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000 };
        uint32_t w = v | 1u;
        int guess = ((32 - __builtin_clz(w)) * 1233) >> 12;
        int length = guess + (w >= powers[guess] ? 1 : 0);
        char* end = p + length;
        char* q = end;
        while (v >= 100) {
            uint32_t pair = v % 100;
            v /= 100;
            q -= 2;
            std::memcpy(q, pairs + 2 * pair, 2);
        }
        if (v >= 10)
            std::memcpy(q - 2, pairs + 2 * v, 2);
        else
            q[-1] = char('0' + v);
        return end;
    }

    std::string& m_out;
    char m_buffer[4096];
    size_t m_used = 0;
};

} // namespace

bool appendReadStateLine(std::string& out, const GroupEntry& entry)
{
    const ReadState* state = entry.readState();
    const bool subscribed = entry.isSubscribed() && !entry.isSessionOnly();
    if (!subscribed && !state)
        return false;
    out += entry.name();
    out += subscribed ? " Y " : " N ";
    if (state) {
        RangeWriter writer(out);
        writer.number(state->readTo);
        // A run wider than the reader accepts is written as several ranges,
        // so the next start does not drop it.
        state->unread.forEachRun([&writer](int32_t first, int32_t last) {
            for (int64_t start = first; start <= last; start += MaxRangeSpan + 1)
                writer.range(int32_t(start), int32_t(start + MaxRangeSpan < last ? start + MaxRangeSpan : last));
        });
    }
    out += "\r\n";
    return true;
}
