#pragma once
// The NNTP, POP and SMTP passwords in the desktop's keyring. A password the
// keyring holds leaves NEWS.PRM; a marker line (`nntp-password-store =
// keyring`) says where it went. When the keyring cannot be reached or
// refuses, the password stays in the file, scrambled, as without a keyring.
#include <optional>
#include <string>
#include <vector>

#include "settings/password_store.h"

struct Settings;

// Where a password is kept, as NEWS.PRM says and the next save writes it.
enum class PasswordPlace { File, Keyring };

struct KeptPassword {
    PasswordPlace place = PasswordPlace::File;
    // Where the keyring holds the password the settings carry (read or
    // stored in this run); empty while the keyring's copy is unknown, as
    // after a start where the keyring could not be read: such a marker
    // stays, and nothing in the keyring is touched.
    std::optional<PasswordKey> heldAt;
};

// The value of a marker line.
inline constexpr const char* KeyringMarker = "keyring";

// After the settings are loaded: reads every password NEWS.PRM says the
// keyring holds and the settings leave empty. One the keyring does not give
// stays empty (the program asks for it as it would for any missing one).
void fetchKeptPasswords(Settings& s);

// Before the file is written: stores every password that is set in the
// keyring when the `keyring` setting is on and the keyring takes it, and
// marks it kept there; every other stays in the file. Returns the keyring
// entries to remove once the file is written (a password the user cleared,
// moved back to the file, or kept under an old host or user name).
std::vector<PasswordKey> placeKeptPasswords(Settings& s);

// Removes those entries; a failure leaves an entry no marker points to.
void forgetKeptPasswords(const std::vector<PasswordKey>& keys);
