#pragma once
// The MDI frame: the main window with its menu from a resource, accelerators,
// the client area of MDI children and the Window menu listing them.
#include <QMainWindow>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "framework/message_table.h"

class MdiChild;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;

inline constexpr int CM_TILECHILDREN = 24336;
inline constexpr int CM_CASCADECHILDREN = 24337;

class MdiFrame : public QMainWindow, public MessageTable {
    Q_OBJECT
public:
    MdiFrame(std::string_view caption, std::string_view menuName);
    ~MdiFrame() override;

    // The pop-up (counted from 0) that lists the children.
    void setChildMenuPosition(int position) { m_childMenuPosition = position; }
    void loadAccelerators(std::string_view tableName);

    // Takes the child into an MDI window; from here Qt owns it.
    void addChild(MdiChild* child, bool maximized = false);
    void showChildMaximized(MdiChild* child);
    MdiChild* activeChild() const;
    std::vector<MdiChild*> children() const;
    QMdiArea* clientArea() const { return m_area; }

    // Menu and accelerator commands go to the active child first.
    bool command(int number) override;
    bool handlesCommand(int number) const override;
    // Runs a command as the user's menu choice or key would: nothing when its
    // menu item is grayed or nobody answers it.
    bool userCommand(int number);

    // Posts a message to this window; it runs from the message loop.
    void postMessage(unsigned number, intptr_t param = 0);

    void checkMenuItem(int command, bool checked);
    bool isMenuItemChecked(int command) const;
    void enableMenuItem(int command, bool enabled);
    void enableAllMenuItems();
    // Enabled when not grayed and some window answers the command.
    bool isMenuItemEnabled(int command);
    QAction* menuAction(int command) const;
    std::vector<int> menuCommands() const;
    QMenu* popup(int position) const;

    // The disabled main window takes no menu choice, key, click or close.
    void enableWindow(bool enabled);
    bool isWindowEnabled() const { return m_windowEnabled; }

protected:
    virtual void setupWindow() { }
    // Asked when the frame is to close; false keeps it open.
    virtual bool canClose() { return true; }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenu(std::string_view menuName);
    void refreshMenu();
    void fillChildList(QMenu* menu);

    QMdiArea* m_area; // central widget, owned by Qt
    std::map<int, QAction*> m_actions; // owned by their menus
    std::set<int> m_grayed;
    std::vector<QAction*> m_childListActions;
    int m_childMenuPosition = -1;
    bool m_windowEnabled = true;
    bool m_setUp = false;
};
