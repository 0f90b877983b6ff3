#pragma once
// Writes the NEWS.INI line of a group (read_state_line.h gives the grammar),
// as the group line reader takes it back.
#include <string>

#include "news/group_entry.h"

// Appends the NEWS.INI line of `entry` with its CR LF; false (nothing
// appended) for an entry neither subscribed nor with a read state.
bool appendReadStateLine(std::string& out, const GroupEntry& entry);
