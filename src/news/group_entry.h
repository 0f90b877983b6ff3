#pragma once
// One newsgroup: its name, its flags and, once scanned, marked or read from
// NEWS.INI with a read state, which of its articles are unread.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "news/article_set.h"

// Article n is unread when n > readTo or n is in `unread`.
struct ReadState {
    int32_t readTo = 0;
    ArticleSet unread;
};

class GroupEntry {
public:
    // SessionOnly: subscribed for this session (a news: link opened it);
    // NEWS.INI keeps it unsubscribed until the user subscribes it.
    enum Flag : uint8_t { Subscribed = 1, New = 2, SessionOnly = 4 };

    // Names are cut to 255 characters. This constructor keeps the name in
    // an allocation of its own; the factories below put it (and a read
    // state) in the entry's, so a group costs one allocation.
    explicit GroupEntry(std::string_view name);
    ~GroupEntry();
    GroupEntry(const GroupEntry&) = delete;
    GroupEntry& operator=(const GroupEntry&) = delete;
    // An entry for a group from a server list or NEWS.GRP.
    static std::unique_ptr<GroupEntry> make(std::string_view name);
    // An entry with an empty read state, for a group read with one (a
    // NEWS.INI line).
    static std::unique_ptr<GroupEntry> withReadState(std::string_view name);
    // Entries made by the factories are larger than the class and may lie
    // in GroupEntryMemory's blocks: the release looks at where first.
    static void operator delete(GroupEntry* entry, std::destroying_delete_t);
    // What that delete pairs with: the heap for `new GroupEntry(name)` (out
    // of line, so the compiler sees the pair as this class's), and a place
    // for the factories.
    static void* operator new(size_t bytes);
    static void* operator new(size_t, void* place) noexcept { return place; }

    // Valid while the entry lives: a caller that keeps the name copies it.
    std::string_view name() const { return std::string_view(m_name, m_nameSize); }
    uint8_t flags() const { return m_flags; }

    bool isSubscribed() const { return m_flags & Subscribed; }
    void setSubscribed(bool on) { setFlag(Subscribed, on); }
    bool isSessionOnly() const { return m_flags & SessionOnly; }
    void setSessionOnly(bool on) { setFlag(SessionOnly, on); }
    bool isNew() const { return m_flags & New; }
    void setNew(bool on) { setFlag(New, on); }

    // Null until the group has a read state.
    ReadState* readState() { return m_hasReadState ? m_readState : nullptr; }
    const ReadState* readState() const { return m_hasReadState ? m_readState : nullptr; }
    // A new state starts empty: readTo 0, nothing unread.
    ReadState& ensureReadState();
    // Back to no read state, its memory released.
    void dropReadState();

    // Records that article n was read, or is to be unread again. Numbers
    // passed over between readTo and n become unread. False when the unread
    // set could not take the numbers ("Memory low - unable to complete
    // operation" is the caller's to report); the set and readTo are then as
    // they were.
    bool markArticle(int32_t n, bool read);
    // True when n is not in the unread set; creates an empty read state.
    bool isArticleRead(int32_t n);

private:
    struct InPlace { };
    GroupEntry(InPlace, char* nameRoom, std::string_view name);
    // One allocation for the entry, `stateRoom` bytes right behind it and
    // then the name.
    static std::unique_ptr<GroupEntry> makeWithRoom(std::string_view name, size_t stateRoom);

    void setFlag(Flag flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

    // Pointers first, the small fields together: 24 bytes, so an entry with
    // its read state and a name of up to 24 characters takes 144 bytes (one
    // heap chunk where it comes from the heap), the size ArticleSet's
    // in-place runs are chosen for.
    const char* m_name;
    // The state's room, kept (and empty) while there is no state when it
    // lies in the entry.
    ReadState* m_readState = nullptr;
    uint8_t m_nameSize;
    uint8_t m_flags = 0;
    bool m_hasReadState = false;
    // m_readState lies right behind the entry, in its allocation.
    bool m_stateInEntry = false;
    // m_name is an array of its own, released with the entry.
    bool m_ownsName = false;
    // The entry's memory is GroupEntryMemory's, not the heap's.
    bool m_inBlock = false;
};
