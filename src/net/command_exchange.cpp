#include "net/command_exchange.h"

#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/user_feedback.h"
#include "text/textutil.h"

namespace {

constexpr uint8_t MaxLine = 255;

bool isContinuation(const std::string& reply)
{
    return reply.size() >= 4 && reply[3] == '-';
}

} // namespace

void readReply(Connection& conn, std::string& reply)
{
    std::vector<std::string> ignored;
    readReplyLines(conn, reply, ignored);
}

void readReplyLines(Connection& conn, std::string& reply, std::vector<std::string>& lines)
{
    lines.clear();
    do {
        bool complete = false;
        if (!conn.readLine(reply, MaxLine, complete)) {
            reply = ReplyTimeOut;
            // A reply that comes after all would be read as the answer to
            // the next command: the session ends here instead.
            conn.close();
            break;
        }
        // A reply line longer than a text holds: the rest is dropped, or it
        // would be taken for the reply to the next command.
        std::string rest;
        while (!complete && conn.isConnected()) {
            if (!conn.readLine(rest, MaxLine, complete)) {
                conn.close();
                break;
            }
        }
        lines.push_back(reply);
    } while (isContinuation(reply));
    traceReceived(reply);
}

std::string sendCommand(Connection& conn, const std::string& command)
{
    traceCommand(command);
    conn.writeLine(command, 1);
    std::string reply;
    readReply(conn, reply);
    return reply;
}

std::string sendSecret(Connection& conn, const std::string& line)
{
    traceCommand("****");
    conn.writeLine(line, 1);
    std::string reply;
    readReply(conn, reply);
    return reply;
}

std::string sendCommandShown(Connection& conn, const std::string& command)
{
    showStatus(command);
    std::string reply = sendCommand(conn, command);
    showStatus(reply);
    return reply;
}

std::string sendCommandShown(Connection& conn, const std::string& command, std::vector<std::string>& lines)
{
    showStatus(command);
    traceCommand(command);
    conn.writeLine(command, 1);
    std::string reply;
    readReplyLines(conn, reply, lines);
    showStatus(reply);
    return reply;
}

bool checkReply(const std::string& reply, int32_t expected)
{
    if (toNumber(firstWord(reply)) != expected) {
        reportError(reply);
        return true;
    }
    return false;
}
