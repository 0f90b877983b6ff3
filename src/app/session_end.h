#pragma once
// The end of the program from outside: SIGTERM (a shutdown, `kill`), SIGHUP
// (the terminal or the session that started the program went away), the
// desktop session manager's commit-data request at logout, and the display
// connection breaking (Qt then ends the process with exit()). Each saves the
// session's read marks and the settings before the program ends.
#include <functional>

// Installs the SIGTERM and SIGHUP handlers, the commit-data connection and
// the exit handler; `endProgram` runs on the program's thread, from the event
// loop (never inside the signal handler, nor inside a network wait: there it
// runs once the wait has ended, the operation asked to stop), and should
// close the main window. `saveAtExit` runs when the process ends by exit()
// while installed (the display went away); it may draw nothing. Call once,
// after the QApplication exists; uninstallSessionEnd restores the default
// signal handling and lets a later exit() save nothing.
void installSessionEnd(std::function<void()> endProgram, std::function<void()> saveAtExit = {});
void uninstallSessionEnd();
