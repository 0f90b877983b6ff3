#pragma once
// In NetWare mode the Save settings command and the exit save write only the
// keys a user may keep for themselves; the rest belongs to whoever runs the
// network. Hold a UserKeysScope around saveSettings in those two places.

struct Settings;

// Outside NetWare mode it does nothing. In NetWare mode it fills userKeys for
// its lifetime with the keys the settings table marks as the user's own, and
// empties them again when it ends.
class UserKeysScope {
public:
    explicit UserKeysScope(Settings& s);
    ~UserKeysScope();
    UserKeysScope(const UserKeysScope&) = delete;
    UserKeysScope& operator=(const UserKeysScope&) = delete;

private:
    Settings& m_settings;
};
