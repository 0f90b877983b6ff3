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

enum class LineRead { Line, Failed, TooLong, NotConnected };

// One reply line, its first MaxLine characters in line; the rest is read
// and dropped, or it would be taken for the reply to the next command.
LineRead readReplyLine(Connection& conn, std::string& line)
{
    bool complete = false;
    // Not connected, readLine gives a text of its own in place of a line.
    const bool connected = conn.isConnected();
    if (!conn.readLine(line, MaxLine, complete))
        return LineRead::Failed;
    if (!connected)
        return LineRead::NotConnected;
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
Reply replyInstead(Connection& conn, LineRead read)
{
    conn.close();
    if (read == LineRead::TooLong)
        return Reply::failed(ReplyFailure::TooLong, ReplyTooLong);
    if (conn.fault() == ConnectionFault::Cancelled)
        return Reply::failed(ReplyFailure::Cancelled, ReplyCancelled);
    return Reply::failed(ReplyFailure::TimedOut, ReplyTimeOut);
}

} // namespace

void readReply(Connection& conn, Reply& reply)
{
    std::vector<std::string> ignored;
    readReplyLines(conn, reply, ignored);
}

void readReplyLines(Connection& conn, Reply& reply, std::vector<std::string>& lines)
{
    lines.clear();
    const ConnectionFault fault = conn.fault();
    conn.clearFault();
    // The write before ended the session (a refused line, a Cancel while the
    // peer took nothing): said once, the next read finds it closed.
    if (fault != ConnectionFault::None && !conn.isConnected()) {
        reply = fault == ConnectionFault::LineRefused ? Reply::failed(ReplyFailure::LineRefused, ReplyLineRefused)
                                                      : Reply::failed(ReplyFailure::Cancelled, ReplyCancelled);
        traceReceived(reply.text());
        return;
    }
    size_t kept = 0;
    std::string line;
    for (;;) {
        const LineRead read = readReplyLine(conn, line);
        if (read == LineRead::NotConnected) {
            reply = Reply::failed(ReplyFailure::NotConnected, ReplyNotConnected);
            break;
        }
        if (read != LineRead::Line) {
            // A reply that comes after all would be read as the answer to
            // the next command: the session ends here instead.
            reply = replyInstead(conn, read);
            break;
        }
        reply = Reply::received(line);
        lines.push_back(line);
        kept += line.size();
        if (conn.replyLines() != ReplyLines::Continued || !isContinuation(line))
            break;
        if (lines.size() >= MaxContinuationLines || kept >= MaxReplyBytes) {
            reply = replyInstead(conn, LineRead::TooLong);
            break;
        }
    }
    traceReceived(reply.text());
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

Reply replyRead(Connection& conn)
{
    Reply reply;
    readReply(conn, reply);
    return reply;
}

} // namespace

Reply sendCommand(Connection& conn, const std::string& command)
{
    writeCommand(conn, command, command);
    return replyRead(conn);
}

Reply sendCommands(Connection& conn, const std::vector<std::string>& commands)
{
    for (const std::string& command : commands)
        traceCommand(command);
    conn.clearFault();
    conn.writeLines(commands);
    return replyRead(conn);
}

Reply sendSecret(Connection& conn, const std::string& line)
{
    writeCommand(conn, line, "****");
    return replyRead(conn);
}

Reply sendCommandShown(Connection& conn, const std::string& command)
{
    showStatus(command);
    Reply reply = sendCommand(conn, command);
    showStatus(reply.text());
    return reply;
}

Reply sendCommandShown(Connection& conn, const std::string& command, std::vector<std::string>& lines)
{
    showStatus(command);
    writeCommand(conn, command, command);
    Reply reply;
    readReplyLines(conn, reply, lines);
    showStatus(reply.text());
    return reply;
}

int32_t replyCode(const Reply& reply)
{
    return reply.came() ? toNumber(firstWord(reply.text())) : 0;
}

bool replyIs(const Reply& reply, int32_t code)
{
    return reply.came() && replyCode(reply) == code;
}

bool replyLost(const Reply& reply)
{
    return reply.failure() == ReplyFailure::TimedOut || reply.failure() == ReplyFailure::NotConnected;
}

bool reportUnexpectedReply(const Reply& reply, int32_t expected)
{
    if (!replyIs(reply, expected)) {
        if (reply.failure() != ReplyFailure::Cancelled)
            reportError(reply.text());
        return true;
    }
    return false;
}
