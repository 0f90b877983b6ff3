#include "app/session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "net/user_feedback.h"

namespace {

// The signals that end the program the way Exit does.
constexpr int EndSignals[] = { SIGTERM, SIGHUP };
// How soon an end that came during a network wait looks again.
constexpr int WaitRetryMilliseconds = 50;

// The self-pipe: the handler may only write a byte; the notifier reads it on
// the program's thread.
int g_pipe[2] = { -1, -1 };
std::unique_ptr<QSocketNotifier> g_notifier;
QMetaObject::Connection g_commitData;
std::function<void()> g_endProgram;
std::function<void()> g_saveAtExit;

void onTerminate(int)
{
    int saved = errno;
    char byte = 1;
    (void)::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Inside a network wait the session is in the middle of an operation: it is
// asked to stop, and the exit sequence runs after the wait.
void endWhenNotWaiting()
{
    if (pumpRunning()) {
        AbortRequested = true;
        QTimer::singleShot(WaitRetryMilliseconds, [] { endWhenNotWaiting(); });
        return;
    }
    if (g_endProgram)
        g_endProgram();
}

void onExit()
{
    // Cleared first: a save that ends the process again must not come back.
    std::function<void()> save = std::move(g_saveAtExit);
    g_saveAtExit = {};
    if (save)
        save();
}

} // namespace

void installSessionEnd(std::function<void()> endProgram, std::function<void()> saveAtExit)
{
    uninstallSessionEnd();
    g_endProgram = std::move(endProgram);
    g_saveAtExit = std::move(saveAtExit);
    static bool exitHandlerRegistered = false;
    if (!exitHandlerRegistered) {
        // exit() ends the statics made after the handler was registered
        // before it runs: the feedback state the saves use is made first.
        (void)progressCount();
        (void)abortQuery();
        exitHandlerRegistered = std::atexit(onExit) == 0;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) { }
            endWhenNotWaiting();
        });
        struct sigaction action { };
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (int signal : EndSignals)
            ::sigaction(signal, &action, nullptr);
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session manager asks before it ends the session; the exit
        // sequence saves and closes the frame while it waits.
        g_commitData = QObject::connect(
            application, &QGuiApplication::commitDataRequest, application,
            [](QSessionManager&) { endWhenNotWaiting(); }, Qt::DirectConnection);
    }
}

void uninstallSessionEnd()
{
    if (g_pipe[0] >= 0) {
        for (int signal : EndSignals)
            ::signal(signal, SIG_DFL);
    }
    QObject::disconnect(g_commitData);
    g_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    g_endProgram = {};
    g_saveAtExit = {};
}
