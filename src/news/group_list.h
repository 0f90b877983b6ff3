#pragma once
// A list of newsgroups sorted by name (byte by byte; a prefix sorts first),
// looked up by binary search, at most 1,048,576 entries. GroupList owns its
// entries (the session's allGroups); GroupRefList refers to entries owned
// elsewhere (subscribedGroups) and never releases them.
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "news/group_entry.h"
#include "platform/collections/collection.h"

template <typename Pointer>
class GroupListOf {
public:
    GroupListOf()
        : m_entries(256, 256)
    {
    }

    int count() const { return m_entries.count(); }
    bool empty() const { return m_entries.empty(); }
    // An index outside the list is fatal (run-time error 212).
    GroupEntry& at(int index) const { return *m_entries.at(index); }

    // True when the name is present; `index` is its position, or else where
    // it belongs.
    bool search(std::string_view name, int& index) const
    {
        int low = 0, high = count() - 1;
        // Files and server lists come sorted: try the end first.
        if (high >= 0 && m_entries.at(high)->name().compare(name) < 0) {
            index = high + 1;
            return false;
        }
        while (low <= high) {
            int middle = (low + high) / 2;
            int c = m_entries.at(middle)->name().compare(name);
            if (c < 0)
                low = middle + 1;
            else if (c > 0)
                high = middle - 1;
            else {
                index = middle;
                return true;
            }
        }
        index = low;
        return false;
    }
    GroupEntry* find(std::string_view name) const
    {
        int index = 0;
        return search(name, index) ? &at(index) : nullptr;
    }
    int indexOf(std::string_view name) const
    {
        int index = 0;
        return search(name, index) ? index : -1;
    }

    // Inserts at `index` (from search). False with the overflow mark set when
    // the list is full; the caller then still holds the entry.
    bool insertAt(int index, Pointer& entry)
    {
        bool ok = m_entries.insertAt(index, std::move(entry));
        return ok;
    }
    // Inserts at the sorted place. False when the name is already there (the
    // list is unchanged and the caller keeps the entry) or the list is full
    // (overflow mark set).
    bool insert(Pointer& entry)
    {
        int index = 0;
        if (search(entry->name(), index))
            return false;
        return insertAt(index, entry);
    }

    // Adds entries whose names are neither in the list nor repeated among
    // them, in any order, in one merge. The caller keeps the total within
    // the limit.
    void mergeNew(std::vector<Pointer>&& entries)
    {
        auto byName = [](const Pointer& a, const Pointer& b) { return a->name() < b->name(); };
        std::sort(entries.begin(), entries.end(), byName);
        m_entries.mergeSorted(std::move(entries), byName);
    }

    Pointer takeAt(int index) { return m_entries.takeAt(index); }
    void removeAt(int index) { m_entries.removeAt(index); }
    // Empties the list (an owning list releases its entries).
    void clear() { m_entries.clear(); }

    bool takeOverflow() { return m_entries.takeOverflow(); }

    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    Collection<Pointer, GroupCollectionLimit> m_entries;
};

using GroupList = GroupListOf<std::unique_ptr<GroupEntry>>;
using GroupRefList = GroupListOf<GroupEntry*>;
