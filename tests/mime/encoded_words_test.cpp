#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <random>
#include <string>

#include "base64_text.h"
#include "mime/encoded_words.h"

namespace {

// The name becomes part of the test's name, where the test library takes only letters, digits and
// underscores and no duplicates: hence "Iso8859_15", not "ISO-8859-15".
struct DecodeCase {
    const char* name;
    const char* text;
    const char* want;
};

class Decode : public ::testing::TestWithParam<DecodeCase> { };

TEST_P(Decode, GivesUtf8)
{
    EXPECT_EQ(decodeHeaderText(GetParam().text), GetParam().want);
}

const DecodeCase decodeCases[] = {
    { "PlainAsciiUnchanged", "Re: plain subject", "Re: plain subject" },
    // Without "=?" nothing is converted, not even 8-bit bytes.
    { "EightBitWithoutWordsUnchanged", "caf\xE9 au lait", "caf\xE9 au lait" },
    { "QLatin1", "=?ISO-8859-1?Q?Gr=FC=DFe_aus_K=F6ln?=", "Grüße aus Köln" },
    { "BUtf8", "=?UTF-8?B?0J/RgNC40LLQtdGC?=", "Привет" },
    { "LowerCaseEncodingLetter", "=?utf-8?b?0J/RgNC40LLQtdGC?=", "Привет" },
    { "Koi8r", "=?koi8-r?B?8NLJ18XU?=", "Привет" },
    { "ShiftJis", "=?Shift_JIS?B?grGC8YLJgr+CzQ==?=", "こんにちは" },
    { "Iso8859_15", "=?ISO-8859-15?Q?20_=A4?=", "20 €" },
    { "AdjacentWordsJoined", "=?UTF-8?Q?Gr=C3=BC?= =?UTF-8?Q?=C3=9Fe?=", "Grüße" },
    // Each word is whole: padding ends one word's bytes, not the text.
    { "AdjacentPaddedBase64WordsJoined", "=?UTF-8?B?SsO2cmc=?= =?UTF-8?B?IE3DvGxsZXI=?=", "Jörg Müller" },
    { "WordSplitInsideACharacterJoined", "=?UTF-8?Q?J=C3?= =?UTF-8?Q?=B6rg?=", "Jörg" },
    { "WordsAndTextKeepTheirBlanks", "Re: =?UTF-8?Q?J=C3=B6rg?= and more", "Re: Jörg and more" },
    { "FromWithAddress", "=?ISO-8859-1?Q?J=F6rg_M=FCller?= <jm@example.test>", "Jörg Müller <jm@example.test>" },
    { "NotAWordStaysText", "2 =? 3 and =?broken", "2 =? 3 and =?broken" },
    // Text someone else chose never splits the field or list line it goes
    // into: every control character, decoded or plain, becomes a blank.
    { "EncodedLineBreaksBecomeBlanks", "=?UTF-8?Q?Lunch=0D=0A.=0D=0APOST?=", "Lunch  .  POST" },
    { "Base64LineBreaksBecomeBlanks", "=?UTF-8?B?YQ0KYg==?=", "a  b" },
    { "Latin1ControlsBecomeBlanks", "=?ISO-8859-1?Q?a=09b=1Bc=7Fd?=", "a b c d" },
    { "ControlsBesideAWordBecomeBlanks", "x\t=?UTF-8?Q?y?=\x01z", "x y z" },
    { "PlainTabsAndControlsBecomeBlanks", "a\tb\x1B[2Jc\r\nd", "a b [2Jc  d" },
    { "WordInAnotherCharsetWithLineBreak", "=?KOI8-R?Q?a=0Ab?=", "a b" },
};
INSTANTIATE_TEST_SUITE_P(
    Words, Decode, ::testing::ValuesIn(decodeCases), [](const auto& info) { return std::string(info.param.name); });

// The quick path for common words must give what the library gives, for the
// texts it takes and for those it must leave to the library.
TEST(DecodeQuickPath, GivesWhatTheLibraryGives)
{
    // These texts carry no expected value: only agreement is asked for, so damaged words can be
    // listed without deciding here what they should read as. The empty word is written as two
    // literals because "?" followed by "?=" in one literal would spell a trigraph, which some
    // language modes turn into "#".
    const char* const texts[] = {
        "=?UTF-8?Q?a?=",
        "=?utf-8?q?a_b=20c?=",
        "=?US-ASCII?Q?plain?= text",
        "=?us-ascii?B?cGxhaW4=?=",
        "=?ISO-8859-1?Q?=E9t=E9?=",
        "=?ISO-8859-1?B?6XTp?=",
        "  leading and trailing  =?UTF-8?Q?x?=  ",
        "a\t=?UTF-8?Q?x?=\tb",
        "=?UTF-8?Q?a?=   =?UTF-8?Q?b?=",
        "=?UTF-8?Q?a?= =?ISO-8859-1?Q?=E9?= =?UTF-8?Q?c?=",
        "=?ISO-8859-1?Q?a?= =?UTF-8?Q?b?= plain =?UTF-8?Q?c?=",
        "=?UTF-8?B?SsO2cmc=?= =?UTF-8?B?IE3DvGxsZXI=?=",
        "=?UTF-8?B?SsO2cmc?=",
        "=?UTF-8?B?SsO2c=mc?=",
        "=?UTF-8?B?Sg==?=",
        "=?UTF-8?Q?J=C3?= =?UTF-8?Q?=B6rg?=",
        "=?UTF-8?Q?J=C3?= plain",
        "=?UTF-8?Q?bad=ZZhex?=",
        "=?UTF-8?Q?cut=C?=",
        "=?UTF-8?Q?"
        "?=",
        "=?UTF-8?X?abc?=",
        "=?UTF-8*en?Q?lang?=",
        "=?ISO-8859-1?Q?=80=9F?=",
        "=?US-ASCII?Q?=E9?=",
        "word=?UTF-8?Q?x?=",
        "=?UTF-8?Q?x?=word",
        "(=?UTF-8?Q?x?=)",
        "\"=?UTF-8?Q?x?=\" <a@b>",
        "caf\xE9 =?UTF-8?Q?x?=",
        "=?UTF-8?Q?a?=\r\n =?UTF-8?Q?b?=",
        "=? ?= =?",
        "=?UTF-8?Q?a?b?=",
        "Re: =?KOI8-R?B?8NLJ18XU?= =?UTF-8?Q?=C3=A9?=",
    };
    for (const char* text : texts)
        EXPECT_EQ(decodeHeaderText(text), decodeHeaderTextInFull(text)) << '"' << text << '"';
    // Without this check both functions could agree on the same wrong text and the comparison
    // above would still pass.
    for (const DecodeCase& c : decodeCases)
        EXPECT_EQ(decodeHeaderTextInFull(c.text), c.want) << c.name;
}

// Random texts of the shapes the quick path takes and of shapes near them:
// words in the charsets it knows and one it does not, their bytes valid
// UTF-8, split between adjacent words, or any bytes at all (C1 controls,
// surrogates, overlong forms, NUL), Q and B, damaged now and then, between
// plain words, blanks and tabs. Whatever path a text takes, it must read as
// the library reads it.
class RandomHeaderText {
public:
    // The seed fixes the sequence, so a text that fails comes back on the next run.
    explicit RandomHeaderText(unsigned seed)
        : m_random(seed)
    {
    }

