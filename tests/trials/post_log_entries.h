#pragma once
// POST.LOG read back: one entry per article or mail, each from its first
// header line to the "." that ended it.
#include <string>
#include <string_view>
#include <vector>

struct PostLogEntry {
    std::string messageId;
    std::vector<std::string> body; // without the dot-stuffing and the "." line
    bool whole = false; // begins with the first header and ends with "."
};

// The entries of the log; `firstHeader` begins every entry ("Path: " for an
// article, "To: " for a mail). A line where an entry should begin but does
// not ends the reading with an entry that is not whole.
std::vector<PostLogEntry> postLogEntries(const std::string& bytes, std::string_view firstHeader);

// The body's lines, each ended by LF.
std::string bodyText(const std::vector<std::string>& lines);
