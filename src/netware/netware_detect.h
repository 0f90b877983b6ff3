#pragma once
struct Settings;

// Start-up step: sets programDir, maildir, netwareMode, the NetWare names and
// the permission mask from the NetWare shell (none: ordinary mode).
void detectNetWare(Settings& s);

// INT 21h AH = DCh: the workstation's connection number, 0 without a shell.
int getConnectionNumber();
