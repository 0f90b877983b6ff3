#pragma once
// Who is logged in on the NetWare network, as the shell and the bindery tell
// it. The caller decides what the program makes of it (the start-up loading
// in settings/ sets the mail directory, the names and the mask from it).
#include <string>

// The five news groups, in the order the groups are tested.
struct NewsGroupMembership {
    bool readers = false;
    bool posters = false;
    bool mailers = false;
    bool noSubs = false;
    bool all = false;
};

// The permission mask from the five news groups. Bits: 0 reading, 1 posting,
// 2 mailing, 3 subscribing. Nothing in the program enforces it.
int permissionMask(const NewsGroupMembership& member);

struct NetWareLogin {
    int connection = 0; // 0: no shell, or not asked
    std::string objectId; // without leading zeros; empty when nobody is logged in
    std::string loginName; // the bindery object's name in lower case
    std::string fullName; // IDENTIFICATION up to its first zero byte
    bool groupsExist = false; // any of the five news groups is in the bindery
    NewsGroupMembership groups; // tested only when groupsExist
    int permissionMask = 15; // all allowed unless the groups say otherwise

    // An attached workstation that nobody has logged in on belongs to object
    // 0, which has no mail directory.
    bool loggedIn() const { return !objectId.empty(); }
};

// Loads the emulated shell from the environment as it now stands (and with it
// the volume map), then, when `ask` holds, asks the shell and the bindery.
// Without a shell, or when not asked, nobody is logged in.
NetWareLogin detectNetWare(bool ask);
