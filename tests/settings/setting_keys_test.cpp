// Every key the program knows, read and written: which field a line sets, how
// its value is shaped and cut, and the line a save writes, in the order the
// file gets them. The expectations are literals, so a change to any key's
// handling shows up here.
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/user_keys.h"
#include "support/temp_dir.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Flattens a font into one string so that it can sit in the field map as a plain value. A bar ends
// the face name because the name may hold blanks: "Courier New|-16 0 0 0 700 ...". The int casts
// matter for fields of a character type, which a stream would print as characters instead of
// numbers.
std::string fontText(const LogFont& f)
{
    std::ostringstream out;
    out << f.faceName << '|' << f.height << ' ' << f.width << ' ' << f.escapement << ' ' << f.orientation << ' '
        << f.weight << ' ' << int(f.italic) << ' ' << int(f.underline) << ' ' << int(f.strikeOut) << ' '
        << int(f.charSet) << ' ' << int(f.outPrecision) << ' ' << int(f.clipPrecision) << ' ' << int(f.quality) << ' '
        << int(f.pitchAndFamily);
    return out.str();
}

// The length comes first although a win-posn line doesn't carry it. That is why the rows below
// expect "22 7 0 0 ..." for the line "win-posn=7": 22 is the length, 7 the flags, and the numbers
// missing from the line are 0.
std::string placementText(const WindowPlacement& p)
{
    std::ostringstream out;
    out << p.length << ' ' << p.flags << ' ' << p.showCommand << ' ' << p.minX << ' ' << p.minY << ' ' << p.maxX << ' '
        << p.maxY << ' ' << p.left << ' ' << p.top << ' ' << p.right << ' ' << p.bottom;
    return out.str();
}

// Every field a settings line can reach, by name, so a row states the fields
// it changes and the test sees that nothing else moved.
std::map<std::string, std::string> fieldsOf(const Settings& s)
{
    return {
        { "nntpHost", s.nntpHost },
        { "smtpHost", s.smtpHost },
        { "popHost", s.popHost },
        { "user", s.user },
        { "site", s.site },
        { "fullname", s.fullname },
        { "organization", s.organization },
        { "signame", s.signame },
        { "maildir", s.maildir },
        { "popUsername", s.popUsername },
        { "popPassword", s.popPassword },
        { "nntpUsername", s.nntpUsername },
        { "nntpPassword", s.nntpPassword },
        { "popReadonly", std::to_string(s.popReadonly) },
        { "options", std::to_string(s.options) },
        { "titleFormat", std::to_string(s.titleFormat) },
        { "timeout", std::to_string(s.timeout) },
        { "viewerFont", fontText(s.viewerFont) },
        { "viewerColour", std::to_string(s.viewerColour) },
        { "winPosn", placementText(s.winPosn) },
        { "winPosnGiven", std::to_string(s.winPosnGiven) },
        { "batching", std::to_string(s.batching) },
        { "scanAskAbove", std::to_string(s.scanAskAbove) },
        { "trace", std::to_string(s.trace) },
        { "dbfile", s.dbfile },
        { "protect", std::to_string(s.protect) },
        { "fullHeaders", std::to_string(s.fullHeaders) },
        { "wordWrap", std::to_string(s.wordWrap) },
        { "domain", s.net.domain },
        { "nameServer1", addressText(s.net.nameServers[0]) },
        { "currentNameServer", addressText(s.net.currentNameServer) },
        { "timeServer1", addressText(s.net.timeServers[0]) },
        { "currentTimeServer", addressText(s.net.currentTimeServer) },
        { "lockedKeys", std::to_string(s.lockedKeys.size()) },
    };
}

// A record as start-up leaves it before the file is read, with NetWare names
// for the "*" values; the full name is longer than the field it may go into.
Settings startingRecord()
{
    // The full name is 8 + 92 = 100 characters long. Cut to 80 it keeps "NetWare " and 72 of the
    // n's, which is what the row for "fullname=*" expects. The short login name fits uncut.
    Settings s;
    resetSettings(s);
    s.netwareLoginName = "nwlogin";
    s.netwareFullName = "NetWare " + std::string(92, 'n');
    return s;
}

// One line to apply and its complete effect. An empty map states that the line leaves the record
// as it was, either because the key is unknown or because the value comes out equal to the one
// already there.
struct ReadRow {
    std::string line;
    std::string key; // what applySettingLine returns
    std::map<std::string, std::string> changed; // every field that changes, and its new value
};

