#include "framework/application.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {
Application* g_application = nullptr;
}

Application::Application(std::string name)
    : m_name(std::move(name))
{
    g_application = this;
    QCoreApplication::setApplicationName(QString::fromStdString(m_name));
}

Application::~Application()
{
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::current()
{
    return g_application;
}

int Application::run()
{
    m_mainWindow = initMainWindow();
    if (!m_mainWindow)
        return 1;
    // The loop ends with the main window, not with the last window: the text
    // window may stay open after it.
    QApplication::setQuitOnLastWindowClosed(false);
    m_mainWindow->setAttribute(Qt::WA_QuitOnClose, false);
    m_mainWindow->installEventFilter(this);
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
        &Application::onAboutToBlock);
    switch (m_showCommand) {
    case ShowCommand::Maximized:
        m_mainWindow->showMaximized();
        break;
    case ShowCommand::Minimized:
        m_mainWindow->showMinimized();
        break;
    default:
        m_mainWindow->show();
        break;
    }
    int result = QApplication::exec();
    disconnect(QAbstractEventDispatcher::instance(), nullptr, this, nullptr);
    return result;
}

void Application::onAboutToBlock()
{
    // A wait inside the idle action may pump; it must not call itself again.
    if (m_inIdle)
        return;
    m_inIdle = true;
    bool again = idleAction();
    m_inIdle = false;
    if (again)
        QTimer::singleShot(0, this, [] {});
}

bool Application::eventFilter(QObject* watched, QEvent* event)
{
    // The loop ends when the main window has closed, that is hidden after an
    // accepted close (a minimized window stays visible). The close itself may
    // pump messages while it runs the exit sequence, so the hiding decides.
    if (watched == m_mainWindow.get() && event->type() == QEvent::Hide) {
        QTimer::singleShot(0, this, [this] {
            if (m_mainWindow && !m_mainWindow->isVisible())
                QCoreApplication::quit();
        });
    }
    return QObject::eventFilter(watched, event);
}
