#pragma once
// Reading the lines of a multi-line NNTP reply.
#include <string>

class Connection;

// One text line as readTextLine gives it (at most 255 characters, traced),
// except that the rest of a longer line is not handed out as a further line:
// it goes to `tail` when given (at most 4096 characters kept), else it is
// dropped. A piece of a long line is thus never mistaken for the final ".".
// False when the line did not come.
bool readWholeTextLine(Connection& connection, std::string& line, std::string* tail = nullptr);
