// The window layer is not built yet; the program loads its settings and says
// where they came from.
#include "platform/files/environment.h"
#include "settings/load_settings.h"
#include "settings/settings.h"

#include <cstdio>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments(argv + 1, argv + argc);
    setCommandLineArguments(arguments);
    Settings& s = settings();
    loadSettings(s);
    std::printf("Corvane: settings from %s, news host \"%s\"\n", s.newsPrmPath.c_str(), s.nntpHost.c_str());
    return 0;
}