    std::string next()
    {
        std::string text;
        // One to six pieces, about a third of them plain words. A separator goes only between
        // pieces, and one text in eight also gets one at its end.
        const int pieces = 1 + pick(6);
        for (int i = 0; i < pieces; ++i) {
            if (i > 0)
                text += separator();
            text += pick(3) == 0 ? plainWord() : encodedWord();
        }
        if (pick(8) == 0)
            text += separator();
        return text;
    }

private:
    // Gives 0 to n - 1. n must be above zero, since the remainder by zero is undefined.
    int pick(int n) { return int(m_random() % unsigned(n)); }

    std::string separator()
    {
        // The single blank is listed three times to make it the commonest, 3 in 7. The empty one
        // glues two pieces together, so an encoded word can touch its neighbour.
        static const char* const separators[] = { " ", " ", " ", "  ", "\t", " \t ", "" };
        return separators[pick(7)];
    }

    std::string plainWord()
    {
        // The set holds "=" and "?", so a plain word can by chance look like the start or the end
        // of an encoded one.
        static const char letters[] = "abcXYZ019:<>@.,()\"'=?_-";
        std::string word;
        const int length = 1 + pick(8);
        // sizeof counts the closing NUL of the literal; the 1 taken off keeps it from being
        // picked.
        for (int i = 0; i < length; ++i)
            word += letters[pick(int(sizeof letters) - 1)];
        return word;
    }

