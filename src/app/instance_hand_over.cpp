#include "app/instance_hand_over.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalSocket>
#include <QThread>
#include <QVariantMap>
#include <cstdio>

#include "app/instance_channel.h"
#include "framework/message_box.h"
#include "platform/files/data_directory_lock.h"
#include "settings/start_link.h"

namespace {

// A program that has just taken the lock listens a moment later; two links
// opened at once by a browser start two programs at once.
constexpr int ListenGraceMs = 3000;
constexpr int RetryIntervalMs = 100;
// A link whose reply takes longer is taken as not handed over.
constexpr int ConnectTimeoutMs = 1000;

bool overBus(const InstanceChannel& channel, const std::vector<std::string>& links)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call;
    if (links.empty()) {
        call = QDBusMessage::createMethodCall(channel.busName, ApplicationObjectPath, ApplicationInterface, "Activate");
        call << QVariantMap();
    } else {
        QStringList uris;
        for (const std::string& link : links)
            uris << QString::fromStdString(link);
        call = QDBusMessage::createMethodCall(channel.busName, ApplicationObjectPath, ApplicationInterface, "Open");
        call << uris << QVariantMap();
    }
    // The name is nobody's to start: only a running program owns it.
    call.setAutoStartService(false);
    return bus.call(call, QDBus::Block, HandOverTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

bool overSocket(const QString& path, const std::vector<std::string>& links)
{
    if (!QFileInfo::exists(path))
        return false;
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    socket.write(handOverMessage(links));
    QDeadlineTimer deadline(HandOverTimeoutMs);
    QByteArray reply;
    const QByteArray expected(HandOverReply);
    while (reply.size() < expected.size() && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(deadline.remainingTime())))
            break;
        reply.append(socket.read(expected.size() - reply.size()));
    }
    return reply == expected;
}

bool handedOver(const InstanceChannel& channel, const std::vector<std::string>& links)
{
    if (overBus(channel, links))
        return true;
    for (const QString& path : channel.socketPaths) {
        if (overSocket(path, links))
            return true;
    }
    return false;
}

void tellFilesInUse(const std::string& dataDirectory)
{
    const std::string text = "Corvane is already running with the files in " + dataDirectory
        + ", and the running program could not be reached. Switch to its window, or exit it before starting Corvane "
          "again.";
    // Also for a start from a shell, where the box may be behind the window.
    std::fprintf(stderr, "corvane: %s\n", text.c_str());
    std::fflush(stderr);
    messageBox(nullptr, text, "Corvane", MB::Ok | MB::IconExclamation);
}

} // namespace

std::optional<int> handOverToRunningProgram(
    DataDirectoryLock& lock, const std::string& dataDirectory, const std::vector<std::string>& arguments)
{
    // Settings and a host name on the command line would change the running
    // program's session under it: only the links go over.
    std::vector<std::string> links;
    for (const std::string& argument : arguments) {
        if (parseStartLink(argument))
            links.push_back(argument);
    }
    const InstanceChannel channel = instanceChannel(dataDirectory);
    QDeadlineTimer grace(ListenGraceMs);
    for (;;) {
        if (handedOver(channel, links))
            return 0;
        if (lock.retry() == DataDirectoryLock::State::Held)
            return std::nullopt;
        if (grace.hasExpired())
            break;
        QThread::msleep(RetryIntervalMs);
    }
    tellFilesInUse(dataDirectory);
    return 1;
}
