#pragma once
// A frame with the news window, put up as the main frame puts one up, for the
// news window tests, the scan benchmark and the reading trial's driver. The
// settings (the news host among them), EXCELAN and the hooks are the
// caller's, set before showNewsWindow().
#include <QApplication>
#include <string>
#include <vector>

#include "framework/mdi_frame.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

class NewsWindowFixture {
public:
    NewsWindowFixture() = default;
    NewsWindowFixture(const NewsWindowFixture&) = delete;
    NewsWindowFixture& operator=(const NewsWindowFixture&) = delete;
    // A window still up goes without its QUIT, as a killed program's does.
    ~NewsWindowFixture() { removeNewsWindow(); }

    // Builds the frame and its news window and puts them on the screen,
    // unconnected (news->OpenNews() connects); the socket layer is ready from
    // here on, with a resolver that reads EXCELAN afresh.
    void showNewsWindow()
    {
        resetResolverState();
        setSocketLayerReady(true);
        frame = new MdiFrame("Corvane News Reader", "News_menu");
        frame->resize(FrameWidth, FrameHeight);
        news = new NewsWindow(*frame);
        frame->addChild(news, true);
        frame->show();
        QApplication::setActiveWindow(frame);
        QCoreApplication::processEvents();
    }

    // Ends the session (QUIT) and takes the frame down.
    void closeNewsWindow()
    {
        if (news)
            news->CloseNews();
        removeNewsWindow();
    }

    // Takes the frame down as it is, for a caller that has ended the session
    // itself; the socket layer is no longer ready.
    void removeNewsWindow()
    {
        delete frame;
        frame = nullptr;
        news = nullptr;
        setSocketLayerReady(false);
        resetResolverState();
    }

    // Subscribes without the dialog, as the dialog would.
    void subscribe(const std::string& name)
    {
        news->session().refreshGroupList();
        news->session().setSubscribed(name, true);
        news->GroupsPane->addString(name);
    }
    // Selects a listed group, as a click in the groups pane does.
    void selectGroup(const std::string& name)
    {
        news->GroupsPane->SetSelIndex(news->GroupsPane->selectString(name));
        news->GroupChanged();
    }
    // Subscribes, selects and scans.
    void openGroup(const std::string& name)
    {
        subscribe(name);
        selectGroup(name);
        news->OpenGroup();
    }

    // As the real busy dialog does, the frame is disabled while it shows; the
    // captions go to `captions`.
    void disableFrameWhileBusy(std::vector<std::string>& captions)
    {
        setBusyHooks(
            [this, &captions](const std::string& caption, bool) {
                captions.push_back(caption);
                frame->enableWindow(false);
            },
            [this] { frame->enableWindow(true); });
    }

    MdiFrame* frame = nullptr;
    NewsWindow* news = nullptr; // owned by the frame's client area

private:
    static constexpr int FrameWidth = 800;
    static constexpr int FrameHeight = 600;
};
