/*
 * Finds the program's own path and directory: a path set through setModuleFileName wins, otherwise
 * the link /proc/self/exe is read on each call.
 */
#include "platform/files/program_file.h"

#include <optional>
#include <unistd.h>

namespace {

std::optional<std::string>& overridden()
{
    static std::optional<std::string> path;
    return path;
}

} // namespace

std::string moduleFileName()
{
    if (overridden())
        return *overridden();
    char buffer[4096];
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return "./corvane";
    // readlink writes no terminating zero, so the length it returned bounds the string.
    return std::string(buffer, size_t(length));
}

void setModuleFileName(std::string path)
{
    overridden() = std::move(path);
}

std::string programDirectory()
{
    std::string path = moduleFileName();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return "./";
    return path.substr(0, slash + 1);
}
