// Kill trials of the three files that are replaced whole: NEWS.PRM, NEWS.INI
// and NEWS.GRP. The driver saves the old and the new contents in turn, many
// times, and is killed at a random moment; the file must then be one of the
// two, byte for byte, and read back without an error.
#include "kill_trial.h"

#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The contents as the program itself writes them: a save of `raw`.
using Canonicalise = std::function<std::string(const TempDir& dir, const std::string& raw)>;
// Reads the file back; an empty result means it parsed as expected.
using ReadBack = std::function<std::string(const std::string& path, const std::string& expectedBytes)>;

// One file under trial: how to make its two versions, how to bring them into the program's own
// form, and how to judge what a kill leaves. The last two work on a saved file, so a row holds all
// that differs between the kinds except the driver's command word.
struct SaveTrial {
    const char* kind;
    const char* fileName;
    const char* checked;
    std::string (*oldText)();
    std::string (*newText)();
    Canonicalise canonicalise;
    ReadBack readBack;
};

// The password each version of the file carries (stored scrambled).
std::string passwordFor(const std::string& host)
{
    // Derived from the host alone, so a file that mixes the host of one version with the password
    // of the other can be told apart. Any host that doesn't start with "old" gets the new
    // password.
    return host.rfind("old", 0) == 0 ? "old \"secret\" 1" : "new-secret ~2";
}

std::string settingsText(const char* host, const char* name)
{
    // Comment lines make the file long enough to take several writes.
    std::string text = "; settings under trial\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "; comment line " + std::to_string(i) + " kept in its place by every save of the file\r\n";
    text += std::string("nntp-host = ") + host + "\r\nfullname = " + name + "\r\nuser = trial\r\nsite = test.lan\r\n";
    return text;
}

std::string canonicalSettings(const TempDir& dir, const std::string& raw)
{
    dir.write("canonical.prm", raw);
    // settings() is shared by the whole process, so it is reset first to keep the previous
    // version's values out of this one.
    Settings& s = settings();
    resetSettings(s);
    loadSettingsFile(s, dir.file("canonical.prm"), false);
    // The raw text has no password line. It is added after the load, when nntpHost tells which
    // version this is, and the save then writes it in its stored form.
    s.popPassword = passwordFor(s.nntpHost);
    saveSettings(s, dir.file("canonical.prm"));
    return dir.read("canonical.prm");
}

// Needs no expected bytes, as the host read back names the version. It leaves the shared settings
// holding the file's values, which is why each user resets them first.
std::string readBackSettings(const std::string& path, const std::string&)
{
    Settings& s = settings();
    resetSettings(s);
    if (!loadSettingsFile(s, path, false))
        return "NEWS.PRM does not load";
    if (s.nntpHost.rfind("old.test.lan", 0) != 0 && s.nntpHost.rfind("new.test.lan", 0) != 0)
        return "nntp-host read back as '" + s.nntpHost + "'";
    // The password is the one that belongs with the host: old with old.
    if (s.popPassword != passwordFor(s.nntpHost))
        return "pop-password does not belong with nntp-host " + s.nntpHost;
    return "";
}

// Group 0 with shift 0 gives "trial.group0 N 1000 10-15 110-116 210-217 310-318 410-419 510-520",
// and with shift 3 it starts "trial.group0 N 1003 13-18". The shift never changes the number of
// digits, so both raw texts have the same length and only their contents tell them apart.
std::string readStateText(int shift)
{
    std::string text;
    for (int g = 0; g < 3000; ++g) {
        text += "trial.group" + std::to_string(g) + (g % 3 == 0 ? " N " : " Y ");
        int readTo = 1000 + g + shift;
        text += std::to_string(readTo);
        for (int r = 0; r < 6; ++r) {
            int first = 10 + r * 100 + shift + g % 7;
            text += " " + std::to_string(first) + "-" + std::to_string(first + 5 + r);
        }
        text += "\r\n";
    }
    return text;
}

