#pragma once
// Reads the lines of NEWS.INI (and the group names of NEWS.GRP) as group
// entries; read_state_line.h gives their grammar. A line may be of any
// length; one that its source holds whole is read in place, any other is
// taken in pieces of at most 128 characters, so the parser never holds more
// than 255 of it. Both ways give the same entry.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "news/article_set.h"
#include "news/group_entry.h"
#include "news/line_source.h"

// Reads the current line of `source` (after nextLine) as one group entry.
// `defaultSubscribed` decides when the line carries no Y or N word. Bad
// ranges, and numbers the unread set could not take, are appended to
// `reports` as the texts to show; reading goes on. Returns nullptr for a line
// without a name.
std::unique_ptr<GroupEntry> readGroupLine(
    LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports);

// readGroupLine for one line after another: the room the unread ranges are
// collected in is kept from line to line, and each entry gets its set packed
// (see ArticleSet), so a line costs its entry, its name and a few bytes per
// range, not a growing array of blocks.
class GroupLineReader {
public:
    std::unique_ptr<GroupEntry> read(LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports);

private:
    std::unique_ptr<GroupEntry> startEntry(std::string_view name, bool subscribed, int32_t readTo);
    // A line that lies whole in the source's memory, read where it lies.
    std::unique_ptr<GroupEntry> readWhole(
        std::string_view line, bool roomAfter, bool defaultSubscribed, std::vector<std::string>& reports);

    ArticleSet m_unread;
    ArticleSet::PackedBuilder m_packed;
};

// Parses a whole line given as text (tests, the server's lists).
std::unique_ptr<GroupEntry> parseGroupLine(
    std::string_view line, bool defaultSubscribed, std::vector<std::string>& reports);
