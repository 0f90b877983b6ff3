#include "net/command_exchange.h"

#include <cctype>

#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/user_feedback.h"
#include "text/textutil.h"

namespace {

constexpr uint8_t MaxLine = 255;

// A reply line is read to its end whatever its length (only MaxLine of it is
// kept): one that has not ended within this many bytes never will.
constexpr size_t MaxReplyLineBytes = 65536;
// An SMTP reply lists a few dozen lines at most (EHLO's extensions); a
// server that sends continuation lines without end is stopped here.
constexpr size_t MaxContinuationLines = 300;
constexpr size_t MaxReplyBytes = 65536;

enum class LineRead { Line, Failed, TooLong };

// One reply line, its first MaxLine characters in line; the rest is read
// and dropped, or it would be taken for the reply to the next command.
LineRead readReplyLine(Connection& conn, std::string& line)
{
    bool complete = false;
    if (!conn.readLine(line, MaxLine, complete))
        return LineRead::Failed;
    size_t length = line.size();
    std::string rest;
    while (!complete && conn.isConnected()) {
        if (length > MaxReplyLineBytes)
            return LineRead::TooLong;
        if (!conn.readLine(rest, MaxLine, complete)) {
            if (conn.fault() == ConnectionFault::Cancelled)
                return LineRead::Failed;
            // A line cut off by a close or a time-out keeps what came of
            // it; the rest must never come as the next reply.
            conn.close();
            break;
        }
        length += rest.size();
    }
    return LineRead::Line;
}

// "250-": three digits and a hyphen.
bool isContinuation(const std::string& line)
{
    return line.size() >= 4 && std::isdigit(static_cast<unsigned char>(line[0]))
        && std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2]))
        && line[3] == '-';
}

// The reply to give, with the connection closed, when none can be read.
const char* replyInstead(Connection& conn, LineRead read)
{
    conn.close();
    if (read == LineRead::TooLong)
        return ReplyTooLong;
    return conn.fault() == ConnectionFault::Cancelled ? ReplyCancelled : ReplyTimeOut;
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
    const ConnectionFault fault = conn.fault();
    conn.clearFault();
    // The write before ended the session (a refused line, a Cancel while the
    // peer took nothing): said once, the next read finds it closed.
    if (fault != ConnectionFault::None && !conn.isConnected()) {
        reply = fault == ConnectionFault::LineRefused ? ReplyLineRefused : ReplyCancelled;
        traceReceived(reply);
        return;
    }
    size_t kept = 0;
    for (;;) {
        const LineRead read = readReplyLine(conn, reply);
        if (read != LineRead::Line) {
            // A reply that comes after all would be read as the answer to
            // the next command: the session ends here instead.
            reply = replyInstead(conn, read);
            break;
        }
        lines.push_back(reply);
        kept += reply.size();
        if (conn.replyLines() != ReplyLines::Continued || !isContinuation(reply))
            break;
        if (lines.size() >= MaxContinuationLines || kept >= MaxReplyBytes) {
            reply = replyInstead(conn, LineRead::TooLong);
            break;
        }
    }
    traceReceived(reply);
}

namespace {

// Writes a command whose reply is read next. A fault left by an earlier
// exchange (a block read cancelled, say) is not this command's: dropped.
void writeCommand(Connection& conn, const std::string& command, const std::string& traced)
{
    traceCommand(traced);
    conn.clearFault();
    conn.writeLine(command);
}

std::string replyRead(Connection& conn)
{
    std::string reply;
    readReply(conn, reply);
    return reply;
}

} // namespace

std::string sendCommand(Connection& conn, const std::string& command)
{
    writeCommand(conn, command, command);
    return replyRead(conn);
}

std::string sendCommands(Connection& conn, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        traceCommand(command);
    conn.clearFault();
    conn.writeLines(commands);
    return replyRead(conn);
}

std::string sendSecret(Connection& conn, const std::string& line)
{
    writeCommand(conn, line, "****");
    return replyRead(conn);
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
    writeCommand(conn, command, command);
    std::string reply;
    readReplyLines(conn, reply, lines);
    showStatus(reply);
    return reply;
}

int32_t replyCode(const std::string& reply)
{
    return toNumber(firstWord(reply));
}

bool replyIs(const std::string& reply, int32_t code)
{
    return replyCode(reply) == code;
}

bool replyLost(const std::string& reply)
{
    return reply == ReplyTimeOut || reply == ReplyNotConnected;
}

bool reportUnexpectedReply(const std::string& reply, int32_t expected)
{
    if (!replyIs(reply, expected)) {
        if (reply != ReplyCancelled)
            reportError(reply);
        return true;
    }
    return false;
}
