#pragma once
// One newsgroup: its name, its flags and, once scanned, marked or read from
// NEWS.INI with a read state, which of its articles are unread.
#include <cstdint>
#include <memory>
#include <string>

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

    explicit GroupEntry(std::string name); // cut to 255 characters
    ~GroupEntry();
    GroupEntry(const GroupEntry&) = delete;
    GroupEntry& operator=(const GroupEntry&) = delete;
    // An entry with an empty read state in the same allocation, for a group
    // read with one (a NEWS.INI line): one allocation where two would be.
    static std::unique_ptr<GroupEntry> withReadState(std::string name);
    // Entries made by withReadState are larger than the class: released
    // unsized.
    static void operator delete(void* memory) { ::operator delete(memory); }

    const std::string& name() const { return m_name; }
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
    void setFlag(Flag flag, bool on) { m_flags = on ? uint8_t(m_flags | flag) : uint8_t(m_flags & ~flag); }

    std::string m_name;
    uint8_t m_flags = 0;
    bool m_hasReadState = false;
    // m_readState lies right behind the entry, in its allocation.
    bool m_stateInEntry = false;
    // The state's room, kept (and empty) while there is no state when it
    // lies in the entry.
    ReadState* m_readState = nullptr;
};
