#include "news/group_entry.h"

#include <new>

#include "text/textutil.h"

GroupEntry::GroupEntry(std::string name)
    : m_name(std::move(name))
{
    if (m_name.size() > MaxText)
        m_name.resize(MaxText);
}

GroupEntry::~GroupEntry()
{
    if (m_stateInEntry)
        m_readState->~ReadState();
    else
        delete m_readState;
}

std::unique_ptr<GroupEntry> GroupEntry::withReadState(std::string name)
{
    static_assert(sizeof(GroupEntry) % alignof(ReadState) == 0);
    void* memory = ::operator new(sizeof(GroupEntry) + sizeof(ReadState));
    auto* entry = new (memory) GroupEntry(std::move(name));
    entry->m_readState = new (static_cast<char*>(memory) + sizeof(GroupEntry)) ReadState();
    entry->m_stateInEntry = true;
    entry->m_hasReadState = true;
    return std::unique_ptr<GroupEntry>(entry);
}

ReadState& GroupEntry::ensureReadState()
{
    if (!m_readState)
        m_readState = new ReadState();
    m_hasReadState = true;
    return *m_readState;
}

void GroupEntry::dropReadState()
{
    m_hasReadState = false;
    if (m_stateInEntry) {
        m_readState->readTo = 0;
        m_readState->unread.clear();
        return;
    }
    delete m_readState;
    m_readState = nullptr;
}

bool GroupEntry::markArticle(int32_t n, bool read)
{
    ReadState& state = ensureReadState();
    if (state.readTo < n) {
        // The numbers passed over on the way to n stay unread, in one range
        // (an Xref naming a huge number must not take millions of steps). A
        // mark that cannot be recorded whole changes nothing: readTo moved
        // without them would count those articles read.
        const int32_t upTo = read ? n - 1 : n;
        if (state.readTo < upTo && !state.unread.addRange(state.readTo + 1, upTo))
            return false;
        state.readTo = n;
        // After Unread 10 the set may hold numbers above readTo.
        if (read)
            state.unread.remove(n);
        return true;
    }
    if (read) {
        state.unread.remove(n);
        return true;
    }
    return state.unread.add(n);
}

bool GroupEntry::isArticleRead(int32_t n)
{
    return !ensureReadState().unread.contains(n);
}
