#pragma once
// The scanned articles of the current group in display order: replies follow
// the most recent article of their thread, other articles keep server order.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/collections/collection.h"

struct ArticleItem {
    int32_t number = 0;
    std::string subject; // XHDR SUBJECT, at most 255
    std::string author; // ExtractName of XHDR FROM
    std::string lines; // XHDR LINES; empty for "(none)"
    std::string date; // XHDR DATE; empty for "(none)"
    std::string xref; // XHDR XREF: server name, then group:number words
};

class ArticleIndex {
public:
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
    // the index is full.
    ArticleItem* insert(std::unique_ptr<ArticleItem>& item);

    // Removes and releases the item.
    void removeItem(const ArticleItem* item);
    // Releases every item; the capacity goes back to 256.
    void clear() { m_items.clear(); }
    bool takeOverflow() { return m_items.takeOverflow(); }

private:
    Collection<std::unique_ptr<ArticleItem>, ItemCollectionLimit> m_items;
};

// "RE:" prefix test and subject containment as the threading uses them
// (ASCII letters compared without case).
bool threadSubjectsMatch(std::string_view replyRest, std::string_view otherSubject);
