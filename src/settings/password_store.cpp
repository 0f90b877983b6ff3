/*
 * Keeps one program-wide store pointer, null until set; nothing here owns or deletes it.
 */
#include "settings/password_store.h"

namespace {

PasswordStore*& installedStore()
{
    static PasswordStore* store = nullptr;
    return store;
}

} // namespace

void setPasswordStore(PasswordStore* store)
{
    installedStore() = store;
}

PasswordStore* passwordStore()
{
    return installedStore();
}
