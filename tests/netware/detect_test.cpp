/*
 * Runs the start-up's NetWare step against an emulated shell and checks the resulting mode,
 * directories, names and permission mask. Each test describes a shell in text, and detect() loads
 * it, queries it and applies the result to the fixture's settings. The count of INT 31h calls
 * shows whether the shell was asked at all, which the settings alone can't tell. The later tests
 * follow group membership from the bindery's property segments to the mask.
 */
#include "netware/netware_detect.h"

#include "netware_fixture.h"

#include <gtest/gtest.h>

namespace {

// The groups as the bindery holds them: IDs 101 to 105, in the order of the
// news group names.
std::string newsGroups(const std::string& groupsImIn)
{
    // `groupsImIn` goes in directly after JSMITH's object line, ahead of the groups, so that its
    // property lines belong to the user and not to a group.
    return std::string(LoggedInShell) + groupsImIn
        + "object 2 101 NEWSREADERS\n"
          "object 2 102 NEWSPOSTERS\n"
          "object 2 103 NEWSMAILERS\n"
          "object 2 104 NEWSNOSUBS\n"
          "object 2 105 NEWSALL\n";
}

// Ordinary mode means mail beside the program, no NetWare names and full permissions (15).
void expectOrdinaryMode(const Settings& s, const TempDir& dir)
{
    EXPECT_FALSE(s.netwareMode);
    EXPECT_EQ(s.programDir, dir.file("bin/"));
    EXPECT_EQ(s.maildir, s.programDir);
    EXPECT_EQ(s.netwareLoginName, "");
    EXPECT_EQ(s.netwareFullName, "");
    EXPECT_EQ(s.permissionMask, 15);
}

TEST_F(NetWareTest, NoShellAsksOnceAndRunsInOrdinaryMode)
{
    useEnvironment({});
    // A name left from earlier must be cleared, not merely left unset.
    s.netwareLoginName = "stale";
    detect();
    expectOrdinaryMode(s, dir);
    EXPECT_EQ(int31CallCount(), 1u); // the connection number, which is 0
}

TEST_F(NetWareTest, DisableNwWithoutProtectMakesNoCallAtAll)
{
    const struct {
        const char* name;
        std::vector<std::string> environment;
        std::vector<std::string> arguments;
    } cases[] = {
        { "environment", { "disable_nw=1" }, {} },
        { "command line without value", {}, { "-disable_nw" } },
        { "command line with value", {}, { "-Disable_NW=yes" } },
    };
    for (const auto& c : cases) {
        useShell(LoggedInShell, c.environment);
        // Must come after useShell(), which empties the command line through useEnvironment(). A
        // working shell is present in each case, so a count of 0 means it was deliberately not
        // asked.
        setCommandLineArguments(c.arguments);
        detect();
        expectOrdinaryMode(s, dir);
        EXPECT_EQ(int31CallCount(), 0u) << c.name;
    }
}

TEST_F(NetWareTest, DisableNwWithProtectIsAskedAnyway)
{
    useShell(LoggedInShell, { "disable_nw=1" });
    // The same environment as in the first case above; only `protect` differs, and it overrides
    // disable_nw.
    s.protect = true;
    detect();
    EXPECT_TRUE(s.netwareMode);
    EXPECT_GT(int31CallCount(), 0u);
}

TEST_F(NetWareTest, LoggedInUserGetsTheMailDirectoryWithoutLeadingZeros)
{
    useShell(LoggedInShell);
    detect();
    EXPECT_TRUE(s.netwareMode);
    // The object ID 0001A2F3 loses its leading zeros to name the directory, and the login name
    // JSMITH comes out in lower case.
    EXPECT_EQ(s.maildir, "SYS:MAIL/1A2F3/");
    EXPECT_EQ(s.programDir, dir.file("bin/"));
    EXPECT_EQ(s.netwareLoginName, "jsmith");
    EXPECT_EQ(s.netwareFullName, ""); // no IDENTIFICATION property
    EXPECT_EQ(s.permissionMask, 15); // none of the news groups exists
    EXPECT_EQ(found.connection, 5);
    EXPECT_EQ(found.objectId, "1A2F3");
    EXPECT_FALSE(found.groupsExist);
}

TEST_F(NetWareTest, DetectionReportsWithoutTouchingSettings)
{
    useShell(newsGroups("property GROUPS_I'M_IN 1 ids 104 101\n"
                        "property IDENTIFICATION 1 text John Smith\n"));
    resetInt31CallCount();
    NetWareLogin login = detectNetWare(true);
    EXPECT_EQ(login.connection, 5);
    EXPECT_EQ(login.objectId, "1A2F3");
    EXPECT_EQ(login.loginName, "jsmith");
    EXPECT_EQ(login.fullName, "John Smith");
    EXPECT_TRUE(login.groupsExist);
    EXPECT_TRUE(login.groups.readers);
    EXPECT_TRUE(login.groups.noSubs);
    EXPECT_FALSE(login.groups.posters || login.groups.mailers || login.groups.all);
    // Membership in 101 (readers) gives 9, and 104 (nosubs) takes away 8, which leaves 1.
    EXPECT_EQ(login.permissionMask, 1);
    EXPECT_TRUE(s.maildir.empty()); // the caller applies it, or not

    // Not asked: no call beyond loading the shell, nobody logged in.
    resetInt31CallCount();
    login = detectNetWare(false);
    EXPECT_EQ(int31CallCount(), 0u);
    EXPECT_EQ(login.connection, 0);
    EXPECT_FALSE(login.loggedIn());
    // Without detection the mask is the full 15, not 0: restrictions need a login and existing
    // news groups.
    EXPECT_EQ(login.permissionMask, 15);
}

TEST_F(NetWareTest, FullNameComesFromIdentification)
{
    // 128 characters fill a whole property segment and leave no room for a terminating zero, so
    // the length must be bounded by the segment.
    useShell(std::string(LoggedInShell) + "property IDENTIFICATION 1 text " + std::string(128, 'J') + "\n");
    detect();
    EXPECT_EQ(s.netwareFullName, std::string(128, 'J')); // a value with no zero byte: all 128

    useShell(std::string(LoggedInShell) + "property IDENTIFICATION 1 text John Q. Smith\n");
    detect();
    EXPECT_EQ(s.netwareFullName, "John Q. Smith");
}

TEST_F(NetWareTest, FailedRequestsLeaveTheirValuesEmpty)
{
    // Connection information fails: nobody is known, ordinary mode.
    useShell(std::string(LoggedInShell) + "fail 16\n");
    detect();
    expectOrdinaryMode(s, dir);

    // Property reads fail: no full name, and group membership counts as no.
    useShell(std::string(LoggedInShell)
        + "property IDENTIFICATION 1 text John Smith\n"
          "property GROUPS_I'M_IN 1 ids 101\n"
          "object 2 101 NEWSREADERS\n"
          "fail 3D FB\n");
    detect();
    EXPECT_TRUE(s.netwareMode);
    EXPECT_EQ(s.netwareFullName, "");
    // The mask is 0 and not 15 because NEWSREADERS is still found: the groups exist, but
    // membership in them can't be confirmed.
    EXPECT_EQ(s.permissionMask, 0);
}

TEST_F(NetWareTest, AttachedButNotLoggedInIsOrdinaryMode)
{
    // There is a connection but no login line, so the connection number is valid while no user
    // belongs to it.
    useShell("connection 5\nvolume SYS sys\n");
    detect();
    expectOrdinaryMode(s, dir);
    EXPECT_GT(int31CallCount(), 1u); // the shell was asked for the connection's object
}

TEST(PermissionMask, GroupsAreTestedInOrderEachOnTheResultBefore)
{
    // Readers give 9, posters 11 and mailers 13. NoSubs then removes 8, as in 9 to 1 or 11 to 3.
    // All is applied last and restores 15 even after noSubs, so changing the order would change
    // the final row.
    const struct {
        const char* name;
        NewsGroupMembership member;
        int mask;
    } cases[] = {
        { "none", {}, 0 },
        { "readers", { .readers = true }, 9 },
        { "posters", { .posters = true }, 11 },
        { "mailers", { .mailers = true }, 13 },
        { "readers and mailers", { .readers = true, .mailers = true }, 13 },
        { "readers and nosubs", { .readers = true, .noSubs = true }, 1 },
        { "posters and nosubs", { .posters = true, .noSubs = true }, 3 },
        { "all and nosubs", { .noSubs = true, .all = true }, 15 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(permissionMask(c.member), c.mask) << c.name;
}

TEST_F(NetWareTest, PermissionMaskFromTheBindery)
{
    // The order of IDs in the property doesn't matter, and unknown ones such as 200 are passed
    // over. Two rows separate existence from membership: a single existing news group is enough to
    // turn the default 15 into 0 for a user outside it. A zero ID ends the list, so the 101 behind
    // it has no effect.
    const struct {
        const char* name;
        std::string description;
        int mask;
    } cases[] = {
        { "NEWSREADERS only", newsGroups("property GROUPS_I'M_IN 1 ids 101\n"), 9 },
        { "NEWSPOSTERS only", newsGroups("property GROUPS_I'M_IN 1 ids 200 102\n"), 11 },
        { "NEWSREADERS and NEWSNOSUBS", newsGroups("property GROUPS_I'M_IN 1 ids 104 101\n"), 1 },
        { "NEWSALL and NEWSNOSUBS", newsGroups("property GROUPS_I'M_IN 1 ids 105 104\n"), 15 },
        { "groups exist, user in none", newsGroups("property GROUPS_I'M_IN 1 ids 200\n"), 0 },
        { "only NEWSALL exists", std::string(LoggedInShell) + "object 2 105 NEWSALL\n", 0 },
        { "an ID after a zero is not read", newsGroups("property GROUPS_I'M_IN 1 ids 200 0 101\n"), 0 },
    };
    // The settings carry over from one case to the next, so each detection must overwrite the mask
    // of the one before.
    for (const auto& c : cases) {
        useShell(c.description);
        detect();
        EXPECT_EQ(s.permissionMask, c.mask) << c.name;
    }
}

// Makes filler IDs with a leading space each, ready to follow "ids". The ranges used start at 1000
// and 2000, clear of the news groups' 101 to 105.
std::string manyGroups(int first, int count)
{
    std::string ids;
    for (int i = 0; i < count; ++i)
        ids += " " + std::to_string(first + i);
    return ids;
}

TEST_F(NetWareTest, GroupsPastTheFirstSegmentAreReadFromSegmentTwoOn)
{
    // 32 groups fill segment 1; NEWSREADERS (101) is the 35th.
    std::string full = "property GROUPS_I'M_IN 1 ids" + manyGroups(1000, 32) + "\n";
    useShell(newsGroups(full + "property GROUPS_I'M_IN 2 ids" + manyGroups(2000, 2) + " 101\n"));
    // At four bytes an ID, 32 IDs take the 128 bytes of a segment, so the search has to ask for
    // segment 2 to find the readers group.
    detect();
    EXPECT_EQ(s.permissionMask, 9);

    // In segment 3, after a full segment 2.
    useShell(newsGroups(
        full + "property GROUPS_I'M_IN 2 ids" + manyGroups(2000, 32) + "\n" + "property GROUPS_I'M_IN 3 ids 102\n"));
    detect();
    // NEWSPOSTERS comes after 64 other IDs, which shows that the search doesn't stop at the second
    // segment.
    EXPECT_EQ(s.permissionMask, 11);

    // A missing segment ends the search.
    useShell(newsGroups(full + "property GROUPS_I'M_IN 3 ids 101\n"));
    detect();
    // Segment 3 does hold NEWSREADERS, but without a segment 2 it is never reached; going on would
    // have given 9.
    EXPECT_EQ(s.permissionMask, 0);
}

} // namespace
