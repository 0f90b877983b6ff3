#pragma once
// The desktop's keyring through the freedesktop Secret Service (GNOME
// Keyring, KWallet) by libsecret. Items carry the attributes protocol, server
// and user, so a keyring manager shows them by name. Every call waits for its
// answer; a locked keyring asks through the desktop's own prompt, and a
// refused prompt counts as a keyring that is not there.
#include "settings/password_store.h"

class SecretServiceStore final : public PasswordStore {
public:
    std::optional<std::string> lookup(const PasswordKey& key) override;
    bool store(const PasswordKey& key, std::string_view password) override;
    bool clear(const PasswordKey& key) override;
};
