#pragma once
// The one command/reply exchange the NNTP, SMTP and POP3 clients share.
// A reply is judged only by its text; replies that never came are given as
// the two texts below, whose numbers match no expected code.
#include <cstdint>
#include <string>
#include <vector>

class Connection;

inline constexpr const char* ReplyTimeOut = "599 Command time out";
inline constexpr const char* ReplyNotConnected = "580 Not connected";

// Reads past continuation lines ("nnn-...") and gives the last line; a line
// that never came (time-out, closed connection) is "599 Command time out",
// and the connection is then closed, so a late reply can never be taken for
// the answer to the next command: that command gets "580 Not connected".
// The final line goes to the trace. Text blocks are read with
// TextBlockReader (net/text_block.h).
void readReply(Connection& conn, std::string& reply);
// Traces the command (passwords masked), sends it, returns readReply.
std::string sendCommand(Connection& conn, const std::string& command);
// As sendCommand, and shows the command and then the reply as status texts.
// Never for a command that carries a password.
std::string sendCommandShown(Connection& conn, const std::string& command);
// True when the reply's first number differs from expected: the reply was
// wrong and has been reported with reportError.
bool checkReply(const std::string& reply, int32_t expected);

// As readReply, and lines receives every line of the reply, continuation
// lines included (the SMTP EHLO reply lists the server's extensions).
void readReplyLines(Connection& conn, std::string& reply, std::vector<std::string>& lines);
// As sendCommandShown, with every line of the reply in lines (readReplyLines).
std::string sendCommandShown(Connection& conn, const std::string& command, std::vector<std::string>& lines);
// A line that is nothing but a secret (an AUTH LOGIN answer): traced as
// "C: ****", never shown; returns the reply.
std::string sendSecret(Connection& conn, const std::string& line);
