#include "news/read_state_file.h"

#include <cstdint>

#include "settings/textutil.h"

bool StringLineSource::nextLine()
{
    if (m_inLine) {
        bool ended = false;
        std::string rest;
        while (!ended) {
            rest.clear();
            readPiece(rest, 4096, ended);
        }
    }
    if (m_position >= m_text.size())
        return false;
    m_inLine = true;
    return true;
}

void StringLineSource::readPiece(std::string& out, size_t max, bool& lineEnded)
{
    lineEnded = false;
    if (!m_inLine) {
        lineEnded = true;
        return;
    }
    size_t taken = 0;
    while (taken < max && m_position < m_text.size()) {
        char c = m_text[m_position];
        if (c == '\n' || c == '\r')
            break;
        out += c;
        ++m_position;
        ++taken;
    }
    if (m_position >= m_text.size()) {
        lineEnded = true;
    } else if (m_text[m_position] == '\n' || m_text[m_position] == '\r') {
        if (m_text[m_position] == '\r' && m_position + 1 < m_text.size() && m_text[m_position + 1] == '\n')
            ++m_position;
        ++m_position;
        lineEnded = true;
    }
    if (lineEnded)
        m_inLine = false;
}

int FileLineSource::peekByte()
{
    if (m_head >= m_tail) {
        if (m_eof || m_failed)
            return EOF;
        m_head = 0;
        m_tail = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
        if (m_tail == 0) {
            if (std::ferror(m_file))
                m_failed = true;
            m_eof = true;
            return EOF;
        }
    }
    return (unsigned char)m_buffer[m_head];
}

bool FileLineSource::nextLine()
{
    if (m_inLine) {
        bool ended = false;
        std::string rest;
        while (!ended) {
            rest.clear();
            readPiece(rest, sizeof m_buffer, ended);
        }
    }
    if (peekByte() == EOF)
        return false;
    m_inLine = true;
    return true;
}

void FileLineSource::readPiece(std::string& out, size_t max, bool& lineEnded)
{
    lineEnded = false;
    if (!m_inLine) {
        lineEnded = true;
        return;
    }
    size_t taken = 0;
    while (taken < max) {
        if (m_head >= m_tail && peekByte() == EOF) {
            lineEnded = true;
            break;
        }
        // Copy the plain bytes of the buffer in one step.
        size_t start = m_head;
        while (m_head < m_tail && taken < max && m_buffer[m_head] != '\n' && m_buffer[m_head] != '\r') {
            ++m_head;
            ++taken;
        }
        out.append(m_buffer + start, m_head - start);
        if (m_head < m_tail && (m_buffer[m_head] == '\n' || m_buffer[m_head] == '\r')) {
            bool carriageReturn = m_buffer[m_head] == '\r';
            dropByte();
            if (carriageReturn && peekByte() == '\n')
                dropByte();
            lineEnded = true;
            break;
        }
    }
    if (lineEnded)
        m_inLine = false;
}

namespace {

constexpr size_t PieceSize = 128;
// The widest range a line may carry: m - n at most 32000.
constexpr int64_t MaxRangeSpan = 32000;
constexpr size_t RefillBelow = 127;

// The unread part of the current line, topped up from the source before each
// word or number is taken.
class PieceReader {
public:
    explicit PieceReader(LineSource& source)
        : m_source(source)
    {
    }

    void refill()
    {
        if (m_ended || m_buffer.size() - m_position >= RefillBelow)
            return;
        m_buffer.erase(0, m_position);
        m_position = 0;
        m_source.readPiece(m_buffer, PieceSize, m_ended);
    }
    bool atEnd()
    {
        refill();
        return m_position >= m_buffer.size();
    }
    void drop() { ++m_position; }
    char peek()
    {
        refill();
        return m_position < m_buffer.size() ? m_buffer[m_position] : '\0';
    }
    // True when a blank was skipped.
    bool skipBlanks()
    {
        bool skipped = false;
        while (!atEnd() && m_buffer[m_position] == ' ') {
            ++m_position;
            skipped = true;
        }
        return skipped;
    }
    // The word up to the next blank; only its first `limit` characters are kept.
    std::string takeWord(size_t limit)
    {
        std::string word;
        while (!atEnd() && m_buffer[m_position] != ' ') {
            if (word.size() < limit)
                word += m_buffer[m_position];
            ++m_position;
        }
        return word;
    }