    // Never gives an empty string: the length is at least 1 and each round adds at least one byte.
    // encodedWord needs this when it picks a place in the payload.
    std::string payloadBytes()
    {
        static const char* const characters[] = { "a", "Z", " ", "_", "?", "=", "\xC3\xA9", "\xD0\x9F", "\xE2\x82\xAC",
            "\xF0\x9F\x98\x80", "\xC3", "\xA9", "\x80", "\x9F", "\xA0", "\xFF", "\xED\xA0\x80", "\xC0\xAF",
            "\xE0\x80\xAF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80" };
        std::string bytes;
        const int length = 1 + pick(12);
        for (int i = 0; i < length; ++i) {
            // A NUL is added as a single char because an entry of the table above ends at its
            // first NUL and could not carry one.
            if (pick(40) == 0)
                bytes += '\0';
            else if (pick(10) == 0)
                bytes += char(pick(256));
            else
                bytes += characters[pick(int(std::size(characters)))];
        }
        return bytes;
    }

    std::string qEncoded(const std::string& bytes)
    {
        static const char hex[] = "0123456789ABCDEF";
        std::string out;
        for (char c : bytes) {
            // The unsigned value is needed twice: isalnum is undefined for a negative char, and
            // the shift below must give an index from 0 to 15. A byte of 0xFC becomes "=FC", or
            // one time in six "=Fc", as only the second digit is ever lowered. A real underscore
            // goes out as "=5F", since a bare one stands for a blank.
            const auto byte = static_cast<unsigned char>(c);
            if (c == ' ')
                out += '_';
            else if (std::isalnum(byte) && byte < 128)
                out += c;
            else
                out += std::string("=") + hex[byte >> 4]
                    + (pick(6) == 0 ? char(std::tolower(hex[byte & 15])) : hex[byte & 15]);
        }
        return out;
    }

    std::string encodedWord()
    {
        // The payload is not converted to the charset picked here, so the same bytes turn up under
        // every label: the two bytes of a UTF-8 "é" are one letter in a UTF-8 word and two
        // characters in an ISO-8859-1 word.
        static const char* const charsets[]
            = { "UTF-8", "utf-8", "Utf-8", "US-ASCII", "us-ascii", "ISO-8859-1", "iso-8859-1", "KOI8-R", "UTF-8*en" };
        const bool q = pick(2) == 0;
        std::string payload = q ? qEncoded(payloadBytes()) : base64Text(payloadBytes());
        // Two words in twelve are damaged: one loses a character, which leaves base64 one short of
        // a multiple of four, and one gains a character that may end the word early or break its
        // coding.
        switch (pick(12)) {
        case 0:
            payload.erase(size_t(pick(int(payload.size()))), 1);
            break;
        case 1:
            // The literal has five characters before its NUL, which pick(5) never reaches. The
            // place is always before an existing character, so nothing is added at the very end.
            payload.insert(size_t(pick(int(payload.size()))), 1, "?= _\x01"[pick(5)]);
            break;
        default:
            break;
        }
        std::string encoding = q ? (pick(4) == 0 ? "q" : "Q") : (pick(4) == 0 ? "b" : "B");
        return "=?" + std::string(charsets[pick(int(std::size(charsets)))]) + "?" + encoding + "?" + payload + "?=";
    }

