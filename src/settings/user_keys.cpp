#include "settings/user_keys.h"

#include "settings/settings.h"

UserKeysScope::UserKeysScope(Settings& s)
    : m_settings(s)
{
    if (s.netwareMode)
        s.userKeys.insert(NetWareUserKeys.begin(), NetWareUserKeys.end());
}

UserKeysScope::~UserKeysScope()
{
    m_settings.userKeys.clear();
}