// The two widths at which texts are cut: host names keep 79 characters, while names, passwords and
// the organization keep 80. The fill letter of the host text is a small h, so it also serves the
// row that feeds in capitals and expects them folded.
const std::string N79(79, 'h');
const std::string N80(80, 'x');

const ReadRow ReadRows[] = {
    { "NNTP-Host = News .Test.LAN", "nntp-host", { { "nntpHost", "news.test.lan" } } },
    { "nntp-host=" + std::string(100, 'h'), "nntp-host", { { "nntpHost", N79 } } },
    { "smtp-host = \"Mail .Test.LAN\"", "smtp-host", { { "smtpHost", "mail.test.lan" } } },
    { "smtp-host=" + std::string(100, 'H'), "smtp-host", { { "smtpHost", N79 } } },
    { "pop-host = Pop .Test ", "pop-host", { { "popHost", "Pop .Test " } } }, // neither folded nor squeezed
    { "pop-host=" + std::string(100, 'h'), "pop-host", { { "popHost", N79 } } },
    { "user = J oe", "user", { { "user", "Joe" } } },
    { "user=*", "user", { { "user", "nwlogin" } } },
    { "user=" + std::string(100, 'x'), "user", { { "user", N80 } } },
    { "site = Test .LAN ", "site", { { "site", "Test .LAN " } } },
    { "site=" + std::string(100, 'x'), "site", { { "site", N80 } } },
    { "fullname = \" Joe  Bloggs \"", "fullname", { { "fullname", " Joe  Bloggs " } } },
    { "fullname=*", "fullname", { { "fullname", "NetWare " + std::string(72, 'n') } } },
    { "fullname=" + std::string(100, 'x'), "fullname", { { "fullname", N80 } } },
    { "organization = The  Org", "organization", { { "organization", "The  Org" } } },
    { "organization=" + std::string(300, 'x'), "organization", { { "organization", N80 } } },
    { "signame = /my sig/S.txt", "signame", { { "signame", "/mysig/S.txt" } } },
    { "signame=/" + std::string(299, 'p'), "signame", { { "signame", "/" + std::string(299, 'p') } } },
    { "maildir = /Var/ mail\\", "maildir", { { "maildir", "/Var/mail/" } } },
    { "maildir = /srv/news", "maildir", { { "maildir", "/srv/news/" } } },
    { "maildir = /srv/news/", "maildir", { { "maildir", "/srv/news/" } } },
    { "maildir=", "maildir", { { "maildir", "/" } } },
    { "maildir=/" + std::string(298, 'p') + "/", "maildir", { { "maildir", "/" + std::string(298, 'p') + "/" } } },
    { "pop-username = Pop User ", "pop-username", { { "popUsername", "Pop User " } } },
    { "pop-username=" + std::string(100, 'x'), "pop-username", { { "popUsername", N80 } } },
    { "pop-password = R)/^Uf", "pop-password", { { "popPassword", "secret" } } },
    { "pop-password = \" 4<XU#wW\"", "pop-password", { { "popPassword", "Apple123" } } },
    { "pop-password=" + scramblePassword(std::string(100, 'p')), "pop-password",
        { { "popPassword", std::string(80, 'p') } } },
    { "nntp-username = Reader ", "nntp-username", { { "nntpUsername", "Reader " } } },
    { "nntp-username=" + std::string(100, 'x'), "nntp-username", { { "nntpUsername", N80 } } },
    { "nntp-password = R)/^Uf", "nntp-password", { { "nntpPassword", "secret" } } },
    { "nntp-password = \" 4<XU#wW\"", "nntp-password", { { "nntpPassword", "Apple123" } } },
    { "pop-readonly=1 trailing", "pop-readonly", { { "popReadonly", "1" } } },
    { "pop-readonly=258", "pop-readonly", { { "popReadonly", "2" } } },
    { "options=5", "options", { { "options", "5" }, { "fullHeaders", "1" }, { "wordWrap", "1" } } },
    { "options=$102", "options", { { "options", "258" } } },
    { "options=1 ", "options", {} }, // a trailing blank makes the number 0
    { "options=65537", "options", { { "options", "1" }, { "fullHeaders", "1" } } },
    { "title-format=2", "title-format", { { "titleFormat", "2" } } },
    { "title-format=2 ", "title-format", { { "titleFormat", "0" } } },
    { "timeout=30", "timeout", { { "timeout", "30" } } },
    { "timeout=-5", "timeout", { { "timeout", "-5" } } },
    { "timeout=70000", "timeout", { { "timeout", "4464" } } },
    { "viewer-font = Courier New,-16,0,0,0,700,1,0,0,0,0,0,0,49", "viewer-font",
        { { "viewerFont", "Courier New|-16 0 0 0 700 1 0 0 0 0 0 0 49" } } },
    { "viewer-colour=$112233", "viewer-colour", { { "viewerColour", "1122867" } } },
    { "viewer-colour=-1", "viewer-colour", { { "viewerColour", "4294967295" } } },
    { "win-posn=2 3 -1 -1 -8 -30 10 20 600 400", "win-posn",
        { { "winPosn", "22 2 3 -1 -1 -8 -30 10 20 600 400" }, { "winPosnGiven", "1" } } },
    { "win-posn=7", "win-posn", { { "winPosn", "22 7 0 0 0 0 0 0 0 0 0" }, { "winPosnGiven", "1" } } },
    { "time-host = 127.0.0.1", "time-host", { { "timeServer1", "127.0.0.1" }, { "currentTimeServer", "127.0.0.1" } } },
    { "time-host = time.test.lan", "time-host", {} },
    { "dns-host=10.1.2.3", "dns-host", { { "nameServer1", "10.1.2.3" }, { "currentNameServer", "10.1.2.3" } } },
    { "domain = test.lan, other.lan ", "domain", { { "domain", "test.lan, other.lan " } } },
    { "domain=" + std::string(300, 'd'), "domain", { { "domain", std::string(255, 'd') } } },
    { "protect", "protect", { { "protect", "1" } } },
    { "protect=0", "protect", { { "protect", "1" } } },
    { "nobatch", "nobatch", { { "batching", "0" } } },
    { "scan-ask-above = 250", "scan-ask-above", { { "scanAskAbove", "250" } } },
    { "scan-ask-above=0", "scan-ask-above", { { "scanAskAbove", "0" } } },
    { "scan-ask-above=-3", "scan-ask-above", { { "scanAskAbove", "0" } } }, // never asks, as 0
    { "debug = off", "debug", { { "trace", "1" } } },
    { "dbfile = /TMP/ Trace.Log", "dbfile", { { "dbfile", "/tmp/trace.log" }, { "trace", "1" } } },
    { "dbfile=/" + std::string(299, 'T'), "dbfile", { { "dbfile", "/" + std::string(299, 't') }, { "trace", "1" } } },
    { "NNTP-HOST news", "NNTP-HOST", {} }, // capitals without "=" are not the key
    { "favourite-colour = blue", "favourite-colour", {} },
    { "; a comment", ";", {} },
    { "", "", {} },
};

