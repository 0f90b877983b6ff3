/*
 * Checks where trace lines end up, and that the application object runs from its first window to a
 * normal exit. The trace test points the trace at a destination, writes one line, closes it and
 * then looks in the file or the text window. The application test plugs in a fake news window
 * whose idle poll closes the frame, which ends the event loop.
 */
#include <QApplication>
#include <QTimer>

#include "app/frame_fixture.h"
#include "app/program_entry.h"
#include "framework/text_window.h"
#include "net/protocol_trace.h"

namespace {

// Closing leaves the deletion to a posted event, and no event loop is running here to handle it.
// It is sent by hand, so the next row does not find the old window still open.
void closeTextWindow()
{
    if (TextWindow* window = TextWindow::opened()) {
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(FrameFixture, TraceGoesToTheFileOrElseTheTextWindow)
{
    struct Row {
        const char* name;
        std::string dbfile;
        bool toFile;
    };
    const Row rows[] = {
        { "file", dir.file("trace.log"), true },
        { "file that cannot be created", dir.file("missing/trace.log"), false },
        { "no file", "", false },
    };
    for (const Row& row : rows) {
        closeTextWindow();
        settings().dbfile = row.dbfile;
        pointTraceAtDestination(settings());
        writeTraceDestination("S: 200 news.test.lan ready");
        // The file is closed before it is read, so the line has left any buffer. Removing the sink
        // keeps the trace of later tests from going to this destination.
        closeTraceFile();
        setTraceSink({});
        TextWindow* window = TextWindow::opened();
        if (row.toFile) {
            EXPECT_EQ(dir.read("trace.log"), "S: 200 news.test.lan ready\n") << row.name;
            EXPECT_EQ(window, nullptr) << row.name;
        } else {
            ASSERT_NE(window, nullptr) << row.name;
            EXPECT_EQ(window->toPlainText(), "S: 200 news.test.lan ready") << row.name;
        }
    }
    closeTextWindow();
}

TEST_F(FrameFixture, ApplicationPollsTheNewsConnectionWhenIdleAndEndsWithTheFrame)
{
    ReaderWindowFactories windows;
    // The returned pointer owns the window; the fixture keeps a plain pointer to it for the checks
    // at the end.
    windows.news = [this](ReaderFrame& owner) {
        auto window = std::make_unique<FakeNewsWindow>(owner, log);
        news = window.get();
        // Once the start-up has run, the first idle poll ends the program.
        window->onPoll = [this] {
            // Polls may come before the start-up is complete, so they are ignored until the group
            // list has the focus. The close goes through a zero timer, so it runs from the event
            // loop and not inside the poll of the window it shuts down.
            if (contains("focusGroupList") && mainFrame()->isVisible())
                QTimer::singleShot(0, mainFrame(), [] { mainFrame()->close(); });
        };
        return window;
    };
    FrameServices services;
    services.startNetwork = [this] { log.push_back("startNetwork"); };
    CorvaneApplication application(windows, services);
    QTimer guard;
    guard.setSingleShot(true);
    // If the poll never comes, the loop would run for ever. After ten seconds this ends it with
    // 99, and the check for 0 fails.
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(10000);
    EXPECT_EQ(application.run(), 0);
    ASSERT_NE(mainFrame(), nullptr);
    EXPECT_TRUE(mainFrame()->closed());
    EXPECT_GE(news->polls, 1);
    EXPECT_TRUE(contains("CloseNews(disabled,busy:Disconnecting)"));
}

} // namespace
