/*
 * Follows a NetWare request from its bytes to the shell's answer. A RequestPacket builds the
 * request, netwareRequest() passes it to the shell through the DPMI host, and a ReplyReader takes
 * the reply apart. The bindery functions sit on top and turn failures into an empty ID, 0 or
 * false. The recorded INT 31h calls let the tests check the exact registers and prove when a
 * request failed before reaching the shell. A shell has to be described first and then loaded,
 * since loading reads the environment.
 */
#include "netware/bindery.h"
#include "netware/netware_request.h"
#include "platform/netware/conventional_memory.h"

#include "netware_fixture.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(RequestPacket, LengthWordLowByteFirstCountingItselfAndFieldsHighByteFirst)
{
    RequestPacket request(0x3D);
    // Even an empty request has length 3: two bytes for the length word and one for the function.
    EXPECT_EQ(request.bytes(), (std::vector<uint8_t> { 3, 0, 0x3D }));
    request.addWord(0x0102);
    request.addName("AB");
    request.addByte(7);
    // Adds 2 for the word, 1 + 2 for the name with its count byte, and 1 for the byte: 3 + 6 = 9.
    EXPECT_EQ(request.bytes(), (std::vector<uint8_t> { 9, 0, 0x3D, 0x01, 0x02, 2, 'A', 'B', 7 }));
    EXPECT_EQ(request.length(), 9);

    // Past 255 bytes the high byte of the length shows; a name is cut at 255.
    request.addName(std::string(300, 'x'));
    request.addName(std::string(250, 'y'));
    // The names take a count byte each, 1 + 255 and 1 + 250. The total is 516, or 0x0204, stored
    // as 4 and then 2.
    ASSERT_EQ(request.length(), 9 + 256 + 251);
    EXPECT_EQ(request.bytes()[0], (9 + 256 + 251) & 0xFF);
    EXPECT_EQ(request.bytes()[1], (9 + 256 + 251) >> 8);
    EXPECT_EQ(request.bytes()[9], 255);
}

TEST(ReplyReader, ReadsHighByteFirstAndNothingPastByte128)
{
    ReplyBuffer reply;
    // A new buffer already announces its size, low byte first: 128 bytes of data and the length
    // word itself.
    EXPECT_EQ(reply.bytes[0], 130);
    EXPECT_EQ(reply.bytes[1], 0);
    const uint8_t start[] = { 0x00, 0x01, 0xA2, 0xF3, 0x12, 0x34, 'J', 'O', 0, 'X', 'Y' };
    std::memcpy(reply.bytes.data() + 2, start, sizeof start);
    // Fills the last four readable bytes and everything behind them, so that a read past the limit
    // would return 0xEE instead of 0.
    for (size_t i = 124; i < ReplyRoom; ++i)
        reply.bytes[2 + i] = 0xEE;

    ReplyReader reader(reply);
    EXPECT_EQ(reader.id(), 0x0001A2F3u);
    EXPECT_EQ(reader.word(), 0x1234);
    // The field is five bytes wide whatever the text: 4 + 2 + 5 puts the reader at offset 11.
    EXPECT_EQ(reader.name(5), "JO"); // stops at the zero, skips the rest of the field
    EXPECT_EQ(reader.byte(), 0); // byte 11, after the field

    ReplyReader tail(reply);
    for (int i = 0; i < 124; ++i)
        tail.byte();
    EXPECT_EQ(tail.id(), 0xEEEEEEEEu); // bytes 125 to 128
    EXPECT_EQ(tail.byte(), 0); // byte 129 is in the buffer but not read
    EXPECT_EQ(tail.word(), 0);

    ReplyReader name(reply);
    for (int i = 0; i < 124; ++i)
        name.byte();
    // Only four of the 48 bytes asked for remain, and the name is cut to them. The reader still
    // counts as finished afterwards.
    EXPECT_EQ(name.name(48), std::string(4, char(0xEE))); // a field that runs past the end
    EXPECT_EQ(name.byte(), 0);
}

