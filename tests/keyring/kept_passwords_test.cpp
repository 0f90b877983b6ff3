// The settings' passwords in a real keyring: saved there, read back at a
// start, moved from the file, back to the file when switched off, and kept
// in the file when there is no keyring.
#include "keyring_fixture.h"

#include "settings/settings_keys.h"

namespace {

// A file from before the keyring: every password scrambled in it.
std::string fileWithPasswords()
{
    return "; my settings\r\n"
           "nntp-host           = news.test.lan\r\n"
           "nntp-username       = reader\r\n"
           "nntp-password       = "
        + scramblePassword("news pw") + "\r\n"
        + "pop-host            = mail.test.lan\r\n"
          "pop-username        = alice\r\n"
          "pop-password        = "
        + scramblePassword("pop pw") + "\r\n"
        + "smtp-host           = mail.test.lan\r\n"
          "smtp-username       = alice\r\n"
          "smtp-password       = "
        + scramblePassword("smtp pw") + "\r\n";
}

const PasswordKey NntpKey { "nntp", "news.test.lan", "reader" };
const PasswordKey PopKey { "pop3", "mail.test.lan", "alice" };
const PasswordKey SmtpKey { "smtp", "mail.test.lan", "alice" };

using KeptPasswordsTest = KeyringFixture;

TEST_F(KeptPasswordsTest, SaveMovesThePasswordsFromTheFileToTheKeyring)
{
    m_dir.write("NEWS.PRM", fileWithPasswords());
    Settings& s = loadAsAtStart();
    ASSERT_EQ(s.popPassword, "pop pw");
    ASSERT_TRUE(saveSettings(s, prm()));

    EXPECT_EQ(m_store.lookup(NntpKey), std::optional<std::string>("news pw"));
    EXPECT_EQ(m_store.lookup(PopKey), std::optional<std::string>("pop pw"));
    EXPECT_EQ(m_store.lookup(SmtpKey), std::optional<std::string>("smtp pw"));
    for (const char* key : { "nntp-password", "pop-password", "smtp-password" })
        EXPECT_EQ(fileValue(key), std::nullopt) << key << " still in\n" << m_dir.read("NEWS.PRM");
    for (const char* key : { "nntp-password-store", "pop-password-store", "smtp-password-store" })
        EXPECT_EQ(fileValue(key), std::optional<std::string>("keyring")) << m_dir.read("NEWS.PRM");
    // Each marker takes its password's line.
    const std::string text = m_dir.read("NEWS.PRM");
    EXPECT_EQ(text.rfind("; my settings\r\n", 0), 0u);
    EXPECT_LT(text.find("nntp-password-store"), text.find("pop-host")) << text;
    EXPECT_LT(text.find("pop-password-store"), text.find("smtp-host")) << text;

    // The next start reads them from the keyring.
    Settings& again = loadAsAtStart();
    EXPECT_EQ(again.nntpPassword, "news pw");
    EXPECT_EQ(again.popPassword, "pop pw");
    EXPECT_EQ(again.smtpPassword, "smtp pw");
}

TEST_F(KeptPasswordsTest, ANewHostOrUserTakesThePasswordAlong)
{
    m_dir.write("NEWS.PRM", fileWithPasswords());
    ASSERT_TRUE(saveSettings(loadAsAtStart(), prm()));
    Settings& s = loadAsAtStart();
    s.nntpHost = "other.test.lan";
    s.popUsername = "bob";
    ASSERT_TRUE(saveSettings(s, prm()));

    EXPECT_EQ(m_store.lookup(NntpKey), std::nullopt);
    EXPECT_EQ(m_store.lookup(PopKey), std::nullopt);
    EXPECT_EQ(m_store.lookup({ "nntp", "other.test.lan", "reader" }), std::optional<std::string>("news pw"));
    EXPECT_EQ(m_store.lookup({ "pop3", "mail.test.lan", "bob" }), std::optional<std::string>("pop pw"));
    EXPECT_EQ(loadAsAtStart().popPassword, "pop pw");
}

TEST_F(KeptPasswordsTest, AClearedPasswordLeavesTheKeyringAndTheFile)
{
    m_dir.write("NEWS.PRM", fileWithPasswords());
    ASSERT_TRUE(saveSettings(loadAsAtStart(), prm()));
    Settings& s = loadAsAtStart();
    s.smtpPassword.clear();
    ASSERT_TRUE(saveSettings(s, prm()));

    EXPECT_EQ(m_store.lookup(SmtpKey), std::nullopt);
    EXPECT_FALSE(fileValue("smtp-password").has_value());
    EXPECT_EQ(loadAsAtStart().smtpPassword, "");
    EXPECT_EQ(m_store.lookup(PopKey), std::optional<std::string>("pop pw"));
}

TEST_F(KeptPasswordsTest, SwitchedOffThePasswordsGoBackToTheFile)
{
    m_dir.write("NEWS.PRM", fileWithPasswords());
    ASSERT_TRUE(saveSettings(loadAsAtStart(), prm()));
    Settings& s = loadAsAtStart();
    s.keyring = false;
    ASSERT_TRUE(saveSettings(s, prm()));

    EXPECT_EQ(fileValue("keyring"), std::optional<std::string>("off"));
    EXPECT_EQ(fileValue("pop-password"), std::optional<std::string>(scramblePassword("pop pw")));
    EXPECT_FALSE(fileValue("pop-password-store").has_value());
    EXPECT_EQ(m_store.lookup(PopKey), std::nullopt);
    EXPECT_EQ(m_store.lookup(NntpKey), std::nullopt);

    // A password typed later stays in the file too.
    Settings& off = loadAsAtStart();
    EXPECT_FALSE(off.keyring);
    EXPECT_EQ(off.nntpPassword, "news pw");
    off.nntpPassword = "typed";
    ASSERT_TRUE(saveSettings(off, prm()));
    EXPECT_EQ(fileValue("nntp-password"), std::optional<std::string>(scramblePassword("typed")));
    EXPECT_EQ(m_store.lookup(NntpKey), std::nullopt);
}

// A marker whose password the keyring does not give (here: never stored)
// starts with no password and survives the save: the password may be in a
// keyring that was only locked at this start.
TEST_F(KeptPasswordsTest, AMarkerWithoutItsPasswordStays)
{
    m_dir.write("NEWS.PRM", "nntp-host = news.test.lan\r\nnntp-username = reader\r\nnntp-password-store = keyring\r\n");
    Settings& s = loadAsAtStart();
    EXPECT_EQ(s.nntpPassword, "");
    ASSERT_TRUE(saveSettings(s, prm()));
    EXPECT_EQ(fileValue("nntp-password-store"), std::optional<std::string>("keyring"));
    EXPECT_FALSE(fileValue("nntp-password").has_value());
}

// Without a Secret Service the file keeps the passwords as before, and a
// marker the keyring cannot answer stays for a later start.
TEST_F(KeptPasswordsTest, WithoutAServiceNothingLeavesTheFile)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string text = fileWithPasswords();
    const std::string nntpLine = "nntp-password       = " + scramblePassword("news pw");
    text.replace(text.find(nntpLine), nntpLine.size(), "nntp-password-store = keyring");
    m_dir.write("NEWS.PRM", text);
    const auto child = [&] {
        loseTheBus(m_dir);
        Settings& s = loadAsAtStart();
        int faults = s.nntpPassword.empty() ? 0 : 1;
        faults |= saveSettings(s, prm()) ? 0 : 2;
        faults |= fileValue("pop-password") == scramblePassword("pop pw") ? 0 : 4;
        faults |= fileValue("smtp-password") == scramblePassword("smtp pw") ? 0 : 8;
        faults |= fileValue("pop-password-store").has_value() ? 16 : 0;
        faults |= fileValue("nntp-password-store") == std::optional<std::string>("keyring") ? 0 : 32;
        std::exit(faults);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

} // namespace
