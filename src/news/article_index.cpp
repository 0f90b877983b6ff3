#include "news/article_index.h"

#include <algorithm>
#include <unordered_map>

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

void ArticleIndex::removeIf(const std::function<bool(const ArticleItem&)>& drop)
{
    std::vector<bool> dropped(size_t(count()), false);
    bool any = false;
    for (int i = 0; i < count(); ++i) {
        dropped[size_t(i)] = drop(*m_items.at(i));
        any = any || dropped[size_t(i)];
    }
    if (!any)
        return;
    std::vector<std::unique_ptr<ArticleItem>> kept;
    std::vector<ThreadKey> keptKeys;
    for (int i = 0; i < count(); ++i) {
        if (dropped[size_t(i)])
            continue;
        kept.push_back(std::move(m_items.at(i)));
        keptKeys.push_back(m_keys[size_t(i)]);
    }
    m_items.clearKeepingCapacity();
    for (std::unique_ptr<ArticleItem>& item : kept)
        m_items.add(std::move(item));
    m_keys = std::move(keptKeys);
}

void ArticleIndex::clear()
{
    m_items.clear();
    std::vector<ThreadKey>().swap(m_keys);
    std::string().swap(m_keyText);
}

std::vector<std::unique_ptr<ArticleItem>> ArticleIndex::takeInNumberOrder()
{
    std::vector<std::unique_ptr<ArticleItem>> items;
    items.reserve(size_t(count()));
    for (std::unique_ptr<ArticleItem>& item : m_items)
        items.push_back(std::move(item));
    clear();
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->number < b->number; });
    return items;
}

void ArticleIndex::threadBySubject()
{
    for (std::unique_ptr<ArticleItem>& item : takeInNumberOrder())
        insert(item);
}

namespace {

// The message IDs of a References value, nearest ancestor first.
std::vector<std::string_view> ancestorsNearestFirst(std::string_view references)
{
    std::vector<std::string_view> ids;
    size_t at = 0;
    while (at < references.size()) {
        while (at < references.size() && (references[at] == ' ' || references[at] == '\t'))
            ++at;
        size_t end = at;
        while (end < references.size() && references[end] != ' ' && references[end] != '\t')
            ++end;
        if (end > at)
            ids.push_back(references.substr(at, end - at));
        at = end;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

} // namespace

void ArticleIndex::threadByReferences()
{
    std::vector<std::unique_ptr<ArticleItem>> items = takeInNumberOrder();
    const int n = int(items.size());
    std::unordered_map<std::string_view, int> byId;
    for (int i = 0; i < n; ++i)
        if (!items[size_t(i)]->messageId.empty())
            byId.emplace(items[size_t(i)]->messageId, i);

    // Children in number order, as singly linked lists through `nextSibling`.
    std::vector<int> parent(size_t(n), -1), firstChild(size_t(n), -1), lastChild(size_t(n), -1),
        nextSibling(size_t(n), -1);
    for (int i = 0; i < n; ++i) {
        for (std::string_view id : ancestorsNearestFirst(items[size_t(i)]->references)) {
            auto found = byId.find(id);
            if (found != byId.end() && found->second < i) {
                parent[size_t(i)] = found->second;
                break;
            }
        }
        const int p = parent[size_t(i)];
        if (p < 0)
            continue;
        if (lastChild[size_t(p)] < 0)
            firstChild[size_t(p)] = i;
        else
            nextSibling[size_t(lastChild[size_t(p)])] = i;
        lastChild[size_t(p)] = i;
    }

    // The roots by subject, in a scratch index that hands them back in order.
    std::unordered_map<const ArticleItem*, int> position;
    ArticleIndex roots;
    for (int i = 0; i < n; ++i) {
        if (parent[size_t(i)] >= 0)
            continue;
        position.emplace(items[size_t(i)].get(), i);
        roots.insert(items[size_t(i)]);
    }
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<int> pending; // a stack: chains of replies can be thousands deep
    for (int r = 0; r < roots.count(); ++r) {
        const int root = position.at(&roots.at(r));
        items[size_t(root)] = std::move(roots.m_items.at(r));
        pending.push_back(root);
        while (!pending.empty()) {
            const int i = pending.back();
            pending.pop_back();
            order.push_back(i);
            // Pushed last child first, so the first child comes out next.
            std::vector<int> children;
            for (int c = firstChild[size_t(i)]; c >= 0; c = nextSibling[size_t(c)])
                children.push_back(c);
            pending.insert(pending.end(), children.rbegin(), children.rend());
        }
    }
    for (int i : order) {
        ThreadKey key = makeKey(items[size_t(i)]->subject);
        m_items.add(std::move(items[size_t(i)]));
        m_keys.push_back(key);
    }
}
