/*
 * Maps each settings key to the code that moves its value between text and the settings record. A
 * loaded line reaches its row through findSettingKey, then applySettingValue shapes and stores the
 * text or hands it to the row's reader. On saving, saveSettings walks the same table through
 * settingKeys, asks a row whether its line is wanted, and gets the text from settingValueText. The
 * table is constant; state lives in the record passed in. Paired password rows read that record to
 * decide whether the password line or its keyring marker is written.
 */
#include "settings/settings_keys.h"

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"

#include <algorithm>
#include <cstdio>

namespace {

// Turns a member pointer into a plain function that a row can hold. The reference it returns
// serves both ways: applySettingValue assigns through it and settingValueText reads through it.
template <std::string Settings::*Member>
std::string& field(Settings& s)
{
    return s.*Member;
}

// The domain lies inside the nested net record, which a pointer to a string member of Settings
// cannot reach, so it needs its own accessor.
std::string& domainField(Settings& s)
{
    return s.net.domain;
}

// Shapes a value before it is stored. Length is not limited here; applySettingValue does that
// afterwards.
std::string shaped(std::string_view value, TextForm form)
{
    switch (form) {
    // Goes on to the plain copy at the end, so blanks and case survive. The scrambled password
    // rows depend on this, because any change to their characters would alter what is unscrambled.
    case TextForm::AsSplit:
        break;
    case TextForm::NoBlanks:
        return removeBlanks(value);
    case TextForm::NoBlanksLowerCase:
        return lowerCase(removeBlanks(value));
    // Makes the result end with '/', as paths are built by appending names to it: "mail" and
    // "mail\" both give "mail/", and "mail/" stays. Only a final backslash is turned, not those
    // further in.
    case TextForm::Directory: {
        std::string dir = removeBlanks(value);
        // Both branches test for an empty string before looking at the last character, since
        // back() on an empty string is undefined.
        if (!dir.empty() && dir.back() == '\\')
            dir.back() = '/';
        else if (dir.empty() || dir.back() != '/')
            dir += '/';
        return dir;
    }
    }
    return std::string(value);
}

// Keeps the whole 16-bit word and copies two of its bits into the view flags: 5 sets both, 4 sets
// word wrap alone. From then on the flags are what counts, and writeOptions folds them back.
void readOptions(Settings& s, const std::string& value)
{
    s.options = uint16_t(toNumber(value));
    s.fullHeaders = (s.options & 1) != 0;
    s.wordWrap = (s.options & 4) != 0;
}

// Bits 0 and 2 follow the view flags; the others go back as they were read.
// The record keeps the folded value.
std::string writeOptions(Settings& s)
{
    // Clears bits 0 and 2, then sets them from the flags. With 13 read and word wrap since
    // switched off, 13 & ~5 leaves 8, and full headers adds 1, so 9 is written and bit 3 is kept.
    s.options = uint16_t((s.options & ~5u) | (s.fullHeaders ? 1u : 0u) | (s.wordWrap ? 4u : 0u));
    return numberText(s.options);
}

// Reads ten numbers in the order writeWinPosn prints them; the length member is not part of the
// text and keeps its value.
void readWinPosn(Settings& s, const std::string& value)
{
    // takeNumber takes its number off the front of the string it is given, so the loop works on a
    // copy.
    std::string rest = value;
    WindowPlacement& p = s.winPosn;
    // This order is the file format. Changing it here without the same change in writeWinPosn
    // would swap coordinates on the next load.
    int16_t* fields[]
        = { &p.flags, &p.showCommand, &p.minX, &p.minY, &p.maxX, &p.maxY, &p.left, &p.top, &p.right, &p.bottom };
    for (int16_t* f : fields)
        *f = int16_t(takeNumber(rest));
    // Tells a placement that came from a settings line from the zeros of a fresh record.
    s.winPosnGiven = true;
}

// Prints the ten fields in the order readWinPosn takes them.
std::string writeWinPosn(Settings& s)
{
    const WindowPlacement& p = s.winPosn;
    // Ten 16-bit values need at most 6 characters each, as in "-32768"; with nine blanks and the
    // closing null that is 70, so nothing is cut.
    char text[128];
    std::snprintf(text, sizeof text, "%d %d %d %d %d %d %d %d %d %d", p.flags, p.showCommand, p.minX, p.minY, p.maxX,
        p.maxY, p.left, p.top, p.right, p.bottom);
    return text;
}

// Host names separated by blanks or commas.
void readClearLoginHosts(Settings& s, const std::string& value)
{
    // A later line for this key replaces the earlier list instead of adding to it.
    s.clearLoginHosts.clear();
    std::string rest = lowerCase(value);
    // Commas and tabs become blanks, so the word splitter sees one kind of separator:
    // "A.example,b.example" gives a.example and b.example.
    for (char& c : rest) {
        if (c == ',' || c == '\t')
            c = ' ';
    }
    while (!rest.empty()) {
        std::string host;
        splitFirstWord(host, rest);
        // Separators with no name after them can yield an empty word, which must not enter the set
        // as a host.
        if (!host.empty())
            s.clearLoginHosts.insert(host);
    }
}

// Joins the names with single blanks, which readClearLoginHosts splits again. The set gives them
// sorted and without duplicates, so the order in the file may differ from the one typed.
std::string writeClearLoginHosts(Settings& s)
{
    std::string text;
    for (const std::string& host : s.clearLoginHosts)
        text += (text.empty() ? "" : " ") + host;
    return text;
}

// A marker line names where a password is; any other value keeps it in the
// file, as the program did before there was a keyring.
template <KeptPassword Settings::*kept>
void readPasswordPlace(Settings& s, const std::string& value)
{
    (s.*kept).place = lowerCase(removeBlanks(value)) == KeyringMarker ? PasswordPlace::Keyring : PasswordPlace::File;
}

// Presence test for a marker row. Together with inFile it lets just one line of a password pair be
// written.
template <KeptPassword Settings::*kept>
bool inKeyring(const Settings& s)
{
    return (s.*kept).place == PasswordPlace::Keyring;
}

// The exact opposite of inKeyring. If both could hold at once, a save would write the password as
// well as its marker.
template <KeptPassword Settings::*kept>
bool inFile(const Settings& s)
{
    return !inKeyring<kept>(s);
}

// Only the four words below switch off; anything else, an empty value included, means on. " Off "
// counts as off, because blanks and case are dropped first.
bool readSwitch(const std::string& value)
{
    const std::string word = lowerCase(removeBlanks(value));
    return word != "off" && word != "0" && word != "no" && word != "false";
}

// Unset and Invalid both mean there is no mode to write. saveSettings then removes the line for
// Unset, but keeps it for Invalid because of tlsModeUnreadable.
template <TlsMode Settings::*mode>
bool tlsModeGiven(const Settings& s)
{
    return s.*mode != TlsMode::Unset && s.*mode != TlsMode::Invalid;
}

// Stops saveSettings from removing a line whose value could not be understood.
template <TlsMode Settings::*mode>
bool tlsModeUnreadable(const Settings& s)
{
    return s.*mode == TlsMode::Invalid;
}

// One row per key. A row with text is stored through that accessor; read and write serve values
// that are not plain strings, and a row may have both text and read. Rows that name each other in
// standsFor must do so in pairs, so that a save can put one line where the other stood. Lines
// missing from the file are appended in the order of this table.
const SettingKeyRow Rows[] = {
    { .key = SettingKey::User,
        .text = field<&Settings::user>,
        .limit = NameLimit,
        .form = TextForm::NoBlanks,
        .star = &Settings::netwareLoginName },
    { .key = SettingKey::Site, .text = field<&Settings::site>, .limit = NameLimit },
    { .key = SettingKey::Fullname,
        .text = field<&Settings::fullname>,
        .limit = NameLimit,
        .star = &Settings::netwareFullName },
    { .key = SettingKey::NntpHost,
        .text = field<&Settings::nntpHost>,
        .limit = HostLimit,
        .form = TextForm::NoBlanksLowerCase },
    { .key = SettingKey::SmtpHost,
        .text = field<&Settings::smtpHost>,
        .limit = HostLimit,
        .form = TextForm::NoBlanksLowerCase },
    { .key = SettingKey::TimeHost,
        .read = [](Settings& s, const std::string& v) { s.net.setTimeServer(1, parseAddress(v)); },
        .write = [](Settings& s) { return addressText(s.net.timeServers[0]); } },
    { .key = SettingKey::DnsHost,
        .read = [](Settings& s, const std::string& v) { s.net.setNameServer(1, parseAddress(v)); },
        .write = [](Settings& s) { return addressText(s.net.nameServers[0]); } },
    { .key = SettingKey::Domain, .text = domainField, .limit = MaxText },
    { .key = SettingKey::Organization, .text = field<&Settings::organization>, .limit = NameLimit },
    { .key = SettingKey::Signame, .text = field<&Settings::signame>, .form = TextForm::NoBlanks },
    { .key = SettingKey::Options, .read = readOptions, .write = writeOptions, .written = Written::UserOwn },
    { .key = SettingKey::TitleFormat,
        .read = [](Settings& s, const std::string& v) { s.titleFormat = int16_t(toNumber(v)); },
        .write = [](Settings& s) { return numberText(s.titleFormat); },
        .written = Written::UserOwn },
    { .key = SettingKey::ViewerFont,
        .read = [](Settings& s, const std::string& v) { s.viewerFont = ParseViewerFont(v); },
        .write = [](Settings& s) { return FormatViewerFont(s.viewerFont); },
        .written = Written::UserOwn },
    { .key = SettingKey::ViewerColour,
        .read = [](Settings& s, const std::string& v) { s.viewerColour = uint32_t(toNumber(v)); },
        .write = [](Settings& s) { return numberText(int32_t(s.viewerColour)); },
        .written = Written::UserOwn },
    { .key = SettingKey::WinPosn, .read = readWinPosn, .write = writeWinPosn, .written = Written::UserOwn },
    { .key = SettingKey::PopHost, .text = field<&Settings::popHost>, .limit = HostLimit },
    { .key = SettingKey::PopUsername,
        .text = field<&Settings::popUsername>,
        .limit = NameLimit,
        .written = Written::UserOwn },
    { .key = SettingKey::PopPassword,
        .text = field<&Settings::popPassword>,
        .limit = NameLimit,
        .stored = Stored::Scrambled,
        .written = Written::UserOwn,
        .present = inFile<&Settings::popKept>,
        .standsFor = SettingKey::PopPasswordStore },
    { .key = SettingKey::PopPasswordStore,
        .read = readPasswordPlace<&Settings::popKept>,
        .write = [](Settings&) { return std::string(KeyringMarker); },
        .written = Written::UserOwn,
        .present = inKeyring<&Settings::popKept>,
        .standsFor = SettingKey::PopPassword },
    { .key = SettingKey::PopReadonly,
        .read =
            [](Settings& s, const std::string& v) {
                // A copy, because takeNumber changes its argument and the value arrives const.
                std::string rest = v;
                s.popReadonly = uint8_t(takeNumber(rest));
            },
        .write = [](Settings& s) { return numberText(s.popReadonly); },
        .written = Written::UserOwn },
    { .key = SettingKey::NntpUsername, .text = field<&Settings::nntpUsername>, .limit = NameLimit },
    { .key = SettingKey::NntpPassword,
        .text = field<&Settings::nntpPassword>,
        .limit = NameLimit,
        .stored = Stored::Scrambled,
        .present = inFile<&Settings::nntpKept>,
        .standsFor = SettingKey::NntpPasswordStore },
    { .key = SettingKey::NntpPasswordStore,
        .read = readPasswordPlace<&Settings::nntpKept>,
        .write = [](Settings&) { return std::string(KeyringMarker); },
        .present = inKeyring<&Settings::nntpKept>,
        .standsFor = SettingKey::NntpPassword },
    // Encrypted connections and the SMTP login. A mode that was never set (or
    // could not be read) is not written: an absent key lets the port decide,
    // and an unreadable value stays in the file for the user to mend.
    { .key = SettingKey::NntpTls,
        .read = [](Settings& s, const std::string& v) { s.nntpTls = parseTlsMode(v); },
        .write = [](Settings& s) { return std::string(tlsModeText(s.nntpTls)); },
        .present = tlsModeGiven<&Settings::nntpTls>,
        .unreadable = tlsModeUnreadable<&Settings::nntpTls> },
    { .key = SettingKey::PopTls,
        .read = [](Settings& s, const std::string& v) { s.popTls = parseTlsMode(v); },
        .write = [](Settings& s) { return std::string(tlsModeText(s.popTls)); },
        .present = tlsModeGiven<&Settings::popTls>,
        .unreadable = tlsModeUnreadable<&Settings::popTls> },
    { .key = SettingKey::SmtpTls,
        .read = [](Settings& s, const std::string& v) { s.smtpTls = parseTlsMode(v); },
        .write = [](Settings& s) { return std::string(tlsModeText(s.smtpTls)); },
        .present = tlsModeGiven<&Settings::smtpTls>,
        .unreadable = tlsModeUnreadable<&Settings::smtpTls> },
    { .key = SettingKey::TlsCaFile,
        .text = field<&Settings::tlsCaFile>,
        .form = TextForm::NoBlanks,
        .present = [](const Settings& s) { return !s.tlsCaFile.empty(); } },
    // Without a login the file stays as it was before there were logins.
    { .key = SettingKey::SmtpUsername,
        .text = field<&Settings::smtpUsername>,
        .limit = NameLimit,
        .present = [](const Settings& s) { return !s.smtpUsername.empty(); } },
    { .key = SettingKey::SmtpPassword,
        .text = field<&Settings::smtpPassword>,
        .limit = NameLimit,
        .stored = Stored::Scrambled,
        .present = [](const Settings& s) { return inFile<&Settings::smtpKept>(s) && !s.smtpPassword.empty(); },
        .standsFor = SettingKey::SmtpPasswordStore },
    { .key = SettingKey::SmtpPasswordStore,
        .read = readPasswordPlace<&Settings::smtpKept>,
        .write = [](Settings&) { return std::string(KeyringMarker); },
        .present = inKeyring<&Settings::smtpKept>,
        .standsFor = SettingKey::SmtpPassword },
    // Written only when switched off: files from before the keyring stay
    // as they were.
    { .key = SettingKey::Keyring,
        .read = [](Settings& s, const std::string& v) { s.keyring = readSwitch(v); },
        .write = [](Settings& s) { return std::string(s.keyring ? "on" : "off"); },
        .written = Written::UserOwn,
        .present = [](const Settings& s) { return !s.keyring; } },
    // The user's answers to the question whether a password may go to a
    // host in clear; written only once one was given.
    { .key = SettingKey::ClearLoginHosts,
        .read = readClearLoginHosts,
        .write = writeClearLoginHosts,
        .present = [](const Settings& s) { return !s.clearLoginHosts.empty(); } },
    // On unless the file says off; written only then, so files from before
    // the key stay as they were.
    { .key = SettingKey::NntpCompress,
        .read = [](Settings& s, const std::string& v) { s.nntpCompress = readSwitch(v); },
        .write = [](Settings& s) { return std::string(s.nntpCompress ? "on" : "off"); },
        .present = [](const Settings& s) { return !s.nntpCompress; } },

    // Read, never written.
    { .key = SettingKey::Protect,
        .read = [](Settings& s, const std::string&) { s.protect = true; },
        .written = Written::Never },
    { .key = SettingKey::Maildir,
        .text = field<&Settings::maildir>,
        .form = TextForm::Directory,
        .written = Written::Never },
    { .key = SettingKey::Nobatch,
        .read = [](Settings& s, const std::string&) { s.batching = false; },
        .written = Written::Never },
    { .key = SettingKey::Nooverview,
        .read = [](Settings& s, const std::string&) { s.overview = false; },
        .written = Written::Never },
    // A negative value asks never, as 0 does.
    { .key = SettingKey::ScanAskAbove,
        .read = [](Settings& s, const std::string& v) { s.scanAskAbove = std::max(toNumber(v), int32_t(0)); },
        .written = Written::Never },
    { .key = SettingKey::ScoreFile,
        .text = field<&Settings::scoreFile>,
        .form = TextForm::NoBlanks,
        .written = Written::Never },
    { .key = SettingKey::ScoreLow,
        .read = [](Settings& s, const std::string& v) { s.scoreLow = toNumber(v); },
        .written = Written::Never },
    { .key = SettingKey::ScoreKill,
        .read = [](Settings& s, const std::string& v) { s.scoreKill = toNumber(v); },
        .written = Written::Never },
    { .key = SettingKey::ScoreHigh,
        .read = [](Settings& s, const std::string& v) { s.scoreHigh = toNumber(v); },
        .written = Written::Never },
    { .key = SettingKey::Timeout,
        .read = [](Settings& s, const std::string& v) { s.timeout = int16_t(toNumber(v)); },
        .written = Written::Never },
    { .key = SettingKey::Debug,
        .read = [](Settings& s, const std::string&) { s.trace = true; },
        .written = Written::Never },
    { .key = SettingKey::Dbfile,
        .text = field<&Settings::dbfile>,
        .form = TextForm::NoBlanksLowerCase,
        .read = [](Settings& s, const std::string&) { s.trace = true; },
        .written = Written::Never },
};

} // namespace

