/*
 * Ties the content of userKeys to an object's lifetime.
 */
#include "settings/user_keys.h"

#include "settings/settings.h"
#include "settings/settings_keys.h"

UserKeysScope::UserKeysScope(Settings& s)
    : m_settings(s)
{
    if (!s.netwareMode)
        return;
    for (const SettingKeyRow& row : settingKeys()) {
        if (row.written == Written::UserOwn)
            s.userKeys.insert(row.key);
    }
}

UserKeysScope::~UserKeysScope()
{
    // This empties the whole set, so scopes on one Settings must not be nested.
    m_settings.userKeys.clear();
}
