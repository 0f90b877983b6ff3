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
    if (!m_readState)
        m_readState = std::make_unique<ReadState>();
    return *m_readState;
}

bool GroupEntry::markArticle(int32_t n, bool read)
{
    ReadState& state = ensureReadState();
    bool ok = true;
    // One range instead of a number at a time: an Xref naming a huge number
    // must not take millions of steps.
    if (state.readTo < n) {
        ok = state.unread.addRange(state.readTo + 1, n);
        state.readTo = n;
    }
    if (read)
        state.unread.remove(n);
    else if (!state.unread.add(n))
        ok = false;
    return ok;
}

bool GroupEntry::isArticleRead(int32_t n)
{
    return !ensureReadState().unread.contains(n);
}
