/*
 * Runs one table of accepted and refused texts through the message id check, including ids that
 * carry line ends and further protocol commands.
 */
#include "text/message_id.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MessageId, OnlyAngleBracketedWithAnAtAndNothingThatEndsALine)
{
    struct Row {
        // A std::string, not a char pointer, so that the row with an embedded NUL keeps all 11 of
        // its bytes.
        std::string text;
        bool valid;
    };
    // Quotes and a second at sign inside the brackets are accepted. Blanks, control characters,
    // further angle brackets or an empty side of the at sign are refused.
    const Row rows[] = {
        { "<abc.12@example.org>", true },
        { "<a@b>", true },
        { "<\"quoted\"@x.org>", true },
        { "<a@b@c>", true },
        { "<r\xC3\xA9@x.org>", true }, // 8-bit bytes are no control characters
        { "abc@example.org", false },
        { "<abc@example.org", false },
        { "abc@example.org>", false },
        { "<>", false },
        { "<abc>", false },
        { "<@example.org>", false },
        { "<abc@>", false },
        { "<a b@x.org>", false },
        { "<a\tb@x.org>", false },
        { "<a@x.org\r\nQUIT>", false },
        { "<a@x.org>\r\nPOST\r\n<b@y>", false },
        { "<a\n@x.org>", false },
        { std::string("<a\0b@x.org>", 11), false },
        { "<a\x7f@x.org>", false },
        { "<a@x.org> <b@y.org>", false },
        { "<a<b@x.org>", false },
        { "<a>b@x.org>", false },
        { "", false },
        { "<", false },
    };
    for (const Row& row : rows)
        EXPECT_EQ(isMessageId(row.text), row.valid) << row.text;
}

} // namespace
