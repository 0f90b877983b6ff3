// Threads by References: thread shapes, and what the subject rule keeps.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "news/article_index.h"
#include "news/thread_subjects.h"

namespace {

// `references` lists message ids separated by blanks, oldest ancestor first and direct parent
// last. An empty string means none.
struct Article {
    std::string subject;
    std::string messageId;
    std::string references;
};

struct ShapeCase {
    const char* name;
    std::vector<Article> articles; // numbered 1, 2, ... in this order
    std::vector<int> order; // numbers in display order
};

// Articles go in in number order, as a scan lists them.
void fill(ArticleIndex& index, const std::vector<Article>& articles)
{
    // Numbers start at 1, so the article at position 0 becomes number 1, as the expected orders
    // assume.
    for (size_t i = 0; i < articles.size(); ++i) {
        auto item = std::make_unique<ArticleItem>();
        item->number = int32_t(i + 1);
        item->subject = articles[i].subject;
        item->messageId = articles[i].messageId;
        item->references = articles[i].references;
        // A fatal assertion needs a void function and leaves only fill; the calling test goes on
        // with the articles inserted so far.
        ASSERT_NE(index.insert(item), nullptr);
    }
}

// Reads the article numbers by position, giving the display order to compare with an expected
// list.
std::vector<int> numbers(const ArticleIndex& index)
{
    std::vector<int> order;
    for (int i = 0; i < index.count(); ++i)
        order.push_back(index.at(i).number);
    return order;
}

std::string id(int n)
{
    return "<" + std::to_string(n) + "@test.lan>";
}

// Odd numbers form one chain, each answering the one before; even numbers
// are unrelated articles in between.
ShapeCase deepChain(int depth)
{
    // For depth 3 the articles are 1 to 6 and the expected order is 1, 3, 5, 2, 4, 6: the whole
    // chain hangs under article 1, and the unrelated ones follow as threads of their own.
    ShapeCase shape { "DeepChain", {}, {} };
    std::string references;
    for (int n = 1; n <= 2 * depth; ++n) {
        if (n % 2 == 0) {
            shape.articles.push_back({ "topic " + std::to_string(n), id(n), "" });
            continue;
        }
        // The unknown id comes first and the direct parent last. Naming just the parent, not the
        // whole ancestry, keeps the input linear in the depth.
        shape.articles.push_back({ "Re: chain", id(n), n == 1 ? "" : "<x@y> " + id(n - 2) });
    }
    for (int n = 1; n <= 2 * depth; n += 2)
        shape.order.push_back(n);
    for (int n = 2; n <= 2 * depth; n += 2)
        shape.order.push_back(n);
    return shape;
}

// An article answering through 200 References, all of them known, and one
// whose only known ancestor is the oldest of its 200.
ShapeCase twoHundredReferences()
{
    ShapeCase shape { "TwoHundredReferences", {}, {} };
    std::string all;
    for (int n = 1; n <= 200; ++n) {
        // `all` grows after the article is stored, so article n lists 1 to n - 1 and does not name
        // itself. Article 3, for example, refers to 1 and 2.
        shape.articles.push_back({ "step " + std::to_string(n), id(n), all });
        all += (n > 1 ? " " : "") + id(n);
    }
    shape.articles.push_back({ "last", id(201), all }); // 201: under 200
    // One known id followed by 199 unknown ones makes 200, so the search for an ancestor must go
    // back to the very first entry.
    std::string farBack = id(1);
    for (int n = 0; n < 199; ++n)
        farBack += " <gone" + std::to_string(n) + "@test.lan>";
    shape.articles.push_back({ "far", id(202), farBack }); // 202: under 1, after 2
    shape.order = { 1 };
    for (int n = 2; n <= 201; ++n)
        shape.order.push_back(n);
    // Article 202 is a second child of 1. Its sibling 2 carries the chain down to 201, so 202
    // comes after that whole branch.
    shape.order.push_back(202);
    return shape;
}

// Replies follow their parent depth first, siblings in number order. In the second shape, article
// 6 names 1 and 3 and goes under 3, the later of the two, so it stands before 5: 1, 3, 6, 5, 2, 4.
// In the third, article 5 skips the unknown last id and lands under 3. In the loop shape, articles
// naming themselves or each other must still each appear once.
const ShapeCase shapeCases[] = {
    { "WithoutReferencesTheSubjectRuleStands",
        { { "Help", id(1), "" }, { "Other", id(2), "" }, { "Re: help", id(3), "" } }, { 1, 3, 2 } },
    { "RepliesUnderTheirParentInNumberOrder",
        { { "A", id(1), "" }, { "B", id(2), "" }, { "one", id(3), id(1) }, { "two", id(4), id(2) },
            { "three", id(5), id(1) }, { "four", id(6), id(1) + " " + id(3) } },
        { 1, 3, 6, 5, 2, 4 } },
    { "MissingParentGoesUnderTheNearestKnownAncestor",
        { { "A", id(1), "" }, { "B", id(2), "" }, { "C", id(3), id(1) + " <gone@test.lan>" }, { "X", id(4), id(1) },
            { "D", id(5), id(1) + " <gone@test.lan> " + id(3) + " <gone2@test.lan>" } },
        { 1, 3, 5, 4, 2 } },
    { "NoKnownAncestorFallsBackToTheSubject",
        { { "Help", id(1), "" }, { "Other", id(2), "" }, { "Re: Help", id(3), "<gone@test.lan>" } }, { 1, 3, 2 } },
    { "SubjectThreadedArticlesKeepTheirReplies",
        { { "Help", id(1), "" }, { "Other", id(2), "" }, { "Re: Help", id(3), "" }, { "x", id(4), id(1) },
            { "y", id(5), id(3) } },
        { 1, 4, 3, 5, 2 } },
    { "LoopInReferences",
        { { "A", id(1), id(2) }, { "B", id(2), id(1) }, { "C", id(3), id(3) }, { "D", id(4), id(5) + " " + id(4) },
            { "E", id(5), id(4) } },
        { 1, 2, 3, 4, 5 } },
    { "ParentNumberedAfterItsReply", { { "Re: x", id(1), id(2) }, { "x", id(2), "" } }, { 1, 2 } },
    { "DuplicateMessageIdsAnswerToTheFirst",
        { { "A", id(1), "" }, { "B", id(1), "" }, { "C", id(3), id(1) }, { "D", id(4), id(1) } }, { 1, 3, 4, 2 } },
    { "EmptyAndBlankReferences", { { "A", "", "" }, { "B", id(2), " \t " }, { "C", id(3), " " + id(2) + "\t" } },
        { 1, 2, 3 } },
    deepChain(8000),
    twoHundredReferences(),
};

class ReferenceThreads : public ::testing::TestWithParam<ShapeCase> { };

TEST_P(ReferenceThreads, Order)
{
    ArticleIndex index;
    fill(index, GetParam().articles);
    index.threadByReferences();
    EXPECT_EQ(numbers(index), GetParam().order);
}

// Back to subjects: the order a scan gives, whatever the References say.
TEST_P(ReferenceThreads, BySubjectAgainIsTheScanOrder)
{
    ArticleIndex scanned;
    fill(scanned, GetParam().articles);
    // The expected order is taken from the index itself before it is rearranged, so the shapes
    // need no second list for the subject order.
    const std::vector<int> scanOrder = numbers(scanned);
    scanned.threadByReferences();
    scanned.threadBySubject();
    EXPECT_EQ(numbers(scanned), scanOrder);
}

// The shape's name becomes part of the test's name, so it must be unique in the table and hold
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Shapes, ReferenceThreads, ::testing::ValuesIn(shapeCases),
    [](const auto& info) { return std::string(info.param.name); });

