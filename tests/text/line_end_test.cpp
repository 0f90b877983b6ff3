/*
 * Checks that findLineEnd returns the index of the first CR or LF, or the length when there is
 * none.
 */
#include "text/line_end.h"

#include <gtest/gtest.h>
#include <string>

namespace {

TEST(LineEnd, FirstCrOrLfWhicheverComesFirst)
{
    struct Row {
        // A std::string can hold a NUL: built with length 5, "a\0b\nc" keeps its bytes and the LF
        // is found at 3.
        std::string bytes;
        size_t end;
    };
    const Row rows[] = {
        { "", 0 },
        { "no end", 6 },
        { "ab\ncd", 2 },
        { "ab\rcd", 2 },
        { "ab\r\ncd", 2 },
        { "ab\n\rcd", 2 },
        { "ab\ncd\r", 2 },
        { "abcd\rx\n", 4 },
        { "\n", 0 },
        { "\r", 0 },
        { std::string("a\0b\nc", 5), 3 },
        { std::string(300, 'x') + "\r\n", 300 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(findLineEnd(row.bytes.data(), row.bytes.size()), row.end) << row.bytes;
    // Only the bytes given are looked at.
    EXPECT_EQ(findLineEnd("abc\n", 3), 3u);
}

} // namespace
