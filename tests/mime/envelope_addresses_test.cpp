/*
 * Checks which mail addresses are taken out of a recipient list as typed, and when the whole list
 * is refused. A table pairs lists with the bare addresses wanted or with a refusal, and one
 * parameterised test runs envelopeAddresses on each row and compares both the verdict and the
 * addresses. The last test calls isEnvelopeAddress on single addresses, for the characters that
 * would break the <...> of an SMTP command.
 */
#include "mime/envelope_addresses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ListCase {
    const char* name;
    std::string list;
    std::vector<std::string> addresses; // when not refused
    // A row that leaves this out wants success, even with no addresses: EmptyGroup and Empty find
    // nobody, which is not the same as a refusal.
    bool refused = false;
};

class Lists : public ::testing::TestWithParam<ListCase> { };

TEST_P(Lists, GiveTheBareAddressesOrARefusal)
{
    const ListCase& c = GetParam();
    const EnvelopeAddresses result = envelopeAddresses(c.list);
    EXPECT_EQ(result.ok(), !c.refused) << result.refusal;
    // A refused list must give no addresses at all, not even those read before the fault, so part
    // of a list is not handed on.
    EXPECT_EQ(result.addresses, c.refused ? std::vector<std::string> {} : c.addresses);
}

const ListCase listCases[] = {
    { "Bare", "user1@site1", { "user1@site1" } },
    { "NameAndAngleAddress", "First Last <user1@site1>, user2@site2", { "user1@site1", "user2@site2" } },
    // A comma inside a quoted name or a comment is part of the name.
    { "QuotedNameWithComma", "\"Last, First\" <last@site1>", { "last@site1" } },
    { "QuotedNameWithCommaAmongOthers", "a@x, \"Last, First\" <last@site1>, \"Q \\\"R\\\" S\" <q@y>",
        { "a@x", "last@site1", "q@y" } },
    { "CommentAfterAddress", "user1@site1 (Work, Room 2)", { "user1@site1" } },
    { "CommentInsideName", "First (work) <user1@site1>", { "user1@site1" } },
    { "EmptyPiecesSkipped", "user1@site1 , ,First (work) <user3@site3>,", { "user1@site1", "user3@site3" } },
    { "GroupGivesItsMembers", "Friends: a@x, \"X Y\" <c@y>;, e@z", { "a@x", "c@y", "e@z" } },
    { "EmptyGroup", "undisclosed-recipients:;", {} },
    { "Empty", "", {} },
    { "OnlySeparators", " , ,\t", {} },
    // A local name alone is no address RCPT TO takes: a mistyped field.
    { "LocalNameWithoutSiteRefused", "tester", {}, true },
    { "EmptyDomainLabelRefused", "a@x..org", {}, true },
    { "AddressLiteral", "a@[127.0.0.1]", { "a@[127.0.0.1]" } },
    { "EncodedName", "=?UTF-8?B?SsO2cmc=?= <j@x.de>", { "j@x.de" } },
    // Hostile lists: the text after an address cannot become a parameter or
    // a command.
    { "ParametersAfterTheAddressAreNoPartOfIt", "eve@evil.example> NOTIFY=SUCCESS ORCPT=rfc822;x@y",
        { "eve@evil.example" } },
    { "QuotedBlankInAddressRefused", "\"eve x\"@evil.example", {}, true },
    { "QuotedAngleInAddressRefused", "\"a>b\"@evil.example", {}, true },
    { "LineBreakRefused", "a@b\r\nRCPT TO:<c@d>", {}, true },
    { "LoneCarriageReturnRefused", "a@b\rRCPT TO:<c@d>", {}, true },
    { "ControlCharacterRefused", "a@b\x01", {}, true },
    { "NoAddressAtAllRefused", "a b@c", {}, true },
};
INSTANTIATE_TEST_SUITE_P(
    Rows, Lists, ::testing::ValuesIn(listCases), [](const auto& info) { return std::string(info.param.name); });

TEST(EnvelopeAddress, RefusesWhatWouldLeaveTheAngleBrackets)
{
    EXPECT_TRUE(isEnvelopeAddress("user0@site0"));
    // Bytes above 0x7F pass: C3 B6 is ö in UTF-8.
    EXPECT_TRUE(isEnvelopeAddress("J\xC3\xB6rg@site0"));
    // DEL (0x7F) has its own entry because a check for codes below 0x20 would let it through.
    for (const char* address : { "", "a>b", "a<b", "a b", "a\tb", "a\rb", "a\nb", "a\x7F" })
        EXPECT_FALSE(isEnvelopeAddress(address)) << '"' << address << '"';
}

} // namespace
