#include "news/read_state_writer.h"

#include <cstdint>
#include <cstring>
#include <iterator>

#include "news/read_state_line.h"
#include "text/textutil.h"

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
