/*
 * Runs the main window: it builds menus and shortcuts from resources, holds the document windows
 * in an MDI area and routes commands. Menu items and accelerators both enter through userCommand,
 * which drops disabled ones, and command then offers the number to the active child before the
 * frame's own table. The enabled state of the items follows the same route, so it is worked out
 * again when the active child changes and when a popup opens. Closing is guarded twice, by
 * closeEvent for the frame and by eventFilter for the children.
 */
#include "framework/mdi_frame.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QShortcut>

#include "framework/mdi_child.h"
#include "framework/resource.h"
#include "framework/screen_area.h"
#include "framework/text_codec.h"

MdiFrame::MdiFrame(std::string_view caption, std::string_view menuName)
    : m_area(new QMdiArea(this))
{
    setWindowTitle(displayText(caption));
    setCentralWidget(m_area);
    m_area->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    buildMenu(menuName);
    // These two sit in the frame's own table, so an active child that handles the same command
    // takes precedence.
    onCommand(CM_TILECHILDREN, [this] { m_area->tileSubWindows(); });
    onCommand(CM_CASCADECHILDREN, [this] { m_area->cascadeSubWindows(); });
    connect(m_area, &QMdiArea::subWindowActivated, this, [this] { refreshMenu(); });
}

MdiFrame::~MdiFrame()
{
    // Qt closes the children after this part of the frame is gone.
    disconnect(m_area, nullptr, this, nullptr);
}

void MdiFrame::buildMenu(std::string_view menuName)
{
    const MenuResource* menu = findMenuResource(menuName);
    if (!menu)
        return;
    int position = 0;
    for (const PopupResource& popupResource : menu->popups) {
        QMenu* popup = menuBar()->addMenu(displayText(popupResource.text));
        for (const MenuItemResource& item : popupResource.items) {
            if (item.text.empty()) {
                popup->addSeparator();
                continue;
            }
            QAction* action = popup->addAction(displayText(item.text));
            int number = item.command;
            // If two items carry the same command, both trigger it, but the map keeps the later
            // one, and checking or enabling acts on that one.
            m_actions[number] = action;
            connect(action, &QAction::triggered, this, [this, number] { userCommand(number); });
        }
        // The state is refreshed at the last moment because handlers and grayed items may have
        // changed since the last activation. The position is captured by value and is compared on
        // opening, so only the popup at m_childMenuPosition gets the window list.
        connect(popup, &QMenu::aboutToShow, this, [this, popup, position] {
            refreshMenu();
            if (position == m_childMenuPosition)
                fillChildList(popup);
        });
        ++position;
    }
}

void MdiFrame::loadAccelerators(std::string_view tableName)
{
    const AcceleratorTable* table = findAcceleratorTable(tableName);
    if (!table)
        return;
    for (const AcceleratorResource& entry : table->entries) {
        auto* shortcut = new QShortcut(entry.key, this);
        shortcut->setContext(Qt::WindowShortcut);
        int number = entry.command;
        // Going through userCommand keeps a shortcut from running a command whose menu item is
        // grayed.
        connect(shortcut, &QShortcut::activated, this, [this, number] { userCommand(number); });
    }
}

void MdiFrame::addChild(MdiChild* child, bool maximized)
{
    QMdiSubWindow* window = m_area->addSubWindow(child);
    // Closing then only hides the sub window, which stays in the area together with its child. The
    // event filter installed next is what lets canClose refuse the close.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->installEventFilter(this);
    if (maximized)
        window->showMaximized();
    else
        window->show();
}

void MdiFrame::showChildMaximized(MdiChild* child)
{
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        if (window->widget() == child) {
            window->showMaximized();
            m_area->setActiveSubWindow(window);
        }
    }
}

MdiChild* MdiFrame::activeChild() const
{
    QMdiSubWindow* window = m_area->activeSubWindow();
    if (!window) {
        // The area forgets its active window while the frame is inactive.
        QList<QMdiSubWindow*> windows = m_area->subWindowList(QMdiArea::ActivationHistoryOrder);
        // In this order the last entry is the window activated most recently, so commands still
        // reach the same child.
        window = windows.isEmpty() ? nullptr : windows.last();
    }
    return window ? dynamic_cast<MdiChild*>(window->widget()) : nullptr;
}

std::vector<MdiChild*> MdiFrame::children() const
{
    std::vector<MdiChild*> list;
    for (QMdiSubWindow* window : m_area->subWindowList()) {
        if (auto* child = dynamic_cast<MdiChild*>(window->widget()))
            list.push_back(child);
    }
    return list;
}

bool MdiFrame::command(int number)
{
    if (MdiChild* child = activeChild(); child && child->command(number))
        return true;
    return MessageTable::command(number);
}

