/*
 * Gives each test a main frame that needs neither network nor user: SetUp points the shared
 * settings into a temporary directory, makeFrame builds the frame around a logging news window,
 * and startUp shows it and waits out the connection. The answerer and the news window write to one
 * log, so dialogs and calls stand there in the order they happened.
 */
#pragma once
// A main frame with a fake news window, settings in a temporary directory and
// a user who answers the About box.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/fake_news_window.h"
#include "app/main_frame.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"

class FrameFixture : public testing::Test {
protected:
    void SetUp() override
    {
        Settings& s = settings();
        resetSettings(s);
        s.programDir = dir.path();
        s.maildir = dir.path();
        s.newsPrmPath = dir.file("NEWS.PRM");
        s.newsIniPath = dir.file("NEWS.INI");
        s.newsIniSavePath = dir.file("NEWS.INI");
        answerer.answer("Corvane", DialogAnswerer::pressMessageBoxButton("OK"));
    }

    void TearDown() override
    {
        // The frame goes first, so that its destruction still sees the test's settings.
        frame.reset();
        resetSettings(settings());
    }

    void makeFrame(bool withNewsWindow = true)
    {
        ReaderWindowFactories windows;
        if (withNewsWindow) {
            windows.news = [this](ReaderFrame& owner) {
                auto window = std::make_unique<FakeNewsWindow>(owner, log);
                // Dangles once the frame is reset.
                news = window.get();
                return window;
            };
        }
        FrameServices services;
        services.startNetwork = [this] { log.push_back("startNetwork"); };
        frame = std::make_unique<MainFrame>(windows, services);
    }

    // Shows the frame and runs the posted start-up connection to its end.
    void startUp(bool maximized = false)
    {
        if (!frame)
            makeFrame();
        if (maximized)
            frame->showMaximized();
        else
            frame->show();
        // The entry is written while the frame is still disabled, so both conditions are needed.
        // An entry left from an earlier start would end the wait at once: clear the log between
        // two starts.
        ASSERT_TRUE(runUntil([this] { return contains("dialog:Connecting") && frame->isWindowEnabled(); }));
        QCoreApplication::processEvents();
    }

    // Runs the event loop until done() holds; false after five seconds.
    static bool runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000)
                return false;
            // The 20 ms bound keeps a steady stream of events from holding off done() and the time
            // limit.
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        }
        return true;
    }

    bool contains(const std::string& entry) const
    {
        for (const std::string& line : log) {
            if (line == entry)
                return true;
        }
        return false;
    }

    TempDir dir;
    std::vector<std::string> log;
    DialogAnswerer answerer { log };
    std::unique_ptr<MainFrame> frame;
    FakeNewsWindow* news = nullptr; // owned by the frame
};
