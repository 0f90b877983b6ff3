/*
 * Keeps the environment and the arguments in static storage and looks variables up by name. The
 * environment is copied from the process on the first read unless a block was set before, so later
 * changes to the process's own environment are not seen. The arguments are empty until set.
 */
#include "platform/files/environment.h"

extern char** environ;

namespace {

// Optional, because a block set to an empty list still counts as set and must not be filled from
// the process.
std::optional<std::vector<std::string>>& environmentBlock()
{
    static std::optional<std::vector<std::string>> block;
    return block;
}

std::vector<std::string>& arguments()
{
    static std::vector<std::string> args;
    return args;
}

// Folds ASCII letters only, whatever the locale.
bool sameNameIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = char(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = char(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

const std::vector<std::string>& environmentStrings()
{
    auto& block = environmentBlock();
    if (!block) {
        std::vector<std::string> strings;
        for (char** entry = environ; entry && *entry; ++entry)
            strings.emplace_back(*entry);
        block = std::move(strings);
    }
    return *block;
}

void setEnvironmentStrings(std::vector<std::string> strings)
{
    environmentBlock() = std::move(strings);
}

const std::vector<std::string>& commandLineArguments()
{
    return arguments();
}

void setCommandLineArguments(std::vector<std::string> args)
{
    arguments() = std::move(args);
}

std::string environmentValue(std::string_view name)
{
    for (const std::string& entry : environmentStrings()) {
        // The first equals sign ends the name, so "A=b=c" has the value "b=c".
        size_t equals = entry.find('=');
        if (equals == std::string::npos)
            continue;
        // When names differ only in case, the earliest entry wins.
        if (sameNameIgnoringCase(std::string_view(entry).substr(0, equals), name))
            return entry.substr(equals + 1);
    }
    return {};
}

std::optional<std::string> environmentValueAsWritten(std::string_view name)
{
    for (const std::string& entry : environmentStrings()) {
        size_t equals = entry.find('=');
        if (equals != std::string::npos && std::string_view(entry).substr(0, equals) == name)
            return entry.substr(equals + 1);
    }
    return std::nullopt;
}
