// SIGTERM and SIGHUP end the program the way Exit does: the frame
// disconnects, the read state and the settings are saved, the frame closes;
// never inside a network wait, and a start-up box closed by the end starts
// nothing more. Without a display the saves run alone.
#include <QApplication>
#include <QElapsedTimer>
#include <csignal>

#include "app/frame_fixture.h"
#include "app/session_end.h"
#include "framework/dialog.h"
#include "net/user_feedback.h"

namespace {

class SessionEndTest : public FrameFixture {
protected:
    void TearDown() override
    {
        uninstallSessionEnd();
        setPumpHook({});
        FrameFixture::TearDown();
    }

    void installClosingFrame()
    {
        installSessionEnd([this] { frame->close(); });
    }
};

struct SignalCase {
    const char* name;
    int signal;
};

class SessionEndSignal : public SessionEndTest, public testing::WithParamInterface<SignalCase> { };

TEST_P(SessionEndSignal, RunsTheExitSequenceAndSaves)
{
    startUp();
    installClosingFrame();
    news->modified = true;
    log.clear();
    ASSERT_EQ(std::raise(GetParam().signal), 0);
    ASSERT_TRUE(runUntil([this] { return frame->closed(); }));
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(log,
        (std::vector<std::string> { "dialog:Disconnecting", "CloseNews(disabled,busy:Disconnecting)",
            "saveReadState(" + dir.file("NEWS.INI") + ")" }));
    EXPECT_FALSE(dir.read("NEWS.PRM").empty());
}

INSTANTIATE_TEST_SUITE_P(Frame, SessionEndSignal,
    testing::Values(SignalCase { "Sigterm", SIGTERM }, SignalCase { "Sighup", SIGHUP }),
    [](const testing::TestParamInfo<SignalCase>& info) { return std::string(info.param.name); });

TEST_F(SessionEndTest, SecondSigtermAfterTheExitSavesNothingMore)
{
    startUp();
    installClosingFrame();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(runUntil([this] { return frame->closed(); }));
    ASSERT_EQ(std::remove(dir.file("NEWS.PRM").c_str()), 0);
    news->modified = true;
    log.clear();
    int calls = 0;
    installSessionEnd([this, &calls] {
        ++calls;
        frame->canClose();
    });
    ASSERT_EQ(std::raise(SIGTERM), 0);
    ASSERT_TRUE(runUntil([&calls] { return calls == 1; }));
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(dir.read("NEWS.PRM").empty());
}

// The session may be in the middle of an operation inside a wait: the end
// asks it to stop and runs when the wait is over.
TEST_F(SessionEndTest, SigtermDuringANetworkWaitRunsAfterTheWait)
{
    startUp();
    installClosingFrame();
    setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10); });
    AbortRequested = false;
    ASSERT_EQ(std::raise(SIGTERM), 0);
    bool closedInWait = false;
    QElapsedTimer wait;
    wait.start();
    // Longer than the end's own look again, so it has come back in the wait.
    while (wait.elapsed() < 300) {
        pumpMessages();
        closedInWait = closedInWait || frame->closed();
    }
    EXPECT_FALSE(closedInWait);
    EXPECT_TRUE(AbortRequested) << "the operation in the wait is asked to stop";
    EXPECT_TRUE(runUntil([this] { return frame->closed(); }));
}

// A box of the start-up (About; Setup on a first run) is showing when the
// end comes: the exit sequence saves, and nothing of the start-up follows.
struct StartUpBoxCase {
    const char* name;
    const char* caption;
    bool firstRun;
};

class SessionEndAtStartUpBox : public SessionEndTest, public testing::WithParamInterface<StartUpBoxCase> { };

TEST_P(SessionEndAtStartUpBox, EndsTheStartUp)
{
    const StartUpBoxCase& c = GetParam();
    if (c.firstRun)
        settings().newsIniPath.clear();
    makeFrame();
    installClosingFrame();
    bool ended = false;
    answerer.answer(c.caption, [this, &ended](QWidget* window) {
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ended = runUntil([this] { return frame->closed(); });
        // The program's loop ends with the frame, and every box's loop with
        // it; here the box is closed as that does.
        if (auto* dialog = dynamic_cast<Dialog*>(window))
            dialog->endDialog(IDCANCEL);
        else
            DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    news->modified = true;
    frame->show();
    ASSERT_TRUE(runUntil([&ended] { return ended && !QApplication::activeModalWidget(); }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(contains("startNetwork")) << "the start-up went on after the end";
    EXPECT_FALSE(contains("dialog:Connecting"));
    EXPECT_TRUE(contains("saveReadState(" + dir.file("NEWS.INI") + ")"));
    EXPECT_FALSE(dir.read("NEWS.PRM").empty());
}

INSTANTIATE_TEST_SUITE_P(Frame, SessionEndAtStartUpBox,
    testing::Values(StartUpBoxCase { "About", "Corvane", false }, StartUpBoxCase { "Setup", "Corvane Setup", true }),
    [](const testing::TestParamInfo<StartUpBoxCase>& info) { return std::string(info.param.name); });

// The display went away: the saves of the exit sequence, no dialog, no
// disconnect (nothing can be shown); once only.
TEST_F(SessionEndTest, SaveWithoutDisplaySavesWithoutAWindow)
{
    startUp();
    news->modified = true;
    log.clear();
    frame->saveWithoutDisplay();
    EXPECT_EQ(log, (std::vector<std::string> { "saveReadState(" + dir.file("NEWS.INI") + ")" }));
    EXPECT_NE(dir.read("NEWS.PRM").find("win-posn"), std::string::npos);
    EXPECT_TRUE(frame->closed());
    news->modified = true;
    log.clear();
    frame->saveWithoutDisplay();
    frame->canClose();
    EXPECT_TRUE(log.empty()) << "the exit sequence ran already";
}

} // namespace
