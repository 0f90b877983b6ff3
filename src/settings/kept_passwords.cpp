/*
 * Moves passwords between the settings and the desktop's keyring, with one table of member
 * pointers so that all protocols share the same loops. Fetching records in heldAt which entry a
 * password came from; placing compares that with the current key to find entries gone stale. The
 * caller hands these to forgetKeptPasswords() only after the file is written, since until then the
 * keyring may hold the only copy.
 */
#include "settings/kept_passwords.h"

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_keys.h"
#include "text/textutil.h"

namespace {

struct KeptPasswordRow {
    const char* protocol;
    const char* passwordKey;
    const char* markerKey;
    std::string Settings::*password;
    std::string Settings::*server;
    std::string Settings::*user;
    KeptPassword Settings::*kept;
};

const KeptPasswordRow KeptPasswordRows[] = {
    { "nntp", SettingKey::NntpPassword, SettingKey::NntpPasswordStore, &Settings::nntpPassword, &Settings::nntpHost,
        &Settings::nntpUsername, &Settings::nntpKept },
    { "pop3", SettingKey::PopPassword, SettingKey::PopPasswordStore, &Settings::popPassword, &Settings::popHost,
        &Settings::popUsername, &Settings::popKept },
    { "smtp", SettingKey::SmtpPassword, SettingKey::SmtpPasswordStore, &Settings::smtpPassword, &Settings::smtpHost,
        &Settings::smtpUsername, &Settings::smtpKept },
};

// Uses the host and user as they are now, so call it once both are final.
PasswordKey keyFor(const Settings& s, const KeptPasswordRow& row)
{
    return { row.protocol, s.*row.server, s.*row.user };
}

} // namespace

void fetchKeptPasswords(Settings& s)
{
    PasswordStore* store = passwordStore();
    if (!store)
        return;
    for (const KeptPasswordRow& row : KeptPasswordRows) {
        KeptPassword& kept = s.*row.kept;
        std::string& password = s.*row.password;
        // A password that a settings line already gave wins over the keyring's, and heldAt then
        // stays empty.
        if (kept.place != PasswordPlace::Keyring || !password.empty())
            continue;
        const PasswordKey key = keyFor(s, row);
        if (std::optional<std::string> found = store->lookup(key)) {
            assignBounded(password, *found, NameLimit);
            kept.heldAt = key;
        }
    }
}

std::vector<PasswordKey> placeKeptPasswords(Settings& s)
{
    std::vector<PasswordKey> stale;
    PasswordStore* store = passwordStore();
    for (const KeptPasswordRow& row : KeptPasswordRows) {
        // A line the save may not change says where the password is.
        if (isLocked(s, row.passwordKey) || isLocked(s, row.markerKey))
            continue;
        KeptPassword& kept = s.*row.kept;
        const std::string& password = s.*row.password;
        if (password.empty()) {
            // Cleared in this run; a marker whose password is unknown stays.
            if (kept.heldAt) {
                stale.push_back(*kept.heldAt);
                kept = {};
            }
            continue;
        }
        const PasswordKey key = keyFor(s, row);
        // With the setting off, no keyring, or a refused store, control falls through to keeping
        // the password in the file.
        if (s.keyring && store && store->store(key, password)) {
            // After a change of host the old entry is stale. An equal key was just overwritten;
            // listing it would delete the new password.
            if (kept.heldAt && *kept.heldAt != key)
                stale.push_back(*kept.heldAt);
            kept = { PasswordPlace::Keyring, key };
            continue;
        }
        // The file holds it; the keyring's copy goes only once it does.
        if (kept.heldAt)
            stale.push_back(*kept.heldAt);
        kept = {};
    }
    return stale;
}

void forgetKeptPasswords(const std::vector<PasswordKey>& keys)
{
    PasswordStore* store = passwordStore();
    if (!store)
        return;
    for (const PasswordKey& key : keys)
        store->clear(key);
}
