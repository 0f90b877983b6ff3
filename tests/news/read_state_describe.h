#pragma once
// A group entry of the current reader and one of the frozen reader as the
// same text (name, flag, readTo, the unread runs and the number of blocks
// they take), so the differential tests compare them in one line.
#include <string>

#include "news/article_set_runs.h"
#include "news/group_entry.h"
#include "read_state_reference_reader.h"

inline std::string describeEntry(const GroupEntry& entry)
{
    std::string out = std::string(entry.name()) + (entry.isSubscribed() ? " Y" : " N");
    if (const ReadState* state = entry.readState())
        out += " " + std::to_string(state->readTo) + " [" + runs(state->unread) + "] "
            + std::to_string(state->unread.blockCount());
    return out + "\n";
}

inline std::string describeEntry(const ReferenceEntry& entry)
{
    std::string out = entry.name + (entry.subscribed ? " Y" : " N");
    if (entry.hasState)
        out += " " + std::to_string(entry.readTo) + " [" + referenceRuns(entry.unread) + "] "
            + std::to_string(entry.unread.blockCount());
    return out + "\n";
}
