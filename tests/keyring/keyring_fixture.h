#pragma once
// The settings with the Secret Service store installed, a NEWS.PRM in a
// fresh directory, and the load a start does. The cases run under
// support/with_keyring.sh.
#include "keyring/secret_service_store.h"
#include "settings/kept_passwords.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

class KeyringFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run under tests/support/with_keyring.sh";
        setPasswordStore(&m_store);
        resetSettings(settings());
    }
    void TearDown() override
    {
        setPasswordStore(nullptr);
        resetSettings(settings());
    }

    std::string prm() const { return m_dir.file("NEWS.PRM"); }

    // As a start reads the file: the lines, then the keyring.
    Settings& loadAsAtStart()
    {
        Settings& s = settings();
        resetSettings(s);
        loadSettingsFile(s, prm(), false);
        fetchKeptPasswords(s);
        return s;
    }

    // The value of the file's last line with `key`, as a load reads it.
    std::optional<std::string> fileValue(const std::string& key) const
    {
        std::optional<std::string> value;
        const std::string text = m_dir.read("NEWS.PRM");
        for (size_t start = 0, end; start < text.size(); start = end + 2) {
            end = text.find("\r\n", start);
            if (end == std::string::npos)
                end = text.size();
            SettingLine line = splitSettingLine(std::string_view(text).substr(start, end - start));
            if (line.key == key)
                value = line.value;
        }
        return value;
    }

    SecretServiceStore m_store;
    TempDir m_dir;
};

// Points the process's session bus at a socket nobody listens on: a desktop
// without a Secret Service. Only for a process that has not yet used the
// bus, such as the child of a death test in the "threadsafe" style.
inline void loseTheBus(const TempDir& dir)
{
    setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + dir.file("no-bus")).c_str(), 1);
}
