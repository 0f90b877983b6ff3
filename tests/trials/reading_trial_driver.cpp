// The news window reading a group by keys against the stack's news server, in
// a process of its own so that the reading trial can kill it with SIGKILL at
// any moment and then compare NEWS.INI with the marks that were made.
//
//   corvane_reading_trial_driver DIR GROUP PERIOD_MS
//
// DIR/NEWS.INI names GROUP; the driver connects (nntp-host from
// CORVANE_NNTP_HOST), opens the group with Return, sets the read-state save
// period to PERIOD_MS, prints "ready" and then reads with Page Down, one key
// at a time from the event loop as a user's keys come (a key every 5 ms). Every article that a
// key opened (and so marked read) is appended to DIR/marks.log as "number
// microseconds-since-ready" with one write each, so the log survives the
// kill. Exit status 0 when the group was read to its end, 3 when the
// preparation failed.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "framework/static_text.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "resources/program_resources.h"
#include "settings/settings.h"
#include "support/news_window_fixture.h"
#include "ui/article_viewer.h"
#include "ui/news_window.h"
#include "ui/read_state_autosave.h"
#include "ui/reader_list_box.h"

namespace {

using Clock = std::chrono::steady_clock;

// Between keys: far quicker than anyone reads, yet the group lasts longer
// than the trial's kill window.
constexpr std::chrono::milliseconds KeyInterval { 5 };

int fail(const char* why)
{
    std::fprintf(stderr, "reading driver: %s\n", why);
    return 3;
}

class Reader {
public:
    Reader(NewsWindow& news, int log, Clock::time_point ready)
        : m_news(news)
        , m_log(log)
        , m_ready(ready)
    {
    }

    // One key, then back to the event loop, which runs the timers between
    // keys as it does between a user's.
    void nextKey()
    {
        if (!m_news.Viewing) {
            QApplication::exit(0); // the group has been read to its end
            return;
        }
        const int before = m_news.ItemsPane->selIndex();
        QTest::keyClick(m_news.ArticlePane, Qt::Key_PageDown);
        const int after = m_news.ItemsPane->selIndex();
        if (after != before && m_news.session().isArticleRead(after))
            logMark(m_news.session().articleNumber(after));
        QTimer::singleShot(KeyInterval, [this] { nextKey(); });
    }

    void logMark(int32_t number)
    {
        const auto micro = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - m_ready).count();
        const std::string line = std::to_string(number) + " " + std::to_string(micro) + "\n";
        (void)::write(m_log, line.data(), line.size());
    }

private:
    NewsWindow& m_news;
    int m_log;
    Clock::time_point m_ready;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return fail("usage: corvane_reading_trial_driver DIR GROUP PERIOD_MS");
    const std::string dir = std::string(argv[1]) + "/";
    const std::string group = argv[2];
    const int period = std::atoi(argv[3]);
    const char* host = std::getenv("CORVANE_NNTP_HOST");
    if (!host || period <= 0)
        return fail("no news host or no period");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    installProgramResources();
    setPumpHook([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    setErrorHook([](const std::string& text) { std::fprintf(stderr, "reading driver: error: %s\n", text.c_str()); });

    Settings& s = settings();
    resetSettings(s);
    s.maildir = dir;
    s.newsPrmPath = dir + "NEWS.PRM";
    s.newsIniPath = dir + "NEWS.INI";
    s.newsIniSavePath = dir + "NEWS.INI";
    s.nntpHost = host;
    // The whole unread tail, without the question of a large group.
    s.scanAskAbove = 0;

    NewsWindowFixture window;
    window.showNewsWindow();
    NewsWindow* news = window.news;
    news->OpenNews();
    if (news->StatusLine->text().substr(0, 4) != "200 ")
        return fail("no connection to the news server");
    news->focusGroupList();
    if (news->GroupsPane->stringAt(news->GroupsPane->selIndex()) != group)
        return fail("the group is not the first subscribed one");
    QTest::keyClick(news->GroupsPane, Qt::Key_Return);
    if (news->ItemsPane->count() < 2)
        return fail("the group lists no articles");
    // The first article, opened with Return; Page Down reads on from there.
    QTest::keyClick(news->ItemsPane, Qt::Key_Return);
    if (!news->Viewing)
        return fail("Return did not open the first article");
    news->autosave().setPeriod(std::chrono::milliseconds(period));

    const int log = ::open((dir + "marks.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return fail("cannot create marks.log");
    // The clock starts before "ready" is seen, so no mark looks older than
    // it is to the trial.
    const Clock::time_point ready = Clock::now();
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    Reader reader(*news, log, ready);
    // The first article was marked before the clock started: it counts as
    // marked at once.
    reader.logMark(news->session().articleNumber(0));
    QTimer::singleShot(0, [&reader] { reader.nextKey(); });
    const int result = QApplication::exec();
    ::close(log);
    window.removeNewsWindow();
    return result;
}