TEST(SettingKeys, EachLineSetsItsFieldsAndNothingElse)
{
    // Each row gets a fresh record, so no row depends on what an earlier one stored and rows can
    // be added or moved freely.
    for (const ReadRow& row : ReadRows) {
        Settings s = startingRecord();
        // The expectation begins as a snapshot of the untouched record and is then overlaid with
        // the row's changes. Comparing whole maps afterwards catches a missing change as well as
        // an unexpected one.
        std::map<std::string, std::string> expected = fieldsOf(s);
        // at() throws for a name that fieldsOf doesn't supply, so a misspelt field in a row fails
        // the test. The [] operator would quietly add an entry instead.
        for (const auto& [field, value] : row.changed)
            expected.at(field) = value;
        // This call also does the work: the line must be applied before the fields are compared
        // below. The returned key shows the folding, since "NNTP-Host =" gives "nntp-host" while
        // "NNTP-HOST news" keeps its capitals.
        EXPECT_EQ(applySettingLine(s, row.line), row.key) << row.line;
        EXPECT_EQ(fieldsOf(s), expected) << row.line;
    }
}

// A record with a distinct value for every key, including those never written.
Settings everyKeySet()
{
    Settings s = startingRecord();
    s.user = "joe";
    s.site = "test.lan";
    s.fullname = " Joe Bloggs"; // a leading blank is written between quotes
    s.nntpHost = "news.test.lan";
    s.smtpHost = "mail.test.lan:2525";
    s.net.setTimeServer(1, parseAddress("127.0.0.1"));
    s.net.setTimeServer(2, parseAddress("127.0.0.2"));
    s.net.setNameServer(1, parseAddress("127.0.0.53"));
    s.net.domain = "test.lan other.lan";
    s.organization = "\"The Org\"";
    s.signame = "/home/joe/.sig";
    s.options = 0x106; // bits 0 and 2 come from the view flags
    s.fullHeaders = true;
    s.wordWrap = false;
    s.titleFormat = -2;
    s.viewerFont = ParseViewerFont("Courier New,-16,0,0,0,700,1,0,0,0,0,0,0,49");
    s.viewerColour = 0x80112233;
    s.winPosn = WindowPlacement { 22, 0, 3, -1, -1, -8, -30, 10, 20, 600, 400 };
    s.popHost = "pop.test.lan";
    s.popUsername = "joe.pop";
    s.popPassword = "secret";
    s.popReadonly = 1;
    s.nntpUsername = "reader";
    s.nntpPassword = "Apple123"; // scrambled, it starts with a blank
    s.timeout = 30;
    s.maildir = "/home/joe/mail/";
    s.dbfile = "/tmp/trace.log";
    s.trace = true;
    s.protect = true;
    s.batching = false;
    s.scanAskAbove = 5;
    return s;
}

