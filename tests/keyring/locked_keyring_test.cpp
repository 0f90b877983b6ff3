// A locked keyring whose unlock prompt is refused (under with_keyring.sh no
// prompt can show, so the keyring daemon's prompt is dismissed at once): no
// stored password, never a failed start, and nothing leaves the file.
#include "keyring_fixture.h"

#include <libsecret/secret.h>

namespace {

const PasswordKey StoredKey { "nntp", "news.test.lan", "reader" };

class LockedKeyringTest : public KeyringFixture {
protected:
    // Stores a password while the keyring is open, then locks it; it stays
    // locked for every case after.
    static void SetUpTestSuite()
    {
        SecretServiceStore open;
        ASSERT_TRUE(open.store(StoredKey, "news pw"));
        GError* error = nullptr;
        SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
        ASSERT_NE(service, nullptr) << (error ? error->message : "");
        SecretCollection* collection = secret_collection_for_alias_sync(
            service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
        ASSERT_NE(collection, nullptr) << (error ? error->message : "");
        GList* objects = g_list_append(nullptr, collection);
        const gint locked = secret_service_lock_sync(service, objects, nullptr, nullptr, &error);
        g_list_free(objects);
        g_object_unref(collection);
        g_object_unref(service);
        ASSERT_EQ(locked, 1) << (error ? error->message : "");
    }
};

TEST_F(LockedKeyringTest, GivesNoPasswordAndTakesNone)
{
    EXPECT_EQ(m_store.lookup(StoredKey), std::nullopt);
    EXPECT_FALSE(m_store.store({ "pop3", "mail.test.lan", "alice" }, "pop pw"));
}

TEST_F(LockedKeyringTest, TheStartGoesOnAndTheSaveLosesNothing)
{
    m_dir.write("NEWS.PRM",
        "nntp-host = news.test.lan\r\nnntp-username = reader\r\nnntp-password-store = keyring\r\n"
        "pop-host = mail.test.lan\r\npop-username = alice\r\npop-password = "
            + scramblePassword("pop pw") + "\r\n");
    Settings& s = loadAsAtStart();
    EXPECT_EQ(s.nntpPassword, "") << "asked for as if none were set";
    EXPECT_EQ(s.popPassword, "pop pw");
    ASSERT_TRUE(saveSettings(s, prm()));
    EXPECT_EQ(fileValue("nntp-password-store"), std::optional<std::string>("keyring"));
    EXPECT_EQ(fileValue("pop-password"), std::optional<std::string>(scramblePassword("pop pw")));
    EXPECT_FALSE(fileValue("pop-password-store").has_value());

    // A password typed in Setup while the keyring refuses goes to the file.
    s.nntpPassword = "typed";
    ASSERT_TRUE(saveSettings(s, prm()));
    EXPECT_EQ(fileValue("nntp-password"), std::optional<std::string>(scramblePassword("typed")));
    EXPECT_FALSE(fileValue("nntp-password-store").has_value());
}

} // namespace
