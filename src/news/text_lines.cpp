/*
 * Reads one text line in pieces of up to 255 characters; the loop must run until the line is
 * complete, or the next call would start in its middle.
 */
#include "news/text_lines.h"

#include "net/connection.h"
#include "net/protocol_trace.h"

bool readWholeTextLine(Connection& connection, std::string& line, std::string* tail)
{
    bool complete = false;
    if (!connection.readLine(line, 255, complete))
        return false;
    traceReceived(line);
    if (tail)
        tail->clear();
    while (!complete) {
        std::string piece;
        if (!connection.readLine(piece, 255, complete))
            return false;
        if (tail && tail->size() < 4096)
            tail->append(piece, 0, 4096 - tail->size());
    }
    return true;
}
