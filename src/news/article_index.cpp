/*
 * Places each article by comparing subject texts: insert makes a key from the subject, searches
 * backwards for the last related item, and puts item and key at the same position, so m_items and
 * the three key vectors stay parallel. Rethreading empties the index, sorts the items by number
 * and fills it again, either through insert or by walking the reply trees built from References.
 */
#include "news/article_index.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "news/thread_key_scan.h"

namespace {

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

bool hasReplyPrefix(std::string_view s)
{
    return s.size() >= 3 && upper(s[0]) == 'R' && upper(s[1]) == 'E' && s[2] == ':';
}

// Hashes a pair to one of 64 bits: the product wraps at 32 bits and its top six bits remain, so
// 'A','B' (4142h) gives 56. Two pairs may share a bit, which can let an extra candidate through
// but cannot hide a match.
int pairBit(char a, char b)
{
    uint32_t pair = uint32_t(uint8_t(a)) << 8 | uint8_t(b);
    return int((pair * 0x9E3779B1u) >> 26);
}

} // namespace

// Appends to m_keyText as a side effect. "Re: Disk" becomes " DISK", length 5 with its blank kept,
// and sets the bits of four pairs.
ArticleIndex::ThreadKey ArticleIndex::makeKey(std::string_view subject)
{
    if (hasReplyPrefix(subject))
        subject.remove_prefix(3);
    ThreadKey key;
    // An offset, since a pointer would dangle when the growing text moves.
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
    // Only the longer text can contain the other. Reply " DISK" (5) against "DISK" (4) takes the
    // second path and matches.
    if (other.length >= reply.length)
        return keyText(other).find(keyText(reply)) != std::string_view::npos;
    return keyText(reply).find(keyText(other)) != std::string_view::npos;
}

ArticleIndex::ThreadKey ArticleIndex::keyAt(int index) const
{
    const size_t i = size_t(index);
    return { .pairs = m_keyPairs[i], .offset = m_keyOffsets[i], .length = m_keyLengths[i] };
}

void ArticleIndex::insertKey(int index, const ThreadKey& key)
{
    m_keyPairs.insert(m_keyPairs.begin() + index, key.pairs);
    m_keyLengths.insert(m_keyLengths.begin() + index, key.length);
    m_keyOffsets.insert(m_keyOffsets.begin() + index, key.offset);
}

// The key's text stays in m_keyText until clear(), because cutting it out would shift the offsets
// of later keys.
void ArticleIndex::removeKey(int index)
{
    m_keyPairs.erase(m_keyPairs.begin() + index);
    m_keyLengths.erase(m_keyLengths.begin() + index);
    m_keyOffsets.erase(m_keyOffsets.begin() + index);
}

void ArticleIndex::clearKeys()
{
    std::vector<uint64_t>().swap(m_keyPairs);
    std::vector<uint32_t>().swap(m_keyLengths);
    std::vector<uint32_t>().swap(m_keyOffsets);
}

ArticleItem* ArticleIndex::insert(std::unique_ptr<ArticleItem>& item)
{
    const size_t textBefore = m_keyText.size();
    const ThreadKey key = makeKey(item->subject);
    int position = count();
    if (hasReplyPrefix(item->subject) && key.length > 0) {
        // An empty text contains nothing and is contained in nothing; a key
        // of one character has no pairs and always goes on to the compare.
        for (int i = count();
             (i = lastThreadCandidate(m_keyPairs.data(), m_keyLengths.data(), i, key.pairs, key.length)) >= 0;) {
            if (keysMatch(key, keyAt(i))) {
                // With "Disk" at 0 and its reply at 1, the next "Re: Disk" meets the reply first
                // and goes to 2, so such replies keep their order of insertion.
                position = i + 1;
                break;
            }
        }
    }
    // Ownership moves only after m_items has accepted the pointer; until then the caller's `item`
    // still holds it.
    ArticleItem* raw = item.get();
    if (!m_items.insertAt(position, std::move(raw))) {
        m_keyText.resize(textBefore);
        return nullptr;
    }
    m_owned.push_back(std::move(item));
    insertKey(position, key);
    return m_owned.back().get();
}

void ArticleIndex::removeItem(const ArticleItem* item)
{
    for (int i = count() - 1; i >= 0; --i) {
        if (m_items.at(i) == item) {
            m_items.removeAt(i);
            removeKey(i);
            const auto owned = std::find_if(m_owned.begin(), m_owned.end(),
                [item](const std::unique_ptr<ArticleItem>& p) { return p.get() == item; });
            m_owned.erase(owned);
            return;
        }
    }
}

