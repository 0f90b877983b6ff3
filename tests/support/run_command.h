#pragma once
// A shell command run to its end, for tests that ask an outside program
// (Python's email and mailbox packages) for its verdict.
#include <string>

// What the command wrote to its standard output, followed by "exit status N"
// when it did not end with 0.
std::string runCommand(const std::string& command);
