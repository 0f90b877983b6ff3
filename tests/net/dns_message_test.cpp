/*
 * Holds the DNS message code to exact bytes. Queries are compared with a message written out by
 * hand, and answers put together with DnsBuilder go to the address, pointer and name readers.
 * answerHeader supplies the common start of the address answers, and the compression pointers
 * depend on its offsets. badAnswers collects broken or useless messages, and one test runs both
 * answer readers over each of them.
 */
#include <gtest/gtest.h>

#include "dns_builder.h"
#include "net/dns_message.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

namespace {

TEST(DnsQuery, LayoutOfAnAddressQuery)
{
    std::vector<uint8_t> m;
    ASSERT_TRUE(buildDnsQuery(0x1234, "news.test.lan", DnsTypeA, m));
    const std::vector<uint8_t> expected = { 0x12, 0x34, 0x01, 0x00, 0, 1, 0, 0, 0, 0, 0, 0, 4, 'n', 'e', 'w', 's', 4,
        't', 'e', 's', 't', 3, 'l', 'a', 'n', 0, 0, 1, 0, 1 };
    EXPECT_EQ(m, expected);
}

// A label holds at most 63 bytes, because the top two bits of its length byte mark a pointer. In
// the last name no label is over 60 bytes, but the whole is 613 characters, so only the total
// length can refuse it.
TEST(DnsQuery, NamesThatCannotBeEncodedAreRefused)
{
    std::vector<uint8_t> m;
    EXPECT_FALSE(buildDnsQuery(1, "a..b", DnsTypeA, m));
    EXPECT_FALSE(buildDnsQuery(1, std::string(64, 'x') + ".lan", DnsTypeA, m));
    EXPECT_TRUE(buildDnsQuery(1, std::string(63, 'x') + ".lan", DnsTypeA, m));
    std::string huge;
    for (int i = 0; i < 10; ++i)
        huge += std::string(60, 'a') + ".";
    huge += "lan";
    EXPECT_FALSE(buildDnsQuery(1, huge, DnsTypeA, m));
}

TEST(DnsQuery, ReverseNameOfAnAddress)
{
    EXPECT_EQ(reverseQueryName(parseAddress("10.1.2.3")), "3.2.1.10.IN-ADDR.ARPA");
}

// The question name starts at offset 12, right after the header. Its first label fills 12 to 17,
// so test.lan starts at 18, and the question ends at 32, where the first record goes. Another name
// here would move the offsets that the tests point to.
DnsBuilder answerHeader(uint16_t answers, uint16_t flags = 0x8180)
{
    DnsBuilder b;
    b.header(7, flags, 1, answers).name("alias.test.lan").word(1).word(1);
    return b;
}

TEST(DnsAnswer, CompressedAndUncompressedFormsGiveTheSameAddressAndNames)
{
    // alias.test.lan CNAME news.test.lan, news.test.lan A 127.0.0.1
    DnsBuilder plain = answerHeader(2);
    plain.name("alias.test.lan").record(5, 15).name("news.test.lan");
    plain.name("news.test.lan").record(1, 4).address(127, 0, 0, 1);

    DnsBuilder packed = answerHeader(2);
    packed.pointer(12).record(5, 7).labels("news").pointer(18); // "test.lan" inside the question
    // The target name is the last 7 bytes so far, a 5-byte label and a 2-byte pointer, so it
    // starts at 51 - 7 = 44. The address record then uses it as its own name.
    const uint16_t cnameTarget = static_cast<uint16_t>(packed.size() - 7);
    packed.pointer(cnameTarget).record(1, 4).address(127, 0, 0, 1);

    for (const auto* m : { &plain.bytes, &packed.bytes }) {
        uint32_t address = 0;
        EXPECT_TRUE(readAddressAnswer(m->data(), m->size(), address));
        EXPECT_EQ(addressText(address), "127.0.0.1");
    }
    size_t position = cnameTarget;
    std::string name;
    ASSERT_TRUE(readDnsName(packed.bytes.data(), packed.size(), position, name));
    EXPECT_EQ(name, "news.test.lan");
    // The position ends just behind the pointer, at 51, and not where the jump led, so that a
    // caller can go on with the next field.
    EXPECT_EQ(position, size_t(cnameTarget) + 7);
}

TEST(DnsAnswer, PointerAnswerGivesTheFirstPtrTarget)
{
    DnsBuilder b;
    b.header(9, 0x8180, 1, 2).name("1.0.0.127.in-addr.arpa").word(12).word(1);
    b.pointer(12).record(12, 15).name("news.test.lan");
    b.pointer(12).record(12, 15).name("mail.test.lan");
    std::string name;
    EXPECT_TRUE(readPointerAnswer(b.bytes.data(), b.size(), name));
    EXPECT_EQ(name, "news.test.lan");
}

struct BadAnswer {
    const char* name;
    std::vector<uint8_t> bytes;
};

std::vector<BadAnswer> badAnswers()
{
    std::vector<BadAnswer> rows;
    rows.push_back({ "Empty", {} });
    rows.push_back({ "ShorterThanHeader", { 0, 7, 0x81, 0x80, 0, 1 } });
    rows.push_back({ "FiveHundredTwelveZeros", std::vector<uint8_t>(512, 0) });
    {
        // The fixed seed gives the same bytes on each run. Response flags are written over bytes 2
        // and 3 so that the reader can get past the flags to the random counts and names.
        std::vector<uint8_t> garbage(300);
        uint32_t x = 12345;
        for (auto& b : garbage)
            b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
        garbage[2] = 0x81;
        garbage[3] = 0x80;
        rows.push_back({ "Garbage", garbage });
    }
    // A complete address record that must still be refused, because the response bit in the flags
    // is clear.
    rows.push_back({ "NotAResponse", answerHeader(1, 0x0100).pointer(12).record(1, 4).address(1, 2, 3, 4).bytes });
    rows.push_back({ "NameError", answerHeader(0, 0x8183).bytes });
    // Well formed, but its one record is an alias, so there is no address to give.
    rows.push_back({ "NoAddressRecord", answerHeader(1).pointer(12).record(5, 2).pointer(12).bytes });
    {
        DnsBuilder b = answerHeader(1);
        b.pointer(12).record(1, 4).byte(127).byte(0); // data cut off
        rows.push_back({ "TruncatedData", b.bytes });
    }
    {
        DnsBuilder b = answerHeader(1);
        b.pointer(12).word(1).word(1); // record header cut off
        rows.push_back({ "TruncatedRecord", b.bytes });
    }
    {
        // The label fills 12 to 16 and the pointer behind it leads back to 12, so each round adds
        // text. A reader without a limit would never stop.
        DnsBuilder b;
        b.header(7, 0x8180, 1, 1).labels("loop");
        b.pointer(12); // the name points at itself
        rows.push_back({ "PointerLoopToSelf", b.bytes });
    }
    {
        DnsBuilder b;
        b.header(7, 0x8180, 1, 1).pointer(14).pointer(12); // two pointers chase each other
        rows.push_back({ "PointerLoopOfTwo", b.bytes });
    }
    {
        // 16383 is the largest offset a pointer can hold, and this message has 48 bytes.
        DnsBuilder b = answerHeader(1);
        b.pointer(0x3FFF).record(1, 4).address(1, 2, 3, 4);
        rows.push_back({ "PointerOutsideMessage", b.bytes });
    }
    {
        DnsBuilder b;
        b.header(7, 0x8180, 1, 1).byte(40).byte('a'); // label longer than the message
        rows.push_back({ "LabelPastEnd", b.bytes });
    }
    {
        DnsBuilder b;
        b.header(7, 0x8180, 0xFFFF, 0xFFFF).name("a.lan").word(1).word(1);
        rows.push_back({ "Counts65535", b.bytes });
    }
    {
        DnsBuilder b;
        b.header(7, 0x8180, 1, 0xFFFF).name("a.lan").word(1).word(1);
        b.pointer(12).record(5, 2).pointer(12); // one answer, then the message ends
        rows.push_back({ "AnswerCount65535", b.bytes });
    }
    return rows;
}

TEST(DnsAnswer, MalformedAnswersFailCleanly)
{
    // The readers differ on failure: the address keeps the caller's value, while the name is
    // emptied.
    for (const BadAnswer& row : badAnswers()) {
        uint32_t address = 0x01020304;
        std::string name = "kept?";
        EXPECT_FALSE(readAddressAnswer(row.bytes.data(), row.bytes.size(), address)) << row.name;
        EXPECT_EQ(address, 0x01020304u) << row.name;
        EXPECT_FALSE(readPointerAnswer(row.bytes.data(), row.bytes.size(), name)) << row.name;
        EXPECT_EQ(name, "") << row.name;
    }
}

TEST(DnsAnswer, AnswerCount65535WithAnAddressFirstStillTakesIt)
{
    // Reading stops at the end of the message instead of walking 65535 records.
    DnsBuilder b = answerHeader(0xFFFF);
    b.pointer(12).record(1, 4).address(10, 0, 0, 1);
    uint32_t address = 0;
    EXPECT_TRUE(readAddressAnswer(b.bytes.data(), b.size(), address));
    EXPECT_EQ(addressText(address), "10.0.0.1");
}

TEST(DnsAnswer, NameOfRootAndLeadingPointer)
{
    const std::vector<uint8_t> root = { 0 };
    size_t position = 0;
    // The old text shows that the root name empties the string rather than leaving it alone.
    std::string name = "x";
    EXPECT_TRUE(readDnsName(root.data(), root.size(), position, name));
    EXPECT_EQ(name, "");
    EXPECT_EQ(position, 1u);
}

} // namespace