void ArticleIndex::removeIf(const std::function<bool(const ArticleItem&)>& drop)
{
    // Decided for each item before anything moves, so `drop` sees the index unchanged.
    std::unordered_set<const ArticleItem*> dropped;
    for (int i = 0; i < count(); ++i) {
        if (drop(*m_items.at(i)))
            dropped.insert(m_items.at(i));
    }
    if (dropped.empty())
        return;
    // The display order and the keys keep their order without the dropped
    // items; the owning list lets them go.
    int kept = 0;
    // `kept` never passes `i`, so no entry is overwritten before it is read. Dropping B from A B C
    // D moves C to 1 and D to 2, and leaves `kept` at 3.
    for (int i = 0; i < count(); ++i) {
        ArticleItem* item = m_items.at(i);
        if (dropped.count(item))
            continue;
        m_items.at(kept) = item;
        m_keyPairs[size_t(kept)] = m_keyPairs[size_t(i)];
        m_keyLengths[size_t(kept)] = m_keyLengths[size_t(i)];
        m_keyOffsets[size_t(kept)] = m_keyOffsets[size_t(i)];
        ++kept;
    }
    while (count() > kept)
        m_items.removeAt(count() - 1);
    m_keyPairs.resize(size_t(kept));
    m_keyLengths.resize(size_t(kept));
    m_keyOffsets.resize(size_t(kept));
    std::erase_if(
        m_owned, [&dropped](const std::unique_ptr<ArticleItem>& item) { return dropped.count(item.get()) > 0; });
}

void ArticleIndex::clear()
{
    m_items.clear();
    std::vector<std::unique_ptr<ArticleItem>>().swap(m_owned);
    clearKeys();
    std::string().swap(m_keyText);
}

std::vector<std::unique_ptr<ArticleItem>> ArticleIndex::takeInDisplayOrder()
{
    std::unordered_map<const ArticleItem*, size_t> owner;
    owner.reserve(m_owned.size());
    for (size_t i = 0; i < m_owned.size(); ++i)
        owner.emplace(m_owned[i].get(), i);
    std::vector<std::unique_ptr<ArticleItem>> items;
    items.reserve(size_t(count()));
    for (ArticleItem* item : m_items)
        items.push_back(std::move(m_owned[owner.at(item)]));
    // m_owned now holds only null pointers, so this destroys no article.
    clear();
    return items;
}

std::vector<std::unique_ptr<ArticleItem>> ArticleIndex::takeInNumberOrder()
{
    std::vector<std::unique_ptr<ArticleItem>> items = takeInDisplayOrder();
    // Stable, so items with equal numbers keep their display order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->number < b->number; });
    return items;
}

void ArticleIndex::threadBySubject()
{
    // The keys are built anew, so a subject changed since its first insertion counts as it now
    // reads.
    for (std::unique_ptr<ArticleItem>& item : takeInNumberOrder())
        insert(item);
}

namespace {

// The message IDs of a References value, nearest ancestor first.
std::vector<std::string_view> ancestorsNearestFirst(std::string_view references)
{
    // The views point into the text behind `references`, which must outlive them. "<a> <b>" gives
    // <b>, then <a>.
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
    // These views stay valid while the owning pointers move, as the articles themselves stay put.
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
            // The items are sorted by number, so a smaller index is an earlier article; this also
            // rules out an article naming itself.
            if (found != byId.end() && found->second < i) {
                parent[size_t(i)] = found->second;
                break;
            }
        }
        const int p = parent[size_t(i)];
        if (p < 0)
            continue;
        // If 1 and 2 both answer 0, firstChild[0] is 1, nextSibling[1] is 2 and lastChild[0] is 2.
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
        // Noted before insert, which takes the pointer and leaves this slot null.
        position.emplace(items[size_t(i)].get(), i);
        roots.insert(items[size_t(i)]);
    }
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<int> pending; // a stack: chains of replies can be thousands deep
    std::vector<std::unique_ptr<ArticleItem>> rootsInOrder = roots.takeInDisplayOrder();
    for (size_t r = 0; r < rootsInOrder.size(); ++r) {
        const int root = position.at(rootsInOrder[r].get());
        // Puts the root back in its slot, where the final pass looks for it.
        items[size_t(root)] = std::move(rootsInOrder[r]);
        pending.push_back(root);
        // Walks depth first: a root 0 with children 1 and 3, and 2 under 1, gives 0, 1, 2, 3.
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
    // Appended directly, since insert would search by subject and could undo this order. The keys
    // are still needed for later insertions.
    for (int i : order) {
        ThreadKey key = makeKey(items[size_t(i)]->subject);
        m_items.add(items[size_t(i)].get());
        m_owned.push_back(std::move(items[size_t(i)]));
        insertKey(count() - 1, key);
    }
}
