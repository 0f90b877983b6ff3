#include "app/handed_over_links.h"

#include <QApplication>
#include <QDBusConnection>
#include <QLocalSocket>
#include <QTimer>
#include <memory>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

#include "app/instance_channel.h"
#include "app/main_frame.h"
#include "framework/message_box.h"
#include "net/protocol_trace.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "settings/start_link.h"
#include "text/textutil.h"

namespace {

// The socket lives in a directory of the user's own, but a peer is still
// asked who it is: only the user's own starts may steer the program.
bool fromThisUser(qintptr descriptor)
{
    ucred peer {};
    socklen_t size = sizeof peer;
    return ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::getuid();
}

// A link is someone else's text: one trace line, whatever it holds.
std::string traceText(std::string text)
{
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7f)
            c = '?';
    }
    return text;
}

std::string hostName(const std::string& hostAndPort)
{
    return lowerCase(hostAndPort.substr(0, hostAndPort.find(':')));
}

// One message on the socket, read as it comes, for a bounded time.
struct Reading {
    QByteArray bytes;
    bool done = false;
};

} // namespace

HandedOverLinks::HandedOverLinks(const std::string& dataDirectory)
{
    const InstanceChannel channel = instanceChannel(dataDirectory);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && bus.registerObject(ApplicationObjectPath, this, QDBusConnection::ExportScriptableSlots)) {
        m_onBus = bus.registerService(channel.busName);
        if (m_onBus)
            m_busName = channel.busName;
        else
            bus.unregisterObject(ApplicationObjectPath);
    }
    // Also with the bus: a start from a shell without its address finds the
    // socket.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    for (const QString& path : channel.socketPaths) {
        QLocalServer::removeServer(path);
        if (m_server.listen(path))
            break;
    }
    connect(&m_server, &QLocalServer::newConnection, this, &HandedOverLinks::acceptConnection);
}

HandedOverLinks::~HandedOverLinks()
{
    if (m_onBus) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterService(m_busName);
        bus.unregisterObject(ApplicationObjectPath);
    }
    m_server.close();
}

void HandedOverLinks::Activate(const QVariantMap&)
{
    take({}, "D-Bus");
}

void HandedOverLinks::Open(const QStringList& uris, const QVariantMap&)
{
    std::vector<std::string> arguments;
    qsizetype total = 0;
    for (const QString& uri : uris) {
        arguments.push_back(uri.toStdString());
        total += qsizetype(arguments.back().size());
        if (total > HandOverMessageLimit)
            return;
    }
    take(arguments, "D-Bus");
}

void HandedOverLinks::acceptConnection()
{
    while (QLocalSocket* client = m_server.nextPendingConnection()) {
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        if (!fromThisUser(client->socketDescriptor())) {
            client->abort();
            client->deleteLater();
            continue;
        }
        // A start that goes silent is dropped.
        QTimer::singleShot(HandOverTimeoutMs, client, [client] {
            client->abort();
            client->deleteLater();
        });
        auto reading = std::make_shared<Reading>();
        connect(client, &QLocalSocket::readyRead, this, [this, client, reading] {
            if (reading->done) {
                client->readAll();
                return;
            }
            reading->bytes.append(client->readAll());
            if (reading->bytes.size() > HandOverMessageLimit) {
                client->abort();
                client->deleteLater();
                return;
            }
            std::optional<std::vector<std::string>> arguments = parseHandOverMessage(reading->bytes);
            if (!arguments)
                return;
            reading->done = true;
            take(*arguments, "the local socket");
            client->write(HandOverReply);
            client->disconnectFromServer();
        });
    }
}

void HandedOverLinks::take(const std::vector<std::string>& arguments, const char* channel)
{
    m_raise = true;
    for (const std::string& argument : arguments) {
        if (!parseStartLink(argument))
            continue;
        traceNote(std::string("Link from another start, over ") + channel + ": " + traceText(argument));
        m_links.push_back(argument);
    }
}

void HandedOverLinks::openWaiting(MainFrame& frame)
{
    if (!waiting())
        return;
    if (!frame.startedUp() || frame.closed() || !frame.isWindowEnabled() || pumpRunning()
        || QApplication::activeModalWidget())
        return;
    if (m_raise) {
        m_raise = false;
        if (frame.windowState() & Qt::WindowMinimized)
            frame.setWindowState(frame.windowState() & ~Qt::WindowMinimized);
        frame.raise();
        frame.activateWindow();
    }
    // Links that come while these open (a mail dialog runs its own loop)
    // wait for the next call.
    std::vector<std::string> links;
    links.swap(m_links);
    for (const std::string& text : links) {
        const std::optional<StartLink> link = parseStartLink(text);
        if (!link || !frame.newsWindow())
            continue;
        // The session reads from one server; a group of another server's
        // would be looked up on the wrong one.
        const std::string& server = settings().nntpHost;
        if (!link->host.empty() && hostName(link->host) != hostName(server)) {
            messageBox(&frame,
                "The link is for the news server " + traceText(link->host) + ", and Corvane is reading news from "
                    + server + ". Exit Corvane and open the link again to read it there.",
                "Corvane", MB::Ok | MB::IconInformation);
            continue;
        }
        frame.newsWindow()->openLink(*link);
    }
}
