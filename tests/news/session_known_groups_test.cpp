// The group lists against scripted NNTP servers: LIST, NEWGROUPS and NEWS.GRP.
#include <gtest/gtest.h>

#include <algorithm>

#include "session_server_fixture.h"

namespace {

// --- Group lists ----------------------------------------------------------------------

TEST_F(SessionServer, FirstSubscribeMergesTheFullListAndWritesNewsGrp)
{
    addGroup(session, "misc.test", true, 5);
    // The script sends misc.test before alt.test, repeats alt.test and ends with a 300-character
    // name. One LIST reply thus covers sorting, duplicates, an already known group and an overlong
    // name.
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: misc.test 0000000112 0000000100 y",
        "S: alt.test 0000000002 0000000001 y", "S: alt.test 0000000002 0000000001 y",
        "S: " + std::string(300, 'l') + " 1 1 y", "S: .", Quit }));
    openOk();
    std::vector<std::string> busy;
    setBusyHooks([&busy](const std::string& caption, bool) { busy.push_back(caption); }, [] {});
    EXPECT_FALSE(session.refreshGroupList());
    EXPECT_EQ(busy, std::vector<std::string> { "Merging news groups" });
    EXPECT_TRUE(session.groupListComplete());
    // The script holds a single LIST exchange before QUIT, so a repeated command would find no
    // reply waiting for it.
    EXPECT_FALSE(session.refreshGroupList()) << "no second contact in the same run";
    finish();
    // Four lines arrive but three groups result: misc.test was already there and alt.test counts
    // once. This is an ASSERT because the next line dereferences what find returns.
    ASSERT_EQ(session.allGroups().count(), 3);
    EXPECT_FALSE(session.allGroups().find("alt.test")->isSubscribed());
    std::string date = std::to_string(todayAsNewGroupsDate());
    // The date comes first, then the names in sorted order, each line ending in CRLF. The
    // 300-character name is cut to 255.
    EXPECT_EQ(dir.read("NEWS.GRP"), date + "\r\nalt.test\r\n" + std::string(255, 'l') + "\r\nmisc.test\r\n");
}

// Servers that never sorted their active file list groups in creation order.
TEST_F(SessionServer, ListInAnyOrderIsMergedSortedAndOnce)
{
    // The reference is kept so that the address can be compared after the merge; a merge that
    // replaced the entry would lose its subscription.
    GroupEntry& known = addGroup(session, "m.known", true, 5);
    // Nine lines name six groups. The repeats of b.second, a.first and zz.after are not adjacent,
    // so comparing each name only with the one before it would let them through.
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: z.last 2 1 y", "S: b.second 2 1 y",
        "S: m.known 2 1 y", "S: a.first 2 1 y", "S: b.second 2 1 y", "S: zz.after 2 1 y", "S: a.first 2 1 y",
        "S: zz.after 2 1 y", "S: c.third 2 1 y", "S: .", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    std::vector<std::string> names;
    for (const auto& entry : session.allGroups())
        names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "a.first", "b.second", "c.third", "m.known", "z.last", "zz.after" }));
    EXPECT_EQ(session.allGroups().find("m.known"), &known) << "a known group keeps its entry and its state";
    EXPECT_TRUE(known.isSubscribed());
    EXPECT_EQ(dir.read("NEWS.GRP"),
        std::to_string(todayAsNewGroupsDate())
            + "\r\na.first\r\nb.second\r\nc.third\r\nm.known\r\nz.last\r\nzz.after\r\n");
    EXPECT_EQ(errors, std::vector<std::string> {});
}

TEST_F(SessionServer, ListCutShortKeepsTheGroupsThatCameInOrder)
{
    // The connection closes without the final "." line, so the client cannot take the three names
    // as the whole list.
    serve(lines({ Greeting, "C: LIST", "S: 215 list follows", "S: z.last 2 1 y", "S: b.second 2 1 y",
        "S: a.first 2 1 y", "-- close" }));
    openOk();
    session.refreshGroupList();
    std::vector<std::string> names;
    for (const auto& entry : session.allGroups())
        names.emplace_back(entry->name());
    EXPECT_EQ(names, (std::vector<std::string> { "a.first", "b.second", "z.last" }));
    // The names received are kept and sorted, yet the list must not pass for complete.
    EXPECT_FALSE(session.groupListComplete());
}

TEST_F(SessionServer, LaterRunAsksForNewGroupsSinceTheStoredDate)
{
    // The date is stored as a plain number, so 051231 has lost its leading zero; the request has
    // to pad it back to the six digits of NEWGROUPS.
    dir.write("NEWS.GRP", "51231\r\nalt.test\r\n");
    // The server also names alt.test, which NEWS.GRP already lists; only alt.new may be marked
    // new.
    serve(lines({ Greeting, "C: NEWGROUPS 051231 000000", "S: 231 list of new newsgroups follows",
        "S: alt.new 0000000001 0000000001 y", "S: alt.test 0000000002 0000000001 y", "S: .", Quit }));
    openOk();
    // True here means that new groups were found; a full LIST and an empty NEWGROUPS reply both
    // give false.
    EXPECT_TRUE(session.refreshGroupList());
    finish();
    ASSERT_EQ(session.allGroups().count(), 2);
    EXPECT_TRUE(session.allGroups().find("alt.new")->isNew());
    EXPECT_FALSE(session.allGroups().find("alt.test")->isNew());
    EXPECT_EQ(session.newGroupsDate(), todayAsNewGroupsDate());
    EXPECT_EQ(dir.read("NEWS.GRP"), std::to_string(todayAsNewGroupsDate()) + "\r\nalt.new\r\nalt.test\r\n");
}

