#pragma once
// Names that a server lists (LIST, NEWGROUPS) gathered for allGroups and
// merged in one pass at the end. A server that never sorted its active file
// sends them in creation order, and putting each in place as it came moved
// the whole tail of a 300,000-group list every time.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "news/group_list.h"

class GroupListBatch {
public:
    explicit GroupListBatch(GroupList& list);
    ~GroupListBatch();
    GroupListBatch(const GroupListBatch&) = delete;
    GroupListBatch& operator=(const GroupListBatch&) = delete;

    // The new entry, or null when the name is empty, known already, or the
    // list (with what is pending) is full or memory is low; `memoryLow` is
    // set for the last two and stops further adds.
    GroupEntry* add(std::string_view name, bool& memoryLow);
    // Puts what was added into the list; the destructor does it too, so a
    // listing cut short keeps what came.
    void merge();

private:
    GroupList& m_list;
    std::vector<std::unique_ptr<GroupEntry>> m_pending;
    std::unordered_set<std::string_view> m_pendingNames;
};
