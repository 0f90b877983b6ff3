#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace {

TEST(SplitSettingLine, KeyAndValueForms)
{
    // With an equals sign the key is the text before the first one, stripped of blanks and tabs
    // and folded to small letters: " NNTP - Host \t" gives "nntp-host". Without one the key is the
    // first word, ended by a blank and left as it is. The value loses its leading blanks but keeps
    // trailing ones, and then loses one enclosing pair of quotes.
    struct Row {
        const char* line;
        const char* key;
        const char* value;
    } rows[] = {
        { "nntp-host=news", "nntp-host", "news" },
        { " NNTP - Host \t=  News Host ", "nntp-host", "News Host " },
        { "nntp-host news.test.lan", "nntp-host", "news.test.lan" },
        { "NNTP-HOST news", "NNTP-HOST", "news" }, // no folding without "="
        { "  user\tx  value", "user\tx", "value" }, // tabs do not end the key word
        { "fullname = \"Joe Bloggs\"", "fullname", "Joe Bloggs" },
        { "fullname = \"", "fullname", "\"" }, // one quote is not a quoted value
        { "fullname = \"\"", "fullname", "" },
        { "site = a=b", "site", "a=b" },
        { "debug", "debug", "" },
        { "", "", "" },
        { "   ", "", "" },
    };
    for (const Row& row : rows) {
        SettingLine split = splitSettingLine(row.line);
        // The line is printed between quotes on failure, because several rows differ just in their
        // blanks.
        EXPECT_EQ(split.key, row.key) << '"' << row.line << '"';
        EXPECT_EQ(split.value, row.value) << '"' << row.line << '"';
    }
}

TEST(ApplySettingLine, StoresValuesByKey)
{
    // One record serves the whole test, so each check builds on the lines applied before it.
    // Moving a line can change what a later check sees.
    Settings s;
    EXPECT_EQ(applySettingLine(s, "NNTP-Host = \"News.Test .LAN\""), "nntp-host");
    EXPECT_EQ(s.nntpHost, "news.test.lan");

    applySettingLine(s, "NNTP-HOST other"); // capitals without "=": not the key
    EXPECT_EQ(s.nntpHost, "news.test.lan");
    applySettingLine(s, "nntp-host other");
    EXPECT_EQ(s.nntpHost, "other");

    // The trailing blank spoils the whole number, which becomes 0. The same line without the blank
    // then shows that 30 is accepted.
    applySettingLine(s, "timeout=30 ");
    EXPECT_EQ(s.timeout, 0);
    applySettingLine(s, "timeout=30");
    EXPECT_EQ(s.timeout, 30);

    // 5 has bits 0 and 2 set, which switch on full headers and word wrap. $102 has neither, so the
    // next line must switch both off again and not merely leave them alone.
    applySettingLine(s, "options=5");
    EXPECT_TRUE(s.fullHeaders);
    EXPECT_TRUE(s.wordWrap);
    applySettingLine(s, "options=$102");
    EXPECT_EQ(s.options, 0x102);
    EXPECT_FALSE(s.fullHeaders);
    EXPECT_FALSE(s.wordWrap);

    // Unlike timeout, this key accepts text after its number.
    applySettingLine(s, "pop-readonly=1 trailing");
    EXPECT_EQ(s.popReadonly, 1);
    // A closing backslash turns into a slash, so no second one is added. The next path ends in a
    // letter and gets a slash, and its inner blank is dropped.
    applySettingLine(s, "maildir = /var/mail\\");
    EXPECT_EQ(s.maildir, "/var/mail/");
    applySettingLine(s, "maildir = /srv/ m");
    EXPECT_EQ(s.maildir, "/srv/m/");
    applySettingLine(s, "user = j oe");
    EXPECT_EQ(s.user, "joe");
    // The user was "joe" a moment ago, so the empty result shows that the star replaced the old
    // name instead of being ignored.
    applySettingLine(s, "user=*"); // no NetWare names outside NetWare mode
    EXPECT_EQ(s.user, "");
    applySettingLine(s, "dbfile = /TMP/Trace.Log");
    EXPECT_EQ(s.dbfile, "/tmp/trace.log");
    EXPECT_TRUE(s.trace);
    applySettingLine(s, "nobatch");
    EXPECT_FALSE(s.batching);
    // Checked before the line is applied, so the switch to false below is known to come from that
    // line.
    EXPECT_TRUE(s.overview);
    applySettingLine(s, "nooverview = 0");
    EXPECT_FALSE(s.overview) << "the value is ignored";
    // One address fills two fields, the first server slot and the current server. Setting one
    // without the other would leave them in disagreement.
    applySettingLine(s, "dns-host=127.0.0.53");
    EXPECT_EQ(s.net.nameServers[0], parseAddress("127.0.0.53"));
    EXPECT_EQ(s.net.currentNameServer, parseAddress("127.0.0.53"));
    // A host name isn't a numeric address, so the first slot keeps its 0.
    applySettingLine(s, "time-host=host.name");
    EXPECT_EQ(s.net.timeServers[0], 0u);
    // The ten numbers start with the flags, here 2, followed by the show command 3, the minimised
    // point -1 -1, the maximised point -8 -30 and the rectangle 10 20 600 400. That puts maxY
    // sixth and bottom last.
    applySettingLine(s, "win-posn=2 3 -1 -1 -8 -30 10 20 600 400");
    EXPECT_TRUE(s.winPosnGiven);
    EXPECT_EQ(s.winPosn.showCommand, 3);
    EXPECT_EQ(s.winPosn.maxY, -30);
    EXPECT_EQ(s.winPosn.bottom, 400);

    // The two limits differ by one: 300 letters are cut to 80 for the organization, and 100 are
    // cut to 79 for a host.
    applySettingLine(s, "organization = " + std::string(300, 'o'));
    EXPECT_EQ(s.organization.size(), 80u);
    applySettingLine(s, "nntp-host = " + std::string(100, 'h'));
    EXPECT_EQ(s.nntpHost.size(), 79u);
}