    struct Number {
        int32_t value = 0;
        bool consumed = false; // anything at all was taken
    };
    // An optional "-", blanks, decimal digits, blanks; no digits give 0.
    Number takeNumber()
    {
        Number number;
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
        while (!atEnd() && m_buffer[m_position] >= '0' && m_buffer[m_position] <= '9') {
            value = value * 10u + uint32_t(m_buffer[m_position] - '0');
            ++m_position;
            digits = true;
        }
        if (digits) {
            number.consumed = true;
            skipBlanks();
            number.value = int32_t(negative ? 0u - value : value);
        }
        return number;
    }

private:
    LineSource& m_source;
    std::string m_buffer;
    size_t m_position = 0;
    bool m_ended = false;
};

std::string rangeReport(const std::string& name, int32_t n, int32_t m, int32_t readTo)
{
    return name + ": error in NEWS.INI (" + numberText(n) + "-" + numberText(m) + ") readto = "
        + numberText(readTo);
}

} // namespace

std::unique_ptr<GroupEntry> readGroupLine(LineSource& source, bool defaultSubscribed,
    std::vector<std::string>& reports)
{
    PieceReader reader(source);
    reader.skipBlanks();
    std::string name = reader.takeWord(MaxText);
    if (name.empty())
        return nullptr;
    auto entry = std::make_unique<GroupEntry>(std::move(name));

    reader.skipBlanks();
    char c = reader.peek();
    bool subscribed = defaultSubscribed;
    if (c == 'N' || c == 'Y')
        subscribed = reader.takeWord(MaxText) == "Y";
    entry->setSubscribed(subscribed);

    reader.skipBlanks();
    int32_t readTo = reader.takeNumber().value;
    if (readTo <= 0)
        return entry;
    ReadState& state = entry->ensureReadState();
    state.readTo = readTo;

    bool memoryReported = false;
    while (!reader.atEnd()) {
        PieceReader::Number first = reader.takeNumber();
        int32_t n = first.value, m = n;
        if (reader.peek() == '-') {
            reader.drop();
            m = reader.takeNumber().value;
        } else if (!first.consumed) {
            // Text that is no number at all: report it once and drop the rest
            // of the line, so the reader never stalls on it.
            reports.push_back(rangeReport(entry->name(), 0, 0, readTo));
            break;
        }
        // Numbers below 1 are no article numbers; the set never holds them.
        if (n <= 0 || m <= 0 || m < n || int64_t(m) - int64_t(n) > MaxRangeSpan) {
            reports.push_back(rangeReport(entry->name(), n, m, readTo));
            continue;
        }
        if (!state.unread.addRange(n, m) && !memoryReported) {
            reports.push_back("Memory low - unable to complete operation");
            memoryReported = true;
        }
    }
    return entry;
}

std::unique_ptr<GroupEntry> parseGroupLine(std::string_view line, bool defaultSubscribed,
    std::vector<std::string>& reports)
{
    StringLineSource source(line);
    if (!source.nextLine())
        return nullptr;
    return readGroupLine(source, defaultSubscribed, reports);
}

bool appendReadStateLine(std::string& out, const GroupEntry& entry)
{
    const ReadState* state = entry.readState();
    if (!entry.isSubscribed() && !state)
        return false;
    out += entry.name();
    out += entry.isSubscribed() ? " Y " : " N ";
    if (state) {
        out += numberText(state->readTo);
        // A run wider than the reader accepts is written as several ranges,
        // so the next start does not drop it.
        state->unread.forEachRun([&out](int32_t first, int32_t last) {
            for (int64_t start = first; start <= last; start += MaxRangeSpan + 1) {
                int64_t end = start + MaxRangeSpan < last ? start + MaxRangeSpan : last;
                out += ' ';
                out += numberText(int32_t(start));
                if (end != start) {
                    out += '-';
                    out += numberText(int32_t(end));
                }
            }
        });
    }
    out += "\r\n";
    return true;
}