// A group without References threads exactly as by subject.
TEST(ReferenceThreadsGroup, WithoutReferencesSameAsBySubject)
{
    const std::vector<std::string> subjects = thread_subjects::realisticGroup(3000, 7);
    std::vector<Article> articles;
    // The articles have message ids but no References, so nothing but the subjects can join them.
    for (size_t i = 0; i < subjects.size(); ++i)
        articles.push_back({ subjects[i], id(int(i + 1)), "" });
    ArticleIndex index;
    fill(index, articles);
    index.threadByReferences();
    std::vector<int> expected;
    // scanOrder yields positions from 0, while fill numbers articles from 1.
    for (int i : thread_subjects::scanOrder(subjects))
        expected.push_back(i + 1);
    EXPECT_EQ(numbers(index), expected);
}

// The rearranged index goes on threading and removing by its new order.
TEST(ReferenceThreadsGroup, InsertAndRemoveAfterRearranging)
{
    ArticleIndex index;
    fill(index, { { "Help", id(1), "" }, { "Other", id(2), "" }, { "more", id(3), id(1) } });
    index.threadByReferences(); // 1, 3, 2
    auto reply = std::make_unique<ArticleItem>();
    reply->number = 4;
    // Without References, this article can join 3 only by its subject. It has to land in the
    // middle of the rearranged list, between 3 and 2.
    reply->subject = "Re: more";
    ASSERT_NE(index.insert(reply), nullptr);
    EXPECT_EQ(numbers(index), (std::vector<int> { 1, 3, 4, 2 }));
    // Position 1 holds article 3, the one that 4 was threaded behind. Removing it must leave 4
    // where it stands.
    index.removeItem(&index.at(1));
    auto second = std::make_unique<ArticleItem>();
    second->number = 5;
    // Matches "Other" despite the prefix and the different case, so 5 goes behind 2 at the end.
    second->subject = "Re: other";
    ASSERT_NE(index.insert(second), nullptr);
    EXPECT_EQ(numbers(index), (std::vector<int> { 1, 4, 2, 5 }));
}

} // namespace
