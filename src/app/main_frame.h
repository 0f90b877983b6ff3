#pragma once
// The main window: an MDI frame holding the news and mail windows. It runs the
// start-up connection, the program-wide commands (set-up, save, exit, font,
// printer, help, About) and the exit sequence, and forwards status texts to
// its children.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/mdi_frame.h"
#include "settings/settings_file.h"
#include "ui/reader_frame.h"

class BusyDialog;
class MdiChild;
class Printer;

// Calls into the network layer, replaceable by tests.
struct FrameServices {
    std::function<void()> startNetwork; // empty: the resolver's startNetwork
};

class MainFrame : public MdiFrame, public ReaderFrame {
    Q_OBJECT
public:
    static constexpr unsigned StartUpMessage = WM_USER + 2;
    static constexpr int ChildMenuPosition = 6;

    explicit MainFrame(ReaderWindowFactories windows, FrameServices services = {});
    ~MainFrame() override;

    // ReaderFrame
    MdiFrame& mdiFrame() override { return *this; }
    NewsWindowInterface* newsWindow() const override { return m_newsWindow; }
    MdiChild* mailWindow() const override { return m_mailWindow; }
    Printer& printer() { return *m_printer; }
    bool closed() const { return m_closed; }
    // The start-up connection has run to its end.
    bool startedUp() const { return m_startedUp; }
    // From the saved placement: how the application first shows the frame.
    int initialShowCommand() const { return m_initialShowCommand; }

    // The exit sequence; always answers yes. Public so the session's end can ask.
    bool canClose() override;
    // The session's end (a signal, the session manager): every open
    // composition dialog keeps its text in DEAD.LTR and ends without asking,
    // then the frame closes as Exit closes it.
    void endSession();
    // The exit sequence's saves when the display has gone (the program is
    // ending and no window can be shown): the open composition dialogs' text
    // goes to DEAD.LTR, nothing is drawn or asked, errors go to the standard
    // error. Does nothing after the exit sequence.
    void saveWithoutDisplay();
    bool handlesCommand(int number) const override;

protected:
    void setupWindow() override;
    void changeEvent(QEvent* event) override;

private:
    void installHooks();
    void forwardStatus(std::string_view text);
    void startUpConnection();
    void setupCommand(bool checkProtect);
    void networkSetupCommand();
    // The read state when it changed, the placement and the settings.
    SettingsSaveResult saveFiles();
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
    bool m_startedUp = false;
};

// The one main frame, or null outside its lifetime.
MainFrame* mainFrame();

// The Font command; a frame made with ReaderWindowFactories::font sets
// it. While none is set, the command is grayed.
void setFontCommand(std::function<void(ReaderFrame& frame)> command);