    std::mt19937 m_random;
};

TEST(DecodeQuickPath, RandomTextsReadAsTheLibraryReadsThem)
{
    RandomHeaderText texts(20261221);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = texts.next();
        // ASSERT stops at the first text that differs instead of printing thousands of them.
        ASSERT_EQ(decodeHeaderText(text), decodeHeaderTextInFull(text)) << '"' << text << '"';
    }
}

struct EncodeCase {
    const char* name;
    const char* text;
    const char* want;
};

class Encode : public ::testing::TestWithParam<EncodeCase> { };

TEST_P(Encode, WritesWordsOnlyWhereNeeded)
{
    EXPECT_EQ(encodeHeaderText(GetParam().text), GetParam().want);
}

const EncodeCase encodeCases[] = {
    { "AsciiUnchanged", "Re: (plain) \"subject\"", "Re: (plain) \"subject\"" },
    { "EmptyUnchanged", "", "" },
    { "LeadingAndTrailingAsciiWordsStay", "Re: Grüße aus Köln today",
        "Re: =?UTF-8?B?R3LDvMOfZSBhdXMgS8O2bG4=?= today" },
    { "WholeText", "Jörg", "=?UTF-8?B?SsO2cmc=?=" },
    // Parentheses inside the encoded part are hidden by base64, so the text
    // can stand in a From comment.
    { "ParenthesesEncoded", "Jörg (Müller)", "=?UTF-8?B?SsO2cmcgKE3DvGxsZXIp?=" },
    // Words are labelled UTF-8: Latin-1 bytes (a full name in the settings
    // file) are read as the display reads them first.
    { "Latin1ReadAsShown", "J\xF6rg \x80", "=?UTF-8?B?SsO2cmcg4oKs?=" },
};
INSTANTIATE_TEST_SUITE_P(
    Words, Encode, ::testing::ValuesIn(encodeCases), [](const auto& info) { return std::string(info.param.name); });

TEST(EncodeLong, WordsStayShortSplitBetweenCharactersAndDecodeBack)
{
    // Sixty times ten bytes, far more than one word can hold: 75 characters less the 12 of
    // "=?UTF-8?B?" and "?=" leave room for 60 of base64, which is 45 bytes.
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "日本語 ";
    text += "end";
    const std::string encoded = encodeHeaderText(text);
    size_t start = 0;
    int words = 0;
    while ((start = encoded.find("=?", start)) != std::string::npos) {
        // The search starts after the ten characters of "=?UTF-8?B?". Base64 has no "?", so the
        // next "?=" is the end of this word.
        const size_t end = encoded.find("?=", start + 10);
        ASSERT_NE(end, std::string::npos);
        EXPECT_LE(end + 2 - start, 75u) << "an encoded word is at most 75 characters";
        start = end + 2;
        ++words;
    }
    // Guards the loop above: with no word found, its checks would not run at all.
    EXPECT_GT(words, 1);
    EXPECT_EQ(decodeHeaderText(encoded), text);
}

// 0x7F and 0x80 are the two sides of the limit. Where char is signed, 0x80 is negative, so a plain
// comparison with 127 would miss it.
TEST(EightBit, FindsAByteAbove127)
{
    EXPECT_FALSE(holdsEightBit("plain \x7F text"));
    EXPECT_TRUE(holdsEightBit("caf\xE9"));
    EXPECT_TRUE(holdsEightBit("\x80"));
    EXPECT_FALSE(holdsEightBit(""));
}

} // namespace
