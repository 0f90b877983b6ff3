/*
 * Answers the program's INT 31h calls: each one is counted and recorded, then checked, and a
 * real-mode INT 21h is passed to shellInterrupt21, which works on the caller's register structure
 * in place. The count and the last record are static and outlive the call.
 */
#include "platform/netware/dpmi_host.h"

#include "platform/netware/netware_shell.h"

namespace {

Int31Record& lastCall()
{
    static Int31Record record;
    return record;
}

uint32_t& callCount()
{
    static uint32_t count = 0;
    return count;
}

// DPMI 0.9 error codes.
constexpr uint16_t UnsupportedFunction = 0x8001;
constexpr uint16_t InvalidValue = 0x8021;
constexpr uint16_t InvalidSelector = 0x8022;

void fail(DpmiCall& call, uint16_t code)
{
    call.carry = true;
    call.ax = code;
}

} // namespace

void int31(DpmiCall& call)
{
    ++callCount();
    Int31Record& record = lastCall();
    // Copied before anything changes, because fail overwrites ax and the shell writes its answer
    // into the same structure.
    record = Int31Record { call.ax, call.bx, call.cx, call.esdi != nullptr, {} };
    if (call.esdi)
        record.structure = *call.esdi;
    call.carry = false;
    if (call.ax != 0x0300)
        return fail(call, UnsupportedFunction);
    // BX = 0x0121 gives interrupt 0x21 with flags 1, which passes; BX = 0x0221 has flag bit 1 set
    // and is refused.
    uint8_t interrupt = uint8_t(call.bx & 0xFF);
    uint8_t flags = uint8_t(call.bx >> 8);
    if ((flags & ~1u) != 0 || call.cx != 0)
        return fail(call, InvalidValue);
    if (!call.esdi)
        return fail(call, InvalidSelector);
    if (interrupt == 0x21)
        shellInterrupt21(*call.esdi);
}

uint32_t int31CallCount()
{
    return callCount();
}

void resetInt31CallCount()
{
    callCount() = 0;
}

const Int31Record& lastInt31Call()
{
    return lastCall();
}
