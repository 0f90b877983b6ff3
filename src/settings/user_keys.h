#pragma once
// In NetWare mode the Save settings command and the exit save write only the
// keys a user may keep for themselves; the rest belongs to whoever runs the
// network. Hold a UserKeysScope around saveSettings in those two places.
#include <array>

struct Settings;

inline constexpr std::array<const char*, 8> NetWareUserKeys = { "options", "title-format", "viewer-font",
    "viewer-colour", "win-posn", "pop-username", "pop-password", "pop-readonly" };

// Outside NetWare mode it does nothing. In NetWare mode it fills userKeys for
// its lifetime and empties them again when it ends.
class UserKeysScope {
public:
    explicit UserKeysScope(Settings& s);
    ~UserKeysScope();
    UserKeysScope(const UserKeysScope&) = delete;
    UserKeysScope& operator=(const UserKeysScope&) = delete;

private:
    Settings& m_settings;
};
