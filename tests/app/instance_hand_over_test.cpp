// Two starts on one data directory, as processes: a running program (the
// program with a user who answers its About box) and a second start of the
// installed program with a news: link, which must hand the link over and end
// without touching the files. Once over a private session bus, once over the
// local socket where no bus runs, and once with the running program
// unreachable.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/data_directory_lock.h"
#include "support/directory_listing.h"
#include "support/stack.h"
#include "support/temp_dir.h"

namespace {

constexpr int StartTimeoutMs = 20000;
constexpr int EndTimeoutMs = 30000;

// Runs the event loop until done() holds or `ms` have passed, looking again
// whenever one of the watched paths (which exist) changes.
bool waitFor(const QStringList& watched, const std::function<bool()>& done, int ms)
{
    QFileSystemWatcher watcher;
    for (const QString& path : watched) {
        if (QFileInfo::exists(path))
            watcher.addPath(path);
    }
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QEventLoop loop;
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, &loop, &QEventLoop::quit);
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

std::string fileText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Every file of the directory with its bytes.
std::map<std::string, std::string> contents(const std::string& directory)
{
    std::map<std::string, std::string> files;
    for (const std::string& name : filesIn(directory))
        files[name] = fileText(QString::fromStdString(directory + name));
    return files;
}

// A session bus of the test's own, ended with the test.
class PrivateBus {
public:
    PrivateBus()
    {
        m_daemon.start("dbus-daemon", { "--session", "--nofork", "--print-address=1" });
        if (m_daemon.waitForStarted() && m_daemon.waitForReadyRead(StartTimeoutMs))
            m_address = QString::fromLatin1(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(EndTimeoutMs))
            m_daemon.kill();
    }
    const QString& address() const { return m_address; }

private:
    QProcess m_daemon;
    QString m_address;
};

class InstanceHandOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        std::filesystem::create_directory(home.file("run"));
        ::chmod(home.file("run").c_str(), 0700);
        // The settings read dbfile in lower case: a directory whose name has
        // no capitals of its own.
        traceDirectory = "/tmp/corvane-handover-" + std::to_string(::getpid()) + "/";
        std::filesystem::create_directories(traceDirectory);
        // A program that has run before: no Setup, no Subscribe dialog.
        home.write("NEWS.INI", "misc.test Y 308\r\n");
        home.write("NEWS.PRM", "nntp-host=" + stackValue("CORVANE_NNTP_HOST") + "\r\n");
    }

    void TearDown() override
    {
        for (QProcess* program : { &first, &second }) {
            if (program->state() == QProcess::NotRunning)
                continue;
            program->terminate();
            if (!program->waitForFinished(EndTimeoutMs))
                program->kill();
            program->waitForFinished();
        }
        if (HasFailure())
            std::cerr << "The first program's trace:\n" << fileText(tracePath());
        std::error_code ignored;
        std::filesystem::remove_all(traceDirectory, ignored);
    }

    // What both starts see: the test's data directory, no display, and a
    // session bus only when one is given.
    QProcessEnvironment environment(const QString& busAddress) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : { "DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS" })
            environment.remove(name);
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("EXCELAN", QString::fromStdString(stackValue("CORVANE_EXCELAN")));
        environment.insert("HOME", QString::fromStdString(home.path()));
        environment.insert("XDG_RUNTIME_DIR", QString::fromStdString(home.file("run")));
        if (!busAddress.isEmpty())
            environment.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
        return environment;
    }

    QString dataOption() const { return QString::fromStdString("-maildir=" + home.path()); }
    QString tracePath() const { return QString::fromStdString(traceDirectory + "trace.log"); }
    QString runDirectory() const { return QString::fromStdString(home.file("run")); }

    // The running program, listening once its socket is there.
    void startFirst(const QString& busAddress)
    {
        first.setProcessEnvironment(environment(busAddress));
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(CORVANE_PROGRAM_WITH_USER, { dataOption(), "-dbfile=" + tracePath() });
        ASSERT_TRUE(first.waitForStarted());
        ASSERT_TRUE(waitFor(
            { runDirectory() }, [this] { return !filesIn(home.file("run")).empty(); }, StartTimeoutMs))
            << "the first program did not listen";
    }

    // The second start, run to its end; its exit status.
    int runSecond(const QString& busAddress, const QString& link)
    {
        second.setProcessEnvironment(environment(busAddress));
        second.start(CORVANE_PROGRAM, { dataOption(), link });
        if (!second.waitForFinished(StartTimeoutMs))
            return -1;
        return second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    bool traceHas(const std::string& line) const
    {
        return fileText(tracePath()).find(line + "\n") != std::string::npos;
    }
    bool waitForTrace(const std::string& line) const
    {
        return waitFor(
            { tracePath(), QString::fromStdString(traceDirectory) }, [this, &line] { return traceHas(line); },
            StartTimeoutMs);
    }

    TempDir home;
    std::string traceDirectory;
    QProcess first;
    QProcess second;
};

TEST_F(InstanceHandOverTest, TheSecondStartHandsItsLinkOverTheSessionBus)
{
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "no dbus-daemon (scripts/setup.sh installs it)";
    startFirst(bus.address());
    EXPECT_EQ(runSecond(bus.address(), "news:alt.test.corvane"), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForTrace("Link from another start, over D-Bus: news:alt.test.corvane"));
    // The running program opens the group on its own connection.
    EXPECT_TRUE(waitForTrace("C: GROUP alt.test.corvane")) << fileText(tracePath());
}

TEST_F(InstanceHandOverTest, WithoutABusTheLinkGoesOverTheSocket)
{
    startFirst({});
    const std::string id = stackValue("CORVANE_SEED_CROSSPOST_ID");
    EXPECT_EQ(runSecond({}, QString::fromStdString("news:" + id)), 0) << second.readAllStandardError().toStdString();
    EXPECT_TRUE(waitForTrace("Link from another start, over the local socket: news:" + id));
    EXPECT_TRUE(waitForTrace("C: ARTICLE " + id)) << fileText(tracePath());
}

// The files are locked by a program that neither channel reaches (here the
// test itself): the second start says so and leaves every byte as it was.
TEST_F(InstanceHandOverTest, UnreachableTheSecondStartSaysSoAndWritesNothing)
{
    DataDirectoryLock lock(home.path());
    ASSERT_EQ(lock.state(), DataDirectoryLock::State::Held);
    const std::map<std::string, std::string> before = contents(home.path());

    second.setProcessEnvironment(environment({}));
    second.setReadChannel(QProcess::StandardError);
    second.start(CORVANE_PROGRAM, { dataOption(), "news:misc.test" });
    ASSERT_TRUE(second.waitForStarted());
    std::string told;
    const std::string expected = "corvane: Corvane is already running with the files in " + home.path();
    QDeadlineTimer deadline(StartTimeoutMs);
    while (told.find(expected) == std::string::npos && second.state() == QProcess::Running && !deadline.hasExpired()) {
        if (second.waitForReadyRead(int(deadline.remainingTime())))
            told += second.readAllStandardError().toStdString();
    }
    EXPECT_NE(told.find(expected), std::string::npos) << told;
    // The same words wait in a box for the user, who closes the program.
    EXPECT_EQ(second.state(), QProcess::Running);
    second.terminate();
    EXPECT_TRUE(second.waitForFinished(EndTimeoutMs));
    EXPECT_EQ(contents(home.path()), before);
}

} // namespace
