#include "news/group_list_batch.h"

#include "platform/collections/low_memory.h"

GroupListBatch::GroupListBatch(GroupList& list)
    : m_list(list)
{
}

GroupListBatch::~GroupListBatch()
{
    merge();
}

GroupEntry* GroupListBatch::add(std::string_view name, bool& memoryLow)
{
    if (name.empty() || memoryLow)
        return nullptr;
    int index = 0;
    if (m_list.search(name, index) || m_pendingNames.count(name))
        return nullptr;
    if (size_t(m_list.count()) + m_pending.size() >= size_t(GroupCollectionLimit)) {
        memoryLow = true;
        return nullptr;
    }
    auto made = GroupEntry::make(name);
    GroupEntry* entry = made.get();
    if (index == m_list.count()) {
        // In order: it goes at the end at once. Whatever is pending sorted
        // before the end when it came, so no later name can repeat it here.
        m_list.insertAt(index, made);
    } else {
        m_pending.push_back(std::move(made));
        // The entry's own text: it stays where it is when the vector grows.
        m_pendingNames.insert(entry->name());
    }
    if (reserveInUse())
        memoryLow = true;
    return entry;
}

void GroupListBatch::merge()
{
    m_pendingNames.clear();
    m_list.mergeNew(std::move(m_pending));
    m_pending.clear();
}
