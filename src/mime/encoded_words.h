#pragma once
// RFC 2047 encoded words in header text: decoded for display, written for
// sending. Texts are bytes; decoded and given texts are UTF-8.
#include <string>
#include <string_view>

// True when the text holds a byte above 127.
bool holdsEightBit(std::string_view text);

// The header text with its encoded words (B and Q, any charset GMime knows;
// adjacent words joined) decoded to UTF-8, for a field or a list line: every
// control character, decoded or not (an encoded CR LF, a tab), becomes a
// blank, so the text someone else chose can never split a line it is put
// into. Text without "=?" keeps its other bytes as they are, without calling
// the decoder.
std::string decodeHeaderText(std::string_view text);

// The same decoding done by GMime for every text. decodeHeaderText takes a
// quicker path of its own for the common case (UTF-8, US-ASCII and
// ISO-8859-1 words between blanks in ASCII text) and must give the same
// result; everything else goes here.
std::string decodeHeaderTextInFull(std::string_view text);

// Header text for sending, read as the display reads it (bytes that are not
// UTF-8 as Windows-1252). Pure ASCII comes back unchanged; otherwise
// the words from the first to the last that hold a non-ASCII byte become
// B-encoded UTF-8 words of at most 75 characters each, split only between
// characters, and the ASCII words around them stay as they are (so a leading
// "Re:" is still seen by readers that thread on it). Base64 holds no
// parenthesis or quote, so the result may also stand inside a comment.
std::string encodeHeaderText(std::string_view text);
