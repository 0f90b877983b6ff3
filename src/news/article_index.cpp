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

int pairBit(char a, char b)
{
    uint32_t pair = uint32_t(uint8_t(a)) << 8 | uint8_t(b);
    return int((pair * 0x9E3779B1u) >> 26);
}

} // namespace

ArticleIndex::ThreadKey ArticleIndex::makeKey(std::string_view subject)
{
    if (hasReplyPrefix(subject))
        subject.remove_prefix(3);
    ThreadKey key;
    key.offset = uint32_t(m_keyText.size());
    key.length = uint32_t(subject.size());
    char previous = 0;
    for (size_t i = 0; i < subject.size(); ++i) {
        char c = upper(subject[i]);
        m_keyText.push_back(c);
        if (i > 0)
            key.pairs |= uint64_t(1) << pairBit(previous, c);
        previous = c;
    }
    return key;
}

// Called only for keys whose pair sets allow it: the shorter text has no pair
// the longer one lacks.
bool ArticleIndex::keysMatch(const ThreadKey& reply, const ThreadKey& other) const
{
    if (other.length >= reply.length)
        return keyText(other).find(keyText(reply)) != std::string_view::npos;
    return keyText(reply).find(keyText(other)) != std::string_view::npos;
}

ArticleItem* ArticleIndex::insert(std::unique_ptr<ArticleItem>& item)
{
    const size_t textBefore = m_keyText.size();
    const ThreadKey key = makeKey(item->subject);
    int position = count();
    if (hasReplyPrefix(item->subject) && key.length > 0) {
        // An empty text contains nothing and is contained in nothing; a key
        // of one character has no pairs and always goes on to the compare.
        for (int i = count() - 1; i >= 0; --i) {
            const ThreadKey& other = m_keys[size_t(i)];
            const uint64_t missing = other.length >= key.length ? key.pairs & ~other.pairs : other.pairs & ~key.pairs;
            if (other.length == 0 || missing != 0)
                continue;
            if (keysMatch(key, other)) {
                position = i + 1;
                break;
            }
        }
    }
    ArticleItem* raw = item.get();
    if (!m_items.insertAt(position, std::move(item))) {
        m_keyText.resize(textBefore);
        return nullptr;
    }
    m_keys.insert(m_keys.begin() + position, key);
    return raw;
}

void ArticleIndex::removeItem(const ArticleItem* item)
{
    for (int i = count() - 1; i >= 0; --i) {
        if (m_items.at(i).get() == item) {
            m_items.removeAt(i);
            m_keys.erase(m_keys.begin() + i);
            return;
        }
    }
}

void ArticleIndex::clear()
{
    m_items.clear();
    std::vector<ThreadKey>().swap(m_keys);
    std::string().swap(m_keyText);
}
