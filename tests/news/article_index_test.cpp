/*
 * Checks the display order an ArticleIndex gives articles as they arrive, and what it does when
 * full. The threading cases insert subjects one by one and read the numbers back by position; a
 * reply goes behind the latest article its subject matches, anything else to the end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "news/article_index.h"

namespace {

struct ThreadCase {
    const char* name;
    std::vector<std::string> subjects; // in arrival order, numbered 1, 2, ...
    std::vector<int> order; // numbers in display order
};

class Threading : public ::testing::TestWithParam<ThreadCase> { };

TEST_P(Threading, RepliesFollowTheMostRecentMatch)
{
    ArticleIndex index;
    int number = 0;
    for (const std::string& subject : GetParam().subjects) {
        auto item = std::make_unique<ArticleItem>();
        item->number = ++number;
        item->subject = subject;
        // The pointer is passed without std::move: insert takes it by reference and returns null
        // when it refuses the item.
        ASSERT_NE(index.insert(item), nullptr);
    }
    std::vector<int> order;
    for (int i = 0; i < index.count(); ++i)
        order.push_back(index.at(i).number);
    EXPECT_EQ(order, GetParam().order);
}

// In ReplyAfterMostRecentMatch, 3 goes behind 1; then 5 matches both and goes behind 3, the later
// one, which gives 1, 3, 5, 2, 4.
const ThreadCase threadCases[] = {
    { "HelpThread", { "Help", "Re: help", "RE: Help me" }, { 1, 2, 3 } },
    { "ReplyAfterMostRecentMatch", { "Help", "Other", "Re: help", "Third", "re: HELP" }, { 1, 3, 5, 2, 4 } },
    { "PrefixOnlyGoesToTheEnd", { "Help", "Other", "Re:" }, { 1, 2, 3 } },
    { "NoMatchGoesToTheEnd", { "Help", "Other", "Re: unrelated" }, { 1, 2, 3 } },
    { "ContainedInTheReply", { "modem", "Other", "Re: fast modem speeds" }, { 1, 3, 2 } },
    { "NonRepliesKeepServerOrder", { "b", "a", "Help", "Re help" }, { 1, 2, 3, 4 } },
    { "EmptySubjectMatchesNothing", { "", "Other", "Re: x" }, { 1, 2, 3 } },
    { "ReplyToAReply", { "Re: Help", "Other", "Re: Help" }, { 1, 3, 2 } },
};

INSTANTIATE_TEST_SUITE_P(Subjects, Threading, ::testing::ValuesIn(threadCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArticleIndex, FullIndexKeepsTheItemAndMarksOverflow)
{
    ArticleIndex index;
    for (int i = 0; i < ItemCollectionLimit; ++i) {
        auto item = std::make_unique<ArticleItem>();
        item->number = i + 1;
        ASSERT_NE(index.insert(item), nullptr);
    }
    auto extra = std::make_unique<ArticleItem>();
    EXPECT_EQ(index.insert(extra), nullptr);
    // A refused item still belongs to the caller, so the pointer must not have been emptied.
    EXPECT_NE(extra, nullptr);
    EXPECT_TRUE(index.takeOverflow());
    index.removeItem(&index.at(0));
    EXPECT_EQ(index.at(0).number, 2);
}

} // namespace