// Loads the raw text into a fresh session and saves it under a second name, so the result is what
// the session writes and not a copy of the input. The flag picks the matching load and save pair.
std::string canonicalNewsFile(const TempDir& dir, const std::string& raw, bool knownGroups)
{
    dir.write("canonical.txt", raw);
    Connection connection;
    NewsSession session(connection);
    if (knownGroups) {
        session.loadKnownGroups(dir.file("canonical.txt"));
        session.saveKnownGroups(dir.file("canonical.out"));
    } else {
        session.loadReadState(dir.file("canonical.txt"));
        session.saveReadState(dir.file("canonical.out"));
    }
    return dir.read("canonical.out");
}

std::string readBackNewsFile(const std::string& path, bool knownGroups, int expectedGroups)
{
    std::vector<std::string> errors;
    // The hook collects reports in a local vector by reference. It must be cleared before this
    // function returns, and so before the checks below that can return early.
    setErrorHook([&errors](const std::string& text) { errors.push_back(text); });
    Connection connection;
    NewsSession session(connection);
    if (knownGroups)
        session.loadKnownGroups(path);
    else
        session.loadReadState(path);
    setErrorHook({});
    if (!errors.empty())
        return "reading it back reported: " + errors.front();
    // Catches a file that parses without a report but has lost groups.
    if (session.allGroups().count() != expectedGroups)
        return "reads back " + std::to_string(session.allGroups().count()) + " groups, not "
            + std::to_string(expectedGroups);
    return "";
}

// Counting from 100000 keeps each group name the same length. `extra` makes the new version longer
// than the old, 15040 groups against 15000.
std::string knownGroupsText(int date, int extra)
{
    std::string text = std::to_string(date) + "\r\n";
    for (int g = 0; g < 15000 + extra; ++g)
        text += "trial.known.group" + std::to_string(100000 + g) + "\r\n";
    return text;
}

const SaveTrial saveTrials[] = {
    {
        .kind = "NEWS.PRM save",
        .fileName = "NEWS.PRM",
        .checked = "NEWS.PRM is the old or the new file byte for byte, loads, its host and password belong "
                   "together, mode 0600",
        .oldText = [] { return settingsText("old.test.lan", "Old Name"); },
        .newText = [] { return settingsText("new.test.lan", "New Name"); },
        .canonicalise = canonicalSettings,
        .readBack = readBackSettings,
    },
    {
        .kind = "NEWS.INI save",
        .fileName = "NEWS.INI",
        .checked = "NEWS.INI is the old or the new file byte for byte, reads back without an error report, all "
                   "3000 groups, mode 0600",
        .oldText = [] { return readStateText(0); },
        .newText = [] { return readStateText(3); },
        .canonicalise = [](const TempDir& dir, const std::string& raw) { return canonicalNewsFile(dir, raw, false); },
        .readBack = [](const std::string& path, const std::string&) { return readBackNewsFile(path, false, 3000); },
    },
    {
        .kind = "NEWS.GRP save",
        .fileName = "NEWS.GRP",
        .checked = "NEWS.GRP is the old or the new file byte for byte, reads back with every group of that "
                   "version, mode 0600",
        .oldText = [] { return knownGroupsText(940101, 0); },
        .newText = [] { return knownGroupsText(960101, 40); },
        .canonicalise = [](const TempDir& dir, const std::string& raw) { return canonicalNewsFile(dir, raw, true); },
        .readBack =
            [](const std::string& path, const std::string& bytes) {
                // The file's leading characters tell which version survived, and so how many
                // groups it must hold. This relies on the save keeping the number from
                // knownGroupsText at the start.
                return readBackNewsFile(path, true, bytes.rfind("96", 0) == 0 ? 15040 : 15000);
            },
    },
};

// GoogleTest finds this overload by argument type and prints the kind instead of the raw bytes of
// the struct.
void PrintTo(const SaveTrial& trial, std::ostream* out)
{
    *out << trial.kind;
}

class SaveTrialTest : public ::testing::TestWithParam<SaveTrial> { };