// The registers the program hands the DPMI host, and what the shell answers.
TEST_F(NetWareTest, CallsTheShellThroughSimulateRealModeInterrupt)
{
    useShell(std::string(LoggedInShell)
        + "property IDENTIFICATION 1 text John Smith\n"
          "property IDENTIFICATION 2 text more\n");
    ASSERT_TRUE(loadNetWareShell());
    // Loading makes calls of its own, which must not be in the count.
    resetInt31CallCount();
    EXPECT_EQ(getConnectionNumber(), 5);
    EXPECT_EQ(int31CallCount(), 1u);
    const Int31Record& call = lastInt31Call();
    EXPECT_EQ(call.ax, 0x0300);
    EXPECT_EQ(call.bx & 0xFF, 0x21); // BL: the interrupt
    EXPECT_EQ(call.bx >> 8, 1); // BH
    EXPECT_EQ(call.cx, 0);
    ASSERT_TRUE(call.structureGiven);
    RealModeRegisters expected;
    // memcmp looks at every byte, so the structure is cleared first. Apart from AH, the program
    // must hand over zeros.
    std::memset(&expected, 0, sizeof expected);
    expected.setAH(0xDC);
    EXPECT_EQ(std::memcmp(&call.structure, &expected, sizeof expected), 0);

    RequestPacket request(0x3D);
    request.addWord(BinderyUser);
    request.addName("jsmith");
    request.addByte(1);
    request.addName("IDENTIFICATION");
    ReplyBuffer reply;
    EXPECT_EQ(netwareRequest(request, reply), 0);
    // A copy: the packed structure's fields are not aligned for references.
    RealModeRegisters r = lastInt31Call().structure;
    uint16_t ds = r.ds, es = r.es;
    uint32_t esi = r.esi, edi = r.edi;
    EXPECT_EQ(r.ah(), 0xE3);
    EXPECT_NE(ds, 0);
    // Request and reply share one block. The request starts at offset 0 and the reply follows at
    // its length, here 3 + 2 + 7 + 1 + 15 = 28.
    EXPECT_EQ(es, ds);
    EXPECT_EQ(esi, 0u);
    EXPECT_EQ(edi, request.length());
    // Clears the registers already checked, so that one comparison covers all the others.
    RealModeRegisters rest = r; // everything else stays zero
    rest.eax = rest.edi = 0;
    rest.ds = rest.es = 0;
    RealModeRegisters zero;
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(std::memcmp(&rest, &zero, sizeof rest), 0);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply.bytes.data() + 2)), "John Smith");
    EXPECT_EQ(reply.bytes[2 + 128], 0xFF); // "more segments" lands in the 130-byte room
    // The reply's own length word is unchanged; the data starts behind it.
    EXPECT_EQ(reply.bytes[0], 130);
}

TEST_F(NetWareTest, BinderyQueriesAndTheirFailures)
{
    useShell(std::string(LoggedInShell)
        + "property IDENTIFICATION 1 text John Smith\n"
          "object 2 00000101 NEWSREADERS\n");
    ASSERT_TRUE(loadNetWareShell());
    ConnectionInfo info = getConnectionInfo(5);
    EXPECT_EQ(info.objectId, "0001A2F3");
    EXPECT_EQ(info.objectName, "JSMITH");
    EXPECT_EQ(getConnectionInfo(4).objectId, ""); // another station's connection
    // Names match in either case, but the type has to match too: the same name looked up as a user
    // gives 0.
    EXPECT_EQ(getObjectId(BinderyGroup, "newsreaders"), 0x101u);
    EXPECT_EQ(getObjectId(BinderyUser, "NEWSREADERS"), 0u);
    EXPECT_EQ(getObjectId(BinderyGroup, "NEWSALL"), 0u);

    PropertyValue value {};
    // The filler shows that a successful read replaces the whole value: byte 127 must be 0 and not
    // 0xAA.
    value.fill(0xAA);
    ASSERT_TRUE(readProperty("JSMITH", "IDENTIFICATION", 1, BinderyUser, value));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(value.data())), "John Smith");
    EXPECT_EQ(value[127], 0);
    // Three ways to fail look the same to the caller: no such segment, no such property, no such
    // object.
    EXPECT_FALSE(readProperty("JSMITH", "IDENTIFICATION", 2, BinderyUser, value));
    EXPECT_FALSE(readProperty("JSMITH", "GROUPS_I'M_IN", 1, BinderyUser, value));
    EXPECT_FALSE(readProperty("NOBODY", "IDENTIFICATION", 1, BinderyUser, value));

    // Completion codes as the shell gives them.
    RequestPacket unknown(0x35);
    unknown.addWord(BinderyUser);
    unknown.addName("NOBODY");
    ReplyBuffer reply;
    // netwareRequest() keeps the shell's code, so an unknown object (0xFC) can be told from a
    // malformed or unsupported request (0xFF).
    EXPECT_EQ(netwareRequest(unknown, reply), 0xFC);
    RequestPacket cut(0x35);
    cut.addWord(BinderyUser); // the name is missing
    EXPECT_EQ(netwareRequest(cut, reply), 0xFF);
    EXPECT_EQ(netwareRequest(RequestPacket(0x17), reply), 0xFF);
}

