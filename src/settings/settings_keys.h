#pragma once
// The one table of the keys a settings line can carry: what each sets, how its
// value is shaped, how it is written and whether a NetWare user keeps it in
// their own file. The reader, the writer and the set-up dialogs all go through
// it, so a new key is one row.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

struct Settings;

// Paths are never cut: a cut path names another file.
inline constexpr size_t NoLimit = std::string::npos;

// How a text value read from a line is shaped before it is stored.
enum class TextForm {
    AsSplit, // as the line split left it
    NoBlanks, // blanks and tabs removed
    NoBlanksLowerCase, // blanks and tabs removed, A-Z lower-cased
    Directory, // blanks and tabs removed, ends with '/' (a final '\' becomes one)
};

// How a text is kept in the file.
enum class Stored { Plain, Scrambled };

// Whether saveSettings writes the key, and to whom it belongs in NetWare mode.
enum class Written {
    Never,
    Shared, // written, but in NetWare mode it belongs to whoever runs the network
    UserOwn, // written, and in NetWare mode a user keeps it in their own file
};

struct SettingKeyRow {
    const char* key;
    // A text setting: its field, the characters it keeps, how a read value
    // is shaped and how it is stored. Null for the other keys.
    std::string& (*text)(Settings&) = nullptr;
    size_t limit = NoLimit;
    TextForm form = TextForm::AsSplit;
    Stored stored = Stored::Plain;
    // A read value of "*" takes this field instead (the NetWare names).
    const std::string Settings::*star = nullptr;
    // A setting that is not a text, or what a key does besides storing its
    // text: applies the split value. `write` gives the value as written; it
    // may bring the record up to date first (the options bits).
    void (*read)(Settings&, const std::string& value) = nullptr;
    std::string (*write)(Settings&) = nullptr;
    Written written = Written::Shared;
    // Written only when this says the setting is there; null: always. A
    // setting that is not there takes its line out of the file (it was
    // cleared), unless `unreadable` says the line holds a value the program
    // could not read: that line stays as the user wrote it.
    bool (*present)(const Settings&) = nullptr;
    bool (*unreadable)(const Settings&) = nullptr;
    // A key that stands in for this one (a password and the marker that says
    // the keyring holds it): a new line of this key takes that key's place.
    const char* standsFor = nullptr;
};

// Every key, the written ones in the order saveSettings writes them.
std::span<const SettingKeyRow> settingKeys();

// The key's row; null for a key the program does not use.
const SettingKeyRow* findSettingKey(std::string_view key);

// Stores the split value of a line with this key.
void applySettingValue(Settings& s, const SettingKeyRow& row, const std::string& value);

// The value as it goes into the file (scrambled where the key says so).
std::string settingValueText(Settings& s, const SettingKeyRow& row);

// The key names.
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
inline constexpr const char* Protect = "protect";
inline constexpr const char* Nobatch = "nobatch";
inline constexpr const char* Nooverview = "nooverview";
inline constexpr const char* ScanAskAbove = "scan-ask-above";
inline constexpr const char* ScoreFile = "score-file";
inline constexpr const char* ScoreLow = "score-low";
inline constexpr const char* ScoreKill = "score-kill";
inline constexpr const char* ScoreHigh = "score-high";
inline constexpr const char* Debug = "debug";
inline constexpr const char* Dbfile = "dbfile";
// Encrypted connections and the SMTP login.
inline constexpr const char* NntpTls = "nntp-tls";
inline constexpr const char* PopTls = "pop-tls";
inline constexpr const char* SmtpTls = "smtp-tls";
inline constexpr const char* TlsCaFile = "tls-ca-file";
inline constexpr const char* SmtpUsername = "smtp-username";
inline constexpr const char* SmtpPassword = "smtp-password";
inline constexpr const char* ClearLoginHosts = "clear-login-hosts";
// Passwords in the desktop's keyring.
inline constexpr const char* Keyring = "keyring";
inline constexpr const char* NntpPasswordStore = "nntp-password-store";
inline constexpr const char* PopPasswordStore = "pop-password-store";
inline constexpr const char* SmtpPasswordStore = "smtp-password-store";
inline constexpr const char* NntpCompress = "nntp-compress";
} // namespace SettingKey
