// A large server's full group list: LIST of 300,000 groups from a scripted
// server on 127.0.0.1 merged into allGroups and NEWS.GRP written, as the
// first Subscribe command does. The client's share is the CPU time of the
// thread that runs the session (the scripted server has its own thread);
// wall time is printed beside it. Target: under one second of client time.
#include <cstdlib>
#include <ctime>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/socket_endpoint.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

constexpr int GroupCount = 300000;

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Names spread over 1,000 hierarchies with a few levels, in sorted order as
// the server's active file usually holds them, or in the order groups were
// created (a fixed shuffle), as a server that never sorted its file sends them.
std::string groupName(int i)
{
    char name[64];
    std::snprintf(name, sizeof name, "h%03d.sub%02d.group%06d", i % 1000, (i / 1000) % 100, i);
    return name;
}

std::string listScript(bool shuffled)
{
    std::vector<std::string> names;
    names.reserve(GroupCount);
    for (int i = 0; i < GroupCount; ++i)
        names.push_back(groupName(i));
    std::sort(names.begin(), names.end());
    if (shuffled) {
        uint32_t seed = 12345;
        for (size_t i = names.size() - 1; i > 0; --i) {
            seed = seed * 1103515245u + 12345u;
            std::swap(names[i], names[(seed >> 8) % (i + 1)]);
        }
    }
    std::string script = "S: 200 news.test.lan ready\nC: MODE READER\nS: 200 news.test.lan ready\n"
        + CapabilitiesWithoutCompress + "C: LIST\nS: 215 list follows\n";
    for (const std::string& name : names)
        script += "S: " + name + " 0000012345 0000000001 y\n";
    script += "S: .\nC: QUIT\nS: 205 bye\n";
    return script;
}

struct Times {
    double mergeCpu, mergeWall, saveCpu, saveWall;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const bool shuffled = argc > 1 && std::string(argv[1]) == "--shuffled";
    TempDir dir;
    resetSettings(settings());
    setSocketLayerReady(true);
    settings().maildir = dir.path();
    setenv("EXCELAN", dir.path().c_str(), 1);
    const std::string script = listScript(shuffled);
    std::vector<Times> runs;
    for (int run = 0; run < 5; ++run) {
        std::remove(dir.file("NEWS.GRP").c_str());
        ScriptedServer server(script);
        settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
        Connection connection;
        NewsSession session(connection);
        if (!session.open().ok) {
            std::printf("the scripted server did not greet\n");
            return 1;
        }
        Times t {};
        double cpu = threadSeconds(), wall = wallSeconds();
        session.mergeGroupList();
        t.mergeCpu = threadSeconds() - cpu;
        t.mergeWall = wallSeconds() - wall;
        cpu = threadSeconds();
        wall = wallSeconds();
        session.saveKnownGroups(dir.file("NEWS.GRP"));
        t.saveCpu = threadSeconds() - cpu;
        t.saveWall = wallSeconds() - wall;
        session.close();
        const std::string problems = server.problems();
        if (session.allGroups().count() != GroupCount || !problems.empty() || !session.groupListComplete()) {
            std::printf("the merge did not take every group (%d): %s\n", session.allGroups().count(), problems.c_str());
            return 1;
        }
        runs.push_back(t);
    }
    std::vector<double> mergeCpu, mergeWall, saveCpu, saveWall, total;
    for (const Times& t : runs) {
        mergeCpu.push_back(t.mergeCpu);
        mergeWall.push_back(t.mergeWall);
        saveCpu.push_back(t.saveCpu);
        saveWall.push_back(t.saveWall);
        total.push_back(t.mergeCpu + t.saveCpu);
    }
    std::printf(
        "LIST of %d groups (%s), medians of %zu runs:\n", GroupCount, shuffled ? "shuffled" : "sorted", runs.size());
    std::printf("  merge   %7.1f ms client CPU, %7.1f ms wall\n", 1000 * median(mergeCpu), 1000 * median(mergeWall));
    std::printf("  NEWS.GRP %6.1f ms client CPU, %7.1f ms wall\n", 1000 * median(saveCpu), 1000 * median(saveWall));
    const double client = median(total);
    std::printf(
        "  merge and save %7.1f ms client CPU (target < 1000 ms)%s\n", 1000 * client, client < 1.0 ? "" : "  MISSED");
    return 0;
}
