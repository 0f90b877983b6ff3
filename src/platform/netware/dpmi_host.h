#pragma once
// The DPMI host's INT 31h, as far as the program uses it: function 0300h,
// Simulate Real Mode Interrupt. Real-mode INT 21h goes to the NetWare DOS
// shell (platform/netware/netware_shell.h); no other real-mode interrupt has
// a handler, so it returns the registers unchanged.
#include <cstdint>

#include "platform/netware/real_mode_registers.h"

// The protected-mode registers of one INT 31h call. `esdi` stands for ES:DI.
struct DpmiCall {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    RealModeRegisters* esdi = nullptr;
    bool carry = false; // set by the host on failure; ax then holds the error code
};

// Function 0300h: BL = the interrupt, BH = flags (only bit 0 is defined),
// CX = words to copy to the real-mode stack (this host copies none, so it
// refuses any other count).
void int31(DpmiCall& call);

// Every INT 31h call made since the last reset, so tests can tell "not asked"
// from "asked and refused".
uint32_t int31CallCount();
void resetInt31CallCount();

// The last call as the program made it, before the host answered: its
// registers and a copy of the real-mode register structure it passed.
struct Int31Record {
    uint16_t ax = 0, bx = 0, cx = 0;
    bool structureGiven = false;
    RealModeRegisters structure {};
};
const Int31Record& lastInt31Call();
