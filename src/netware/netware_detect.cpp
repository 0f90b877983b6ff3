#include "netware/netware_detect.h"

#include "platform/files/program_file.h"
#include "platform/netware/netware_shell.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

int getConnectionNumber()
{
    RealModeRegisters registers{};
    registers.setAH(0xDC);
    simulateRealModeInterrupt(0x21, registers);
    return registers.al();
}

void detectNetWare(Settings& s)
{
    s.programDir = programDirectory();
    s.netwareLoginName.clear();
    s.netwareFullName.clear();
    s.maildir = s.programDir;
    s.netwareMode = false;
    bool ask = s.protect || !findOption("disable_nw");
    if (!ask)
        return;
    // Logged-in users are handled once the bindery queries exist; without a
    // shell the connection number is 0 and the program runs in ordinary mode.
    (void)getConnectionNumber();
}
