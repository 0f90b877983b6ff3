/*
 * Checks the lines replyThreadHeaders builds for a reply from its parent's References and
 * Message-ID: the parent's identifier goes into In-Reply-To and to the end of References, and the
 * malformed identifiers tried here are dropped.
 */
#include "message/reply_references.h"

#include <gtest/gtest.h>

namespace {

struct ThreadCase {
    const char* name;
    std::string references, messageId;
    // Compared as a whole, so the order counts: In-Reply-To comes before References.
    std::vector<std::string> lines;
};

class ReplyThread : public ::testing::TestWithParam<ThreadCase> { };

TEST_P(ReplyThread, AReplyRefersToItsParent)
{
    ArticleHeaders parent;
    parent.references = GetParam().references;
    parent.messageId = GetParam().messageId;
    EXPECT_EQ(replyThreadHeaders(parent), GetParam().lines);
}

const ThreadCase threadCases[] = {
    { "FirstReply", "", "<p@x>", { "In-Reply-To: <p@x>", "References: <p@x>" } },
    { "DeeperInAThread", "<s@x> <m@x>", "<p@x>", { "In-Reply-To: <p@x>", "References: <s@x> <m@x> <p@x>" } },
    // A Message-ID someone else wrote that is no identifier cannot end the
    // header line or add one.
    { "NoIdentifierLeftOut", "<s@x>", "<p x@y>", { "References: <s@x>" } },
    { "ControlCharacterInReferencesLeftOut", "<s\x01@x> <m@x>", "<p@x>",
        { "In-Reply-To: <p@x>", "References: <m@x> <p@x>" } },
    { "NothingToReferTo", "", "", {} },
};
// The row's name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, ReplyThread, ::testing::ValuesIn(threadCases), [](const auto& info) { return std::string(info.param.name); });

} // namespace
