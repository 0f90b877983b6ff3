#pragma once
// Long header lines of an outgoing article or mail, folded as RFC 5322 2.2.3
// allows: a line end put in front of a blank or tab, so that a reader who
// unfolds the header gets back exactly the line that was folded. Nothing is
// ever cut: a line that cannot be folded goes out whole.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The length a folded line is kept to wherever a blank or tab allows it.
inline constexpr size_t FoldedLineLength = 78;

// `line` ("Name: value", without its line end) as the lines to send, the
// first holding the name and the first word of the value, every further one
// beginning with the blank or tab it was folded at. Each line is as long as
// fits FoldedLineLength; a word too long for that is kept whole on a line of
// its own. No line is made of blanks alone, and an encoded word, which holds
// no blank, is never broken. Joining the lines gives back `line`.
std::vector<std::string> foldHeaderLine(std::string_view line);
