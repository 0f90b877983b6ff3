/*
 * Checks the parser that turns line-based text into a ShellDescription, and the volume mapping
 * that a loaded shell gives hostPath. The first two tests hand text straight to
 * parseShellDescription and look at the result and its error list. The others go through
 * loadNetWareShell, which depends on the NWSHELL environment variable. The map hostPath consults
 * outlives the call that loaded it, so each path check there depends on the load before it.
 */
#include "platform/files/host_path.h"
#include "platform/netware/shell_description.h"

#include "netware_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(ShellDescription, ReadsConnectionObjectsPropertiesAndVolumes)
{
    // The second argument is put before a relative volume directory: sys/ becomes /base/sys/,
    // while the absolute /srv/vol1 only gains its closing slash.
    ShellDescription shell = parseShellDescription("# a comment\n"
                                                   "connection 7\r\n"
                                                   "\n"
                                                   "LOGIN jsmith\n"
                                                   "volume sys  sys/\n"
                                                   "volume VOL1 /srv/vol1\n"
                                                   "object 1 1A2F3 jsmith\n"
                                                   "  property identification 1 text John  Smith \n"
                                                   "  property GROUPS_I'M_IN 2 ids 101 0A000002\n"
                                                   "object 2 101 newsreaders\n"
                                                   "fail 3d ec\n"
                                                   "fail 16\n",
        "/base/");
    EXPECT_TRUE(shell.errors.empty()) << shell.errors.front();
    EXPECT_EQ(shell.connection, 7);
    EXPECT_EQ(shell.login, "JSMITH");
    EXPECT_EQ(shell.volumes.at("SYS"), "/base/sys/");
    EXPECT_EQ(shell.volumes.at("VOL1"), "/srv/vol1/");
    ASSERT_EQ(shell.objects.size(), 2u);
    const BinderyObject* user = findObject(shell, 1, "JSmith");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->id, 0x1A2F3u);
    ASSERT_EQ(user->properties.size(), 2u);
    const BinderyProperty& identification = user->properties[0];
    EXPECT_EQ(identification.name, "IDENTIFICATION");
    // Read as a C string, so a zero byte has to follow the text. The two inner blanks stay; the
    // one at the end of the line is dropped.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(identification.value.data())), "John  Smith");
    EXPECT_EQ(identification.flags, 0);
    const BinderyProperty& groups = user->properties[1];
    EXPECT_EQ(groups.segment, 2);
    EXPECT_EQ(groups.flags, 2);
    // IDs are hexadecimal and stored as four bytes, highest first: 101 becomes 0 0 1 1, and
    // 0A000002 becomes 0A 0 0 2. The last four zeros show that the slot after them is empty.
    const uint8_t expected[] = { 0, 0, 1, 1, 0x0A, 0, 0, 2, 0, 0, 0, 0 };
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), groups.value.begin()));
    EXPECT_EQ(findObject(shell, 1, "NEWSREADERS"), nullptr); // a group, not a user
    EXPECT_NE(findObject(shell, 2, "NEWSREADERS"), nullptr);
    // Both numbers are hexadecimal; when the second is left out, the code is 0xFF.
    EXPECT_EQ(shell.failures.at(0x3D), 0xEC);
    EXPECT_EQ(shell.failures.at(0x16), 0xFF);
}

TEST(ShellDescription, SkipsAndReportsLinesItCannotTake)
{
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        { "unknown keyword", "server FS1\n" },
        { "connection out of range", "connection 256\n" },
        { "object ID not hexadecimal", "object 1 XYZ JSMITH\n" },
        { "object ID zero", "object 1 0 JSMITH\n" },
        { "object given twice", "object 1 1 A\nobject 1 2 A\n" },
        { "property before any object", "property IDENTIFICATION 1 text x\n" },
        { "segment zero", "object 1 1 A\nproperty IDENTIFICATION 0 text x\n" },
        { "unknown value form", "object 1 1 A\nproperty IDENTIFICATION 1 bytes 00\n" },
        { "text over 128", "object 1 1 A\nproperty IDENTIFICATION 1 text " + std::string(129, 'x') + "\n" },
        { "33 IDs in a segment",
            "object 1 1 A\nproperty GROUPS_I'M_IN 1 ids" +
                [] {
                    // Decimal digits also read as hexadecimal, so each ID is valid and nonzero and
                    // only their count is wrong: 33 times 4 bytes is 132, past the 128 of one
                    // segment.
                    std::string ids;
                    for (int i = 1; i <= 33; ++i)
                        ids += " " + std::to_string(i);
                    return ids;
                }()
                + "\n" },
        { "login of an unknown user", "login NOBODY\n" },
        { "fail with code 0", "fail 16 0\n" },
    };
    for (const auto& c : cases) {
        ShellDescription shell = parseShellDescription(c.text, "/");
        // Exactly one error: the bad line is reported once, and valid lines before it, such as the
        // object a property needs, add none.
        EXPECT_EQ(shell.errors.size(), 1u) << c.name;
    }
    // The rest of the file is still taken.
    ShellDescription shell = parseShellDescription("connection 3\nbogus\nobject 2 101 NEWSALL\n", "/");
    EXPECT_EQ(shell.connection, 3);
    EXPECT_EQ(shell.objects.size(), 1u);
    EXPECT_EQ(shell.errors.front(), "line 2: unknown keyword BOGUS");
}

TEST_F(NetWareTest, LoadedShellMapsVolumePathsForTheFileLayer)
{
    EXPECT_EQ(hostPath("SYS:MAIL\\1A2F3\\NEWS.PRM"), "SYS:MAIL\\1A2F3\\NEWS.PRM"); // no shell yet
    useShell(std::string(LoggedInShell) + "volume DATA /srv/data\n");
    ASSERT_TRUE(loadNetWareShell());
    EXPECT_EQ(hostPath("SYS:MAIL\\1A2F3\\NEWS.PRM"), mailDir() + "NEWS.PRM");
    // Volume names match in either case, and a forward slash parts directories as a backslash
    // does.
    EXPECT_EQ(hostPath("sys:MAIL/1A2F3/NEWS.INI"), mailDir() + "NEWS.INI");
    EXPECT_EQ(hostPath("DATA:NEWS.GRP"), "/srv/data/NEWS.GRP");
    EXPECT_EQ(hostPath("VOL1:X"), "VOL1:X"); // a volume the shell does not know
    EXPECT_EQ(hostPath(dir.file("bin/NEWS.PRM")), dir.file("bin/NEWS.PRM"));

    // The failed load has to drop the map of the earlier one, or SYS: would still lead to the old
    // mail directory.
    useEnvironment({}); // NWSHELL gone: no shell, no map
    EXPECT_FALSE(loadNetWareShell());
    EXPECT_EQ(hostPath("SYS:MAIL\\1A2F3\\NEWS.PRM"), "SYS:MAIL\\1A2F3\\NEWS.PRM");
}

TEST_F(NetWareTest, UnreadableDescriptionMeansNoShell)
{
    useEnvironment({ "NWSHELL=" + dir.file("missing.txt") });
    EXPECT_FALSE(loadNetWareShell());
    ASSERT_EQ(netwareShellErrors().size(), 1u);
    EXPECT_NE(netwareShellErrors().front().find("cannot read"), std::string::npos);
}

} // namespace
