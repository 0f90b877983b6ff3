#pragma once
// The main window: an MDI frame holding the news and mail windows. It runs the
// start-up connection, the program-wide commands (set-up, save, exit, font,
// printer, help, About) and the exit sequence, and forwards status texts to
// its children.
#include <functional>
#include <memory>
#include <string>

#include "platform/framework/mdi_frame.h"

class BusyDialog;
class MainFrame;
class MdiChild;
class Printer;

// What the frame needs of the news window. NewsWindow derives from MdiChild
// (through ReaderWindow) and from this interface; window() returns the object
// itself, because the frame hands that window to Qt, which then owns (and at
// the frame's end destroys) the whole object.
class NewsWindowInterface {
public:
    virtual ~NewsWindowInterface() = default;
    virtual MdiChild* window() = 0;
    // Connect to the news server; failures are reported by the window.
    virtual void OpenNews() = 0;
    // QUIT; the reply shows in the window's status line.
    virtual void CloseNews() = 0;
    // The idle action: poll the session's connection.
    virtual void pollConnection() = 0;
    virtual bool readStateModified() const = 0;
    virtual void saveReadState(const std::string& path) = 0;
    // The keyboard focus to the group list, its first entry selected.
    virtual void focusGroupList() = 0;
};

// The two reader windows, made by the frame's constructor (news first). A
// factory left empty means the window does not exist yet: the frame works
// without it and the commands only that window answers stay grayed. The
// mail factory's window, like the news window's, is owned by Qt once made.
struct ReaderWindowFactories {
    std::function<std::unique_ptr<NewsWindowInterface>(MainFrame& frame)> news;
    std::function<std::unique_ptr<MdiChild>(MainFrame& frame)> mail;
};

// Calls into the network layer, replaceable by tests.
struct FrameServices {
    std::function<void()> startNetwork; // empty: the resolver's startNetwork
};

class MainFrame : public MdiFrame {
    Q_OBJECT
public:
    static constexpr unsigned StartUpMessage = WM_USER + 2;
    static constexpr int ChildMenuPosition = 6;

    explicit MainFrame(ReaderWindowFactories windows, FrameServices services = {});
    ~MainFrame() override;

    NewsWindowInterface* newsWindow() const { return m_newsWindow; }
    MdiChild* mailWindow() const { return m_mailWindow; }
    Printer& printer() { return *m_printer; }
    bool closed() const { return m_closed; }
    // From the saved placement: how the application first shows the frame.
    int initialShowCommand() const { return m_initialShowCommand; }

    // The exit sequence; always answers yes. Public so the session's end can ask.
    bool canClose() override;
    bool handlesCommand(int number) const override;

protected:
    void setupWindow() override;
    void changeEvent(QEvent* event) override;

private:
    void installHooks();
    void forwardStatus(intptr_t text);
    void startUpConnection();
    void setupCommand(bool checkProtect);
    void networkSetupCommand();
    void saveAll();
    void about();
    void applySavedPlacement();
    void storePlacement();

    NewsWindowInterface* m_newsWindow = nullptr; // owned by Qt through its window
    MdiChild* m_mailWindow = nullptr; // owned by Qt
    std::unique_ptr<Printer> m_printer;
    std::unique_ptr<BusyDialog> m_busy;
    FrameServices m_services;
    std::string m_helpFile;
    QRect m_normalRect; // where a restore from maximized goes
    int m_initialShowCommand = 1;
    bool m_closed = false;
};

// The one main frame, or null outside its lifetime.
MainFrame* mainFrame();

// The Font command (302), filled in by the article viewer's side: it runs the
// font dialog on the news window's viewer and updates the mail window's.
// While none is set, the command is grayed.
void setFontCommand(std::function<void(MainFrame& frame)> command);
