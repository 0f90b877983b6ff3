#include "news/article_index.h"

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool hasReplyPrefix(std::string_view s)
{
    return s.size() >= 3 && upper(s[0]) == 'R' && upper(s[1]) == 'E' && s[2] == ':';
}

// Whether `needle` occurs in `haystack`, ASCII letters without case. An empty
// text contains nothing and is contained in nothing.
bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.empty() || haystack.empty() || needle.size() > haystack.size())
        return false;
    char first = upper(needle[0]);
    size_t lastStart = haystack.size() - needle.size();
    for (size_t i = 0; i <= lastStart; ++i) {
        if (upper(haystack[i]) != first)
            continue;
        size_t j = 1;
        while (j < needle.size() && upper(haystack[i + j]) == upper(needle[j]))
            ++j;
        if (j == needle.size())
            return true;
    }
    return false;
}

} // namespace

bool threadSubjectsMatch(std::string_view replyRest, std::string_view otherSubject)
{
    if (hasReplyPrefix(otherSubject))
        otherSubject.remove_prefix(3);
    return containsNoCase(otherSubject, replyRest) || containsNoCase(replyRest, otherSubject);
}

ArticleItem* ArticleIndex::insert(std::unique_ptr<ArticleItem>& item)
{
    int position = count();
    std::string_view subject = item->subject;
    if (hasReplyPrefix(subject)) {
        subject.remove_prefix(3);
        for (int i = count() - 1; i >= 0; --i) {
            if (threadSubjectsMatch(subject, m_items.at(i)->subject)) {
                position = i + 1;
                break;
            }
        }
    }
    ArticleItem* raw = item.get();
    if (!m_items.insertAt(position, std::move(item)))
        return nullptr;
    return raw;
}

void ArticleIndex::removeItem(const ArticleItem* item)
{
    for (int i = count() - 1; i >= 0; --i) {
        if (m_items.at(i).get() == item) {
            m_items.removeAt(i);
            return;
        }
    }
}
