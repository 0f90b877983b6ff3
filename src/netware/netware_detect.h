#pragma once
struct Settings;

// Start-up step: sets programDir, maildir, netwareMode, the NetWare login and
// full names and the permission mask from the NetWare shell. Without a shell,
// when not logged in, or when the check is switched off (disable_nw without
// protect), the program runs in ordinary mode with maildir = programDir.
void detectNetWare(Settings& s);

// The permission mask from the five news groups, in the order the groups are
// tested. Bits: 0 reading, 1 posting, 2 mailing, 3 subscribing. It is kept in
// Settings::permissionMask; nothing in the program enforces it.
struct NewsGroupMembership {
    bool readers = false;
    bool posters = false;
    bool mailers = false;
    bool noSubs = false;
    bool all = false;
};
int permissionMask(const NewsGroupMembership& member);
