/*
 * Reads the log in one forward pass, where the last entry's `whole` flag decides whether a line
 * opens a new entry or continues the current one.
 */
#include "post_log_entries.h"

std::vector<PostLogEntry> postLogEntries(const std::string& bytes, std::string_view firstHeader)
{
    std::vector<PostLogEntry> entries;
    bool inBody = false;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? bytes.size() : end + 2;
        if (entries.empty() || entries.back().whole) {
            entries.push_back({});
            inBody = false;
            if (line.rfind(firstHeader, 0) != 0)
                return entries; // not whole: a stray line
            continue;
        }
        PostLogEntry& entry = entries.back();
        if (!inBody) {
            if (line.rfind("Message-ID: ", 0) == 0)
                entry.messageId = line.substr(12);
            inBody = line.empty();
        } else if (line == ".") {
            // A final "." without its CRLF leaves the entry not whole, as the log may have been
            // cut there.
            entry.whole = end != std::string::npos;
        } else {
            // Removes one stuffed dot, so "..two dots" becomes ".two dots"; on an empty line,
            // line[0] is the terminating null, so blank lines are kept.
            entry.body.push_back(line[0] == '.' ? line.substr(1) : line);
        }
    }
    return entries;
}

std::string bodyText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}
