#include "app/program_entry.h"

#include "app/handed_over_links.h"
#include "app/instance_hand_over.h"
#include "app/session_end.h"

#include <QApplication>
#include <QPalette>

#include "framework/application.h"
#include "framework/text_window.h"
#include "keyring/secret_service_store.h"
#include "net/protocol_trace.h"
#include "net/user_feedback.h"
#include "platform/files/data_directory_lock.h"
#include "platform/files/environment.h"
#include "platform/files/host_path.h"
#include "platform/files/program_file.h"
#include "resources/program_resources.h"
#include "settings/load_settings.h"
#include "settings/settings.h"

namespace {

uint32_t colourRef(const QColor& colour)
{
    // Red sits in the lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
    return uint32_t(colour.red()) | uint32_t(colour.green()) << 8 | uint32_t(colour.blue()) << 16;
}

} // namespace

CorvaneApplication::CorvaneApplication(ReaderWindowFactories windows, FrameServices services)
    : Application("Corvane")
    , m_windows(std::move(windows))
    , m_services(std::move(services))
{
}

CorvaneApplication::~CorvaneApplication()
{
    // The base class holds the frame, so without this it would outlive m_windows and m_services.
    destroyMainWindow();
}

std::unique_ptr<QWidget> CorvaneApplication::initMainWindow()
{
    // The factories and services are moved out, so this can build a frame only once per
    // application object.
    auto frame = std::make_unique<MainFrame>(std::move(m_windows), std::move(m_services));
    switch (frame->initialShowCommand()) {
    case 3:
        setShowCommand(ShowCommand::Maximized);
        break;
    case 2:
    case 6:
    case 7:
        setShowCommand(ShowCommand::Minimized);
        break;
    default:
        setShowCommand(ShowCommand::Normal);
        break;
    }
    return frame;
}

bool CorvaneApplication::idleAction()
{
    if (MainFrame* frame = mainFrame(); frame && frame->newsWindow())
        frame->newsWindow()->pollConnection();
    if (MainFrame* frame = mainFrame(); frame && m_handedOverLinks)
        m_handedOverLinks->openWaiting(*frame);
    return false;
}

void pointTraceAtDestination(const Settings& s)
{
    std::string name = moduleFileName();
    // With no slash, npos + 1 wraps to 0 and the whole name is kept.
    TextWindow::setCaption(name.substr(name.find_last_of('/') + 1));
    auto toWindow = [](const std::string& line) { TextWindow::write(line + "\n"); };
    if (!s.dbfile.empty() && setTraceFile(s.dbfile))
        return;
    // No trace file, or it cannot be created: the text window.
    setTraceSink(toWindow);
}

int runProgram(int argc, char** argv, ReaderWindowFactories windows)
{
    QApplication qtApplication(argc, argv);
    installProgramResources();
    setCommandLineArguments(std::vector<std::string>(argv + 1, argv + argc));
    setWindowTextColourHook([] { return colourRef(QApplication::palette().color(QPalette::WindowText)); });
    setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });

    // Passwords the settings keep in the desktop's keyring go through it.
    static SecretServiceStore keyring;
    setPasswordStore(&keyring);
    Settings& s = settings();
    loadSettings(s);
    // One program on these files: a second one would write them back over
    // the first one's at its end. Nothing is written before this point.
    const std::string dataDirectory = hostPath(s.maildir);
    auto lock = std::make_unique<DataDirectoryLock>(dataDirectory);
    if (lock->state() == DataDirectoryLock::State::HeldElsewhere) {
        if (std::optional<int> status = handOverToRunningProgram(*lock, dataDirectory, commandLineArguments()))
            return *status;
    }
    pointTraceAtDestination(s);

    int result;
    {
        // Without the lock another program may be listening on these files'
        // names; taking them over would cut it off.
        std::unique_ptr<HandedOverLinks> handedOverLinks;
        if (lock->state() == DataDirectoryLock::State::Held)
            handedOverLinks = std::make_unique<HandedOverLinks>(dataDirectory);
        CorvaneApplication application(std::move(windows));
        application.setHandedOverLinks(handedOverLinks.get());
        // SIGTERM, SIGHUP and the session's end close the frame as Exit
        // does, an open composition's text kept in DEAD.LTR; a display that
        // went away leaves only the saves.
        installSessionEnd(
            [] {
                if (MainFrame* frame = mainFrame())
                    frame->endSession();
            },
            [] {
                if (MainFrame* frame = mainFrame())
                    frame->saveWithoutDisplay();
            });
        result = application.run();
        uninstallSessionEnd();
    }

    closeTraceFile();
    // Everything is saved: a new start may run on the files while the
    // trace window stays open.
    lock.reset();
    setTraceSink({});
    setPumpHook({});
    // A text window opened during the run stays until the user closes it.
    if (TextWindow* window = TextWindow::opened()) {
        window->markInactive();
        QApplication::setQuitOnLastWindowClosed(true);
        QApplication::exec();
    }
    return result;
}
