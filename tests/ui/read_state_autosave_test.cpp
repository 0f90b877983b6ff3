// Saving the read state as the user goes: the timer's save after a mark is
// quiet, never made inside a network wait, and a failure is reported once and
// kept for the next save.
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "gui_app.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "ui/read_state_autosave.h"

namespace {

using namespace std::chrono_literals;

// Runs the event loop until done() holds; false after five seconds.
bool runUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 5000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// Runs the event loop for `milliseconds`, as a network wait pumps it.
void pumpFor(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        pumpMessages();
}

class ReadStateAutosaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        resetSettings(settings());
        settings().newsIniSavePath = dir.file("NEWS.INI");
        setStatusHook([this](const std::string& text) { statuses.push_back(text); });
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        dir.write("START.INI", "misc.test Y 10 5-6\r\n");
        session.loadReadState(dir.file("START.INI"));
        statuses.clear();
    }
    void TearDown() override
    {
        setStatusHook({});
        setErrorHook({});
        setPumpHook({});
        resetSettings(settings());
    }

    // Article 5 read, as a key marks it.
    void markFive()
    {
        session.allGroups().at(0).markArticle(5, true);
        session.setModified(true);
    }

    TempDir dir;
    Connection connection;
    NewsSession session { connection };
    ReadStateAutosave autosave { session };
    std::vector<std::string> statuses, errors;
};

TEST_F(ReadStateAutosaveTest, AMarkIsSavedWithinThePeriodWithoutAStatusText)
{
    autosave.setPeriod(50ms);
    markFive();
    ASSERT_TRUE(runUntil([this] { return !dir.read("NEWS.INI").empty(); }));
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.test Y 10 6\r\n");
    EXPECT_FALSE(session.modified());
    EXPECT_TRUE(statuses.empty()) << "the status line keeps what it shows";
    EXPECT_TRUE(errors.empty());
}

TEST_F(ReadStateAutosaveTest, NothingIsWrittenWhileNothingChanged)
{
    autosave.saveNow();
    EXPECT_TRUE(dir.read("NEWS.INI").empty());
}

// Inside a wait the session may be in the middle of an operation: the save
// waits for the wait to end.
TEST_F(ReadStateAutosaveTest, ASaveDueInANetworkWaitIsMadeAfterTheWait)
{
    setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5); });
    autosave.setPeriod(20ms);
    markFive();
    pumpFor(200);
    EXPECT_TRUE(dir.read("NEWS.INI").empty()) << "saved inside the wait";
    // Out of the wait, with no further mark or period.
    autosave.setPeriod(std::chrono::hours(1));
    ASSERT_TRUE(runUntil([this] { return !dir.read("NEWS.INI").empty(); }));
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.test Y 10 6\r\n");
}

// A timed save that failed is shown once, not every period; the marks stay
// to be saved, and the next save the user's action makes writes them.
TEST_F(ReadStateAutosaveTest, AFailedTimedSaveIsReportedOnceAndTheMarksKept)
{
    settings().newsIniSavePath = dir.file("missing/NEWS.INI");
    autosave.setPeriod(20ms);
    markFive();
    ASSERT_TRUE(runUntil([this] { return !errors.empty(); }));
    QTest::qWait(100);
    EXPECT_EQ(errors, std::vector<std::string> { "Error - Unable to save news groups." });
    EXPECT_TRUE(session.modified());
    settings().newsIniSavePath = dir.file("NEWS.INI");
    autosave.saveNow();
    EXPECT_EQ(dir.read("NEWS.INI"), "misc.test Y 10 6\r\n");
    EXPECT_FALSE(session.modified());
}

} // namespace
