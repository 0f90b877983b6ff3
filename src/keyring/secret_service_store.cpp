#include "keyring/secret_service_store.h"

#include <libsecret/secret.h>

namespace {

const SecretSchema& passwordSchema()
{
    static const SecretSchema schema = {
        "org.corvane.Password",
        SECRET_SCHEMA_NONE,
        {
            { "protocol", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "server", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { "user", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    };
    return schema;
}

// What a keyring manager lists the item as.
std::string labelFor(const PasswordKey& key)
{
    std::string label = "Corvane " + key.protocol + " password";
    if (!key.user.empty())
        label += " for " + key.user;
    if (!key.server.empty())
        label += " on " + key.server;
    return label;
}

// The error only says that the keyring did not answer as asked; the caller
// falls back to the file either way.
bool failed(GError* error)
{
    if (!error)
        return false;
    g_error_free(error);
    return true;
}

} // namespace

std::optional<std::string> SecretServiceStore::lookup(const PasswordKey& key)
{
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(&passwordSchema(), nullptr, &error, "protocol", key.protocol.c_str(),
        "server", key.server.c_str(), "user", key.user.c_str(), nullptr);
    if (failed(error) || !found)
        return std::nullopt;
    std::string password = found;
    secret_password_free(found);
    return password;
}

bool SecretServiceStore::store(const PasswordKey& key, std::string_view password)
{
    // The keyring keeps text; a password it could not give back as it was
    // stays in the file.
    if (!g_utf8_validate(password.data(), gssize(password.size()), nullptr))
        return false;
    const std::string text(password);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(&passwordSchema(), SECRET_COLLECTION_DEFAULT,
        labelFor(key).c_str(), text.c_str(), nullptr, &error, "protocol", key.protocol.c_str(), "server",
        key.server.c_str(), "user", key.user.c_str(), nullptr);
    return !failed(error) && stored;
}

bool SecretServiceStore::clear(const PasswordKey& key)
{
    GError* error = nullptr;
    secret_password_clear_sync(&passwordSchema(), nullptr, &error, "protocol", key.protocol.c_str(), "server",
        key.server.c_str(), "user", key.user.c_str(), nullptr);
    // False from the call itself only means there was nothing to remove.
    return !failed(error);
}
