#pragma once
// The folder file's line rules, as text in and text out (no I/O), so every
// rule can be checked with a table of lines.
//
// A folder file: an optional first line "/title " + title, then messages,
// each a separator "From " + sender word + " " + date, header lines, an empty
// line and body lines; a body line that begins with "From " is stored with
// ">" in front. A deleted message keeps its separator's length, with every
// character after "From " up to its line end turned into "*".
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "text/textutil.h"

inline constexpr std::string_view FolderExtension = ".MFL";
inline constexpr std::string_view BackupExtension = ".MFB";

// True when `line` begins with "From " (exact case). Inline: a scan asks it
// of every line.
inline bool isSeparator(std::string_view line)
{
    // A compare of fixed length, which the compiler turns into two loads.
    return line.size() >= 5 && std::memcmp(line.data(), "From ", 5) == 0;
}

// "From " + first word of sender + " " + date, cut to 255. A sender word that
// begins with "*" or a backslash is written with a backslash in front, so
// that no sender makes the separator look deleted.
std::string separatorLine(std::string_view sender, std::string_view date);

// The separator of a deleted message: everything after "From " is "*".
bool isDeletedSeparator(std::string_view separator);

// Splits a separator into the sender word (without the backslash that
// separatorLine may have put in front) and the date text after it.
void splitSeparator(std::string_view separator, std::string& from, std::string& date);

// The title a folder file lists under: the rest of the first line after the
// word "/title" (exact case), else "[" + fileName + "]".
std::string folderTitle(std::string_view firstLine, std::string_view fileName);

// The first line of a folder file that lists under `title`.
std::string titleLine(std::string_view title);

// Appends `line` as the file stores it: cut to 255 bytes, ended with CR LF.
inline void appendStoredLine(std::string& out, std::string_view line)
{
    out.append(line.substr(0, MaxText));
    out.append("\r\n", 2);
}

// The stored form of a body line: ">" in front of a line that begins with
// "From ", cut to 255.
std::string quotedBodyLine(std::string_view line);

// Rewrites the separator at the start of `bytes` (up to 255 bytes read at the
// message's offset) as deleted, in place. Returns the separator's length: the
// bytes before the first CR, else before the first LF, else all of them.
size_t markSeparatorDeleted(std::string& bytes);

// Folder title order: bytes compared after turning a-z into A-Z; <0, 0, >0.
int compareTitles(std::string_view a, std::string_view b);
