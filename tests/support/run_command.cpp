/*
 * Runs a command through the shell and reads its output to end of file before pclose, so the
 * command never writes into a closed pipe.
 */
#include "support/run_command.h"

#include <cstdio>

std::string runCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "popen failed";
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, got);
    if (int status = pclose(pipe); status != 0)
        output += "exit status " + std::to_string(status);
    return output;
}
