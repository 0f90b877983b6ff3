#pragma once
// The NetWare DOS shell as an emulated resident program. It is loaded from the
// description file named by the environment variable NWSHELL; without one
// there is no shell: INT 21h AH = DCh answers AL = 0 (no connection) and
// AH = E3h answers AL = FFh. A loaded shell maps its volumes for the file
// layer (platform/files/host_path.h), so "SYS:MAIL\1A2F3\NEWS.PRM" opens the
// file in the directory that stands for SYS:.
#include <string>
#include <vector>

#include "platform/netware/real_mode_registers.h"
#include "platform/netware/shell_description.h"

// (Re)loads the shell from NWSHELL as the environment block now stands and
// installs its volume map, or removes both when NWSHELL is unset or its file
// cannot be read. Lines of the file that are not understood are skipped and
// reported on standard error. True when a shell is loaded.
bool loadNetWareShell();
bool netwareShellLoaded();
// The errors of the last load: an unreadable file, or the lines skipped.
const std::vector<std::string>& netwareShellErrors();

// The shell's INT 21h, reached through the DPMI host (platform/netware/dpmi_host.h).
// Loads the shell first if no load has happened yet.
//   AH = DCh: AL := the connection number.
//   AH = E3h: DS:SI the request buffer (its length word counts itself),
//             ES:DI the reply buffer (its length word gives the room);
//             AL := the completion code, the reply bytes follow the length word.
// Subfunctions answered: 16h Get Connection Information, 35h Get Bindery
// Object ID, 3Dh Read Property Value; any other answers FFh.
void shellInterrupt21(RealModeRegisters& registers);