// Every byte, alone, first, last and among others, comes back as it went in,
// and the stored form holds only characters a settings line keeps.
TEST(PasswordScrambling, EveryByteRoundTrips)
{
    std::string alphabet;
    for (int c = 0; c < 256; ++c)
        alphabet += char(c);
    std::vector<std::string> passwords = { alphabet, "p\xC3\xA4sswort", "\xE2\x82\xACuro", "tab\there" };
    for (int c = 0; c < 256; ++c) {
        passwords.push_back(std::string(1, char(c)));
        passwords.push_back(char(c) + std::string("pw"));
        passwords.push_back(std::string("pw") + char(c));
    }
    for (const std::string& password : passwords) {
        const std::string stored = scramblePassword(password);
        EXPECT_EQ(unscramblePassword(stored), password) << testing::PrintToString(password);
        EXPECT_NE(stored, password);
        for (char c : stored)
            EXPECT_TRUE(c >= 32 && c < 128) << testing::PrintToString(password);
    }
    EXPECT_EQ(scramblePassword("secret"), scramblePassword("secret"));
}

// Computed once from the generator and seed and kept as literals: a changed
// generator would make every password in every user's file unreadable.
TEST(PasswordScrambling, KnownStoredForms)
{
    struct Row {
        const char* plain;
        const char* stored;
    } rows[] = {
        { .plain = "", .stored = "" },
        { .plain = "A", .stored = " " },
        { .plain = "C", .stored = "\"" },
        { .plain = "@", .stored = "\x7F" },
        { .plain = "Apple123", .stored = " 4<XU#wW" },
        { .plain = "Cat", .stored = "\"%@" },
        { .plain = "C^", .stored = "\"\"" },
        { .plain = "CTV", .stored = "\"x\"" },
        { .plain = "ATT", .stored = " x " },
        { .plain = "secret", .stored = "R)/^Uf" },
        { .plain = " lead", .stored = "_01MT" },
        { .plain = "\"quoted\"", .stored = "a5A[dWIF" },
        { .plain = "trail ", .stored = "S6-U\\r" },
        { .plain = "Zz 9!", .stored = "9>L%q" },
        // Bytes the scramble cannot carry: their hexadecimal digits, marked.
        { .plain = "p\xC3\xA4sswort",
            .stored = "^vTo\x7F"
                      "1&|WQjy9+c8z0O" },
        { .plain = "\t", .stored = "^o]" },
        { .plain = "\x7F", .stored = "^vj" },
    };
    for (const Row& row : rows) {
        EXPECT_EQ(scramblePassword(row.plain), row.stored) << row.plain;
        EXPECT_EQ(unscramblePassword(row.stored), row.plain) << row.plain;
    }
}