// The literal lines double as the writing order for the tests below. Each key is padded to 20
// characters and followed by "= ". Keys that can be read but aren't saved, such as timeout and
// maildir, have no line here.
const char* const EveryLineWritten[] = {
    "user                = joe",
    "site                = test.lan",
    "fullname            = \" Joe Bloggs\"",
    "nntp-host           = news.test.lan",
    "smtp-host           = mail.test.lan:2525",
    "time-host           = 127.0.0.1",
    "dns-host            = 127.0.0.53",
    "domain              = test.lan other.lan",
    "organization        = \"\"The Org\"\"",
    "signame             = /home/joe/.sig",
    "options             = 259",
    "title-format        = -2",
    "viewer-font         = Courier New,-16,0,0,0,700,1,0,0,0,0,0,0,49",
    "viewer-colour       = -2146360781",
    "win-posn            = 0 3 -1 -1 -8 -30 10 20 600 400",
    "pop-host            = pop.test.lan",
    "pop-username        = joe.pop",
    "pop-password        = R)/^Uf",
    "pop-readonly        = 1",
    "nntp-username       = reader",
    "nntp-password       = \" 4<XU#wW\"",
};

// Each line gets its own CR LF, the last one included, so the result can be compared with a saved
// file byte for byte.
std::string fileOf(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Reduces a saved file to its keys in file order, so a test can check which lines were written
// without repeating their values. It relies on splitSettingLine, which folds the key and drops its
// padding.
std::vector<std::string> keysOf(const std::string& file)
{
    std::vector<std::string> keys;
    size_t start = 0;
    // The step of 2 skips the CR LF pair, which isn't part of the line handed to the split. Text
    // after the last pair would be ignored, and an empty file gives no keys.
    for (size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2)
        keys.push_back(splitSettingLine(file.substr(start, end - start)).key);
    return keys;
}

class SettingKeysFile : public ::testing::Test {
protected:
    // The directory must be declared before the path, since members are initialised in that order
    // and the path is built from it. The test framework makes a new fixture for each test, so no
    // file carries over.
    TempDir dir;
    std::string path = dir.file("NEWS.PRM");
};

TEST_F(SettingKeysFile, SaveWritesEveryWrittenKeyInItsOrderAndForm)
{
    Settings s = everyKeySet();
    SettingsSaveResult result = saveSettings(s, path);
    ASSERT_TRUE(result.written);
    EXPECT_TRUE(result.refusedKeys.empty());
    EXPECT_EQ(dir.read("NEWS.PRM"), fileOf({ std::begin(EveryLineWritten), std::end(EveryLineWritten) }));
    EXPECT_EQ(s.options, 0x103); // the record keeps what was written

    // Read back, every written field comes home; the rest keep the defaults.
    Settings loaded = startingRecord();
    ASSERT_TRUE(loadSettingsFile(loaded, path, false));
    std::map<std::string, std::string> expected = fieldsOf(s);
    for (const char* unwritten : { "maildir", "timeout", "dbfile", "trace", "protect", "batching", "scanAskAbove" })
        expected.at(unwritten) = fieldsOf(startingRecord()).at(unwritten);
    expected.at("winPosnGiven") = "1";
    expected.at("timeServer1") = expected.at("currentTimeServer") = "127.0.0.1";
    EXPECT_EQ(fieldsOf(loaded), expected);
}

TEST_F(SettingKeysFile, SaveReplacesOwnLinesInPlaceAndAppendsTheRestInOrder)
{
    // The lines already present are in another order than the save uses, and two are in other
    // forms: "Domain" has a capital and "user old" has no equals sign. Both must still be
    // recognised as the program's own.
    dir.write("NEWS.PRM",
        "pop-readonly=0\r\n"
        "; comment\r\n"
        "timeout = 90\r\n"
        "Domain = old.lan\r\n"
        "user old\r\n");
    Settings s = everyKeySet();
    ASSERT_TRUE(saveSettings(s, path));
    // The first five lines keep their places in the file. The timeout line stays at 90 although
    // the record says 30, because the save treats a key it doesn't write like a foreign line.
    std::vector<std::string> expected = {
        "pop-readonly        = 1",
        "; comment",
        "timeout = 90",
        "domain              = test.lan other.lan",
        "user                = joe",
    };
    // What wasn't replaced in place follows in writing order. The three keys replaced above are
    // skipped, because appending them again would give the file two lines for one key.
    for (const char* line : EveryLineWritten) {
        std::string key = splitSettingLine(line).key;
        if (key != "pop-readonly" && key != "domain" && key != "user")
            expected.push_back(line);
    }
    EXPECT_EQ(dir.read("NEWS.PRM"), fileOf(expected));
}

TEST_F(SettingKeysFile, LockedKeysAndUserKeysDecideWhichLinesAreWritten)
{
    // The lock set and the NetWare flag go into the record, and the list names the keys expected
    // in the file, in order. The locked "future-key" belongs to no setting and must have no
    // effect.
    struct Row {
        const char* name;
        std::set<std::string> locked;
        bool netware;
        std::vector<std::string> written;
    } rows[] = {
        { .name = "nothing locked",
            .locked = {},
            .netware = false,
            .written = { "user", "site", "fullname", "nntp-host", "smtp-host", "time-host", "dns-host", "domain",
                "organization", "signame", "options", "title-format", "viewer-font", "viewer-colour", "win-posn",
                "pop-host", "pop-username", "pop-password", "pop-readonly", "nntp-username", "nntp-password" } },
        { .name = "some locked",
            .locked = { "user", "dns-host", "options", "pop-password", "nntp-password", "future-key" },
            .netware = false,
            .written = { "site", "fullname", "nntp-host", "smtp-host", "time-host", "domain", "organization", "signame",
                "title-format", "viewer-font", "viewer-colour", "win-posn", "pop-host", "pop-username", "pop-readonly",
                "nntp-username" } },
        { .name = "a NetWare user's own keys",
            .locked = {},
            .netware = true,
            .written = { "options", "title-format", "viewer-font", "viewer-colour", "win-posn", "pop-username",
                "pop-password", "pop-readonly" } },
        // While the user keys are set they alone decide.
        { .name = "a NetWare user's own keys, one of them in the shared file",
            .locked = { "win-posn", "user" },
            .netware = true,
            .written = { "options", "title-format", "viewer-font", "viewer-colour", "win-posn", "pop-username",
                "pop-password", "pop-readonly" } },
    };
    for (const Row& row : rows) {
        // The file is emptied for each row because a save keeps lines it doesn't write. A line
        // left by the previous row would otherwise look as if this row had written it.
        dir.write("NEWS.PRM", "");
        Settings s = everyKeySet();
        s.lockedKeys = row.locked;
        // Locks and mode must be in place before the scope below opens, so that the user keys and
        // the save both work from this row's values.
        s.netwareMode = row.netware;
        {
            // The save must run while this scope is alive, because it governs the user keys. The
            // inner braces end it before the checks, which lets the last one see that the keys
            // were cleared again.
            UserKeysScope scope(s);
            ASSERT_TRUE(saveSettings(s, path)) << row.name;
        }
        EXPECT_EQ(keysOf(dir.read("NEWS.PRM")), row.written) << row.name;
        EXPECT_TRUE(s.userKeys.empty()) << row.name;
    }
}

} // namespace
