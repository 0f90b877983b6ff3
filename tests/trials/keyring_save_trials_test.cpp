// Kill trials of NEWS.PRM saves with the desktop's keyring on (run under
// support/with_keyring.sh, which the driver's process shares): wherever a
// save is killed, the file is the old or the new one and each password is
// found, in the file or in the keyring.
#include "kill_trial.h"

#include "keyring/secret_service_store.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace {

const int Saves = 24;

// Each version of the file has its own servers, so the keyring holds each
// version's passwords under keys of their own.
std::string settingsText(const std::string& host)
{
    std::string text = "; settings under trial\r\n";
    for (int i = 0; i < 2000; ++i)
        text += "; comment line " + std::to_string(i) + " kept in its place by every save of the file\r\n";
    return text + "nntp-host = " + host + "\r\nnntp-username = reader\r\npop-host = " + host
        + "\r\npop-username = trial\r\nuser = trial\r\nsite = test.lan\r\n";
}

std::string newsPasswordFor(const std::string& host)
{
    return host.rfind("old", 0) == 0 ? "old \"news\" 1" : "new-news ~2";
}

std::string popPasswordFor(const std::string& host)
{
    return host.rfind("old", 0) == 0 ? "old pop 1" : "new \"pop\" 2";
}

class KeyringSaveTrial : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr); }
    void TearDown() override { setPasswordStore(nullptr); }

    // The file as a save writes it, with the keyring on or off.
    std::string canonical(const std::string& host, bool keyring)
    {
        m_dir.write("canonical.prm", settingsText(host));
        setPasswordStore(keyring ? &m_store : nullptr);
        Settings& s = settings();
        resetSettings(s);
        loadSettingsFile(s, m_dir.file("canonical.prm"), false);
        s.nntpPassword = newsPasswordFor(host);
        s.popPassword = popPasswordFor(host);
        saveSettings(s, m_dir.file("canonical.prm"));
        setPasswordStore(nullptr);
        return m_dir.read("canonical.prm");
    }

    // Reads the file as a start does; empty when both passwords belong with
    // the host the file names.
    std::string readBack(const std::string& path)
    {
        setPasswordStore(&m_store);
        Settings& s = settings();
        resetSettings(s);
        const bool loaded = loadSettingsFile(s, path, false);
        fetchKeptPasswords(s);
        setPasswordStore(nullptr);
        if (!loaded)
            return "NEWS.PRM does not load";
        if (s.nntpHost != "old.test.lan" && s.nntpHost != "new.test.lan")
            return "nntp-host read back as '" + s.nntpHost + "'";
        if (s.nntpPassword != newsPasswordFor(s.nntpHost))
            return "nntp password '" + s.nntpPassword + "' does not belong with " + s.nntpHost;
        if (s.popPassword != popPasswordFor(s.nntpHost))
            return "pop password '" + s.popPassword + "' does not belong with " + s.nntpHost;
        return "";
    }

    // What a killed run left: the old or the new file, 0600, and passwords.
    std::string check(const std::string& oldBytes, const std::string& newBytes)
    {
        bool exists = false;
        const std::string target = m_dir.file("NEWS.PRM");
        const std::string bytes = readWholeFile(target, &exists);
        if (!exists)
            return "NEWS.PRM is gone";
        if (bytes != oldBytes && bytes != newBytes)
            return "NEWS.PRM is neither the old nor the new file (" + std::to_string(bytes.size()) + " bytes)";
        if (fileMode(target) != 0600)
            return "mode " + std::to_string(fileMode(target));
        return readBack(target);
    }

    // Times one whole run, then kills runs of `args` anywhere in it.
    void killAnywhere(const char* kind, const char* checked, const std::vector<std::string>& args,
        const std::string& oldBytes, const std::string& newBytes, const std::string& lastBytes,
        const std::function<void()>& prepare)
    {
        prepare();
        DriverRun whole = runDriver(args);
        ASSERT_EQ(whole.exitStatus, 0) << whole.output;
        ASSERT_EQ(readWholeFile(m_dir.file("NEWS.PRM")), lastBytes);
        TrialReport report = killRepeatedly(kind, checked, args, whole.microseconds + whole.microseconds / 10, prepare,
            [&] { return check(oldBytes, newBytes); });
        report.write();
        EXPECT_EQ(report.failures, 0) << ::testing::PrintToString(report.firstFailures);
        EXPECT_GT(report.killedMidOperation, 0) << "no kill landed inside the saves: the window is mistimed";
    }

    SecretServiceStore m_store;
    TempDir m_dir;
};

// Saves that alternate between two files whose passwords the keyring holds.
TEST_F(KeyringSaveTrial, KilledAnywhereLeavesAFileWhosePasswordsAreFound)
{
    const std::string oldBytes = canonical("old.test.lan", true);
    const std::string newBytes = canonical("new.test.lan", true);
    ASSERT_EQ(oldBytes.find("pop-password "), std::string::npos) << "the keyring did not take the password";
    m_dir.write("old.src", oldBytes);
    m_dir.write("new.src", newBytes);
    const std::vector<std::string> args
        = { "keyring-settings", m_dir.path(), m_dir.file("old.src"), m_dir.file("new.src"), std::to_string(Saves) };
    killAnywhere("NEWS.PRM save, keyring on",
        "NEWS.PRM is the old or the new file byte for byte, mode 0600, and its passwords are found", args, oldBytes,
        newBytes, Saves % 2 == 0 ? oldBytes : newBytes, [&] { writeWholeFile(m_dir.file("NEWS.PRM"), oldBytes); });
    EXPECT_EQ(readBack(m_dir.file("NEWS.PRM")), "");
}

// The first save with a keyring moves the file's passwords into it.
TEST_F(KeyringSaveTrial, KilledAnywhereInTheMoveLosesNoPassword)
{
    const std::string inFile = canonical("old.test.lan", false);
    const std::string moved = canonical("old.test.lan", true);
    ASSERT_NE(inFile, moved);
    m_dir.write("old.src", inFile);
    const std::vector<std::string> args
        = { "keyring-settings", m_dir.path(), m_dir.file("old.src"), m_dir.file("old.src"), "1" };
    // Every run starts from the file alone: the keyring holds nothing yet.
    const auto prepare = [&] {
        writeWholeFile(m_dir.file("NEWS.PRM"), inFile);
        m_store.clear({ "nntp", "old.test.lan", "reader" });
        m_store.clear({ "pop3", "old.test.lan", "trial" });
    };
    killAnywhere("NEWS.PRM move to the keyring",
        "NEWS.PRM is the file before or after the move byte for byte, mode 0600, and its passwords are found", args,
        inFile, moved, moved, prepare);
}

} // namespace