class SettingsFile : public ::testing::Test {
protected:
    // Saves the settings and reads them back as the next start would.
    Settings restarted(Settings& s)
    {
        // The ASSERT macros return without a value and so can't be used in a function that returns
        // a record. A failed save or load is recorded here, and the caller's comparisons go on.
        EXPECT_TRUE(saveSettings(s, path));
        // Loading into a fresh record makes sure that a value found there came from the file and
        // wasn't left over in memory.
        Settings loaded;
        EXPECT_TRUE(loadSettingsFile(loaded, path, false));
        return loaded;
    }

    // Declared before the path, which is initialised from it. Repeated restarts within one test
    // share this file, so later saves replace the lines of earlier ones.
    TempDir dir;
    std::string path = dir.file("NEWS.PRM");
};

// The stored form of a first character can be a blank (plain "A") or a double
// quote (plain "C"), which the line split takes for padding or quoting.
TEST_F(SettingsFile, EveryFirstCharacterOfAPasswordSurvivesARestart)
{
    for (int c = 0; c < 256; ++c) {
        for (const std::string& rest : { std::string(), std::string("x1"), std::string("^") }) {
            Settings s;
            s.popPassword = char(c) + rest;
            s.nntpPassword = rest + char(c);
            Settings loaded = restarted(s);
            EXPECT_EQ(loaded.popPassword, s.popPassword) << "first character " << c;
            EXPECT_EQ(loaded.nntpPassword, s.nntpPassword) << "last character " << c;
        }
    }
}

TEST_F(SettingsFile, PasswordsAndTextsSurviveARestart)
{
    const char* const passwords[] = {
        "Apple123", // stored with a leading blank
        "Cat", // stored with a leading quote
        "C^", // stored as two quotes
        "CTV", // stored between quotes
        "ATT", // stored between blanks
        "A\\", // stored as two blanks
        " ", // a password that is one blank
        "  two blanks first",
        "\"quoted\"",
        "\"",
        "trailing blank ",
        "",
    };
    // The file stays between passes, so the empty password at the end also proves that an old
    // value is really overwritten and not left in place.
    for (const char* password : passwords) {
        Settings s;
        s.popPassword = password;
        s.nntpPassword = password;
        Settings loaded = restarted(s);
        EXPECT_EQ(loaded.popPassword, password);
        EXPECT_EQ(loaded.nntpPassword, password);
    }

    // Other texts are stored the same way.
    Settings s;
    // Each of these values starts with something the line split would strip or take for quoting: a
    // blank, a quote or a tab. The plain user name is the contrast.
    s.fullname = " Joe";
    s.organization = "\"The Org\"";
    s.site = "\tsite";
    s.popUsername = "\"";
    s.user = "joe";
    Settings loaded = restarted(s);
    EXPECT_EQ(loaded.fullname, " Joe");
    EXPECT_EQ(loaded.organization, "\"The Org\"");
    EXPECT_EQ(loaded.site, "\tsite");
    EXPECT_EQ(loaded.popUsername, "\"");
    const std::string saved = dir.read("NEWS.PRM");
    // The quotes enclose the value as a whole and inner quotes aren't escaped. This works because
    // reading removes just one outer pair.
    EXPECT_NE(saved.find("fullname            = \" Joe\"\r\n"), std::string::npos);
    EXPECT_NE(saved.find("organization        = \"\"The Org\"\"\r\n"), std::string::npos);
    EXPECT_NE(saved.find("user                = joe\r\n"), std::string::npos); // no quotes where none are needed
}

