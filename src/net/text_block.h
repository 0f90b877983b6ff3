#pragma once
// Reading one dot-terminated text block (a list, an article, a POP3 message)
// from a Connection: the one place that knows where a line starts, so only a
// whole line "." ends the block and only a line start is dot-stuffed.
//
// Contract: every read ends. A read answers End at the line ".", Lost when
// the connection is closed (by the peer or before the read), TimedOut when
// nothing came within the `timeout` setting or the user cancelled the wait
// (see WaitLimit); the reader then closes the connection, because whatever
// of the block comes later would be taken for the reply to the next command. After End, Lost or TimedOut every further
// read answers the same and reads nothing. Nothing beyond the "." line is
// read, so the next reply stays for readReply.
#include <cstddef>
#include <string>

#include "text/textutil.h"

class Connection;

enum class BlockRead { Line, End, Lost, TimedOut };
enum class LineTrace { Off, On };

// A part of one line. Long lines come in several pieces; a piece is empty
// only when its whole line is.
struct TextPiece {
    std::string text;
    bool lineStart = true; // the piece begins a line
    bool complete = true; // the line ends with this piece
};

class TextBlockReader {
public:
    // With LineTrace::On and the trace switched on, every line of the block
    // (the final "." too) goes to the trace once, as received (dots and all).
    TextBlockReader(Connection& connection, LineTrace trace);

    void setTrace(LineTrace trace) { m_trace = trace; }

    // The next piece of at most `max` characters (at least 1). A line that
    // ends exactly at a piece's end has that piece marked complete: no empty
    // piece follows it. A line start has ".." undone.
    BlockRead readPiece(TextPiece& piece, size_t max = MaxText);

    // The next whole line, of which the first `limit` characters are kept;
    // the rest of a longer line is read and dropped, never handed out as a
    // line of its own. `line` is empty unless the answer is Line.
    BlockRead readLine(std::string& line, size_t limit = MaxText);

private:
    bool fetch();
    void traceLine();

    Connection& m_connection;
    LineTrace m_trace;
    BlockRead m_result = BlockRead::Line;
    std::string m_pending; // what came of the current line and was not handed out
    bool m_lineEnded = false; // the current line's end has come
    bool m_atLineStart = true;
    std::string m_traced;
};

// Reads one block to its "." line, traced (LineTrace::On), handing each line
// (its first `limit` characters) to eachLine, which may change it. True when
// the block ended with "."; false when a line did not come (Lost or
// TimedOut), and the connection is then closed.
template <typename EachLine>
bool forEachBlockLine(Connection& connection, EachLine&& eachLine, size_t limit = MaxText)
{
    TextBlockReader block(connection, LineTrace::On);
    std::string line;
    for (;;) {
        const BlockRead read = block.readLine(line, limit);
        if (read == BlockRead::End)
            return true;
        if (read != BlockRead::Line)
            return false;
        eachLine(line);
    }
}
