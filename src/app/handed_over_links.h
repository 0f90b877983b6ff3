#pragma once
// The running program's side of a later start on the same data directory:
// it takes that start's links over the session bus (org.freedesktop.Application
// on the name of app/instance_channel.h) and on the local socket, and opens
// them in the main frame once the frame can take them.
//
// A link arrives at any moment, also while a wait of the news connection pumps
// messages or a dialog runs; opening it then would start a second exchange in
// the middle of the first. So arriving only queues the link; openWaiting,
// called from the application's idle action, opens it once the start-up
// connection has run and no dialog or wait is under way.
#include <QLocalServer>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <string>
#include <vector>

class MainFrame;

class HandedOverLinks : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    // Starts listening for starts on dataDirectory (a host path ending with
    // '/'). The caller holds the data directory's lock, so a socket left by
    // a program that ended without closing it may be removed.
    explicit HandedOverLinks(const std::string& dataDirectory);
    ~HandedOverLinks() override;

    bool listeningOnBus() const { return m_onBus; }
    bool listeningOnSocket() const { return m_server.isListening(); }

    // Queues what a start handed over: its arguments, of which the links
    // are opened (the rest, settings and host names, belong to a start of
    // its own). channel names the way it came, for the trace.
    void take(const std::vector<std::string>& arguments, const char* channel);
    bool waiting() const { return m_raise || !m_links.empty(); }
    // Brings the frame to the front and opens the queued links, when the
    // frame can take them now; otherwise they wait for a later call.
    void openWaiting(MainFrame& frame);

public slots:
    // org.freedesktop.Application: a start without links, and one with.
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    void acceptConnection();

    QString m_busName;
    bool m_onBus = false;
    QLocalServer m_server;
    std::vector<std::string> m_links;
    bool m_raise = false;
};
