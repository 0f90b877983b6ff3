#pragma once
// The items one step of the group scan gathers from the server's reply:
// each number of the step's range at most once, handed on in ascending
// order whatever order the lines came in. A server that repeats a line or
// sends its lines out of order lists nothing twice and nothing out of place.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "news/article_index.h"

class ScanStep {
public:
    // from <= to; the range of one step is at most a few thousand numbers.
    ScanStep(int32_t from, int32_t to)
        : m_from(from)
        , m_seen(size_t(int64_t(to) - from + 1), false)
    {
    }

    // True for a number of the range that no item taken so far has.
    bool wants(int32_t number) const
    {
        const int64_t at = int64_t(number) - m_from;
        return at >= 0 && at < int64_t(m_seen.size()) && !m_seen[size_t(at)];
    }
    // The item's number must be one that wants accepted.
    void take(std::unique_ptr<ArticleItem> item)
    {
        m_seen[size_t(int64_t(item->number) - m_from)] = true;
        m_items.push_back(std::move(item));
    }
    // The items taken, by ascending number; the step is empty afterwards.
    std::vector<std::unique_ptr<ArticleItem>> takeInOrder()
    {
        std::vector<std::unique_ptr<ArticleItem>> items;
        items.swap(m_items);
        std::sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a->number < b->number; });
        return items;
    }

private:
    int32_t m_from;
    std::vector<bool> m_seen;
    std::vector<std::unique_ptr<ArticleItem>> m_items;
};
