#include <gtest/gtest.h>

#include "mime/encoded_addresses.h"
#include "mime/encoded_words.h"

namespace {

struct AddressCase {
    const char* name;
    const char* text;
    const char* want;
};

class AddressHeader : public ::testing::TestWithParam<AddressCase> { };

TEST_P(AddressHeader, EncodesNamesOnly)
{
    EXPECT_EQ(encodeAddressHeader(GetParam().text), GetParam().want);
}

const AddressCase addressCases[] = {
    // ASCII goes out exactly as typed, whatever its form.
    { "AsciiUnchanged", "j@x.org (Joe), \"Smith, J\" <s@y.org>", "j@x.org (Joe), \"Smith, J\" <s@y.org>" },
    { "NameBeforeAddress", "Jörg Müller <j@x.org>", "=?UTF-8?B?SsO2cmcgTcO8bGxlcg==?= <j@x.org>" },
    { "CommentForm", "j@x.org (Jörg)", "=?UTF-8?B?SsO2cmc=?= <j@x.org>" },
    // A comma inside a quoted name is no separator, and an encoded word never holds one.
    { "QuotedNameWithComma", "\"Müller, Jörg\" <j@x.org>, plain@y.org",
        "=?UTF-8?B?TcO8bGxlciwgSsO2cmc=?= <j@x.org>, plain@y.org" },
    // An unquoted ASCII name with a comma is read as one name and quoted.
    { "AsciiNameQuotedWhenNeeded", "Smith, J <s@y.org>, Jörg <j@x.org>",
        "\"Smith, J\" <s@y.org>, =?UTF-8?B?SsO2cmc=?= <j@x.org>" },
    { "Group", "Team: Jörg <j@x.org>, k@y.org;", "Team: =?UTF-8?B?SsO2cmc=?= <j@x.org>, k@y.org;" },
    // A non-ASCII address itself cannot be encoded: it goes as typed.
    { "NonAsciiAddressAlone", "jörg@x.org", "jörg@x.org" },
};
INSTANTIATE_TEST_SUITE_P(Lists, AddressHeader, ::testing::ValuesIn(addressCases),
    [](const auto& info) { return std::string(info.param.name); });

class ShownAddresses : public ::testing::TestWithParam<AddressCase> { };

TEST_P(ShownAddresses, DecodeNamesSoTheFieldReadsAsTheHeaderDid)
{
    EXPECT_EQ(shownAddressHeader(GetParam().text), GetParam().want);
}

const AddressCase shownCases[] = {
    { "PlainUnchanged", "Joe <j@x.org>, k@y.org (Kay)", "Joe <j@x.org>, k@y.org (Kay)" },
    { "EncodedName", "=?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@test.lan>", "Jürgen Müller <juergen@test.lan>" },
    { "EncodedNameWithCommaQuoted", "=?ISO-8859-1?Q?M=FCller=2C_J=FCrgen?= <j@x.org>, k@y.org",
        "\"Müller, Jürgen\" <j@x.org>, k@y.org" },
    // A line break hidden in an encoded name never reaches the field.
    { "EncodedLineBreakBlanked", "=?UTF-8?Q?Eve=0D=0ARCPT_TO=3A?= <e@x.org>", "\"Eve  RCPT TO:\" <e@x.org>" },
    { "NoAddressDecodedAsText", "=?UTF-8?B?S8O2bG4=?=", "Köln" },
};
INSTANTIATE_TEST_SUITE_P(Lists, ShownAddresses, ::testing::ValuesIn(shownCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AddressHeaderRoundTrip, NamesDecodeBackAndAddressesStay)
{
    const std::string sent = encodeAddressHeader("Привет Мир <p@x.ru>, \"Ännie \\\"A\\\" B\" <a@b.de>");
    EXPECT_EQ(sent.find_first_of("\x80\xff"), std::string::npos) << sent;
    EXPECT_NE(sent.find("<p@x.ru>, "), std::string::npos) << sent;
    EXPECT_EQ(decodeHeaderText(sent), "Привет Мир <p@x.ru>, Ännie \"A\" B <a@b.de>");
}

} // namespace
