#pragma once
// The text of an article or mail written by the user, readied to go out as
// UTF-8 (mime/outgoing_body.h says what header lines declare it).
#include <string>
#include <vector>

// Readies body or signature lines to go out labelled UTF-8: a
// line that is not valid UTF-8 (a Latin-1 signature file) is converted as
// the display reads it, so what is labelled UTF-8 is UTF-8 and reads as the
// user saw it. True when a line holds a byte above 127, that is, when the
// text needs the header lines.
bool makeOutgoingText(std::vector<std::string>& lines);