// The span looks at the static table itself, so it and pointers to its rows stay valid while the
// program runs.
std::span<const SettingKeyRow> settingKeys()
{
    return Rows;
}

// Compares exactly, case included, so the keys in the table have to be in the lower case that
// splitSettingLine produces. Null means an unknown key, which applySettingLine passes over without
// touching the record.
const SettingKeyRow* findSettingKey(std::string_view key)
{
    for (const SettingKeyRow& row : Rows) {
        if (key == row.key)
            return &row;
    }
    return nullptr;
}

// Stores one split value. The text accessor runs first and the reader second, so a row such as
// Dbfile both keeps its path and switches the trace on.
void applySettingValue(Settings& s, const SettingKeyRow& row, const std::string& value)
{
    if (row.text) {
        // A lone "*" takes the NetWare name the row points to, just as it is, without shaping. In
        // a row without a star member it is ordinary text.
        std::string text = row.star && value == "*" ? s.*row.star : shaped(value, row.form);
        if (row.stored == Stored::Scrambled)
            text = unscramblePassword(text);
        // The limit is applied after unscrambling, so it counts characters of the plain password
        // and not of its scrambled form.
        assignBounded(row.text(s), text, row.limit);
    }
    // The reader gets the value as it was split, not the shaped text.
    if (row.read)
        row.read(s, value);
}

// Gives the value without the quotes saveSettings may add. The record is not const because a
// writer may change it, as writeOptions does when it stores the folded word.
std::string settingValueText(Settings& s, const SettingKeyRow& row)
{
    if (row.write)
        return row.write(s);
    // Rows with neither a writer nor text, such as Protect, give an empty string; they are marked
    // Never, so saveSettings does not ask for them.
    if (!row.text)
        return std::string();
    const std::string& text = row.text(s);
    return row.stored == Stored::Scrambled ? scramblePassword(text) : text;
}