// Runs the driver once undisturbed to check it and time it, then kills it at random points and
// inspects the file after each run. Failures are gathered in the report rather than asserted, so
// one bad run doesn't hide the later ones.
TEST_P(SaveTrialTest, KilledAnywhereLeavesTheOldOrTheNewFile)
{
    const SaveTrial& trial = GetParam();
    TempDir dir;
    // The driver's saves produce the program's own form, so the byte comparisons below hold only
    // against texts that have been through a save already.
    const std::string oldBytes = trial.canonicalise(dir, trial.oldText());
    const std::string newBytes = trial.canonicalise(dir, trial.newText());
    ASSERT_FALSE(oldBytes.empty());
    // If the two were equal, the trial couldn't tell a finished save from one that never happened.
    ASSERT_NE(oldBytes, newBytes);
    dir.write("old.src", oldBytes);
    dir.write("new.src", newBytes);
    const std::string target = dir.file(trial.fileName);
    // The string_view makes this compare text; two plain char pointers would compare addresses.
    const char* driverKind = std::string_view(trial.fileName) == "NEWS.PRM" ? "settings"
        : std::string_view(trial.fileName) == "NEWS.INI"                    ? "readstate"
                                                                            : "knowngroups";
    const int saves = 24;
    const std::vector<std::string> args
        = { driverKind, dir.path(), dir.file("old.src"), dir.file("new.src"), std::to_string(saves) };

    // One whole run: the saves must work at all, and it times the window
    // the kills are spread over.
    writeWholeFile(target, oldBytes);
    DriverRun whole = runDriver(args);
    ASSERT_EQ(whole.exitStatus, 0) << whole.output;
    // The saves alternate starting with the new contents, so an even count such as 24 ends on the
    // old ones.
    ASSERT_EQ(readWholeFile(target), saves % 2 == 0 ? oldBytes : newBytes);

    TrialReport report;
    report.kind = trial.kind;
    report.checked = trial.checked;
    report.seed = trialSeed();
    std::mt19937_64 random(report.seed);
    // The window runs a tenth past the measured time: 200000 microseconds give delays from 0 to
    // 220000. This reaches the last save even when a run is slower than the timed one, at the
    // price of some runs finishing before their kill.
    std::uniform_int_distribution<int64_t> point(0, whole.microseconds + whole.microseconds / 10);
    report.runs = trialRuns(10);
    for (int run = 0; run < report.runs; ++run) {
        // Puts the old file back so that a run doesn't start from what the previous kill left.
        writeWholeFile(target, oldBytes);
        DriverRun killed = runDriverKilledAfter(args, point(random));
        // A run that ended before its kill isn't counted as killed, but must have succeeded. Its
        // file goes through the same checks.
        if (killed.killed)
            ++report.killedMidOperation;
        else if (killed.exitStatus != 0)
            report.fail(run, "the driver failed by itself (status " + std::to_string(killed.exitStatus) + ")");
        bool exists = false;
        const std::string bytes = readWholeFile(target, &exists);
        if (!exists) {
            report.fail(run, std::string(trial.fileName) + " is gone");
            // Without a file, or with foreign bytes in it, the later checks would only repeat the
            // same failure, so the run ends here.
            continue;
        }
        if (bytes != oldBytes && bytes != newBytes) {
            report.fail(run,
                std::string(trial.fileName) + " is neither the old nor the new file (" + std::to_string(bytes.size())
                    + " bytes)");
            continue;
        }
        // Checked apart from the contents, since a replaced file can have the right bytes and the
        // wrong permissions.
        if (fileMode(target) != 0600)
            report.fail(run, "mode " + std::to_string(fileMode(target)));
        // Reads the file in the test process with the program's own loader, after the bytes have
        // proved to be one of the two versions.
        std::string problem = trial.readBack(target, bytes);
        if (!problem.empty())
            report.fail(run, problem);
    }
    report.write();
    EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
    // If each run finished before its kill, the checks above would pass without having tested an
    // interrupted save.
    EXPECT_GT(report.killedMidOperation, 0) << "no kill landed inside the saves: the window is mistimed";
}

INSTANTIATE_TEST_SUITE_P(
    Trials, SaveTrialTest, ::testing::ValuesIn(saveTrials), [](const ::testing::TestParamInfo<SaveTrial>& info) {
        // GoogleTest doesn't allow a dot in a parameter's name, so "NEWS.PRM" becomes "NEWSPRM".
        // The names must also stay distinct after this.
        std::string name;
        for (const char* c = info.param.fileName; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

} // namespace
