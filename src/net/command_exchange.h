#pragma once
// The one command/reply exchange the NNTP, SMTP and POP3 clients share.
// A reply is a Reply (net/reply.h): the server's line, or a reply that never
// came, which carries its ReplyFailure and one of the texts below for the
// user to see; it has no code, so it matches no expected one.
#include <cstdint>
#include <string>
#include <vector>

#include "net/reply.h"

class Connection;

// The texts of the replies that never came, as the user sees them.
inline constexpr const char* ReplyTimeOut = "599 Command time out";
inline constexpr const char* ReplyNotConnected = "580 Not connected";
// The user cancelled while the reply was awaited; reportUnexpectedReply does
// not report it (the user knows).
inline constexpr const char* ReplyCancelled = "599 Cancelled";
// The server sent a reply line that does not end, or more continuation lines
// than a reply has (see the bounds in command_exchange.cpp).
inline constexpr const char* ReplyTooLong = "599 Reply too long, connection closed";
// A command or text line held a line break and was not sent
// (Connection::writeLine).
inline constexpr const char* ReplyLineRefused = "599 A line to send held a line break, connection closed";

// Reads one reply and gives its last line. Only a conversation framed with
// ReplyLines::Continued (SMTP) has "nnn-" continuation lines before it, read
// past up to a bound; elsewhere a reply is one line. A reply line is read to
// its end and its first 255 characters kept, up to a bound on its length.
// A reply that never came (time-out, closed connection) is "599 Command time
// out" (TimedOut), a Cancel during the wait gives ReplyCancelled, a bound
// passed ReplyTooLong, a line that was refused before it ReplyLineRefused;
// the connection is then closed, so a late reply can never be taken for the
// answer to the next command: that command gets "580 Not connected"
// (NotConnected).
// The final line goes to the trace. Text blocks are read with
// TextBlockReader (net/text_block.h).
void readReply(Connection& conn, Reply& reply);
// Traces the command (passwords masked), sends it, returns readReply.
Reply sendCommand(Connection& conn, const std::string& command);
// As sendCommand, and shows the command and then the reply as status texts.
// Never for a command that carries a password.
Reply sendCommandShown(Connection& conn, const std::string& command);
// The reply's leading number: the number its first word is, after any
// blanks; a first word that is not a number ("211-more", "+OK") gives 0, and
// so does a reply that never came.
int32_t replyCode(const Reply& reply);
// True when the reply came and replyCode(reply) is code: a reply that never
// came is no code, not even 0.
bool replyIs(const Reply& reply, int32_t code);
// True for a reply that never came because the connection is gone:
// TimedOut (nothing came, or the peer closed) and NotConnected (closed
// before the command). A cancel, a refused line or a reply too long are
// failures of their own; the command after them finds the connection closed.
bool replyLost(const Reply& reply);
// When the reply's code differs from expected, reports the reply's text with
// reportError (a cancelled one is not reported: the user knows) and returns
// true; false, and nothing reported, when the reply is the one expected.
bool reportUnexpectedReply(const Reply& reply, int32_t expected);

// As readReply, and lines receives every line of the reply, continuation
// lines included (the SMTP EHLO reply lists the server's extensions); past
// a bound, the lines read up to it.
void readReplyLines(Connection& conn, Reply& reply, std::vector<std::string>& lines);
// Several commands written at once (a batch); the reply to the first is
// read and given, the others follow with readReply.
Reply sendCommands(Connection& conn, const std::vector<std::string>& commands);
// As sendCommandShown, with every line of the reply in lines (readReplyLines).
Reply sendCommandShown(Connection& conn, const std::string& command, std::vector<std::string>& lines);
// A line that is nothing but a secret (an AUTH LOGIN answer): traced as
// "C: ****", never shown; returns the reply.
Reply sendSecret(Connection& conn, const std::string& line);
