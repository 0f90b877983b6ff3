// The Secret Service store against gnome-keyring-daemon.
#include "keyring_fixture.h"

namespace {

using SecretServiceStoreTest = KeyringFixture;

TEST_F(SecretServiceStoreTest, StoresReadsBackAndClears)
{
    struct Case {
        const char* name;
        std::string password;
    } cases[] = {
        { "plain", "secret" },
        { "blanks and quotes", " \"old secret\" 1 " },
        { "beyond ASCII", "p\xc3\xa4sswort\xe2\x82\xac" },
        { "the longest a setting keeps", std::string(NameLimit, 'x') },
    };
    // The case name serves as the user, so each password gets an entry of its own and no case
    // overwrites another.
    for (const Case& c : cases) {
        const PasswordKey key { "nntp", "news.test.lan:119", c.name };
        ASSERT_TRUE(m_store.store(key, c.password)) << c.name;
        EXPECT_EQ(m_store.lookup(key), std::optional<std::string>(c.password)) << c.name;
    }
    const PasswordKey key { "nntp", "news.test.lan:119", "plain" };
    // Stored again: replaced, not added beside.
    ASSERT_TRUE(m_store.store(key, "second"));
    EXPECT_EQ(m_store.lookup(key), std::optional<std::string>("second"));
    // The lookup between the two clears shows that the first one really removed the entry, because
    // clear also returns true when nothing matches.
    EXPECT_TRUE(m_store.clear(key));
    EXPECT_EQ(m_store.lookup(key), std::nullopt);
    EXPECT_TRUE(m_store.clear(key)) << "nothing left to clear is no failure";
}

TEST_F(SecretServiceStoreTest, EveryAttributeTellsPasswordsApart)
{
    const PasswordKey key { "pop3", "mail.test.lan", "alice" };
    ASSERT_TRUE(m_store.store(key, "alice's"));
    // Each row differs from the key in one attribute only: protocol, a port added to the server, a
    // shortened user, an empty user. A prefix match or an empty user taken as a wildcard would
    // show here.
    const PasswordKey others[] = {
        { "smtp", "mail.test.lan", "alice" },
        { "pop3", "mail.test.lan:995", "alice" },
        { "pop3", "mail.test.lan", "alic" },
        { "pop3", "mail.test.lan", "" },
    };
    for (const PasswordKey& other : others)
        EXPECT_EQ(m_store.lookup(other), std::nullopt) << other.protocol << " " << other.server << " " << other.user;
    // Shows the entry was there all along, so the misses above come from the attributes.
    EXPECT_EQ(m_store.lookup(key), std::optional<std::string>("alice's"));
}

TEST_F(SecretServiceStoreTest, BytesThatAreNoTextAreRefused)
{
    const PasswordKey key { "nntp", "news.test.lan", "latin1" };
    // In UTF-8 the byte E4 opens a three-byte sequence, but a plain "s" follows, so the string is
    // invalid.
    EXPECT_FALSE(m_store.store(key, "p\xe4sswort"));
    EXPECT_EQ(m_store.lookup(key), std::nullopt);
}

// Without a Secret Service every call fails at once, and says so.
TEST_F(SecretServiceStoreTest, NoServiceGivesNothingAndStoresNothing)
{
    // This style runs the test binary afresh for the child instead of continuing in a bare fork,
    // which is risky once a process has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto child = [&] {
        loseTheBus(m_dir);
        SecretServiceStore absent;
        const PasswordKey key { "nntp", "news.test.lan", "u" };
        // Each call that wrongly succeeds sets its own bit, so the exit code tells which: store
        // and clear together would give 5.
        int faults = absent.store(key, "pw") ? 1 : 0;
        faults |= absent.lookup(key) ? 2 : 0;
        faults |= absent.clear(key) ? 4 : 0;
        std::exit(faults);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

} // namespace
