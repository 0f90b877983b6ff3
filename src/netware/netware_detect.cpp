/*
 * Builds a NetWareLogin in steps, each needing the one before: connection number, object ID and
 * name, group membership, full name. An early return hands back the defaults for whatever was not
 * reached, so the mask stays 15 unless the news groups were found and tested.
 */
#include "netware/netware_detect.h"

#include "netware/bindery.h"
#include "netware/netware_request.h"
#include "platform/netware/netware_shell.h"
#include "text/textutil.h"

namespace {

constexpr const char* PermissionGroups[] = { "NEWSREADERS", "NEWSPOSTERS", "NEWSMAILERS", "NEWSNOSUBS", "NEWSALL" };

bool anyPermissionGroupExists()
{
    for (const char* group : PermissionGroups)
        if (getObjectId(BinderyGroup, group) != 0)
            return true;
    return false;
}

// "0001002A" becomes "1002A". "00000000" becomes empty, as a failed query already is, and
// loggedIn() reads both as nobody.
std::string withoutLeadingZeros(const std::string& text)
{
    size_t first = text.find_first_not_of('0');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

// The order of the tests matters. Posters and mailers together give 11 | 13 = 15; noSubs then
// clears bit 3 and leaves 7. noSubs alone gives 1, since it also grants reading. all comes last
// and overrides noSubs.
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

NetWareLogin detectNetWare(bool ask)
{
    // The shell is a resident program that is in place before the program
    // starts; here it comes up with the start-up step, from the environment
    // as it now stands, and maps its volumes whether or not it is asked.
    loadNetWareShell();

    NetWareLogin login;
    if (!ask)
        return login;
    login.connection = getConnectionNumber();
    if (login.connection == 0)
        return login;
    ConnectionInfo info = getConnectionInfo(login.connection);
    login.objectId = withoutLeadingZeros(info.objectId);
    if (!login.loggedIn())
        return login;
    assignBounded(login.loginName, lowerCase(info.objectName), MaxText);

    // With none of the groups in the bindery the mask keeps its default of 15. Once one exists, a
    // user who belongs to none of them gets 0.
    login.groupsExist = anyPermissionGroupExists();
    if (login.groupsExist) {
        const std::string& user = login.loginName;
        login.groups.readers = isGroupMember(user, "NEWSREADERS");
        login.groups.posters = isGroupMember(user, "NEWSPOSTERS");
        login.groups.mailers = isGroupMember(user, "NEWSMAILERS");
        login.groups.noSubs = isGroupMember(user, "NEWSNOSUBS");
        login.groups.all = isGroupMember(user, "NEWSALL");
        login.permissionMask = permissionMask(login.groups);
    }

    PropertyValue identification;
    if (readProperty(login.loginName, "IDENTIFICATION", 1, BinderyUser, identification)) {
        std::string fullName;
        // A value without a zero byte is taken at its full 128 bytes.
        for (uint8_t c : identification) {
            if (c == 0)
                break;
            fullName += char(c);
        }
        assignBounded(login.fullName, fullName, MaxText);
    }
    return login;
}
