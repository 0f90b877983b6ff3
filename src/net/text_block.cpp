#include "net/text_block.h"

#include <algorithm>

#include "net/connection.h"
#include "net/protocol_trace.h"

namespace {

// A line of the trace keeps at most this much of a longer line.
constexpr size_t TraceLimit = 8192;

} // namespace

TextBlockReader::TextBlockReader(Connection& connection, LineTrace trace)
    : m_connection(connection)
    , m_trace(trace)
{
}

// Reads the next part of the current line (at most 255 characters) into
// m_pending, which is empty when this is called. False, with m_result set,
// when it did not come.
bool TextBlockReader::fetch()
{
    // Not connected, readLine would answer "580 Not connected" as if it were
    // a line, again and again: the block is lost instead.
    if (m_connection.endpoint().state != EndpointState::Connected) {
        m_result = BlockRead::Lost;
        traceLine();
        return false;
    }
    bool complete = false;
    if (!m_connection.readLine(m_pending, MaxText, complete)) {
        m_pending.clear();
        if (m_connection.endpoint().state == EndpointState::Connected) {
            m_result = BlockRead::TimedOut;
            m_connection.close();
        } else {
            m_result = BlockRead::Lost;
        }
        traceLine();
        return false;
    }
    m_lineEnded = complete;
    if (m_trace == LineTrace::On && traceOn()) {
        m_traced.append(m_pending, 0, TraceLimit - std::min(TraceLimit, m_traced.size()));
        if (complete)
            traceLine();
    }
    return true;
}

void TextBlockReader::traceLine()
{
    // A line cut off by a failure is traced as far as it came.
    if (m_trace == LineTrace::On && traceOn() && (m_lineEnded || !m_traced.empty()))
        traceReceived(m_traced);
    m_traced.clear();
}

BlockRead TextBlockReader::readPiece(TextPiece& piece, size_t max)
{
    piece.text.clear();
    piece.lineStart = m_atLineStart;
    piece.complete = false;
    if (m_result != BlockRead::Line)
        return m_result;
    if (m_atLineStart) {
        if (!fetch())
            return m_result;
        if (m_lineEnded && m_pending == ".") {
            m_result = BlockRead::End;
            return m_result;
        }
        if (m_pending.starts_with(".."))
            m_pending.erase(0, 1);
        m_atLineStart = false;
    }
    const size_t count = std::min(std::max<size_t>(max, 1), m_pending.size());
    piece.text.assign(m_pending, 0, count);
    m_pending.erase(0, count);
    // Look ahead when the piece used up what came: a line that ends right
    // here is then known to end with this piece. A failure of that read is
    // answered by the next call; this piece did come.
    if (m_pending.empty() && !m_lineEnded && !fetch())
        return BlockRead::Line;
    piece.complete = m_pending.empty() && m_lineEnded;
    if (piece.complete) {
        m_atLineStart = true;
        m_lineEnded = false;
    }
    return BlockRead::Line;
}

BlockRead TextBlockReader::readLine(std::string& line, size_t limit)
{
    line.clear();
    TextPiece piece;
    do {
        const BlockRead read = readPiece(piece);
        if (read != BlockRead::Line) {
            line.clear();
            return read;
        }
        if (line.size() < limit)
            line.append(piece.text, 0, limit - line.size());
    } while (!piece.complete);
    return BlockRead::Line;
}
