#include "app/main_frame.h"

#include <QDialog>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindowStateChangeEvent>
#include <cstdio>

#include "app/network_setup_dialog.h"
#include "app/setup_dialog.h"
#include "framework/busy_dialog.h"
#include "framework/help_viewer.h"
#include "framework/mdi_child.h"
#include "framework/message_box.h"
#include "framework/printer.h"
#include "framework/resource.h"
#include "framework/screen_area.h"
#include "framework/status_display.h"
#include "net/resolver.h"
#include "net/user_feedback.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/user_keys.h"
#include "text/fileutil.h"
#include "ui/clear_login_question.h"
#include "ui/dead_letter.h"
#include "ui/kept_drafts.h"
#include "ui/operation_busy_dialog.h"

namespace {

// Set by the constructor and cleared by the destructor, so mainFrame() gives null before and after
// the frame's life.
MainFrame* g_frame = nullptr;
// Runs on command 302; while it is empty, handlesCommand does not claim that number.
std::function<void(ReaderFrame&)> g_fontCommand;

// Window-system show commands kept in the placement record.
constexpr int16_t ShowNormal = 1;
// These numbers go into the settings record, so changing one would change the meaning of
// placements already saved.
constexpr int16_t ShowMinimized = 2;
constexpr int16_t ShowMaximized = 3;

// A value too long for its settings line is not written; the user hears which.
bool reportSaveResult(QWidget* parent, const SettingsSaveResult& result)
{
    // Each refused key gets its own message, but only the written flag decides the return value.
    for (const std::string& key : result.refusedKeys)
        messageBox(parent, "Unable to save " + key + " - the value is too long", "Corvane", MB::Ok | MB::IconWarning);
    return result.written;
}

} // namespace

MainFrame* mainFrame()
{
    return g_frame;
}

void setFontCommand(std::function<void(ReaderFrame&)> command)
{
    g_fontCommand = std::move(command);
}

MainFrame::MainFrame(ReaderWindowFactories windows, FrameServices services)
    : MdiFrame("Corvane News Reader", "News_menu")
    , m_services(std::move(services))
{
    g_frame = this;
    setWindowIcon(findIconResource("CORVANE"));
    loadAccelerators("frame_accelerators");
    m_helpFile = settings().programDir + "WINCORVA.HLP";
    installHooks();
    if (windows.font)
        g_fontCommand = std::move(windows.font);

    setChildMenuPosition(ChildMenuPosition);
    if (windows.news) {
        std::unique_ptr<NewsWindowInterface> news = windows.news(*this);
        if (news) {
            m_newsWindow = news.release();
            addChild(m_newsWindow->window());
        }
    }
    if (windows.mail) {
        std::unique_ptr<MdiChild> mail = windows.mail(*this);
        if (mail) {
            m_mailWindow = mail.release();
            addChild(m_mailWindow);
        }
    }
    applySavedPlacement();
    m_printer = std::make_unique<Printer>();
    setProgramPrinter(m_printer.get());

    onMessage(StartUpMessage, [this](intptr_t) { startUpConnection(); });
    onCommand(Command::Setup, [this] { setupCommand(true); });
    onCommand(Command::NetworkSetup, [this] { networkSetupCommand(); });
    onCommand(Command::SaveSettings, [this] { saveAll(); });
    onCommand(Command::Exit, [this] { close(); });
    onCommand(Command::Font, [this] {
        if (g_fontCommand)
            g_fontCommand(*this);
    });
    onCommand(Command::PrinterSetup, [this] { m_printer->setup(this); });
    onCommand(Command::HelpIndex, [this] { HelpViewer::showHelp(m_helpFile, HelpViewer::Command::Index); });
    onCommand(
        Command::HelpKeyboard, [this] { HelpViewer::showHelp(m_helpFile, HelpViewer::Command::Key, "keyboard"); });
    onCommand(
        Command::HelpCommands, [this] { HelpViewer::showHelp(m_helpFile, HelpViewer::Command::Key, "commands"); });
    onCommand(
        Command::HelpProcedures, [this] { HelpViewer::showHelp(m_helpFile, HelpViewer::Command::Key, "procedures"); });
    onCommand(Command::HelpUsingHelp, [] { HelpViewer::showHelp("winhelp.hlp", HelpViewer::Command::Index); });
    onCommand(Command::About, [this] { about(); });
}

MainFrame::~MainFrame()
{
    m_busy.reset();
    // The hooks refer to this frame; back to their defaults.
    setStatusHook({});
    setErrorHook({});
    setBusyHooks({}, {});
    setClearLoginHook({});
    if (g_frame == this)
        g_frame = nullptr;
    m_newsWindow = nullptr;
    m_mailWindow = nullptr;
    if (programPrinter() == m_printer.get())
        setProgramPrinter(nullptr);
    m_printer.reset();
}