bool MdiFrame::handlesCommand(int number) const
{
    if (MdiChild* child = activeChild(); child && child->handlesCommand(number))
        return true;
    return MessageTable::handlesCommand(number);
}

bool MdiFrame::userCommand(int number)
{
    if (!m_windowEnabled)
        return false;
    // The check covers only commands that have a menu item; an accelerator without one goes
    // straight to the handlers. Code that calls command directly passes by both checks here.
    if (m_actions.count(number) && !isMenuItemEnabled(number))
        return false;
    return command(number);
}

void MdiFrame::postMessage(unsigned number, intptr_t param)
{
    // The message is sent later from the event loop, so the caller gets no result, and anything
    // param refers to must still exist then. Qt drops the call if the frame is destroyed first.
    QMetaObject::invokeMethod(
        this, [this, number, param] { sendMessage(number, param); }, Qt::QueuedConnection);
}

QAction* MdiFrame::menuAction(int command) const
{
    auto it = m_actions.find(command);
    return it == m_actions.end() ? nullptr : it->second;
}

std::vector<int> MdiFrame::menuCommands() const
{
    std::vector<int> commands;
    for (const auto& [number, action] : m_actions)
        commands.push_back(number);
    return commands;
}

QMenu* MdiFrame::popup(int position) const
{
    QList<QAction*> popups = menuBar()->actions();
    if (position < 0 || position >= popups.size())
        return nullptr;
    return popups[position]->menu();
}

void MdiFrame::checkMenuItem(int command, bool checked)
{
    if (QAction* action = menuAction(command)) {
        // Only a checkable action can show a mark. From then on a click in the menu flips the mark
        // before the command runs, while an accelerator leaves it alone.
        action->setCheckable(true);
        action->setChecked(checked);
    }
}

bool MdiFrame::isMenuItemChecked(int command) const
{
    QAction* action = menuAction(command);
    return action && action->isChecked();
}

void MdiFrame::enableMenuItem(int command, bool enabled)
{
    // Enabling only lifts an explicit gray: the item still stays disabled while neither the active
    // child nor the frame handles its command.
    if (enabled)
        m_grayed.erase(command);
    else
        m_grayed.insert(command);
    refreshMenu();
}

void MdiFrame::enableAllMenuItems()
{
    m_grayed.clear();
    refreshMenu();
}

bool MdiFrame::isMenuItemEnabled(int command)
{
    return m_grayed.count(command) == 0 && handlesCommand(command);
}

void MdiFrame::refreshMenu()
{
    for (const auto& [number, action] : m_actions)
        action->setEnabled(isMenuItemEnabled(number));
}

void MdiFrame::fillChildList(QMenu* menu)
{
    // The list is rebuilt on each opening, and the separator is among the stored actions, so the
    // entries from last time go completely and the fixed items remain.
    for (QAction* action : m_childListActions) {
        menu->removeAction(action);
        delete action;
    }
    m_childListActions.clear();
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    if (windows.isEmpty())
        return;
    m_childListActions.push_back(menu->addSeparator());
    int number = 1;
    for (QMdiSubWindow* window : windows) {
        // Two windows titled "Inbox" and "News" give "&1 Inbox" and "&2 News". The title is filled
        // in last, so a "%1" inside it is not taken for a placeholder.
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(number++).arg(window->windowTitle()));
        action->setCheckable(true);
        action->setChecked(window == m_area->activeSubWindow());
        connect(action, &QAction::triggered, this, [this, window] { m_area->setActiveSubWindow(window); });
        m_childListActions.push_back(action);
    }
}

void MdiFrame::enableWindow(bool enabled)
{
    // The frame itself stays enabled, so its shortcuts and close button still work; userCommand
    // and closeEvent test this flag to stop them.
    m_windowEnabled = enabled;
    menuBar()->setEnabled(enabled);
    m_area->setEnabled(enabled);
}

void MdiFrame::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_setUp) {
        // Set before setupWindow runs, so a show event arriving during the setup does not start it
        // again.
        m_setUp = true;
        // A maximized or full-screen window is the window system's to place.
        if (windowState() == Qt::WindowNoState)
            keepOnScreen(*this);
        refreshMenu();
        setupWindow();
    }
}

void MdiFrame::closeEvent(QCloseEvent* event)
{
    // A disabled frame refuses to close without asking canClose.
    if (!m_windowEnabled || !canClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

bool MdiFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (auto* window = qobject_cast<QMdiSubWindow*>(watched)) {
            auto* child = dynamic_cast<MdiChild*>(window->widget());
            if (child && !child->canClose()) {
                // Returning true keeps the event from the sub window, and ignoring it tells Qt's
                // close() that the window stays open.
                event->ignore();
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
