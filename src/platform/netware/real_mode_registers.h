#pragma once
// The 50-byte real-mode register structure of the DPMI host's Simulate Real
// Mode Interrupt service (INT 31h AX = 0300h), in the host's field order.
#include <cstdint>

#pragma pack(push, 1)
struct RealModeRegisters {
    uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
    uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;

    uint8_t al() const { return uint8_t(eax & 0xFF); }
    uint8_t ah() const { return uint8_t((eax >> 8) & 0xFF); }
    void setAL(uint8_t v) { eax = (eax & ~0xFFu) | v; }
    void setAH(uint8_t v) { eax = (eax & ~0xFF00u) | (uint32_t(v) << 8); }
    uint16_t si() const { return uint16_t(esi & 0xFFFF); }
    uint16_t di() const { return uint16_t(edi & 0xFFFF); }
    void setSI(uint16_t v) { esi = (esi & ~0xFFFFu) | v; }
    void setDI(uint16_t v) { edi = (edi & ~0xFFFFu) | v; }
};
#pragma pack(pop)
static_assert(sizeof(RealModeRegisters) == 50, "DPMI register structure is 50 bytes");