TEST_F(SettingsFile, UnquotedValuesOfOlderFilesStillRead)
{
    // This stored form begins and ends with ordinary characters, so it reads the same with or
    // without quotes. The full name has no quotes to protect it and loses its leading blanks,
    // though not the trailing one.
    const std::string stored = scramblePassword("secret");
    const std::string lines[] = {
        "pop-password        = " + stored,
        "nntp-password       = \"" + stored + "\"",
        "fullname            =   Joe Bloggs ",
    };
    dir.write("NEWS.PRM", lines[0] + "\r\n" + lines[1] + "\r\n" + lines[2] + "\r\n");
    Settings s;
    ASSERT_TRUE(loadSettingsFile(s, path, false));
    EXPECT_EQ(s.popPassword, "secret");
    EXPECT_EQ(s.nntpPassword, "secret");
    EXPECT_EQ(s.fullname, "Joe Bloggs ");
}

TEST_F(SettingsFile, SaveKeepsForeignLinesInPlaceAndRewritesEveryLineOfAKey)
{
    dir.write("NEWS.PRM",
        "; my news settings\r\n"
        "\r\n"
        "nntp-host = old.host\r\n"
        "favourite-colour = blue\r\n"
        "nntp-host = second.host\r\n"
        "random text line\r\n");
    Settings s;
    ASSERT_TRUE(loadSettingsFile(s, path, false));
    EXPECT_EQ(s.nntpHost, "second.host"); // the later line wins
    s.nntpHost = "news.test.lan";
    s.user = "joe";
    s.popPassword = "pw";
    ASSERT_TRUE(saveSettings(s, path));

    std::string saved = dir.read("NEWS.PRM");
    std::string expectedStart = "; my news settings\r\n"
                                "\r\n"
                                "nntp-host           = news.test.lan\r\n"
                                "favourite-colour = blue\r\n"
                                "nntp-host           = news.test.lan\r\n"
                                "random text line\r\n"
                                "user                = joe\r\n"
                                "site                = \r\n";
    EXPECT_EQ(saved.substr(0, expectedStart.size()), expectedStart);
    EXPECT_NE(saved.find("pop-password        = " + scramblePassword("pw") + "\r\n"), std::string::npos);
    EXPECT_EQ(saved.find("timeout"), std::string::npos);
    EXPECT_EQ(saved.find("maildir"), std::string::npos);

    // At the next start the value set before the save is the one read.
    Settings again;
    ASSERT_TRUE(loadSettingsFile(again, path, false));
    EXPECT_EQ(again.nntpHost, "news.test.lan");
    EXPECT_EQ(again.user, "joe");
    EXPECT_EQ(again.popPassword, "pw");

    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(std::ifstream(dir.file("NEWS.$$$")).good());
}

// A hand edit can leave a key on several lines, written in any of the forms
// the load reads; a value changed in Setup must be the one the next start
// reads, whichever of those lines the load applies.
TEST_F(SettingsFile, AChangedValueOfAKeyGivenTwiceSurvivesARestart)
{
    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        { "two lines",
            "nntp-host = first.host\r\npop-password = " + scramblePassword("old") + "\r\n"
                + "nntp-host = second.host\r\npop-password = " + scramblePassword("older") + "\r\n" },
        { "three lines between others",
            "nntp-host = a.host\r\n; comment\r\nnntp-host = b.host\r\nuser = joe\r\nnntp-host = c.host\r\n" },
        { "other spellings", "NNTP-Host=a.host\r\nnntp-host b.host\r\n Nntp-Host  =  \"c.host\"\r\n" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        dir.write("NEWS.PRM", row.file);
        Settings s;
        ASSERT_TRUE(loadSettingsFile(s, path, false));
        s.nntpHost = "news.test.lan";
        s.popPassword = "changed";
        Settings loaded = restarted(s);
        EXPECT_EQ(loaded.nntpHost, "news.test.lan");
        EXPECT_EQ(loaded.popPassword, "changed");
    }
}

