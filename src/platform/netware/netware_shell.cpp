#include "platform/netware/netware_shell.h"

bool simulateRealModeInterrupt(uint8_t interrupt, RealModeRegisters& registers)
{
    if (interrupt != 0x21)
        return false;
    uint8_t function = uint8_t((registers.eax >> 8) & 0xFF);
    // No shell: no connection, and every shell request fails.
    registers.eax = (registers.eax & ~0xFFu) | (function == 0xDC ? 0x00u : 0xFFu);
    return true;
}
