#include "settings/settings_file.h"

#include "platform/files/environment.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "settings/kept_passwords.h"
#include "settings/settings.h"
#include "settings/settings_keys.h"
#include "text/fileutil.h"
#include "text/textutil.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

namespace {

// Lines of a text file; CR LF, lone LF and lone CR each end a line, a missing
// final line end still gives the last line, and every line keeps at most 255
// characters. `complete` is false when reading stopped on an error.
std::vector<std::string> readSettingsLines(const std::string& path, bool& opened, bool& complete)
{
    std::vector<std::string> lines;
    opened = complete = false;
    FILE* file = openFile(path, "rb");
    if (!file)
        return lines;
    opened = true;
    std::string line;
    bool pendingCR = false, lineOpen = false;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        for (size_t i = 0; i < got; ++i) {
            char c = buffer[i];
            if (pendingCR) {
                pendingCR = false;
                if (c == '\n')
                    continue;
            }
            if (c == '\r' || c == '\n') {
                lines.push_back(std::move(line));
                line.clear();
                lineOpen = false;
                pendingCR = c == '\r';
                continue;
            }
            lineOpen = true;
            if (line.size() < MaxText)
                line += c;
        }
    }
    complete = !std::ferror(file);
    std::fclose(file);
    if (lineOpen)
        lines.push_back(std::move(line));
    return lines;
}

std::string keyOf(std::string_view line)
{
    return splitSettingLine(line).key;
}

// In NetWare mode the NEWS.PRM beside the program is the file every user
// shares; a maildir that points there must not let one user rewrite it.
bool isSharedSettingsFile(const Settings& s, const std::string& path)
{
    std::string directory, name, extension;
    splitPath(path, directory, name, extension);
    if (!s.netwareMode || name + extension != "NEWS.PRM")
        return false;
    std::error_code error;
    return std::filesystem::equivalent(hostPath(directory.empty() ? "./" : directory), s.programDir, error);
}

// The value as it goes into a line: the split would take a leading blank or
// tab for padding and a pair of outer quotes for quoting, so such a value is
// written between quotes, which the split removes again. A scrambled password
// starts with a blank or a quote as often as any other value.
std::string writtenValue(const std::string& value)
{
    bool padded = !value.empty() && (value.front() == ' ' || value.front() == '\t');
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return padded || quoted ? '"' + value + '"' : value;
}

// True when the key standing in for this row's is written: that line takes
// the place of this one.
bool standInWritten(const Settings& s, const SettingKeyRow& row)
{
    const SettingKeyRow* standIn = row.standsFor ? findSettingKey(row.standsFor) : nullptr;
    return standIn && (!standIn->present || standIn->present(s));
}

} // namespace

SettingLine splitSettingLine(std::string_view line)
{
    SettingLine result;
    size_t equals = line.find('=');
    if (equals != std::string_view::npos) {
        result.key = lowerCase(removeBlanks(line.substr(0, equals)));
        result.value = std::string(line.substr(equals + 1));
    } else {
        result.key = firstWord(line);
        result.value = restAfterFirstWord(line);
    }
    size_t start = result.value.find_first_not_of(" \t");
    result.value.erase(0, start == std::string::npos ? result.value.size() : start);
    if (result.value.size() >= 2 && result.value.front() == '"' && result.value.back() == '"')
        result.value = result.value.substr(1, result.value.size() - 2);
    return result;
}

std::string applySettingLine(Settings& s, std::string_view line)
{
    SettingLine split = splitSettingLine(line);
    if (const SettingKeyRow* row = findSettingKey(split.key))
        applySettingValue(s, *row, split.value);
    return split.key;
}

bool loadSettingsFile(Settings& s, const std::string& path, bool lock)
{
    bool opened = false, complete = false;
    std::vector<std::string> lines = readSettingsLines(path, opened, complete);
    if (!opened)
        return false;
    for (const std::string& line : lines) {
        std::string key = applySettingLine(s, line);
        if (lock && !key.empty())
            s.lockedKeys.insert(key);
    }
    return complete;
}

bool isLocked(const Settings& s, const std::string& key)
{
    if (s.userKeys.empty())
        return s.lockedKeys.count(key) != 0;
    return s.userKeys.count(key) == 0;
}

SettingsSaveResult saveSettings(Settings& s, const std::string& path)
{
    SettingsSaveResult result;
    if (isSharedSettingsFile(s, path))
        return result;
    bool opened = false, complete = false;
    std::vector<std::string> lines = readSettingsLines(path, opened, complete);

    auto setLine = [&](const std::string& key, const std::string& value, const char* standsFor) {
        if (isLocked(s, key))
            return;
        std::string line = key;
        if (line.size() < 20)
            line.append(20 - line.size(), ' ');
        line += "= ";
        line += writtenValue(value);
        // A longer line would read back cut: the old line stays instead.
        if (line.size() > MaxText) {
            result.refusedKeys.push_back(key);
            return;
        }
        // The load applies a key's last line; a hand edit may have left
        // several, and each one gets the new value, so the one the load
        // applies is never a stale one.
        bool found = false;
        for (std::string& existing : lines) {
            if (keyOf(existing) == key) {
                existing = line;
                found = true;
            }
        }
        // A password moving to the keyring leaves its marker where its line
        // was, and back; the key it stands for goes.
        if (standsFor && !isLocked(s, standsFor)) {
            for (auto existing = lines.begin(); existing != lines.end();) {
                if (keyOf(*existing) != standsFor) {
                    ++existing;
                } else if (!found) {
                    *existing++ = line;
                    found = true;
                } else {
                    existing = lines.erase(existing);
                }
            }
        }
        if (!found)
            lines.push_back(line);
    };

    auto removeLine = [&](const std::string& key) {
        if (isLocked(s, key))
            return;
        std::erase_if(lines, [&](const std::string& existing) { return keyOf(existing) == key; });
    };

    // The keyring takes its passwords before the file is written without
    // them; what it no longer needs goes only once the file is written.
    const std::vector<PasswordKey> stale = placeKeptPasswords(s);
    for (const SettingKeyRow& row : settingKeys()) {
        if (row.written == Written::Never)
            continue;
        if (!row.present || row.present(s))
            setLine(row.key, settingValueText(s, row), row.standsFor);
        else if (!standInWritten(s, row) && (!row.unreadable || !row.unreadable(s)))
            removeLine(row.key);
    }

    // The file holds the passwords: readable by its owner only.
    ReplacementFile file(path);
    if (!file.open(0600))
        return result;
    for (const std::string& line : lines) {
        file.write(line);
        file.write("\r\n");
    }
    result.written = file.commit();
    if (result.written)
        forgetKeptPasswords(stale);
    return result;
}

std::optional<std::string> findOption(std::string_view name)
{
    std::string wanted = lowerCase(name);
    for (const std::string& argument : commandLineArguments()) {
        if (argument.empty() || argument[0] != '-')
            continue;
        std::string rest = argument.substr(1);
        size_t equals = rest.find('=');
        std::string optionName = equals == std::string::npos ? rest : rest.substr(0, equals);
        std::string value = equals == std::string::npos ? std::string() : rest.substr(equals + 1);
        if (lowerCase(optionName) == wanted)
            return value;
    }
    // The environment is searched only for the name as a settings key is
    // written: upper-case names belong to other programs.
    std::optional<std::string> value = environmentValueAsWritten(wanted);
    if (!value || value->empty())
        return std::nullopt;
    return value;
}
