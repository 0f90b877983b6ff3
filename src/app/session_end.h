#pragma once
// The end of the program from outside: SIGTERM (a shutdown, `kill`) and the
// desktop session manager's commit-data request at logout. Both run the same
// exit sequence as the Exit command, so the session's read marks and the
// settings are saved before the program ends.
#include <functional>

// Installs the SIGTERM handler and the commit-data connection; `endProgram`
// runs on the program's thread, from the event loop (never inside the signal
// handler), and should close the main window. Call once, after the
// QApplication exists; uninstallSessionEnd restores the default SIGTERM.
void installSessionEnd(std::function<void()> endProgram);
void uninstallSessionEnd();
