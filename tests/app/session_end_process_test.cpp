// The session's end, tried on the program itself: Corvane runs under an X
// server of its own (Xvfb) against the stack's news server; xdotool answers
// the About box, opens misc.test with Return, its first article with Return
// again and the next with Page Down. The first one's mark is on no disk yet (the timed save is a minute
// away). Then SIGTERM, SIGHUP or the X server's end: the program must end
// having written NEWS.INI with the article read, and NEWS.PRM with the
// window placement. A SIGTERM while the About box shows ends the program
// too, after the settings are saved, without connecting.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "news/group_line_reader.h"
#include "news/line_source.h"
#include "support/stack.h"
#include "support/temp_dir.h"

#ifndef CORVANE_PROGRAM
#error "CORVANE_PROGRAM names the corvane executable"
#endif

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto WaitLimit = std::chrono::seconds(20);
// How long a Return that opens the group is given to reach the server, and
// how often it is pressed.
constexpr auto GroupOpenWait = std::chrono::seconds(4);
constexpr int GroupOpenAttempts = 4;
// misc.test starts read up to here; its next article is the first listed.
constexpr int32_t ReadTo = 300;

bool onPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

// Starts `argv` with `environment` added; its output goes to /dev/null.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& environment, int keepFd = -1)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    for (const std::string& entry : environment)
        ::putenv(const_cast<char*>(entry.c_str()));
    if (keepFd >= 0)
        ::fcntl(keepFd, F_SETFD, 0);
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
}

