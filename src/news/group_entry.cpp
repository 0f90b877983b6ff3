#include "news/group_entry.h"

#include <cstring>
#include <new>

#include "news/group_entry_memory.h"
#include "text/textutil.h"

namespace {

std::string_view cut(std::string_view name)
{
    static_assert(MaxText <= 255, "the size is kept in a byte");
    return name.substr(0, MaxText);
}

} // namespace

GroupEntry::GroupEntry(std::string_view name)
    : m_name(nullptr)
    , m_nameSize(uint8_t(cut(name).size()))
{
    if (m_nameSize == 0)
        return;
    char* room = new char[m_nameSize];
    std::memcpy(room, name.data(), m_nameSize);
    m_name = room;
    m_ownsName = true;
}

GroupEntry::GroupEntry(InPlace, char* nameRoom, std::string_view name)
    : m_name(nameRoom)
    , m_nameSize(uint8_t(name.size()))
{
    if (!name.empty())
        std::memcpy(nameRoom, name.data(), name.size());
}

GroupEntry::~GroupEntry()
{
    if (m_stateInEntry)
        m_readState->~ReadState();
    else
        delete m_readState;
    if (m_ownsName)
        delete[] m_name;
}

static_assert(sizeof(GroupEntry) <= 24, "the small fields share the last eight bytes");

std::unique_ptr<GroupEntry> GroupEntry::makeWithRoom(std::string_view name, size_t stateRoom)
{
    name = cut(name);
    const size_t bytes = sizeof(GroupEntry) + stateRoom + name.size();
    const GroupEntryMemory::Room room = GroupEntryMemory::allocate(bytes);
    char* memory = static_cast<char*>(room.memory);
    auto entry = std::unique_ptr<GroupEntry>(
        new (memory) GroupEntry(InPlace {}, memory + sizeof(GroupEntry) + stateRoom, name));
    entry->m_inBlock = room.inBlock;
    return entry;
}

void* GroupEntry::operator new(size_t bytes)
{
    return ::operator new(bytes);
}

void GroupEntry::operator delete(GroupEntry* entry, std::destroying_delete_t)
{
    // An entry made by the constructor has the heap's memory, as one made
    // by a factory without a block.
    const bool inBlock = entry->m_inBlock;
    entry->~GroupEntry();
    GroupEntryMemory::release(entry, inBlock);
}

std::unique_ptr<GroupEntry> GroupEntry::make(std::string_view name)
{
    return makeWithRoom(name, 0);
}

std::unique_ptr<GroupEntry> GroupEntry::withReadState(std::string_view name)
{
    static_assert(sizeof(GroupEntry) % alignof(ReadState) == 0);
    auto entry = makeWithRoom(name, sizeof(ReadState));
    // Default-initialised: each member sets itself up, and zeroing all of
    // the state first took a slow string store for every entry.
    entry->m_readState = new (reinterpret_cast<char*>(entry.get()) + sizeof(GroupEntry)) ReadState;
    entry->m_stateInEntry = true;
    entry->m_hasReadState = true;
    return entry;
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
