#pragma once
// Where passwords are kept outside NEWS.PRM: the desktop's keyring, behind an
// interface so that the settings need no D-Bus. The program installs the one
// store it has (keyring/secret_service_store.h) before the settings load;
// without one, every password stays in the file.
#include <optional>
#include <string>
#include <string_view>

// What a kept password is found by: the names a user sees in a keyring
// manager ("nntp", the host as set, the login name).
struct PasswordKey {
    std::string protocol;
    std::string server;
    std::string user;

    bool operator==(const PasswordKey&) const = default;
};

class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    // The kept password; nothing when none is kept, the store cannot be
    // reached, or the user refused to unlock it.
    virtual std::optional<std::string> lookup(const PasswordKey& key) = 0;
    // True when the store now holds `password` under `key`.
    virtual bool store(const PasswordKey& key, std::string_view password) = 0;
    // True when the store holds nothing under `key` any more.
    virtual bool clear(const PasswordKey& key) = 0;
};

// The installed store, or null. The caller keeps it alive while installed.
void setPasswordStore(PasswordStore* store);
PasswordStore* passwordStore();
