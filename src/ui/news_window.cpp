#include "ui/news_window.h"

#include <QCloseEvent>

#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "ui/article_viewer.h"
#include "ui/choose_viewer_font.h"
#include "ui/reader_list_box.h"
#include "ui/subscribe_dialog.h"
#include "ui/viewer_display.h"

NewsWindow::NewsWindow(MdiFrame& frame)
    : ReaderWindow(frame, "News")
    , m_connection(std::make_unique<Connection>())
    , m_session(std::make_unique<NewsSession>(*m_connection))
{
    addButton(105, "Skip all");
    addButton(106, "Post");
    addButton(107, "Follow");
    addButton(108, "Reply");
    addButton(109, "Archive");
    for (int16_t command : { 105, 304, 305, 512 })
        GrayedCommands.add(command);
    makeViewerFont();
    onCommand(SubscribeCommand, [this] { subscribeCommand(); });
    onCommand(ThreadsByReferencesCommand, [this] { threadsByReferencesCommand(); });
}

NewsWindow::~NewsWindow()
{
    // The abort hook is this window's; it goes with it.
    setAbortHook({});
    // The session goes before the connection it refers to.
    m_session.reset();
    m_connection.reset();
}

void NewsWindow::setupWindow()
{
    ItemsPane->setTabStops({ 120, 140 });
    if (!settings().newsIniPath.empty())
        m_session->loadReadState(settings().newsIniPath);
    setAbortHook([] { return AbortRequested; });
    frame().checkMenuItem(ThreadsByReferencesCommand, threadsByReferences());

    GroupRefList& subscribed = m_session->subscribedGroups();
    for (int i = 0; i < subscribed.count(); ++i) {
        if (GroupsPane->addString(subscribed.at(i).name()) < 0) {
            reportError("Unable to display all subscribed news groups. Display Truncated");
            // Only taken out of the subscribed list; allGroups keeps them.
            while (subscribed.count() > i)
                subscribed.removeAt(subscribed.count() - 1);
            break;
        }
    }
    SetViewMode(false);
}

void NewsWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

void NewsWindow::OpenNews()
{
    NewsSession::OpenResult result = m_session->open();
    if (result.ok) {
        StatusLine->setText(result.text);
    } else {
        // The progress texts of the attempt go; the window stays usable.
        StatusLine->setText("");
        reportError("Unable to open NNTP");
    }
}

void NewsWindow::CloseNews()
{
    StatusLine->setText(m_session->close());
}

void NewsWindow::pollConnection()
{
    m_connection->poll();
}

bool NewsWindow::readStateModified() const
{
    return m_session->modified();
}

void NewsWindow::saveReadState(const std::string& path)
{
    m_session->saveReadState(path);
}

void NewsWindow::focusGroupList()
{
    GroupsPane->setFocus();
    if (GroupsPane->count() == 0)
        return;
    GroupsPane->SetSelIndex(0);
    // The selection and the current group agree, so Return on it scans it.
    GroupChanged();
}

void NewsWindow::GroupChanged()
{
    ItemsPane->clearStrings();
    ArticlePane->Clear();
    StatusLine->setText("");
    CounterField->setText("");
    std::string name = GroupsPane->stringAt(GroupsPane->selIndex());
    if (name.size() > 255)
        name.resize(255);
    m_session->selectGroup(m_session->subscribedGroups().indexOf(name));
}

void NewsWindow::FillItems(bool rescan)
{
    if (!m_session->currentGroup())
        return;
    if (rescan) {
        m_session->scanGroup();
        if (threadsByReferences())
            m_session->threadArticles(ThreadBy::References);
    }
    ItemsPane->clearStrings();
    ArticleIndex& articles = m_session->articles();
    for (int i = 0; i < articles.count(); ++i) {
        std::string line = m_session->formatArticleLine(i, settings().titleFormat, ItemLineLimit, AuthorWidth);
        if (ItemsPane->addString(line) < 0) {
            reportError("Unable to display all news items.  Truncating list");
            // List indexes and session indexes must stay equal.
            while (articles.count() > i)
                articles.removeItem(&articles.at(articles.count() - 1));
            break;
        }
    }
    if (ItemsPane->count() == 0) {
        GroupsPane->setFocus();
    } else {
        ItemsPane->SetSelIndex(0);
        ItemsPane->setFocus();
        ItemChanged();
    }
}

