#include "settings/load_settings.h"

#include "netware/netware_detect.h"
#include "platform/files/environment.h"
#include "platform/files/program_file.h"
#include "settings/kept_passwords.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <cstdlib>
#include <filesystem>

namespace {

// An installed program's directory is not writable, so ordinary users keep
// their files in the per-user data directory.
std::string defaultMailDirectory()
{
    std::string base = environmentValue("XDG_DATA_HOME");
    if (base.empty()) {
        std::string home = environmentValue("HOME");
        base = (home.empty() ? std::string(".") : home) + "/.local/share";
    }
    std::string dir = withTrailingSeparator(base) + "corvane/";
    std::error_code ignored;
    // The directory holds private mail and passwords: only its owner may
    // enter it. An existing directory keeps the mode its owner gave it.
    if (std::filesystem::create_directories(dir, ignored))
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ignored);
    return dir;
}

// Upper-case environment names (USER, MAILDIR, DEBUG, DOMAIN, TIMEOUT) belong
// to the system and to other programs; a string is a settings line only when
// its name is written exactly as a settings key is, in lower case.
bool isSettingsEnvironmentString(std::string_view entry)
{
    size_t equals = entry.find('=');
    if (equals == std::string_view::npos || equals == 0)
        return false;
    std::string_view name = entry.substr(0, equals);
    return name == lowerCase(removeBlanks(name));
}

std::string maildirOption(const std::string& value)
{
    return withTrailingSeparator(removeBlanks(value));
}

} // namespace

NetWareLogin applyNetWare(Settings& s)
{
    s.programDir = programDirectory();
    NetWareLogin login = detectNetWare(s.protect || !findOption("disable_nw"));
    s.netwareMode = login.loggedIn();
    s.netwareLoginName = login.loginName;
    s.netwareFullName = login.fullName;
    s.permissionMask = uint8_t(login.permissionMask);
    if (s.netwareMode)
        s.maildir = "SYS:MAIL/" + login.objectId + "/";
    else
        s.maildir = s.programDir;
    return login;
}

void loadSettings(Settings& s)
{
    // 1. Defaults.
    resetSettings(s);

    // 2. Protected installation.
    if (findOption("protect"))
        s.protect = true;

    // 3. NetWare: sets programDir, and maildir to the NetWare mail directory
    // or the program directory.
    applyNetWare(s);
    if (!s.netwareMode)
        s.maildir = defaultMailDirectory();

    // 4. The maildir option.
    if (std::optional<std::string> dir = findOption("maildir"))
        s.maildir = maildirOption(*dir);

    // 5. Where the settings and read state live.
    s.newsPrmPath = s.maildir + "NEWS.PRM";
    if (fileExists(s.maildir + "NEWS.INI"))
        s.newsIniPath = s.maildir + "NEWS.INI";
    else if (fileExists(s.programDir + "NEWS.INI"))
        s.newsIniPath = s.programDir + "NEWS.INI";
    else
        s.newsIniPath.clear();
    s.newsIniSavePath = s.maildir + "NEWS.INI";

    // 6. The user's settings file.
    if (fileExists(s.newsPrmPath))
        loadSettingsFile(s, s.newsPrmPath, false);

    // 7. The environment, in block order.
    for (const std::string& entry : environmentStrings()) {
        if (isSettingsEnvironmentString(entry))
            applySettingLine(s, entry);
    }

    // 8. The command line: "-key=value" lines and the news host.
    bool hostTaken = false;
    for (const std::string& argument : commandLineArguments()) {
        if (!argument.empty() && argument[0] == '-') {
            applySettingLine(s, std::string_view(argument).substr(1));
        } else if (std::optional<StartLink> link = parseStartLink(argument)) {
            // A link names a server only in its news:// or nntp:// form, and
            // only for this run; the first other argument is still the news
            // host, and is kept.
            if (!s.startLink) {
                assignBounded(s.linkNntpHost, lowerCase(link->host), HostLimit);
                s.startLink = std::move(link);
            }
        } else if (!hostTaken) {
            assignBounded(s.nntpHost, argument, HostLimit);
            hostTaken = true;
        }
    }

    // 9. NetWare: the shared settings file locks what it sets.
    if (s.netwareMode) {
        std::string shared = s.programDir + "NEWS.PRM";
        if (fileExists(shared))
            loadSettingsFile(s, shared, true);
        if (s.user.empty())
            assignBounded(s.user, s.netwareLoginName, NameLimit);
    }

    // 10. A maildir line moves the file that is written, not the one read.
    s.newsPrmPath = s.maildir + "NEWS.PRM";

    // 11.
    s.newsreaderId = NewsreaderId;

    // 12. Passwords the file says the desktop's keyring holds, under the
    // host and user names as every line left them.
    fetchKeptPasswords(s);
}
