#pragma once
// Plain text in the flowed form of RFC 3676 (DelSp=no on the way out): a
// line that ends in a blank goes on in the next line, so a reader joins the
// lines of a paragraph and wraps them to its own width.
#include <optional>
#include <string>
#include <vector>

// The length at which the composition editor breaks a line (at its last
// blank within the first ComposedLineLength - 1 characters).
inline constexpr size_t ComposedLineLength = 80;

// The body lines as they go out flowed, or nothing when the text stays as it
// is: a text of one line, or one without a line the editor broke. A line the
// editor broke at a blank (its blank kept at its end, and the next word of the
// paragraph too long to have stayed on it) keeps its blank and flows on; every
// other line loses its trailing blanks, except the signature separator "-- ".
// A line that begins with a blank or with "From " gets one blank in front so
// that it reads back as typed.
std::optional<std::vector<std::string>> flowedLines(const std::vector<std::string>& lines);

// Received flowed text as display lines: the lines of each paragraph joined
// into one line (a paragraph ends at a line that does not end in a blank, at
// the signature separator or where the quote depth changes), the blank that
// stuffing put in front removed, quoted paragraphs shown after their quote
// marks and one blank. With `delSp` the blank at which a line flowed is
// removed when joining.
std::vector<std::string> joinFlowedLines(const std::vector<std::string>& lines, bool delSp);
