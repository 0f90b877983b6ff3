// The article index's threaded order against the plain backward search of
// tests/news/thread_subjects.h, on generated and hostile subject streams.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "news/article_index.h"
#include "news/thread_subjects.h"

namespace {

using namespace thread_subjects;

std::unique_ptr<ArticleItem> itemFor(const std::vector<std::string>& subjects, size_t i)
{
    auto item = std::make_unique<ArticleItem>();
    item->number = int32_t(i);
    item->subject = subjects[i];
    return item;
}

std::vector<int> indexOrder(const ArticleIndex& index)
{
    std::vector<int> order;
    for (int i = 0; i < index.count(); ++i)
        order.push_back(index.at(i).number);
    return order;
}

struct StreamCase {
    const char* name;
    std::vector<std::string> (*make)(uint32_t seed);
};

class ThreadOrder : public ::testing::TestWithParam<StreamCase> { };

// The whole order after each stream, for several seeds; the first insertion
// that differs is named so that a failure shows the subject that moved.
TEST_P(ThreadOrder, SameAsTheBackwardSearch)
{
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const std::vector<std::string> subjects = GetParam().make(seed);
        ArticleIndex index;
        ScanThreading expected;
        for (size_t i = 0; i < subjects.size(); ++i) {
            auto item = itemFor(subjects, i);
            ASSERT_NE(index.insert(item), nullptr);
            expected.insert(subjects[i]);
            if (i % 97 == 0 || i + 1 == subjects.size()) {
                ASSERT_EQ(indexOrder(index), expected.order(subjects))
                    << "seed " << seed << ", after item " << i << " \"" << subjects[i] << "\"";
            }
        }
    }
}

// Removing items (the scan's low-memory path and the list's truncation) must
// not leave anything of them in the search.
TEST_P(ThreadOrder, SameAfterRemovals)
{
    for (uint32_t seed = 11; seed <= 13; ++seed) {
        const std::vector<std::string> subjects = GetParam().make(seed);
        std::mt19937 random(seed);
        ArticleIndex index;
        ScanThreading expected;
        for (size_t i = 0; i < subjects.size(); ++i) {
            auto item = itemFor(subjects, i);
            ASSERT_NE(index.insert(item), nullptr);
            expected.insert(subjects[i]);
            if (random() % 8 == 0) {
                const int at = int(random() % unsigned(index.count()));
                index.removeItem(&index.at(at));
                expected.removeAt(size_t(at));
            }
        }
        EXPECT_EQ(indexOrder(index), expected.order(subjects)) << "seed " << seed;
    }
}

const StreamCase streamCases[] = {
    { "RealisticGroup", [](uint32_t seed) { return realisticGroup(3000, seed); } },
    { "NoTwoRelated", [](uint32_t seed) { return noTwoRelated(800, seed); } },
    { "EveryReplyMatchesTheFirst", [](uint32_t seed) { return everyReplyMatchesFirst(800, seed); } },
    { "ReplyChains", [](uint32_t seed) { return replyChains(1500, seed); } },
    { "ShortSubjectsOfFewLetters", [](uint32_t seed) { return tinyAlphabet(2000, seed, 4); } },
    { "LongSubjectsOfFewLetters", [](uint32_t seed) { return tinyAlphabet(600, seed, 255); } },
    { "SubjectsContainingEachOther", [](uint32_t seed) { return containingEachOther(1500, seed, 60); } },
    { "LongSubjectsContainingEachOther", [](uint32_t seed) { return containingEachOther(600, seed, 300); } },
};

INSTANTIATE_TEST_SUITE_P(Streams, ThreadOrder, ::testing::ValuesIn(streamCases),
    [](const auto& info) { return std::string(info.param.name); });

// At the list's full size, where the search runs over tens of thousands of
// items: the whole order after each stream, once. The backward search takes
// a minute over the full list where every reply is compared with nearly
// every item character by character; those streams run at a quarter of it.
struct LargeStreamCase {
    const char* name;
    std::vector<std::string> (*make)(size_t count);
    size_t count = size_t(ItemCollectionLimit);
};

