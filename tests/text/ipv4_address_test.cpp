/*
 * Checks how dotted-quad text is read from the front of a longer string, where reading stops, and
 * how addresses turn back into text and single bytes.
 */
#include <gtest/gtest.h>

#include "text/ipv4_address.h"

namespace {

TEST(Addresses, DottedQuadParseStopsWhereTheQuadEnds)
{
    struct Row {
        const char* text;
        const char* address;
        size_t stop;
    } rows[] = {
        { "192.168.0.1:119", "192.168.0.1", 11 },
        { "10.1.2.3", "10.1.2.3", 8 },
        { "3com.com", "3.0.0.0", 1 },
        { "300.1.1.1", "44.1.1.1", 9 }, // low 8 bits of each byte
        { "10.", "10.0.0.0", 3 },
        { "news.test.lan", "0.0.0.0", 0 },
        { "", "0.0.0.0", 0 },
        { "1.2.3.4.5", "1.2.3.4", 7 },
    };
    for (const Row& row : rows) {
        AddressParse parsed = parseAddressPrefix(row.text);
        EXPECT_EQ(addressText(parsed.address), row.address) << row.text;
        EXPECT_EQ(parsed.stop, row.stop) << row.text;
    }
    EXPECT_EQ(addressText(addressFromBytes(192, 168, 0, 1)), "192.168.0.1");
    EXPECT_EQ(addressByte(parseAddress("127.0.0.53"), 0), 127);
    EXPECT_EQ(addressByte(parseAddress("127.0.0.53"), 3), 53);
}

TEST(Addresses, ParseKeepsUnreachedBytesOfTheStartValue)
{
    // A start value of nines shows that the last two bytes are kept, which zeros could not tell
    // from cleared ones.
    uint32_t start = addressFromBytes(9, 9, 9, 9);
    EXPECT_EQ(addressText(parseAddressPrefix("1.2", start).address), "1.2.9.9");
}

} // namespace
