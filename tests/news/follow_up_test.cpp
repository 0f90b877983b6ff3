/*
 * Checks the two functions that prepare a follow-up: followUpReferences, which builds the
 * References value from the parent's References and message identifier, and followUpTarget, which
 * picks where the answer goes. Each table row becomes one parameterized test that passes its
 * inputs to the function and compares the result with the expected one. The id and ids helpers
 * make identifiers of a fixed length, so rows can be placed exactly at or beyond the length limit.
 */
#include "news/follow_up.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// An identifier of 24 characters: ten of them and their blanks fill 249 of
// the 254 characters a References may have.
std::string id(const std::string& name)
{
    // Dots pad the name to 13 characters, so "r10" gets ten. A longer name would wrap the unsigned
    // count to a huge value and the string constructor would throw.
    return "<" + name + std::string(22 - 9 - name.size(), '.') + "@test.lan>";
}

std::string ids(int from, int to)
{
    std::string text;
    // Both ends are included: ids(10, 18) gives nine identifiers.
    for (int i = from; i <= to; ++i)
        text += (text.empty() ? "" : " ") + id("r" + std::to_string(i));
    return text;
}

struct ReferencesCase {
    const char* name;
    std::string references, messageId, want;
};

class References : public ::testing::TestWithParam<ReferencesCase> { };

TEST_P(References, TheParentIsAlwaysReferred)
{
    const ReferencesCase& c = GetParam();
    const std::string result = followUpReferences(c.references, c.messageId);
    EXPECT_EQ(result, c.want);
    EXPECT_LE(result.size(), MaxFollowUpReferences);
}

// In the deep thread, fifteen identifiers and the parent make sixteen but ten fit, so r11 to r16
// go. Without room for the start, 202 + 1 + 62 = 265 characters exceed the limit and the parent
// stands alone.
const ReferencesCase referencesCases[] = {
    { "NoReferences", "", "<a@b>", "<a@b>" },
    { "Appended", "<r@x>", "<a@b>", "<r@x> <a@b>" },
    { "ExtraBlanksBetweenIdentifiers", "  <r@x>\t <s@x> ", "<a@b>", "<r@x> <s@x> <a@b>" },
    { "NineAndTheParentFit", ids(10, 18), id("p"), ids(10, 18) + " " + id("p") },
    // Deep in a thread: the thread's start and the parent stay, the oldest of
    // the middle go first.
    { "DeepThreadDropsFromTheMiddle", ids(10, 24), id("p"), id("r10") + " " + ids(17, 24) + " " + id("p") },
    // A kept header value can end inside an identifier.
    { "CutOffIdentifierLeftOut", "<a@b> <c@d> <cut@exa", "<p@q>", "<a@b> <c@d> <p@q>" },
    { "WordsThatAreNoIdentifiersLeftOut", "junk <a@b> <>", "<p@q>", "<a@b> <p@q>" },
    { "NoRoomForTheStartBesideTheParent", "<" + std::string(200, 's') + ">", "<" + std::string(60, 'p') + ">",
        "<" + std::string(60, 'p') + ">" },
    { "NoMessageId", "<r@x>", "", "<r@x>" },
};
// GoogleTest needs row names that are unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Rows, References, ::testing::ValuesIn(referencesCases),
    [](const auto& info) { return std::string(info.param.name); });

struct TargetCase {
    const char* name;
    std::string followupTo;
    FollowUpTo to;
    std::string newsgroups;
};

class Targets : public ::testing::TestWithParam<TargetCase> { };

TEST_P(Targets, FollowupToDecides)
{
    const TargetCase& c = GetParam();
    ArticleHeaders headers;
    // Rows that expect this same list show the fallback to the article's own groups.
    headers.newsgroups = "misc.test,alt.test";
    headers.followupTo = c.followupTo;
    const FollowUpTarget target = followUpTarget(headers);
    EXPECT_EQ(target.to, c.to);
    EXPECT_EQ(target.newsgroups, c.newsgroups);
}

const TargetCase targetCases[] = {
    { "NoFollowupTo", "", FollowUpTo::Groups, "misc.test,alt.test" },
    { "Poster", "poster", FollowUpTo::Poster, "" },
    { "PosterInAnyCaseWithBlanks", "  Poster ", FollowUpTo::Poster, "" },
    { "OneGroup", "misc.other", FollowUpTo::Groups, "misc.other" },
    { "GroupsWithBlanksAroundCommas", "misc.a , misc.b", FollowUpTo::Groups, "misc.a,misc.b" },
    // Anything that is no list of group names is not followed.
    { "BlankInsideAName", "misc.a misc.b", FollowUpTo::Groups, "misc.test,alt.test" },
    { "EmptyName", "misc.a,,misc.b", FollowUpTo::Groups, "misc.test,alt.test" },
    { "ControlCharacterInAName", "misc.a\x1B", FollowUpTo::Groups, "misc.test,alt.test" },
    { "TabInAName", "misc.a\tmisc.b", FollowUpTo::Groups, "misc.test,alt.test" },
};
INSTANTIATE_TEST_SUITE_P(
    Rows, Targets, ::testing::ValuesIn(targetCases), [](const auto& info) { return std::string(info.param.name); });

} // namespace