void MainFrame::installHooks()
{
    setStatusHook([this](const std::string& text) {
        // The windows get a copy of their own: the caller's text is often a
        // session's reply buffer.
        const std::string copy = text;
        forwardStatus(copy);
    });
    setErrorHook([](const std::string& text) {
        if (!text.empty())
            messageBox(nullptr, text, "Corvane Error", MB::Ok | MB::IconWarning);
    });
    setClearLoginHook(askClearLoginQuestion);
    setBusyHooks(
        [this](const std::string& caption, bool abortable) {
            m_busy.reset();
            m_busy = makeOperationBusyDialog(this, caption, abortable);
        },
        [this] { m_busy.reset(); });
}

bool MainFrame::handlesCommand(int number) const
{
    if (number == Command::Font && !g_fontCommand)
        return false;
    return MdiFrame::handlesCommand(number);
}

void MainFrame::setupWindow()
{
    // Posted, not called: the start-up shows dialogs and connects, which has to wait until this
    // set-up has returned.
    postMessage(StartUpMessage);
}

// Keeps the rectangle to return to from a maximized state. It comes from the saved placement or is
// noted on maximizing, is applied on the way back to normal, and is then forgotten. Minimizing
// leaves it in place.
void MainFrame::changeEvent(QEvent* event)
{
    MdiFrame::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    auto* change = static_cast<QWindowStateChangeEvent*>(event);
    bool wasMaximized = change->oldState() & Qt::WindowMaximized;
    // A rectangle already held is not overwritten: after a maximized start it is the saved one,
    // which the window system may not know.
    if (isMaximized() && !wasMaximized && normalGeometry().isValid() && !m_normalRect.isValid())
        m_normalRect = normalGeometry();
    // Not every window system restores the rectangle a maximized start never
    // showed; the frame puts itself back there.
    if (wasMaximized && windowState() == Qt::WindowNoState && m_normalRect.isValid()) {
        // Copied because the member is cleared below, before the timer runs. The delay lets the
        // window system finish its own restore; the state is then tested again, as the user may
        // have maximized the window meanwhile.
        QRect target = m_normalRect;
        QTimer::singleShot(0, this, [this, target] {
            if (windowState() == Qt::WindowNoState && geometry() != target)
                setGeometry(target);
        });
    }
    // Forgotten once the window is normal, so that the next maximizing notes the place the window
    // has by then.
    if (windowState() == Qt::WindowNoState)
        m_normalRect = QRect();
}

void MainFrame::forwardStatus(std::string_view text)
{
    for (MdiChild* child : children())
        child->showStatusText(text);
    // The dialogs the frame owns: the busy dialog, and any other that shows status.
    for (QDialog* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        if (auto* display = dynamic_cast<StatusDisplay*>(dialog))
            display->showStatusText(text);
    }
}

void MainFrame::startUpConnection()
{
    // A session end that came before the first message closed the frame.
    if (m_closed)
        return;
    Settings& s = settings();
    bool firstRun = s.newsIniPath.empty();
    if (m_newsWindow)
        showChildMaximized(m_newsWindow->window());
    // A session end while a start-up box shows has run the exit sequence:
    // nothing more is started after the box.
    about();
    if (m_closed)
        return;
    if (firstRun)
        setupCommand(false);
    if (m_closed)
        return;
    checkMenuItem(Command::FullHeaders, s.fullHeaders);
    checkMenuItem(Command::WordWrap, s.wordWrap);
    checkMenuItem(Command::Rot13, s.rot13);
    if (m_services.startNetwork)
        m_services.startNetwork();
    else
        startNetwork();
    showBusy("Connecting", true);
    const bool connected = m_newsWindow && m_newsWindow->OpenNews();
    hideBusy();
    if (m_closed)
        return;
    if (m_newsWindow) {
        // The group list comes from the server: without a connection the
        // Subscribe dialog would be empty.
        if (firstRun && connected)
            m_newsWindow->window()->command(Command::Subscribe);
        if (m_closed)
            return;
        m_newsWindow->focusGroupList();
        if (s.startLink)
            m_newsWindow->openLink(*s.startLink);
        // The last run died with a dialog open: what was typed is offered.
        for (const KeptDraft& draft : takeKeptDrafts(this)) {
            if (m_closed)
                return;
            m_newsWindow->reopenDraft(draft);
        }
    }
    m_startedUp = true;
}

