#include "app/session_end.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

// The self-pipe: the handler may only write a byte; the notifier reads it on
// the program's thread.
int g_pipe[2] = { -1, -1 };
std::unique_ptr<QSocketNotifier> g_notifier;
QMetaObject::Connection g_commitData;
std::function<void()> g_endProgram;

void onTerminate(int)
{
    int saved = errno;
    char byte = 1;
    (void)::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

void installSessionEnd(std::function<void()> endProgram)
{
    uninstallSessionEnd();
    g_endProgram = std::move(endProgram);
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) == 0) {
        g_notifier = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
        QObject::connect(g_notifier.get(), &QSocketNotifier::activated, [] {
            char bytes[16];
            while (::read(g_pipe[0], bytes, sizeof bytes) > 0) { }
            if (g_endProgram)
                g_endProgram();
        });
        struct sigaction action { };
        action.sa_handler = onTerminate;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGTERM, &action, nullptr);
    }
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The session manager asks before it ends the session; the exit
        // sequence saves and closes the frame while it waits.
        g_commitData = QObject::connect(
            application, &QGuiApplication::commitDataRequest, application,
            [](QSessionManager&) {
                if (g_endProgram)
                    g_endProgram();
            },
            Qt::DirectConnection);
    }
}

void uninstallSessionEnd()
{
    if (g_pipe[0] >= 0)
        ::signal(SIGTERM, SIG_DFL);
    QObject::disconnect(g_commitData);
    g_notifier.reset();
    for (int& fd : g_pipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    g_endProgram = {};
}
