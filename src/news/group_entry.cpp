#include "news/group_entry.h"

#include "text/textutil.h"

GroupEntry::GroupEntry(std::string name)
    : m_name(std::move(name))
{
    if (m_name.size() > MaxText)
        m_name.resize(MaxText);
}

ReadState& GroupEntry::ensureReadState()
{
    m_hasReadState = true;
    return m_readState;
}

void GroupEntry::dropReadState()
{
    m_hasReadState = false;
    m_readState.readTo = 0;
    m_readState.unread.clear();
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