void MainFrame::setupCommand(bool checkProtect)
{
    if (checkProtect && settings().protect)
        return;
    SetupDialog dialog(this, m_helpFile);
    if (dialog.execute() != IDOK)
        return;
    Settings& s = settings();
    reportSaveResult(this, saveSettings(s, s.newsPrmPath));
    // The read-state file tells the next start that Setup has been done; it
    // is written now, not at the first Exit, which a crash may never reach.
    if (m_newsWindow && (m_newsWindow->readStateModified() || !fileExists(s.newsIniSavePath)))
        m_newsWindow->saveReadState(s.newsIniSavePath);
}

void MainFrame::networkSetupCommand()
{
    if (settings().protect)
        return;
    NetworkSetupDialog dialog(this);
    if (dialog.execute() == IDOK)
        reportSaveResult(this, saveSettings(settings(), settings().newsPrmPath));
}

SettingsSaveResult MainFrame::saveFiles()
{
    Settings& s = settings();
    if (m_newsWindow && m_newsWindow->readStateModified())
        m_newsWindow->saveReadState(s.newsIniSavePath);
    storePlacement();
    UserKeysScope userKeys(s); // in NetWare mode only the user's own keys
    return saveSettings(s, s.newsPrmPath);
}

void MainFrame::saveAll()
{
    if (!reportSaveResult(this, saveFiles()))
        messageBox(this, "Unable to save setup", "Corvane", MB::Ok | MB::IconWarning);
}

void MainFrame::endSession()
{
    keepOpenDrafts(true);
    close();
}

void MainFrame::saveWithoutDisplay()
{
    if (m_closed)
        return;
    m_closed = true;
    keepOpenDrafts(false);
    // No window can be drawn or asked any more: the hooks go back to their
    // defaults, which write errors to the standard error.
    setStatusHook({});
    setErrorHook({});
    setBusyHooks({}, {});
    setPumpHook({});
    const SettingsSaveResult result = saveFiles();
    for (const std::string& key : result.refusedKeys)
        std::fprintf(stderr, "Corvane: unable to save %s - the value is too long\n", key.c_str());
    if (!result)
        std::fprintf(stderr, "Corvane: unable to save setup\n");
}

// Never refuses. The flag makes the disconnect and the save happen once, even if the question is
// asked again; the help viewer is told to quit each time. The news connection is closed before the
// read state is saved.
bool MainFrame::canClose()
{
    if (!m_closed) {
        showBusy("Disconnecting", false);
        if (m_newsWindow)
            m_newsWindow->CloseNews();
        hideBusy();
        saveAll();
        m_closed = true;
    }
    HelpViewer::quitHelp();
    return true;
}

void MainFrame::about()
{
    messageBox(this, "Corvane for Linux 1.0 Rev A", "Corvane", MB::Ok);
}

void MainFrame::applySavedPlacement()
{
    const Settings& s = settings();
    const WindowPlacement& p = s.winPosn;
    // A placement with no area (one written before the window had a place,
    // as the first run's Setup save does) would start a window nobody can
    // see, and the exit would save it again: it counts as none.
    if (!s.winPosnGiven || p.right - p.left <= 0 || p.bottom - p.top <= 0) {
        // The window system's default size for a new main window, where the
        // screen has that room.
        resize(QSize(900, 640).boundedTo(availableAreaFor(this).size()));
        return;
    }
    // A placement saved on a larger screen is shrunk onto this one.
    setGeometry(fittedInto(QRect(p.left, p.top, p.right - p.left, p.bottom - p.top), availableAreaFor(this)));
    m_normalRect = geometry();
    m_initialShowCommand = p.showCommand;
}

void MainFrame::storePlacement()
{
    WindowPlacement& p = settings().winPosn;
    // For a maximized or minimized window this is the place it returns to, not the one it fills
    // now. If there is none, the current rectangle is saved.
    QRect normal = normalGeometry();
    if (!normal.isValid())
        normal = geometry();
    p.length = 22;
    p.flags = 0;
    // Minimized is tested first, so a window that is both minimized and maximized is saved as
    // minimized.
    p.showCommand = isMinimized() ? ShowMinimized : isMaximized() ? ShowMaximized : ShowNormal;
    p.minX = p.minY = -1;
    p.maxX = p.maxY = -1;
    // The record holds 16-bit numbers, so coordinates have to lie between -32768 and 32767 to come
    // back unchanged.
    p.left = int16_t(normal.left());
    p.top = int16_t(normal.top());
    // QRect::right() would be one less than left plus width. With left 100 and width 900 this
    // stores 1000, which applySavedPlacement turns back into 900; storing 999 would shrink the
    // window by one pixel at each save and start.
    p.right = int16_t(normal.left() + normal.width());
    p.bottom = int16_t(normal.top() + normal.height());
}