// Polls `done` until it holds; false after `wait`.
bool waitFor(const std::function<bool()>& done, Clock::duration wait = WaitLimit)
{
    const auto limit = Clock::now() + wait;
    while (!done()) {
        if (Clock::now() > limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::string readFile(const std::string& path)
{
    std::string bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.append(buffer, got);
        std::fclose(file);
    }
    return bytes;
}

enum class End { Term, Hangup, DisplayGone };

struct EndCase {
    const char* name;
    End end;
    int exitStatus; // Qt ends the process with exit(1) when the display goes
};

class SessionEndProcessTest : public testing::TestWithParam<EndCase> {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        if (!onPath("Xvfb") || !onPath("xdotool"))
            GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/setup.sh installs them)";
        data = dir.path() + "data/corvane/";
        ::mkdir((dir.path() + "data").c_str(), 0700);
        ::mkdir(data.c_str(), 0700);
        dir.write("data/corvane/NEWS.INI", "misc.test Y " + std::to_string(ReadTo) + "\r\n");
        dir.write("data/corvane/NEWS.PRM", "nntp-host=" + stackValue("CORVANE_NNTP_HOST") + "\r\n");
        // The trace file's name is taken in lower case.
        trace = "/tmp/corvane-session-end-" + std::to_string(::getpid()) + ".log";
        startDisplay();
    }

    void TearDown() override
    {
        for (pid_t* pid : { &program, &xvfb }) {
            if (*pid > 0) {
                ::kill(*pid, SIGKILL);
                ::waitpid(*pid, nullptr, 0);
            }
        }
        std::remove(trace.c_str());
    }

    void startDisplay()
    {
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        xvfb
            = start({ "Xvfb", "-displayfd", std::to_string(fds[1]), "-nolisten", "tcp", "-screen", "0", "1024x768x24" },
                {}, fds[1]);
        ::close(fds[1]);
        std::string number;
        char c;
        while (::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        ASSERT_FALSE(number.empty()) << "Xvfb gave no display";
        display = ":" + number;
    }

    void startProgram()
    {
        // In a sanitizer build: libdbus and fontconfig, which Qt's X platform
        // opens, keep buffers to the end (and Qt's exit() when the display
        // goes releases nothing) that the leak check would count as ours.
        dir.write("lsan.supp", "leak:libdbus-1.so\nleak:libfontconfig.so\n");
        program = start({ CORVANE_PROGRAM, "-dbfile=" + trace },
            { "DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "HOME=" + dir.path(), "XDG_DATA_HOME=" + dir.path() + "data",
                "EXCELAN=" + stackValue("CORVANE_EXCELAN"), "LSAN_OPTIONS=suppressions=" + dir.file("lsan.supp") });
    }

    // `key` (an X key name) to the visible window named `name` (a regular
    // expression).
    bool press(const std::string& name, const char* key = "Return")
    {
        const std::string command = "DISPLAY=" + display
            + " timeout 20 sh -c 'id=$(xdotool search --sync --onlyvisible --name \"" + name
            + "\" | head -n 1); xdotool windowfocus --sync \"$id\" key --clearmodifiers " + key + "' > /dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    bool traceHas(const std::string& text) const { return readFile(trace).find(text) != std::string::npos; }

    void endSession(End end)
    {
        if (end == End::DisplayGone) {
            ::kill(xvfb, SIGTERM);
            ::waitpid(xvfb, nullptr, 0);
            xvfb = 0;
        } else {
            ::kill(program, end == End::Term ? SIGTERM : SIGHUP);
        }
    }

    // The program's exit status, or -1 when it did not end by itself in time.
    int programEnd()
    {
        int status = 0;
        const bool ended = waitFor([&] { return ::waitpid(program, &status, WNOHANG) == program; });
        if (!ended)
            return -1;
        program = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::unique_ptr<GroupEntry> savedGroup() const
    {
        const std::string file = readFile(data + "NEWS.INI");
        StringLineSource source(file);
        std::vector<std::string> reports;
        return source.nextLine() ? readGroupLine(source, true, reports) : nullptr;
    }

    TempDir dir;
    std::string data, trace, display;
    pid_t xvfb = 0, program = 0;
};

TEST_P(SessionEndProcessTest, EndsAfterSavingTheMarkAndTheSettings)
{
    const EndCase& c = GetParam();
    startProgram();
    ASSERT_TRUE(press("^Corvane$")) << "the About box did not show";
    // Return opens the group once the start-up connection is made; a Return
    // that came while it was still being made is pressed again.
    bool opened = false;
    for (int attempt = 0; attempt < GroupOpenAttempts && !opened; ++attempt) {
        ASSERT_TRUE(press("^Corvane News Reader")) << "the main window did not show";
        opened = waitFor([&] { return traceHas("GROUP misc.test"); }, GroupOpenWait);
    }
    ASSERT_TRUE(opened) << readFile(trace);
    // The scan's save: the articles above ReadTo are listed unread.
    ASSERT_TRUE(waitFor([&] {
        std::unique_ptr<GroupEntry> group = savedGroup();
        return group && group->readState() && group->readState()->readTo > ReadTo;
    })) << readFile(data + "NEWS.INI");
    // Return opens the first article and marks it; Page Down at its end asks
    // for the next, which shows the first one's mark has been made.
    const std::string next = "ARTICLE " + std::to_string(ReadTo + 2);
    ASSERT_TRUE(press("^Corvane News Reader"));
    ASSERT_TRUE(waitFor([&] { return traceHas("ARTICLE " + std::to_string(ReadTo + 1)); })) << readFile(trace);
    ASSERT_TRUE(press("^Corvane News Reader", "Next"));
    ASSERT_TRUE(waitFor([&] { return traceHas(next); })) << readFile(trace);
    std::unique_ptr<GroupEntry> before = savedGroup();
    ASSERT_TRUE(before && before->readState() && before->readState()->unread.contains(ReadTo + 1))
        << "the mark is on disk before the session's end";

    endSession(c.end);
    EXPECT_EQ(programEnd(), c.exitStatus);
    std::unique_ptr<GroupEntry> after = savedGroup();
    ASSERT_TRUE(after && after->readState()) << readFile(data + "NEWS.INI");
    EXPECT_TRUE(after->isSubscribed());
    EXPECT_FALSE(after->readState()->unread.contains(ReadTo + 1)) << "the article read is read in NEWS.INI";
    EXPECT_TRUE(after->readState()->unread.contains(ReadTo + 3)) << "the one after the next is still unread";
    EXPECT_NE(readFile(data + "NEWS.PRM").find("win-posn "), std::string::npos) << readFile(data + "NEWS.PRM");
}

INSTANTIATE_TEST_SUITE_P(Program, SessionEndProcessTest,
    testing::Values(EndCase { "Sigterm", End::Term, 0 }, EndCase { "Sighup", End::Hangup, 0 },
        EndCase { "DisplayGone", End::DisplayGone, 1 }),
    [](const testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// The About box is the first start-up box: a SIGTERM while it shows saves
// the settings and ends the program; it never connects.
TEST_F(SessionEndProcessTest, SigtermWhileTheAboutBoxShowsEndsTheProgram)
{
    startProgram();
    const std::string command
        = "DISPLAY=" + display + " timeout 20 xdotool search --sync --onlyvisible --name '^Corvane$' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the About box did not show";
    ::kill(program, SIGTERM);
    EXPECT_EQ(programEnd(), 0);
    EXPECT_NE(readFile(data + "NEWS.PRM").find("win-posn "), std::string::npos) << readFile(data + "NEWS.PRM");
    EXPECT_FALSE(traceHas("200 ")) << "connected after the end: " << readFile(trace);
    std::unique_ptr<GroupEntry> group = savedGroup();
    ASSERT_TRUE(group);
    EXPECT_EQ(group->readState()->readTo, ReadTo) << "NEWS.INI as it was";
}

} // namespace