TEST_F(SettingsFile, SavedValuesComeBackAfterARestart)
{
    Settings s;
    s.fullname = "Joe Bloggs";
    // The flag and the options are set separately and joined by the save: 0x100 plus bit 0 for
    // full headers makes the 0x101 expected after loading.
    s.fullHeaders = true;
    s.options = 0x100;
    s.titleFormat = 2;
    s.viewerColour = 0x00112233;
    s.viewerFont = ParseViewerFont("Courier New,-16,0,0,0,700,1,0,0,0,0,0,0,49");
    s.winPosn = WindowPlacement { 22, 0, 3, -1, -1, -8, -30, 10, 20, 600, 400 };
    s.net.setTimeServer(1, parseAddress("127.0.0.1"));
    s.net.domain = "test.lan other.lan";
    s.popReadonly = 1;
    ASSERT_TRUE(saveSettings(s, path));

    Settings loaded;
    ASSERT_TRUE(loadSettingsFile(loaded, path, false));
    EXPECT_EQ(loaded.fullname, "Joe Bloggs");
    EXPECT_EQ(loaded.options, 0x101);
    EXPECT_TRUE(loaded.fullHeaders);
    EXPECT_EQ(loaded.titleFormat, 2);
    EXPECT_EQ(loaded.viewerColour, 0x00112233u);
    EXPECT_EQ(loaded.viewerFont, s.viewerFont);
    EXPECT_EQ(loaded.winPosn.maxY, -30);
    EXPECT_EQ(loaded.winPosn.right, 600);
    EXPECT_EQ(loaded.net.timeServers[0], parseAddress("127.0.0.1"));
    EXPECT_EQ(loaded.net.domain, "test.lan other.lan");
    EXPECT_EQ(loaded.popReadonly, 1);
}

TEST_F(SettingsFile, ReadsHostileFilesWithoutTrouble)
{
    using namespace std::string_literals;
    // The s suffix makes a string that keeps the zero byte inside the user name; a plain literal
    // would end there. The four lines end in a lone CR, a lone LF, a CR LF and the end of the
    // file, and each must be taken as a line of its own.
    std::string content = "user=a\x01\x02\xff\x00z\r"s // binary bytes, lone CR
        + "site=" + std::string(1000, 's') + "\n" // long line, lone LF
        + "FullName = \"\r\n" // a value that is only a quote
        + "ORGANIZATION=last"; // no final line end
    dir.write("NEWS.PRM", content);
    Settings s;
    ASSERT_TRUE(loadSettingsFile(s, path, false));
    // The length 6 is given because the expected text holds a zero byte, at which the constructor
    // would otherwise stop.
    EXPECT_EQ(s.user, std::string("a\x01\x02\xff\x00z", 6));
    // Two cuts follow each other: the line is cut to 255 characters, which leaves 250 for the
    // value, and the field then keeps 80 of them.
    EXPECT_EQ(s.site, std::string(80, 's'));
    EXPECT_EQ(s.fullname, "\"");
    EXPECT_EQ(s.organization, "last");

    ASSERT_TRUE(saveSettings(s, path));
    std::string saved = dir.read("NEWS.PRM");
    // The long line comes back cut at 255 characters.
    EXPECT_NE(saved.find("site                = " + std::string(80, 's') + "\r\n"), std::string::npos);
}

