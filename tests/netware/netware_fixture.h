#pragma once
// A program directory, a directory standing for volume SYS: and an emulated
// NetWare shell, all in one TempDir. The shell's description is written by the
// test and named by NWSHELL in the environment block that start-up reads.
#include "netware/netware_detect.h"
#include "platform/files/environment.h"
#include "platform/files/program_file.h"
#include "platform/netware/dpmi_host.h"
#include "platform/netware/netware_shell.h"
#include "settings/load_settings.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// JSMITH, ID 0001A2F3, logged in on connection 5; SYS: is <dir>/sys.
inline const char* const LoggedInShell = "connection 5\n"
                                         "login JSMITH\n"
                                         "volume SYS sys\n"
                                         "object 1 0001A2F3 JSMITH\n";

class NetWareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(dir.file("bin"));
        std::filesystem::create_directories(dir.file("sys/MAIL/1A2F3"));
        setModuleFileName(dir.file("bin/corvane"));
        resetSettings(s);
    }
    void TearDown() override
    {
        setEnvironmentStrings({});
        setCommandLineArguments({});
        loadNetWareShell(); // unloads it and its volume map
    }

    // Writes the description and puts NWSHELL (and a private data directory
    // for ordinary mode) in front of `environment`.
    void useShell(const std::string& description, std::vector<std::string> environment = {})
    {
        dir.write("shell.txt", description);
        environment.insert(environment.begin(), "NWSHELL=" + dir.file("shell.txt"));
        useEnvironment(std::move(environment));
    }
    void useEnvironment(std::vector<std::string> environment, std::vector<std::string> arguments = {})
    {
        environment.push_back("XDG_DATA_HOME=" + dir.file("data"));
        setEnvironmentStrings(std::move(environment));
        setCommandLineArguments(std::move(arguments));
    }
    // The start-up's NetWare step with the INT 31h count started afresh;
    // `found` keeps what detection reported.
    void detect()
    {
        resetInt31CallCount();
        found = applyNetWare(s);
    }

    std::string mailDir() const { return dir.file("sys/MAIL/1A2F3/"); }

    TempDir dir;
    Settings s;
    NetWareLogin found;
};
