#pragma once
// Where a line ends in a buffer: at the first CR or LF, whichever comes first
// (CR LF, a lone LF and a lone CR each end a line). The connection, the
// read-state file and the folder reader all frame lines this way.
#include <cstddef>
#include <cstring>

// The offset of the first CR or LF among the `length` bytes at `begin`, or
// `length` when there is none. memchr for the LF first, then for a CR before
// it: far faster than a loop over the characters, as lines are long next to
// the pieces they are read in.
inline size_t findLineEnd(const char* begin, size_t length)
{
    const void* lf = std::memchr(begin, '\n', length);
    const size_t end = lf ? size_t(static_cast<const char*>(lf) - begin) : length;
    const void* cr = std::memchr(begin, '\r', end);
    return cr ? size_t(static_cast<const char*>(cr) - begin) : end;
}