TEST_F(SettingsFile, LockedKeysAreCollectedAndNotWritten)
{
    dir.write("SHARED.PRM", "nntp-host = shared.host\r\nunknown-key = x\r\n\r\n");
    Settings s;
    // The last argument asks the load to note each key it meets as locked. That includes keys the
    // program doesn't know, while the blank line does no harm.
    ASSERT_TRUE(loadSettingsFile(s, dir.file("SHARED.PRM"), true));
    EXPECT_TRUE(isLocked(s, "nntp-host"));
    EXPECT_TRUE(isLocked(s, "unknown-key"));
    EXPECT_FALSE(isLocked(s, "user"));
    // The save goes to another file than the one the lock came from. The host was loaded into the
    // record, yet its line must not appear there.
    ASSERT_TRUE(saveSettings(s, path));
    EXPECT_EQ(dir.read("NEWS.PRM").find("nntp-host"), std::string::npos);

    // Once user keys are set, the collected locks no longer count. A key is then free exactly when
    // it is in this set, so user becomes locked although the shared file never named it.
    s.userKeys = { "options", "win-posn" };
    EXPECT_TRUE(isLocked(s, "user"));
    EXPECT_FALSE(isLocked(s, "options"));
}

// A settings line is read back cut at 255 characters, so a value whose line
// would be longer is not written at all: its old line stays and the caller
// hears which key was refused.
TEST_F(SettingsFile, ValuesTooLongForALineAreRefusedAndTheRestIsSaved)
{
    // The key column takes 20 characters and "= " takes 2, which leaves 255 - 22 = 233 for the
    // value. The first row uses exactly 233 for both keys, and the others go one or more beyond
    // it.
    const std::string longest(255 - 22, 's'); // key padded to 20, "= ", value
    const std::string oldLine = "signame             = /old/sig";
    struct Row {
        const char* name;
        std::string signame;
        std::string domain;
        std::vector<std::string> refused;
    } rows[] = {
        { .name = "both fit", .signame = "/" + longest.substr(1), .domain = std::string(233, 'd'), .refused = {} },
        { .name = "signame one too long", .signame = "/" + longest, .domain = "test.lan", .refused = { "signame" } },
        { .name = "both too long",
            .signame = std::string(400, 's'),
            .domain = std::string(234, 'd'),
            .refused = { "domain", "signame" } }, // in the order of writing
    };
    for (const Row& row : rows) {
        // The old line is written afresh for each row, since a row that saves its signame replaces
        // it.
        dir.write("NEWS.PRM", oldLine + "\r\n");
        Settings s;
        s.signame = row.signame;
        s.net.domain = row.domain;
        s.user = "joe";
        SettingsSaveResult result = saveSettings(s, path);
        // A refused value doesn't count as a failed save. The file is still written with the other
        // keys, and the refusals are reported separately.
        EXPECT_TRUE(result.written) << row.name;
        EXPECT_EQ(result.refusedKeys, row.refused) << row.name;
        std::string saved = dir.read("NEWS.PRM");
        bool signameRefused = row.signame.size() > longest.size();
        // The old line must be present exactly when the new signame was refused. Finding it after
        // an accepted value would mean that it hadn't been replaced.
        EXPECT_EQ(saved.find(oldLine + "\r\n") != std::string::npos, signameRefused) << row.name;

        Settings loaded;
        ASSERT_TRUE(loadSettingsFile(loaded, path, false));
        EXPECT_EQ(loaded.user, "joe") << row.name;
        // With the old line still in the file, a refused signame comes back with its former value.
        // A refused domain had no line before, so it comes back empty.
        EXPECT_EQ(loaded.signame, signameRefused ? "/old/sig" : row.signame) << row.name;
        EXPECT_EQ(loaded.net.domain, row.domain.size() > longest.size() ? "" : row.domain) << row.name;
    }
}