void NewsWindow::ItemChanged()
{
    if (!m_session->currentGroup())
        return;
    m_session->selectArticle(ItemsPane->selIndex());
    showArticleStatus();
}

void NewsWindow::showArticleStatus()
{
    const ArticleItem* article = m_session->currentArticle();
    if (!article)
        return;
    StatusLine->setText("  " + article->subject + ", by " + article->author + ",  " + article->date);
    CounterField->setText(std::to_string(ItemsPane->selIndex() + 1) + " of " + std::to_string(ItemsPane->count()));
}

void NewsWindow::refreshItemLine()
{
    const int index = ItemsPane->selIndex();
    if (index < 0 || index >= ItemsPane->count())
        return;
    std::string line = m_session->formatArticleLine(index, settings().titleFormat, ItemLineLimit, AuthorWidth);
    ItemsPane->insertString(index, line);
    ItemsPane->deleteString(index + 1);
    // The selection stays on the article whose line was replaced.
    ItemsPane->SetSelIndex(index);
}

void NewsWindow::OpenItem()
{
    ItemChanged();
    if (m_session->currentArticle()) {
        const Settings& s = settings();
        showBusy("Loading article", false);
        m_session->fetchArticle(s.wordWrap ? Wrap::On : Wrap::Off, s.fullHeaders ? Headers::Full : Headers::Short,
            s.rot13 ? Rot13::On : Rot13::Off, ArticleWidth);
        hideBusy();
        m_session->markArticle(ItemsPane->selIndex(), true);
        refreshItemLine();
        showArticleStatus();
    }
    ArticlePane->SetLines(&m_session->articleText());
    if (!Viewing)
        SetViewMode(true);
    ArticlePane->setFocus();
}

void NewsWindow::CycleFormat()
{
    int16_t& format = settings().titleFormat;
    format = int16_t(format % 4 + 1);
}

bool NewsWindow::threadsByReferences()
{
    return (settings().options & ThreadsByReferencesOption) != 0;
}

void NewsWindow::threadsByReferencesCommand()
{
    settings().options ^= ThreadsByReferencesOption;
    const bool on = threadsByReferences();
    frame().checkMenuItem(ThreadsByReferencesCommand, on);
    if (m_session->articles().empty())
        return;
    // The message IDs and References may have to be asked for first.
    showBusy("Scanning group", true);
    m_session->threadArticles(on ? ThreadBy::References : ThreadBy::Subject);
    hideBusy();
    SetViewMode(false);
    FillItems(false);
    focusAfterBusy();
}

void NewsWindow::subscribeCommand()
{
    bool showNewGroups = m_session->refreshGroupList();
    SubscribeDialog dialog(&frame(), "Subscribe_dlg", *this, showNewGroups);
    dialog.execute();
}

void installNewsWindow(ReaderWindowFactories& windows)
{
    windows.news = [](ReaderFrame& frame) { return std::make_unique<NewsWindow>(frame.mdiFrame()); };
    windows.font = [](ReaderFrame& frame) {
        auto* news = dynamic_cast<NewsWindow*>(frame.newsWindow());
        if (!news || !ChooseViewerFont(news->ArticlePane))
            return;
        // The mail window's pane takes the same font.
        if (auto* mail = dynamic_cast<ReaderWindow*>(frame.mailWindow())) {
            mail->ArticlePane->UpdateMetrics(true);
            mail->ArticlePane->Invalidate();
        }
    };
}
