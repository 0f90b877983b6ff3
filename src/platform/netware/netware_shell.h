#pragma once
// The DPMI host's Simulate Real Mode Interrupt service and the NetWare DOS
// shell behind it. Without an emulated shell INT 21h AH = DCh answers AL = 0
// (no connection) and every other request fails.
#include <cstdint>
#include <cstring>

// The 50-byte DPMI real-mode register structure.
#pragma pack(push, 1)
struct RealModeRegisters {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;

    uint8_t al() const { return uint8_t(eax & 0xFF); }
    void setAH(uint8_t v) { eax = (eax & ~0xFF00u) | (uint32_t(v) << 8); }
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegisters) == 50, "DPMI register structure is 50 bytes");

// INT 31h AX = 0300h with BL = interrupt, BH = 1, CX = 0. Returns false when
// the host refuses (carry set).
bool simulateRealModeInterrupt(uint8_t interrupt, RealModeRegisters& registers);
