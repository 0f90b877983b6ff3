#pragma once
// Settings lines and the settings file NEWS.PRM.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_keys.h"

struct Settings;

struct SettingLine {
    std::string key;
    std::string value;
};

// Splits one line into key and value (no I/O, no case folding of the value).
SettingLine splitSettingLine(std::string_view line);

// Splits the line and stores its value; returns the key.
std::string applySettingLine(Settings& s, std::string_view line);

// Applies every line of the file in order; with `lock`, every non-empty key
// met is added to lockedKeys. False when the file cannot be opened or read to
// its end.
bool loadSettingsFile(Settings& s, const std::string& path, bool lock);

bool isLocked(const Settings& s, const std::string& key);

struct SettingsSaveResult {
    // The new file was written completely and replaced the old one; when
    // false the old file is unchanged.
    bool written = false;
    // Keys whose line would be longer than a settings line may be (it would
    // read back cut): their lines in the file were left as they were.
    std::vector<std::string> refusedKeys;

    explicit operator bool() const { return written; }
};

// Rewrites the settings file, keeping every line it does not own in place.
SettingsSaveResult saveSettings(Settings& s, const std::string& path);

// The option's value from the command line (name in any case), then the
// environment (only a variable whose name is the option's, in lower case);
// nothing when absent (an empty environment value counts as absent).
std::optional<std::string> findOption(std::string_view name);

std::string scramblePassword(std::string_view text);
std::string unscramblePassword(std::string_view text);
