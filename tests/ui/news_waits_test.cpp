// The news window's waits, offscreen, with the real busy dialog: with the
// news server gone and the name server unreachable (EXCELAN's RESOLV.CFG
// names 127.0.0.9, where nothing listens), opening an article shows Cancel,
// the look-up and connect end within the configured time-out or at Cancel,
// and the article that never came stays unread.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "framework/busy_dialog.h"
#include "framework/mdi_frame.h"
#include "framework/message_table.h"
#include "gui_app.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/nntp_capabilities.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/operation_busy_dialog.h"
#include "ui/reader_list_box.h"

namespace {

const std::string Ready = "S: 200 news.test.lan InterNetNews NNRP server ready (posting ok)\nC: MODE READER\n"
                          "S: 200 news.test.lan ready (posting ok)\n"
    + CapabilitiesWithoutCompress;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class NewsWaits : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        resetSettings(settings());
        settings().maildir = dir.path();
        dir.write("TCP/RESOLV.CFG", "domain test.lan\nnameserver 127.0.0.9\n");
        setenv("EXCELAN", dir.path().c_str(), 1);
        resetResolverState();
        startNetwork();
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
        // As the main frame does: the real busy dialog.
        setBusyHooks(
            [this](const std::string& caption, bool abortable) {
                busy.reset();
                busy = makeOperationBusyDialog(frame, caption, abortable);
                QWidget* cancel = busy->control(IDCANCEL);
                shown.push_back(caption + (cancel && cancel->isVisibleTo(busy.get()) ? " [Cancel]" : ""));
                if (onShow)
                    onShow();
            },
            [this] { busy.reset(); });
        frame = new MdiFrame("Corvane News Reader", "News_menu");
        news = new NewsWindow(*frame);
        frame->addChild(news, true);
        frame->show();
    }
    void TearDown() override
    {
        busy.reset();
        news->CloseNews();
        delete frame;
        setErrorHook({});
        setPumpHook({});
        setBusyHooks({}, {});
        setAbortHook({});
        setSocketLayerReady(false);
        resetResolverState();
        resetSettings(settings());
    }

    // Opens the session on a server that then goes away, with one article
    // listed and selected; the next command must connect again, and finds
    // neither the name server nor the news server.
    void listOneArticleOnAServerThatGoesAway(ScriptedServer& server, const RefusingPort& refusing)
    {
        settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
        ASSERT_TRUE(news->OpenNews());
        settings().nntpHost = "news:" + std::to_string(refusing.port());
        NewsSession& session = news->session();
        auto group = std::make_unique<GroupEntry>("misc.test");
        group->setSubscribed(true);
        GroupEntry* raw = group.get();
        ASSERT_TRUE(session.allGroups().insert(group));
        ASSERT_TRUE(session.subscribedGroups().insert(raw));
        // Listed by a scan: unread.
        raw->ensureReadState().readTo = 100;
        ASSERT_TRUE(raw->readState()->unread.add(100));
        session.selectGroup(0);
        auto item = std::make_unique<ArticleItem>();
        item->number = 100;
        item->subject = "never comes";
        session.articles().insert(item);
        news->ItemsPane->addString("  never comes");
        news->ItemsPane->SetSelIndex(0);
    }

    TempDir dir;
    MdiFrame* frame = nullptr;
    NewsWindow* news = nullptr; // owned by the frame's client area
    std::unique_ptr<BusyDialog> busy;
    std::function<void()> onShow;
    std::vector<std::string> shown, errors;
};

TEST_F(NewsWaits, TheLookUpEndsWithinTheTimeOutWithCancelShownAndTheArticleStaysUnread)
{
    ScriptedServer server(Ready + "-- close\n");
    const RefusingPort refusing;
    listOneArticleOnAServerThatGoesAway(server, refusing);
    settings().timeout = 2;
    shown.clear();
    const auto start = std::chrono::steady_clock::now();
    news->OpenItem();
    const double took = secondsSince(start);
    EXPECT_LT(took, settings().timeout + 1.5) << "one wait of the time-out for the whole look-up";
    EXPECT_EQ(shown, std::vector<std::string> { "Loading article [Cancel]" });
    EXPECT_FALSE(news->session().isArticleRead(0)) << "the article never came";
    EXPECT_EQ(errors, std::vector<std::string> { ReplyServerLost }) << "one report for the whole attempt";
    EXPECT_EQ(server.problems(), "");
}

TEST_F(NewsWaits, CancelEndsTheLookUpAtOnce)
{
    ScriptedServer server(Ready + "-- close\n");
    const RefusingPort refusing;
    listOneArticleOnAServerThatGoesAway(server, refusing);
    ASSERT_GE(settings().timeout, 60);
    shown.clear();
    // Cancel is pressed a moment after the dialog came up.
    onShow = [this] {
        QTimer::singleShot(300, frame, [this] {
            if (auto* cancel = busy ? qobject_cast<QAbstractButton*>(busy->control(IDCANCEL)) : nullptr)
                cancel->click();
        });
    };
    const auto start = std::chrono::steady_clock::now();
    news->OpenItem();
    EXPECT_LT(secondsSince(start), 3.0);
    EXPECT_EQ(shown, std::vector<std::string> { "Loading article [Cancel]" });
    EXPECT_FALSE(news->session().isArticleRead(0));
    EXPECT_EQ(server.problems(), "");
}

} // namespace
