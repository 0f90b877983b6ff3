#pragma once
// The program's bounded collection: ordered, at most `Limit` entries, growing
// in steps. An insertion that cannot be made sets the overflow mark instead of
// failing; the inserting operation tests and clears it. An index outside the
// collection is a program error that ends the program (run-time error 212).
//
// Owning collections hold std::unique_ptr<T>; referring ones hold T*.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Each kind of collection has its own bound. 16,380 entries was one 64 KB
// segment of the platform the program was first written for; the lists a large
// server fills are given room beyond it.
inline constexpr int DefaultCollectionLimit = 16380;
// allGroups, subscribedGroups and so the read state: a large server lists
// 100,000 to 300,000 groups.
inline constexpr int GroupCollectionLimit = 1048576;
// The article index of a group and the item list of a mail folder.
inline constexpr int ItemCollectionLimit = 65536;

// Reports "Collection out of range (<index>) - Please report" through the
// fatal-error hook and ends the program with exit status 212.
[[noreturn]] void collectionIndexError(long index);

// The GUI shows the text in a message box before the program ends.
void setFatalErrorHook(std::function<void(const std::string& text)> hook);

template <typename T, int Limit = DefaultCollectionLimit>
class Collection {
public:
    static constexpr int limit = Limit;

    explicit Collection(int initialCapacity = 0, int growBy = 256)
        : m_growBy(std::max(1, growBy))
    {
        if (initialCapacity > 0)
            m_items.reserve(size_t(std::min(initialCapacity, Limit)));
    }

    int count() const { return int(m_items.size()); }
    bool empty() const { return m_items.empty(); }
    int capacity() const { return int(m_items.capacity()); }

    T& at(int index)
    {
        checkIndex(index);
        return m_items[size_t(index)];
    }
    const T& at(int index) const
    {
        checkIndex(index);
        return m_items[size_t(index)];
    }

    // Inserts before `index` (0..count). At the limit the item is not taken,
    // the overflow mark is set and false is returned; the caller still owns
    // what it passed (the item is left untouched when it is a unique_ptr).
    bool insertAt(int index, T&& item)
    {
        if (index < 0 || index > count())
            collectionIndexError(index);
        if (count() >= Limit) {
            m_overflow = true;
            return false;
        }
        grow();
        m_items.insert(m_items.begin() + index, std::move(item));
        return true;
    }
    bool add(T&& item) { return insertAt(count(), std::move(item)); }
    bool add(const T& item)
    {
        T copy = item;
        return add(std::move(copy));
    }

    // Merges `items`, which are in `less` order among themselves, into a
    // collection in the same order: one pass instead of a shift of the tail
    // per item. The caller keeps the total within the limit.
    template <typename Less>
    void mergeSorted(std::vector<T>&& items, Less less)
    {
        if (items.empty())
            return;
        std::vector<T> merged;
        merged.reserve(std::max(m_items.capacity(), m_items.size() + items.size()));
        std::merge(std::make_move_iterator(m_items.begin()), std::make_move_iterator(m_items.end()),
            std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()), std::back_inserter(merged),
            less);
        m_items.swap(merged);
        items.clear();
    }

    // Removes the entry at `index` and returns it (an owning collection hands
    // the item back to the caller, who may drop it).
    T takeAt(int index)
    {
        checkIndex(index);
        T item = std::move(m_items[size_t(index)]);
        m_items.erase(m_items.begin() + index);
        return item;
    }
    void removeAt(int index) { (void)takeAt(index); }

    // Empties the collection; the capacity shrinks back to one growth step.
    void clear()
    {
        std::vector<T>().swap(m_items);
        m_items.reserve(size_t(m_growBy));
    }
    void clearKeepingCapacity() { m_items.clear(); }

    // Test and clear the overflow mark.
    bool takeOverflow()
    {
        bool was = m_overflow;
        m_overflow = false;
        return was;
    }
    bool overflowMarked() const { return m_overflow; }

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    void checkIndex(int index) const
    {
        if (index < 0 || index >= count())
            collectionIndexError(index);
    }
    // Steps of growBy while the collection is small; once it is large, steps
    // of half its size, so a list of a million entries is not copied four
    // thousand times on its way there.
    void grow()
    {
        if (m_items.size() == m_items.capacity()) {
            size_t step = std::max(size_t(m_growBy), m_items.capacity() / 2);
            m_items.reserve(std::min(m_items.capacity() + step, size_t(Limit)));
        }
    }

    std::vector<T> m_items;
    int m_growBy;
    bool m_overflow = false;
};

// A collection kept in the order of `keyCompare`, which returns <0, 0, >0 like
// strcmp. With duplicates off, insert of an equal key does nothing.
template <typename T, typename Key, int Limit = DefaultCollectionLimit>
class SortedCollection : public Collection<T, Limit> {
public:
    using KeyOf = std::function<Key(const T&)>;
    using Compare = std::function<int(const Key&, const Key&)>;

    SortedCollection(KeyOf keyOf, Compare compare, int initialCapacity = 0, int growBy = 256, bool duplicates = false)
        : Collection<T, Limit>(initialCapacity, growBy)
        , m_keyOf(std::move(keyOf))
        , m_compare(std::move(compare))
        , m_duplicates(duplicates)
    {
    }

    // Binary search. Returns true when an equal key is found; `index` is then
    // its position (the first of equals), else where it would be inserted.
    bool search(const Key& key, int& index) const
    {
        int low = 0, high = this->count() - 1;
        bool found = false;
        while (low <= high) {
            int middle = (low + high) / 2;
            int c = m_compare(m_keyOf(this->m_items[size_t(middle)]), key);
            if (c < 0) {
                low = middle + 1;
            } else {
                high = middle - 1;
                if (c == 0) {
                    found = true;
                    if (!m_duplicates)
                        low = middle;
                }
            }
        }
        index = low;
        return found;
    }

    // Inserts at the sorted position. Returns false when the key is already
    // there (no duplicates) or the collection is full (overflow mark set).
    bool insert(T&& item, int* where = nullptr)
    {
        int index = 0;
        if (search(m_keyOf(item), index) && !m_duplicates)
            return false;
        if (where)
            *where = index;
        return this->insertAt(index, std::move(item));
    }

    int indexOfKey(const Key& key) const
    {
        int index = 0;
        return search(key, index) ? index : -1;
    }

private:
    KeyOf m_keyOf;
    Compare m_compare;
    bool m_duplicates;
};
