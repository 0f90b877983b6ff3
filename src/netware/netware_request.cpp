/*
 * Both calls fill a cleared RealModeRegisters and go through callShell, which passes it to the
 * DPMI host; the shell's answer comes back in AL. netwareRequest also copies the request and the
 * reply buffer into a block of conventional memory and copies the reply out again before freeing
 * it.
 */
#include "netware/netware_request.h"

#include "platform/netware/conventional_memory.h"
#include "platform/netware/dpmi_host.h"

#include <cstring>

namespace {

constexpr uint8_t RequestFailed = 0xFF;

// INT 31h AX = 0300h: simulate real-mode INT 21h. False when the host refuses.
bool callShell(RealModeRegisters& registers)
{
    DpmiCall call;
    call.ax = 0x0300;
    call.bx = 0x0121; // BL = 21h, BH = 1
    call.cx = 0; // no stack words
    call.esdi = &registers;
    int31(call);
    return !call.carry;
}

} // namespace

int getConnectionNumber()
{
    RealModeRegisters registers;
    // Registers not set below reach the shell as zero.
    std::memset(&registers, 0, sizeof registers);
    registers.setAH(0xDC);
    if (!callShell(registers))
        return 0;
    return registers.al();
}

uint8_t netwareRequest(const RequestPacket& request, ReplyBuffer& reply)
{
    const uint16_t requestLength = request.length();
    const size_t total = size_t(requestLength) + reply.bytes.size();
    // One block holds the request at offset 0 and the reply buffer right behind it. A 4-byte
    // request needs 4 + 132 = 136 bytes, with the reply at offset 4, which is what DI receives.
    uint32_t block = GlobalDosAlloc(uint32_t(total));
    if (block == 0)
        return RequestFailed;
    // Two names for the same block: the low half is the selector this code reaches it by, the high
    // half the segment that goes into DS and ES.
    uint16_t selector = uint16_t(block & 0xFFFF);
    uint16_t segment = uint16_t(block >> 16);
    uint8_t* buffer = selectorPointer(selector);
    std::memcpy(buffer, request.bytes().data(), requestLength);
    // The reply buffer goes in too, because its length word tells the shell how much room it has.
    std::memcpy(buffer + requestLength, reply.bytes.data(), reply.bytes.size());

    RealModeRegisters registers;
    std::memset(&registers, 0, sizeof registers);
    registers.setAH(0xE3);
    registers.ds = segment;
    registers.es = segment;
    registers.setSI(0);
    registers.setDI(requestLength);
    bool called = callShell(registers);

    std::memcpy(reply.bytes.data(), buffer + requestLength, reply.bytes.size());
    GlobalDosFree(selector);
    return called ? registers.al() : RequestFailed;
}