class ThreadOrderFullList : public ::testing::TestWithParam<LargeStreamCase> { };

TEST_P(ThreadOrderFullList, SameAsTheBackwardSearch)
{
    const std::vector<std::string> subjects = GetParam().make(GetParam().count);
    ArticleIndex index;
    for (size_t i = 0; i < subjects.size(); ++i) {
        auto item = itemFor(subjects, i);
        ASSERT_NE(index.insert(item), nullptr) << "item " << i;
    }
    const std::vector<int> got = indexOrder(index);
    const std::vector<int> expected = scanOrder(subjects);
    ASSERT_EQ(got.size(), expected.size());
    const auto differ = std::mismatch(got.begin(), got.end(), expected.begin());
    EXPECT_TRUE(differ.first == got.end()) << "first difference at list position " << (differ.first - got.begin());
}

const LargeStreamCase largeStreamCases[] = {
    { "RealisticGroup", [](size_t n) { return realisticGroup(n, 7); } },
    { "NoTwoRelated", [](size_t n) { return noTwoRelated(n, 7); } },
    { "EveryReplyMatchesTheFirst", [](size_t n) { return everyReplyMatchesFirst(n, 7); },
        size_t(ItemCollectionLimit) / 4 },
    { "ReplyChains", [](size_t n) { return replyChains(n, 7); }, size_t(ItemCollectionLimit) / 4 },
    { "LongSubjectsOfFewLetters", [](size_t n) { return tinyAlphabet(n, 7, 255); } },
};

INSTANTIATE_TEST_SUITE_P(Streams, ThreadOrderFullList, ::testing::ValuesIn(largeStreamCases),
    [](const auto& info) { return std::string(info.param.name); });

// Texts that are all or nearly all prefix, one character long, or without
// case, each after each other: every pair is tried in both orders.
TEST(ThreadOrderPairs, EveryOrderOfTwoAndThree)
{
    const std::vector<std::string> texts = { "", "Re:", "re:", "RE: ", "Re:  ", "Re", "Re: a", "A", "a", "Re:A",
        "Re:a b", "AB", "re: ab", "Re: Re: a", "Re:Re:a", "\xe0", "Re: \xc0", "Re:\xe0", ":", "Re::" };
    for (const std::string& a : texts)
        for (const std::string& b : texts)
            for (const std::string& c : texts) {
                const std::vector<std::string> subjects = { a, b, c };
                ArticleIndex index;
                for (size_t i = 0; i < subjects.size(); ++i) {
                    auto item = itemFor(subjects, i);
                    ASSERT_NE(index.insert(item), nullptr);
                }
                ASSERT_EQ(indexOrder(index), scanOrder(subjects))
                    << "\"" << a << "\", \"" << b << "\", \"" << c << "\"";
            }
}

// A refused insertion at the limit leaves nothing behind: after a removal the
// next reply still finds its thread.
TEST(ThreadOrderLimit, RefusedReplyLeavesNoTrace)
{
    ArticleIndex index;
    for (int i = 0; i < ItemCollectionLimit; ++i) {
        auto item = std::make_unique<ArticleItem>();
        item->number = i;
        item->subject = "topic " + std::to_string(100000 + i);
        ASSERT_NE(index.insert(item), nullptr);
    }
    auto refused = std::make_unique<ArticleItem>();
    refused->number = -1;
    refused->subject = "Re: topic 100000";
    ASSERT_EQ(index.insert(refused), nullptr);
    ASSERT_TRUE(index.takeOverflow());
    index.removeItem(&index.at(index.count() - 1));

    auto reply = std::make_unique<ArticleItem>();
    reply->number = -2;
    reply->subject = "Re: topic 100005";
    ASSERT_NE(index.insert(reply), nullptr);
    EXPECT_EQ(index.at(6).number, -2);
    EXPECT_EQ(index.at(5).number, 5);
    EXPECT_EQ(index.at(7).number, 6);
}

} // namespace
