#include "netware/netware_detect.h"

#include "netware/bindery.h"
#include "netware/netware_request.h"
#include "platform/files/program_file.h"
#include "platform/netware/netware_shell.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/textutil.h"

namespace {

constexpr const char* PermissionGroups[] = { "NEWSREADERS", "NEWSPOSTERS", "NEWSMAILERS", "NEWSNOSUBS", "NEWSALL" };

bool anyPermissionGroupExists()
{
    for (const char* group : PermissionGroups)
        if (getObjectId(BinderyGroup, group) != 0)
            return true;
    return false;
}

std::string withoutLeadingZeros(const std::string& text)
{
    size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

int permissionMask(const NewsGroupMembership& member)
{
    int mask = 0;
    if (member.readers)
        mask = 9;
    if (member.posters)
        mask |= 11;
    if (member.mailers)
        mask |= 13;
    if (member.noSubs)
        mask = (mask | 1) & ~8;
    if (member.all)
        mask = 15;
    return mask;
}

void detectNetWare(Settings& s)
{
    // The shell is a resident program that is in place before the program
    // starts; here it comes up with the start-up step, from the environment
    // as it now stands, and maps its volumes whether or not it is asked.
    loadNetWareShell();

    s.programDir = programDirectory();
    s.netwareLoginName.clear();
    s.netwareFullName.clear();
    s.permissionMask = 15;
    s.maildir = s.programDir;
    s.netwareMode = false;

    ConnectionInfo info;
    if (s.protect || !findOption("disable_nw")) {
        int connection = getConnectionNumber();
        if (connection != 0)
            info = getConnectionInfo(connection);
    }
    // An attached workstation that nobody has logged in on belongs to object
    // 0, which has no mail directory.
    std::string mailId = withoutLeadingZeros(info.objectId);
    if (mailId.empty())
        return;

    assignBounded(s.netwareLoginName, lowerCase(info.objectName), MaxText);
    s.maildir = "SYS:MAIL/" + mailId + "/";
    s.netwareMode = true;

    if (anyPermissionGroupExists()) {
        const std::string& user = s.netwareLoginName;
        NewsGroupMembership member;
        member.readers = isGroupMember(user, "NEWSREADERS");
        member.posters = isGroupMember(user, "NEWSPOSTERS");
        member.mailers = isGroupMember(user, "NEWSMAILERS");
        member.noSubs = isGroupMember(user, "NEWSNOSUBS");
        member.all = isGroupMember(user, "NEWSALL");
        s.permissionMask = uint8_t(permissionMask(member));
    }

    PropertyValue identification;
    if (readProperty(s.netwareLoginName, "IDENTIFICATION", 1, BinderyUser, identification)) {
        std::string fullName;
        for (uint8_t c : identification) {
            if (c == 0)
                break;
            fullName += char(c);
        }
        assignBounded(s.netwareFullName, fullName, MaxText);
    }
}