TEST(ApplySettingLine, PathsAreNotCut)
{
    // The line goes straight to applySettingLine, so the cut at 255 characters made when a file is
    // loaded plays no part here. The dbfile value below reaches 300 characters.
    const std::string longPath = "/" + std::string(198, 'p') + "/"; // 200 characters
    Settings s;
    applySettingLine(s, "maildir = " + longPath);
    EXPECT_EQ(s.maildir, longPath);
    // The first 199 characters plus a backslash make 200 again. Once the backslash has become a
    // slash, the path equals the original, with no second slash added.
    applySettingLine(s, "maildir=" + longPath.substr(0, 199) + "\\");
    EXPECT_EQ(s.maildir, longPath);
    applySettingLine(s, "signame = " + longPath + "sig.txt");
    EXPECT_EQ(s.signame, longPath + "sig.txt");
    applySettingLine(s, "dbfile = " + longPath + std::string(100, 't'));
    EXPECT_EQ(s.dbfile, longPath + std::string(100, 't'));
}

TEST_F(SettingsFile, FailedSaveLeavesTheOldFileUnchanged)
{
    // A write that fails part way, as on a full disk; a read-only directory
    // would not stop root, and the tests run as root on CI.
    constexpr rlim_t BytesTheTwinTakes = 16;
    const std::string original = "nntp-host = keep.me\r\n";
    dir.write("NEWS.PRM", original);
    Settings s;
    s.nntpHost = "changed";
    bool saved = true;
    {
        FileSizeLimit full(BytesTheTwinTakes);
        ASSERT_TRUE(full.active());
        saved = saveSettings(s, path).written;
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(dir.read("NEWS.PRM"), original);
    EXPECT_FALSE(std::filesystem::exists(dir.file("NEWS.$$$"))) << "the failed twin is left behind";
}

TEST_F(SettingsFile, UnwritableTwinLeavesTheOldFileUnchanged)
{
    // Even root cannot open a directory for writing.
    const std::string original = "nntp-host = keep.me\r\n";
    dir.write("NEWS.PRM", original);
    // A directory takes the name that the save uses for its temporary file, so the new contents
    // can't be written at all. Unlike the read-only case, this one also works when the tests run
    // as root.
    std::filesystem::create_directory(dir.file("NEWS.$$$"));
    Settings s;
    s.nntpHost = "changed";
    EXPECT_FALSE(saveSettings(s, path));
    EXPECT_EQ(dir.read("NEWS.PRM"), original);
}

TEST_F(SettingsFile, FailedSaveIntoMissingDirectoryReportsFalse)
{
    Settings s;
    // The save doesn't create the directories of its path; it reports the failure through its
    // result.
    EXPECT_FALSE(saveSettings(s, dir.file("missing/NEWS.PRM")));
}

TEST_F(SettingsFile, MissingFileIsNotLoaded)
{
    Settings s;
    // A missing file is reported by the return value, so the caller can tell it from a file that
    // was read.
    EXPECT_FALSE(loadSettingsFile(s, dir.file("NONE.PRM"), false));
}

} // namespace

// nntp-compress: on unless a line says off; only an off setting is written,
// so a file from before the key stays as it was.
TEST_F(SettingsFile, CompressionIsOnUnlessALineSaysOffAndOnlyOffIsWritten)
{
    struct Row {
        const char* line; // empty: no line
        bool on;
    } rows[] = {
        { "", true },
        { "nntp-compress = off", false },
        { "nntp-compress=OFF", false },
        { "nntp-compress = no", false },
        { "nntp-compress = 0", false },
        { "nntp-compress = on", true },
        { "nntp-compress = 1", true },
    };
    for (const Row& row : rows) {
        Settings s;
        if (*row.line)
            applySettingLine(s, row.line);
        EXPECT_EQ(s.nntpCompress, row.on) << row.line;
        Settings loaded = restarted(s);
        EXPECT_EQ(loaded.nntpCompress, row.on) << row.line;
        EXPECT_EQ(dir.read("NEWS.PRM").find("nntp-compress") != std::string::npos, !row.on) << row.line;
    }
}
