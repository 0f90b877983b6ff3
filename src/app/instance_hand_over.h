#pragma once
// A start that finds its data directory locked: another program runs on these
// files, and a second one would read them as they were at its start and write
// them back over the first one's at its end. So this start hands its links to
// that program (app/handed_over_links.h takes them) and ends without touching
// the files; when neither the session bus nor the socket reaches that program,
// it tells the user and ends.
#include <optional>
#include <string>
#include <vector>

class DataDirectoryLock;

// Nothing when the lock came free meanwhile (the other program ended): this
// start then runs as usual, holding it. Otherwise the exit status: 0 when the
// running program took the command line, 1 when it could not be reached.
// dataDirectory: a host path ending with '/'.
std::optional<int> handOverToRunningProgram(
    DataDirectoryLock& lock, const std::string& dataDirectory, const std::vector<std::string>& arguments);
