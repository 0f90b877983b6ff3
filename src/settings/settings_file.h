#pragma once
// Settings lines and the settings file NEWS.PRM.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The key names the program reads and writes.
namespace SettingKey {
inline constexpr const char* NntpHost = "nntp-host";
inline constexpr const char* SmtpHost = "smtp-host";
inline constexpr const char* PopHost = "pop-host";
inline constexpr const char* User = "user";
inline constexpr const char* Site = "site";
inline constexpr const char* Fullname = "fullname";
inline constexpr const char* Organization = "organization";
inline constexpr const char* Signame = "signame";
inline constexpr const char* Maildir = "maildir";
inline constexpr const char* PopUsername = "pop-username";
inline constexpr const char* PopPassword = "pop-password";
inline constexpr const char* PopReadonly = "pop-readonly";
inline constexpr const char* NntpUsername = "nntp-username";
inline constexpr const char* NntpPassword = "nntp-password";
inline constexpr const char* Options = "options";
inline constexpr const char* TitleFormat = "title-format";
inline constexpr const char* Timeout = "timeout";
inline constexpr const char* ViewerFont = "viewer-font";
inline constexpr const char* ViewerColour = "viewer-colour";
inline constexpr const char* WinPosn = "win-posn";
inline constexpr const char* TimeHost = "time-host";
inline constexpr const char* DnsHost = "dns-host";
inline constexpr const char* Domain = "domain";
// Encrypted connections and the SMTP login.
inline constexpr const char* NntpTls = "nntp-tls";
inline constexpr const char* PopTls = "pop-tls";
inline constexpr const char* SmtpTls = "smtp-tls";
inline constexpr const char* TlsCaFile = "tls-ca-file";
inline constexpr const char* SmtpUsername = "smtp-username";
inline constexpr const char* SmtpPassword = "smtp-password";
} // namespace SettingKey
