#pragma once
// The scanned articles of the current group in display order: replies follow
// the most recent article of their thread, other articles keep server order.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/collections/collection.h"

struct ArticleItem {
    int32_t number = 0;
    std::string subject; // XHDR SUBJECT, at most 255
    std::string author; // ExtractName of XHDR FROM
    std::string lines; // XHDR LINES; empty for "(none)"
    std::string date; // XHDR DATE; empty for "(none)"
    std::string xref; // XHDR XREF: server name, then group:number words
    std::string messageId; // XHDR MESSAGE-ID; empty until fetched for threading
    std::string references; // XHDR REFERENCES: message IDs, oldest first
    bool high = false; // scored at or above the score file's high mark
};

enum class ThreadBy { Subject, References };

class ArticleIndex {
public:
    // The most items the index holds.
    static constexpr int Limit = ItemCollectionLimit;

    ArticleIndex()
        : m_items(0, 256)
    {
    }

    int count() const { return m_items.count(); }
    bool empty() const { return m_items.empty(); }
    // An index outside the index is fatal (run-time error 212).
    ArticleItem& at(int index) const { return *m_items.at(index); }

    // Threaded insertion. A subject beginning with "RE:" (any case) goes
    // directly after the last item whose subject, upper-cased and without its
    // own "RE:", contains the reply's remaining text or is contained in it;
    // anything else goes to the end. Returns the item (still owned by the
    // index), or nullptr with the overflow mark set and `item` untouched when
    // the index is full. The subject is read here once: changing it later
    // does not move the item or change what later replies match.
    ArticleItem* insert(std::unique_ptr<ArticleItem>& item);

    // Arranges the items again in the order of their numbers (the order a
    // scan lists them in). By references: an item whose References name an
    // item numbered below it goes under the nearest such ancestor, replies to
    // one article in number order, each followed by its own replies; the
    // other items are threaded by subject among themselves as `insert` does,
    // each followed by its replies. An item's parent is always numbered below
    // it, so a loop in References cannot make a loop here; with duplicate
    // message IDs the lowest-numbered item answers to the ID. By subject: the
    // order `insert` gives, as after a scan.
    void threadByReferences();
    void threadBySubject();

    // Removes and releases the item.
    void removeItem(const ArticleItem* item);
    // Removes and releases every item `drop` is true for, in one pass; the
    // others keep their order.
    void removeIf(const std::function<bool(const ArticleItem&)>& drop);
    // Releases every item; the capacity goes back to 256.
    void clear();
    bool takeOverflow() { return m_items.takeOverflow(); }

private:
    // What the thread search compares of one item: its subject upper-cased
    // without a leading "RE:", and a 64-bit set of its adjacent character
    // pairs. A text can only contain another when it holds all of the other's
    // pairs, so one AND rules out nearly every unrelated item before a
    // character is compared.
    struct ThreadKey {
        uint64_t pairs = 0;
        uint32_t offset = 0; // into m_keyText
        uint32_t length = 0; // 0: matches nothing
    };

    ThreadKey makeKey(std::string_view subject);
    std::vector<std::unique_ptr<ArticleItem>> takeInNumberOrder();
    std::string_view keyText(const ThreadKey& key) const { return { m_keyText.data() + key.offset, key.length }; }
    bool keysMatch(const ThreadKey& reply, const ThreadKey& other) const;

    ThreadKey keyAt(int index) const;
    void insertKey(int index, const ThreadKey& key);
    void removeKey(int index);
    void clearKeys();

    // Empties the index, handing its items back in display order.
    std::vector<std::unique_ptr<ArticleItem>> takeInDisplayOrder();

    // m_owned owns every item, in no particular order; m_items refers to the
    // same items in display order. Plain pointers move as one block of
    // memory when an item goes into the middle; owning ones one by one.
    std::vector<std::unique_ptr<ArticleItem>> m_owned;
    Collection<ArticleItem*, ItemCollectionLimit> m_items;
    // The key of m_items.at(i), field by field, so the search reads only
    // pairs and lengths (news/thread_key_scan.h).
    std::vector<uint64_t> m_keyPairs;
    std::vector<uint32_t> m_keyLengths;
    std::vector<uint32_t> m_keyOffsets;
    std::string m_keyText; // the key texts one after another, in insertion order
};
