#pragma once
// The readable text of an HTML part, for showing and quoting it like a plain
// text part. Block elements end lines (paragraphs, headings, lists, tables,
// pre and blockquote leave an empty line around them), white space runs
// become one blank outside <pre>, <pre> keeps its lines as they stand, list
// items start with "* " or "N. ", quoted blocks with ">" per level, table
// cells of a row are joined by " | ", a link whose text is not its address
// is followed by "<address>", an image shows its alt text. Script, style and
// the document head show nothing. Nothing is ever fetched.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// `html` is the part's text in UTF-8; a byte that starts no valid UTF-8
// sequence is read as Windows-1252, as the window side shows such bytes. The
// result never holds a line end. Nothing when the HTML yields no text at
// all (the caller then shows the source lines). Any bytes end in time bounded
// by their length: the parser's own limits (nesting, size of one text) hold.
std::optional<std::vector<std::string>> htmlTextLines(std::string_view html);