TEST_F(NetWareTest, WithoutAShellNothingAnswers)
{
    useEnvironment({});
    // Loading with no NWSHELL set leaves no shell, and the queries then return their empty values.
    loadNetWareShell();
    EXPECT_EQ(getConnectionNumber(), 0);
    EXPECT_EQ(getConnectionInfo(1).objectId, "");
    EXPECT_EQ(getObjectId(BinderyGroup, "NEWSALL"), 0u);
}

TEST_F(NetWareTest, RequestFailsWithoutConventionalMemory)
{
    useShell(LoggedInShell);
    ASSERT_TRUE(loadNetWareShell());
    std::vector<uint16_t> taken;
    // Takes the large blocks first and then the 16-byte remains, until not even a small request
    // fits. The low word of the result is the selector, which is what GlobalDosFree() needs.
    while (uint32_t block = GlobalDosAlloc(0x10000))
        taken.push_back(uint16_t(block));
    while (uint32_t block = GlobalDosAlloc(16))
        taken.push_back(uint16_t(block));
    ASSERT_FALSE(taken.empty());

    resetInt31CallCount();
    EXPECT_EQ(getConnectionInfo(5).objectId, "");
    EXPECT_EQ(int31CallCount(), 0u); // failed before the shell was called
    for (uint16_t selector : taken)
        EXPECT_EQ(GlobalDosFree(selector), 0);
    // GlobalDosFree() returns 0 on success and the selector itself on failure.
    EXPECT_EQ(GlobalDosFree(taken.front()), taken.front()); // already free
    // With the memory back, the same query succeeds, so the failure above came from the shortage
    // alone.
    EXPECT_EQ(getConnectionInfo(5).objectId, "0001A2F3");
}

TEST_F(NetWareTest, HostRefusesCallsItDoesNotSupport)
{
    useShell(LoggedInShell);
    ASSERT_TRUE(loadNetWareShell());
    RealModeRegisters registers;
    std::memset(&registers, 0, sizeof registers);
    registers.setAH(0xDC);
    // Each row departs from a valid call in one register: AX, CX or BX. In the last, BH is 2,
    // while the program's own calls use 1.
    const struct {
        const char* name;
        uint16_t ax, bx, cx;
        uint16_t error;
    } cases[] = {
        { "another function", 0x0301, 0x0021, 0, 0x8001 },
        { "stack words to copy", 0x0300, 0x0021, 2, 0x8021 },
        { "undefined flag bits", 0x0300, 0x0221, 0, 0x8021 },
    };
    for (const auto& c : cases) {
        DpmiCall call;
        call.ax = c.ax;
        call.bx = c.bx;
        call.cx = c.cx;
        call.esdi = &registers;
        int31(call);
        EXPECT_TRUE(call.carry) << c.name;
        EXPECT_EQ(call.ax, c.error) << c.name;
        // The shell would have put the connection number in AL, so a 0 there shows that it never
        // ran.
        EXPECT_EQ(registers.al(), 0) << c.name; // the shell was not reached
    }
    // The same registers with a valid call reach the shell, which confirms that the refusals were
    // due to AX, BX and CX.
    DpmiCall good;
    good.ax = 0x0300;
    good.bx = 0x0021;
    good.esdi = &registers;
    int31(good);
    EXPECT_FALSE(good.carry);
    EXPECT_EQ(registers.al(), 5);
}

} // namespace