TEST_F(SessionServer, NoNewGroupsLeavesNewsGrpAsItWas)
{
    // The date line is blank, and the request then goes out with 700101, the date a session also
    // holds after a refused LIST.
    dir.write("NEWS.GRP", "\r\nalt.test\r\n");
    serve(lines({ Greeting, "C: NEWGROUPS 700101 000000", "S: 231 list follows", "S: .", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    // Even the blank date line survives: with nothing new, neither today's date nor 700101 is
    // written.
    EXPECT_EQ(dir.read("NEWS.GRP"), "\r\nalt.test\r\n");
}

TEST_F(SessionServer, RefusedListIsReportedAndNothingIsMerged)
{
    serve(lines({ Greeting, "C: LIST", "S: 502 Permission denied", Quit }));
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "502 Permission denied" });
    EXPECT_FALSE(session.groupListComplete());
    // The date must not move to today after a refusal, or groups created before then would be
    // missing from a later NEWGROUPS request.
    EXPECT_EQ(session.newGroupsDate(), 700101);
    EXPECT_EQ(dir.read("NEWS.GRP"), "700101\r\n"); // written whether or not LIST succeeded
}

} // namespace

// A server with more groups than the list holds: the merge keeps the first
// 1,048,576 names it was sent, reports once, and still counts as complete.
TEST_F(SessionServer, ListLongerThanTheGroupListKeepsWhatFitsAndReportsOnce)
{
    const int limit = GroupCollectionLimit;
    // Adding 10000000 gives every name eight digits, up to 11048578 here, so alphabetical order
    // equals numeric order.
    auto name = [](int i) { return "g" + std::to_string(10000000 + i); };
    std::string script = lines({ Greeting, "C: LIST", "S: 215 list follows" });
    // Three groups more than fit are sent, yet a single message is expected.
    for (int i = 0; i < limit + 3; ++i)
        script += "S: " + name(i) + " 0000000002 0000000001 y\n";
    script += lines({ "S: .", Quit });
    serve(script);
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
    ASSERT_EQ(session.allGroups().count(), limit);
    EXPECT_EQ(session.allGroups().at(0).name(), name(0));
    EXPECT_EQ(session.allGroups().at(limit - 1).name(), name(limit - 1));
    EXPECT_EQ(session.allGroups().find(name(limit)), nullptr);
    EXPECT_TRUE(session.groupListComplete());
    EXPECT_EQ(session.newGroupsDate(), todayAsNewGroupsDate());
    const std::string written = dir.read("NEWS.GRP");
    // One line for the date plus one for each group kept.
    EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), limit + 1);
    EXPECT_NE(written.find("\r\n" + name(limit - 1) + "\r\n"), std::string::npos);
    // All names have the same length, so this search cannot match part of another name.
    EXPECT_EQ(written.find(name(limit)), std::string::npos);
}

// The same in descending order: it is the first names sent that are kept,
// whatever their place in the list.
TEST_F(SessionServer, UnsortedListLongerThanTheGroupListKeepsTheFirstSent)
{
    const int limit = GroupCollectionLimit;
    auto name = [](int i) { return "g" + std::to_string(10000000 + i); };
    std::string script = lines({ Greeting, "C: LIST", "S: 215 list follows" });
    // Counting down sends name(2), name(1) and name(0) last, so those three find the list full
    // although they would sort first.
    for (int i = limit + 2; i >= 0; --i)
        script += "S: " + name(i) + " 0000000002 0000000001 y\n";
    script += lines({ "S: .", Quit });
    serve(script);
    openOk();
    EXPECT_FALSE(session.refreshGroupList());
    finish();
    EXPECT_EQ(errors, std::vector<std::string> { "Memory is low - too many groups" });
    ASSERT_EQ(session.allGroups().count(), limit);
    // The names kept run from 3 to limit + 2, which is exactly limit entries.
    EXPECT_EQ(session.allGroups().at(0).name(), name(3));
    EXPECT_EQ(session.allGroups().at(limit - 1).name(), name(limit + 2));
    EXPECT_EQ(session.allGroups().find(name(2)), nullptr);
    // Checks about 256 neighbouring pairs spread over the list instead of all million; starting at
    // 1 keeps i - 1 in range.
    for (int i = 1; i < limit; i += 4099)
        ASSERT_LT(session.allGroups().at(i - 1).name(), session.allGroups().at(i).name());
}
