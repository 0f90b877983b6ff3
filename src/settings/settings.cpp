/*
 * Holds the program's one settings record and its reset to defaults, and copies an address put in
 * slot 1 into the current server.
 */
#include "settings/settings.h"

void NetConfig::setNameServer(int k, uint32_t address)
{
    if (k < 1 || k > 4)
        return;
    nameServers[size_t(k - 1)] = address;
    if (k == 1)
        currentNameServer = address;
}

void NetConfig::setTimeServer(int k, uint32_t address)
{
    if (k < 1 || k > 4)
        return;
    timeServers[size_t(k - 1)] = address;
    if (k == 1)
        currentTimeServer = address;
}

namespace {

std::function<uint32_t()>& colourHook()
{
    static std::function<uint32_t()> hook;
    return hook;
}

} // namespace

void setWindowTextColourHook(std::function<uint32_t()> hook)
{
    colourHook() = std::move(hook);
}

uint32_t systemWindowTextColour()
{
    return colourHook() ? colourHook()() : 0x000000;
}

Settings& settings()
{
    static Settings instance;
    return instance;
}

void resetSettings(Settings& s)
{
    s = Settings {};
    // Must follow the assignment, which sets the colour back to 0; the hook has to be installed
    // before this runs.
    s.viewerColour = systemWindowTextColour();
}
