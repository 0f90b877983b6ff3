/*
 * Shows the subscribed news groups and their articles and carries out the news commands through
 * one session on one connection. GroupChanged makes a group current, FillItems scans and lists it,
 * ItemChanged selects an article and OpenItem fetches it, each relying on the step before. Groups
 * are matched to the session by name, but article rows and session indexes are the same numbers
 * and have to stay so. The pane is given the session's own article text, which reply, save and
 * print use too. Read marks are saved when a group is left or scanned and after commands that
 * change the set of groups.
 */
#include "ui/news_window.h"

#include <QCloseEvent>

#include "framework/mdi_frame.h"
#include "framework/message_box.h"
#include "framework/static_text.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/article_status.h"
#include "news/follow_up.h"
#include "news/news_session.h"
#include "news/score_rule_text.h"
#include "settings/settings.h"
#include "text/textutil.h"
#include "ui/archive_articles.h"
#include "ui/archive_folders.h"
#include "ui/article_printout.h"
#include "ui/article_viewer.h"
#include "ui/choose_viewer_font.h"
#include "ui/kept_drafts.h"
#include "ui/mail_dialog.h"
#include "ui/newest_first_dialog.h"
#include "ui/post_dialog.h"
#include "ui/read_state_autosave.h"
#include "ui/reader_list_box.h"
#include "ui/save_article.h"
#include "ui/save_attachments.h"
#include "ui/subscribe_dialog.h"
#include "ui/viewer_display.h"

// The session is built on the connection and the autosave on the session. Members are initialised
// in the order the class declares them, not in the order of this list, so the declarations have to
// keep the same sequence. The destructor takes the three down in reverse.
NewsWindow::NewsWindow(MdiFrame& frame)
    : ReaderWindow(frame, "News")
    , m_connection(std::make_unique<Connection>())
    , m_session(std::make_unique<NewsSession>(*m_connection))
    , m_autosave(std::make_unique<ReadStateAutosave>(*m_session))
{
    addButton(NewsButton::SkipAll, "Skip all");
    addButton(NewsButton::Post, "Post");
    addButton(NewsButton::Follow, "Follow");
    addButton(NewsButton::Reply, "Reply");
    addButton(NewsButton::Archive, "Archive");
    // These commands have no handler in bindCommands, as they work on mail folders; a handler
    // added there has to be matched by a change here.
    for (int16_t command : { Command::FetchMail, Command::InsertFolder, Command::DeleteFolder, Command::DeleteArticle })
        GrayedCommands.add(command);
    makeViewerFont();
    bindCommands();
}

void NewsWindow::bindCommands()
{
    onCommand(Command::Reconnect, [this] { reconnectCommand(); });
    onCommand(Command::Copy, [this] { ArticlePane->CopySelection(); });
    onCommand(Command::ZapAll, [this] { zapCommand(); });
    onCommand(Command::DiscardUnsubscribed, [this] { discardCommand(); });
    onCommand(Command::ReadAll, [this] { markAllReadCommand(); });
    onCommand(Command::UnreadAll, [this] { unreadCommand(-1); });
    onCommand(Command::UnreadTwenty, [this] { unreadCommand(20); });
    onCommand(Command::UnreadTen, [this] { unreadCommand(10); });
    onCommand(Command::Subscribe, [this] { subscribeCommand(); });
    onCommand(Command::ThreadsByReferences, [this] { threadsByReferencesCommand(); });
    onCommand(Command::Unsubscribe, [this] { unsubscribeCommand(); });
    onCommand(Command::CatchUp, [this] { catchUpCommand(); });
    onCommand(Command::SkipAll, [this] { skipAllCommand(); });
    onCommand(Command::Reply, [this] { mailCommand(MailDialog::Reply); });
    onCommand(Command::Mail, [this] { mailCommand(MailDialog::Mail); });
    onCommand(Command::Forward, [this] { mailCommand(MailDialog::Forward); });
    onCommand(Command::Post, [this] { postCommand(); });
    onCommand(Command::Follow, [this] { followCommand(); });
    onCommand(Command::CancelArticle, [this] { cancelCommand(); });
    onCommand(Command::Toggle, [this] { toggleCommand(); });
    onCommand(Command::Skip, [this] { skipCommand(); });
    onCommand(Command::SaveToFile, [this] { saveCommand(false); });
    onCommand(Command::AppendToFile, [this] { saveCommand(true); });
    onCommand(Command::Print, [this] { printCommand(); });
    // The mail window's Move command archives here, and so do the Archive button and Ctrl+V, which
    // send the same number.
    onCommand(Command::MoveArticle, [this] { archiveCommand(); });
    onCommand(Command::SaveAttachments, [this] { saveAttachmentsCommand(); });
    onCommand(Command::IgnoreThread, [this] { scoreCommand(ScoreAction::IgnoreThread); });
    onCommand(Command::WatchThread, [this] { scoreCommand(ScoreAction::WatchThread); });
    onCommand(Command::KillAuthor, [this] { scoreCommand(ScoreAction::KillAuthor); });
    onCommand(Command::ScoreSubject, [this] { scoreCommand(ScoreAction::ScoreSubject); });
    for (int option : { Command::FullHeaders, Command::WordWrap, Command::Rot13 })
        onCommand(option, [this, option] { viewOptionCommand(option); });

    // The buttons send the commands. They are bound as notifications: the
    // number of Skip all is also the mail window's Fetch mail, grayed here.
    const std::pair<int, int> buttons[] = { { NewsButton::SkipAll, Command::SkipAll },
        { NewsButton::Post, Command::Post }, { NewsButton::Follow, Command::Follow },
        { NewsButton::Reply, Command::Reply }, { NewsButton::Archive, Command::MoveArticle } };
    for (auto [button, command] : buttons)
        onNotify(button, Notify::Clicked, [this, command] { this->command(command); });
    // The accelerator keys arrive as commands of their own.
    const std::pair<int, int> keys[] = { { Command::KeyF5, Command::Toggle }, { Command::KeyCtrlT, Command::Toggle },
        { Command::KeyF6, Command::Skip }, { Command::KeyCtrlS, Command::Skip },
        { Command::KeyF7, ReaderControl::PrevButton }, { Command::KeyF8, ReaderControl::NextButton },
        { Command::KeyF9, ReaderControl::ViewButton }, { Command::KeyF10, ReaderControl::FormatButton },
        { Command::KeyCtrlU, Command::UnreadTwenty }, { Command::KeyCtrlP, Command::Post },
        { Command::KeyCtrlF, Command::Follow }, { Command::KeyCtrlM, Command::Mail },
        { Command::KeyCtrlR, Command::Reply }, { Command::KeyCtrlV, Command::MoveArticle } };
    for (auto [key, command] : keys)
        onCommand(key, [this, command] { this->command(command); });
}

NewsWindow::~NewsWindow()
{
    // The abort and scan question hooks are this window's; they go with it.
    setAbortHook({});
    setScanQuestionHook({});
    // The session goes before the connection it refers to.
    m_autosave.reset();
    m_session.reset();
    m_connection.reset();
}

void NewsWindow::setupWindow()
{
    ItemsPane->setTabStops({ 120, 140 });
    // Loaded before the group list is filled, because the rows below come from the session's
    // subscribed groups.
    if (!settings().newsIniPath.empty())
        m_session->loadReadState(settings().newsIniPath);
    // The hook reads AbortRequested anew at each call, so it sees a cancel that comes while the
    // session is working.
    setAbortHook([] { return AbortRequested; });
    setScanQuestionHook(askNewestFirstQuestion);
    frame().checkMenuItem(Command::ThreadsByReferences, threadsByReferences());

    GroupRefList& subscribed = m_session->subscribedGroups();
    for (int i = 0; i < subscribed.count(); ++i) {
        // If the row for group 300 of 500 cannot be added, groups 499 down to 300 leave the
        // subscribed list and 300 remain, as many as there are rows. Taking them from the end
        // leaves the indexes of the shown ones alone.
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
    // An ignored close event makes Qt keep the window open, so the user cannot close it by itself.
    event->ignore();
}

// Opens the session and tells whether that worked. A failure is reported here, so callers such as
// reconnectCommand can leave the result aside; a failure without a text shows no message.
bool NewsWindow::OpenNews()
{
    NewsSession::OpenResult result = m_session->open();
    if (result.ok) {
        StatusLine->setText(result.text);
        return true;
    }
    // The progress texts of the attempt go; the window stays usable.
    StatusLine->setText("");
    if (!result.failure.empty())
        reportError(result.failure);
    return false;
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
    // The focus goes to the list even when it is empty; only the selection needs a row.
    GroupsPane->setFocus();
    if (GroupsPane->count() == 0)
        return;
    GroupsPane->SetSelIndex(0);
    // The selection and the current group agree, so Return on it scans it.
    GroupChanged();
}

// The leading :: calls the free function. Without it the name would find this member, which hides
// the free one.
void NewsWindow::reopenDraft(const KeptDraft& draft)
{
    ::reopenDraft(&frame(), draft, m_session.get(), m_session->articleText());
}

void NewsWindow::openLink(const StartLink& link)
{
    switch (link.kind) {
    case StartLink::Kind::Group:
        openGroupLink(link.group);
        break;
    case StartLink::Kind::Article:
        showArticleLink(link.messageId);
        break;
    // The dialog also gets the text of the article now loaded, next to the fields taken from the
    // link.
    case StartLink::Kind::Mail: {
        MailDialog dialog(
            &frame(), "Mail_dlg", MailFields { link.to, link.cc, link.subject, link.body }, m_session->articleText());
        dialog.execute();
        break;
    }
    case StartLink::Kind::Refused:
        reportError(link.refusal);
        break;
    }
}

void NewsWindow::openGroupLink(const std::string& name)
{
    // If the session does not take the group, neither the list nor the current group changes.
    if (!m_session->subscribeForSession(name))
        return;
    // A group already listed keeps its row and is not added twice. If it is new and the list
    // cannot take it, the row is still negative and the command ends.
    int at = GroupsPane->indexOfString(name);
    if (at < 0)
        at = GroupsPane->addString(name);
    if (at < 0)
        return;
    SetViewMode(false);
    // The order matters: GroupChanged reads the selected row to make the group current, and
    // FillItems returns at once when there is no current group.
    GroupsPane->SetSelIndex(at);
    GroupChanged();
    OpenGroup();
}

// Fetches an article by its message ID, so no group has to be current and no row selected. An
// unknown ID gets its message here; any other outcome but Shown ends without touching the pane.
void NewsWindow::showArticleLink(const std::string& messageId)
{
    const Settings& s = settings();
    showBusy("Loading article", true);
    const NewsSession::Lookup found = m_session->fetchArticleById(messageId, s.wordWrap ? Wrap::On : Wrap::Off,
        s.fullHeaders ? Headers::Full : Headers::Short, s.rot13 ? Rot13::On : Rot13::Off, ArticleWidth);
    hideBusy();
    if (found == NewsSession::Lookup::Unknown) {
        messageBox(&frame(), "The news server has no article " + messageId, "Corvane", MB::Ok | MB::IconExclamation);
        return;
    }
    if (found != NewsSession::Lookup::Shown)
        return;
    ArticlePane->SetLines(&m_session->articleText());
    showArticlePane();
}

// Makes the selected row's group current in the session. The marks of the group being left are
// saved while it is still current, and the pane is cleared before the switch because it was given
// a pointer to the session's article text. The articles are not listed here; FillItems does that.
void NewsWindow::GroupChanged()
{
    // Leaving a group: its marks go to disk.
    if (m_session->currentGroup())
        m_autosave->saveNow();
    ItemsPane->clearStrings();
    ArticlePane->Clear();
    StatusLine->setText("");
    CounterField->setText("");
    std::string name = GroupsPane->stringAt(GroupsPane->selIndex());
    if (name.size() > 255)
        name.resize(255);
    // The group is looked up by name, so the rows need not stand in the order of the session's
    // list.
    m_session->selectGroup(m_session->subscribedGroups().indexOf(name));
}

// With rescan the session scans the group anew; without it the articles it already holds are
// listed again, which is enough after a change of order.
void NewsWindow::FillItems(bool rescan)
{
    if (!m_session->currentGroup())
        return;
    if (rescan) {
        m_session->scanGroup();
        // Only threading by References needs this extra step; with the option off, the order left
        // by the scan stands.
        if (threadsByReferences())
            m_session->threadArticles(ThreadBy::References);
        // The scan can change read marks, as when the user has the older articles marked read, so
        // they are saved at once.
        m_autosave->saveNow();
    }
    ItemsPane->clearStrings();
    // A reference to the session's own index, so the removal below shortens what the session holds
    // and not a copy.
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
    selectFirstItem();
}

void NewsWindow::ItemChanged()
{
    // Without a current group a row stands for no article, and the status line stays as it is.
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
    StatusLine->setText(articleStatusText(*article));
    showItemCounter();
}

// Replaces the selected row's line by one made from the session's present state, so a mark has to
// be changed before this is called. For row 3 the new line goes in at 3 and the old one, pushed to
// 4, is deleted.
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

// Fetches the selected article and shows it. A whole article is marked read, one cut off is shown
// with a notice and stays unread, and a failed one leaves the list in view if it was. Without a
// current article nothing is fetched, and the pane gets whatever text the session holds.
void NewsWindow::OpenItem()
{
    ItemChanged();
    bool failed = false;
    if (m_session->currentArticle()) {
        // The view options are read at each fetch, which is why viewOptionCommand only has to open
        // the article again for a change to show.
        const Settings& s = settings();
        // The look-up and the connect a lost connection needs first can be
        // cancelled.
        showBusy("Loading article", true);
        const NewsSession::Fetched fetched = m_session->fetchArticle(s.wordWrap ? Wrap::On : Wrap::Off,
            s.fullHeaders ? Headers::Full : Headers::Short, s.rot13 ? Rot13::On : Rot13::Off, ArticleWidth);
        hideBusy();
        // Read only once the user has seen it whole: an article that never
        // came, or came cut off, stays unread.
        if (fetched == NewsSession::Fetched::Whole) {
            // The mark is set before the row is made again, since the new line is built from it.
            m_session->markArticle(ItemsPane->selIndex(), true);
            refreshItemLine();
        }
        // The usual status comes first; for an article cut off, the notice then replaces it.
        showArticleStatus();
        if (fetched == NewsSession::Fetched::CutOff)
            StatusLine->setText(ArticleCutOffNotice);
        failed = fetched == NewsSession::Fetched::Failed;
    }
    ArticlePane->SetLines(&m_session->articleText());
    // Nothing came (reported): the list stays, and view mode does not ask
    // again for the empty article at once.
    if (failed && !Viewing)
        return;
    if (!Viewing)
        SetViewMode(true);
    ArticlePane->setFocus();
}

void NewsWindow::CycleFormat()
{
    int16_t& format = settings().titleFormat;
    // Steps through 1, 2, 3, 4 and back to 1: 3 % 4 + 1 is 4, and 4 % 4 + 1 is 1. A stored 0
    // becomes 1. Only the setting changes here; the rows take the new format when their lines are
    // next built.
    format = int16_t(format % 4 + 1);
}

bool NewsWindow::threadsByReferences()
{
    return (settings().options & ThreadsByReferencesOption) != 0;
}

void NewsWindow::threadsByReferencesCommand()
{
    // The exclusive or flips this one bit and leaves the other options as they were.
    settings().options ^= ThreadsByReferencesOption;
    const bool on = threadsByReferences();
    frame().checkMenuItem(Command::ThreadsByReferences, on);
    // With no articles at hand only the setting and the menu mark change; FillItems goes by the
    // setting at the next scan.
    if (m_session->articles().empty())
        return;
    // The message IDs and References may have to be asked for first.
    showBusy("Scanning group", true);
    m_session->threadArticles(on ? ThreadBy::References : ThreadBy::Subject);
    hideBusy();
    SetViewMode(false);
    // No rescan: the session's articles have just been put into their new order and only need
    // listing.
    FillItems(false);
    focusAfterBusy();
}

void NewsWindow::subscribeCommand()
{
    // Done before the dialog is made, because the answer decides whether it shows the new groups.
    bool showNewGroups = m_session->refreshGroupList();
    SubscribeDialog dialog(&frame(), "Subscribe_dlg", *this, showNewGroups);
    dialog.execute();
    // Saved whichever way the dialog was left.
    m_autosave->saveNow();
}

// Each caller clears ItemsPane as well, since its rows would otherwise stand for articles the
// index no longer holds.
void NewsWindow::emptyArticleIndex()
{
    // Selecting the current group again empties its index and article text.
    m_session->selectGroup(m_session->currentGroupIndex());
}

// An article already loaded is used as it is. Otherwise OpenItem runs with all it does, so saving
// or printing an unread article from the list also shows it and, if it came whole, marks it read.
// The result is false when no text came.
bool NewsWindow::loadArticleIfEmpty()
{
    if (m_session->articleText().empty() && ItemsPane->selIndex() >= 0 && ItemsPane->selIndex() < ItemsPane->count())
        OpenItem();
    return !m_session->articleText().empty();
}

// Drops the listed articles and the shown text, then closes and opens the session again. The
// current group stays selected, so it can be opened again afterwards.
void NewsWindow::reconnectCommand()
{
    SetViewMode(false);
    ItemsPane->clearStrings();
    emptyArticleIndex();
    ArticlePane->Clear();
    showBusy("Reconnecting", true);
    CloseNews();
    OpenNews();
    hideBusy();
    focusAfterBusy();
}

void NewsWindow::zapCommand()
{
    if (messageBox(
            &frame(), "Do you really want to zap (delete) all news groups?", "Zap Groups", MB::YesNo | MB::IconWarning)
        != ID::Yes)
        return;
    // Run while the rows still exist: it saves the marks and empties the lists and the pane. It
    // also makes the selected group current again, so the session is set to no group once the
    // groups are gone.
    GroupChanged();
    GroupsPane->clearStrings();
    m_session->zapSubscribed();
    // No current group is left, and no article index of one.
    m_session->selectGroup(-1);
    m_autosave->saveNow();
}

void NewsWindow::discardCommand()
{
    if (messageBox(&frame(), "Do you really want to discard all unsubscribed news groups?",
            "Discard Unsubscribed Groups", MB::YesNo | MB::IconWarning)
        != ID::Yes)
        return;
    // GroupsPane needs no change, because its rows are subscribed groups only.
    m_session->discardUnsubscribed();
    m_autosave->saveNow();
}

void NewsWindow::markAllReadCommand()
{
    if (!m_session->currentGroup())
        return;
    // The articles are marked before the index is emptied, while the session still holds them.
    m_session->markAllRead();
    emptyArticleIndex();
    SetViewMode(false);
    ItemsPane->clearStrings();
    ArticlePane->Clear();
}

// Unread all passes -1, the other two commands 20 and 10. The group is then opened again, so that
// the articles made unread are listed.
void NewsWindow::unreadCommand(int32_t count)
{
    if (!m_session->currentGroup())
        return;
    m_session->unreadLast(count);
    SetViewMode(false);
    OpenGroup();
}

void NewsWindow::unsubscribeCommand()
{
    const int index = GroupsPane->selIndex();
    if (index < 0)
        return;
    // The session finds the group by name, so the name has to be read before the row is deleted.
    m_session->setSubscribed(GroupsPane->stringAt(index), false);
    m_autosave->saveNow();
    GroupsPane->deleteString(index);
    // The same row number now holds the group that followed, if there was one, and GroupChanged
    // makes it current.
    GroupsPane->SetSelIndex(index);
    GroupChanged();
}

void NewsWindow::catchUpCommand()
{
    if (!m_session->currentGroup())
        return;
    emptyArticleIndex();
    SetViewMode(false);
    ItemsPane->clearStrings();
    m_session->catchUp();
    ArticlePane->Clear();
}

// Marks everything listed as read and opens the same group again, so that articles which have come
// in since are shown before moving on.
void NewsWindow::skipAllCommand()
{
    SetViewMode(false);
    if (m_session->currentGroup()) {
        markAllReadCommand();
        OpenGroup();
    }
    // Nothing is left to list, or no group was current: go on as the Next button does.
    if (m_session->articles().count() == 0)
        nextButton();
}

void NewsWindow::mailCommand(uint8_t mode)
{
    if (mode != MailDialog::Mail)
        loadArticleIfEmpty();
    MailDialog dialog(&frame(), "Mail_dlg", mode, m_session->articleText());
    dialog.execute();
}

void NewsWindow::postCommand()
{
    if (!m_session->currentGroup())
        return;
    PostDialog dialog(&frame(), "Post_dlg", *m_session, PostDialog::NewArticle);
    dialog.execute();
}

void NewsWindow::followCommand()
{
    if (!m_session->currentGroup())
        return;
    // Loaded first, because the test below reads the headers of the article text.
    loadArticleIfEmpty();
    // "Followup-To: poster": the author asked for answers by mail only.
    if (followUpTarget(m_session->articleText().headers).to == FollowUpTo::Poster) {
        // Neither answer leads to a post: Yes opens a reply by mail, and No ends the command.
        if (messageBox(&frame(), "The author asks for replies by mail, not in the newsgroups. Reply by mail instead?",
                "Follow Up", MB::YesNo | MB::IconQuestion)
            == ID::Yes)
            mailCommand(MailDialog::Reply);
        return;
    }
    PostDialog dialog(&frame(), "Post_dlg", *m_session, PostDialog::FollowUp);
    dialog.execute();
}

void NewsWindow::cancelCommand()
{
    if (!loadArticleIfEmpty())
        return;
    const ArticleHeaders& h = m_session->articleText().headers;
    // The cancel message repeats the article's own groups, subject and references and adds the
    // control text "cancel" with its message ID. It is posted with an empty body.
    const PostHeaders cancel { h.newsgroups, h.subject, h.keywords, h.summary, h.references, h.distribution,
        "cancel " + h.messageId };
    const Settings& s = settings();
    // The sender's address is compared with the user's own, made of user and site. Both are put in
    // lower case, so a difference in letter case alone does not refuse the cancel.
    if (lowerCase(ExtractAddress(h.from)) != lowerCase(s.user + "@" + s.site)) {
        messageBox(
            &frame(), "Not allowed to cancel other peoples articles", "Cancel Article", MB::Ok | MB::IconExclamation);
        return;
    }
    // Yes after a failed post leads back to the first question, so each attempt is confirmed anew.
    // Any other answer to either question ends the command.
    for (;;) {
        if (messageBox(&frame(), "Do you wish to cancel the article", "Cancel Article", MB::OkCancel | MB::IconQuestion)
            != ID::Ok)
            return;
        showBusy("Cancelling article", true);
        const bool posted = m_session->post(cancel, "");
        hideBusy();
        if (posted)
            return;
        if (messageBox(&frame(), "Error cancelling article - try again?", "Cancel article",
                MB::YesNoCancel | MB::IconExclamation)
            != ID::Yes)
            return;
    }
}

// Toggle inverts the current article's mark, while Skip sets it to read whatever it was. The row
// is made again before the selection moves on, because refreshItemLine works on the selected row.
void NewsWindow::markAndMoveOn(bool toggle)
{
    const int index = m_session->currentArticleIndex();
    m_session->markArticle(index, toggle ? !m_session->isArticleRead(index) : true);
    refreshItemLine();
    const int selected = ItemsPane->selIndex();
    // In a list of 10, row 8 moves on to 9, but at row 9 the test 9 < 9 fails and the selection
    // stays on the last article.
    if (selected < ItemsPane->count() - 1) {
        ItemsPane->SetSelIndex(selected + 1);
        ItemChanged();
    }
}

void NewsWindow::toggleCommand()
{
    SetViewMode(false);
    markAndMoveOn(true);
}

// Unlike Toggle this does not return to the list first, so the view mode stays as it is.
void NewsWindow::skipCommand()
{
    markAndMoveOn(false);
}

void NewsWindow::saveCommand(bool append)
{
    if (!loadArticleIfEmpty())
        return;
    saveArticleToFile(this, m_session->articleText(), append ? SaveMode::Append : SaveMode::Replace);
}

void NewsWindow::saveAttachmentsCommand()
{
    if (!loadArticleIfEmpty())
        return;
    saveAttachments(this, m_session->articleText());
}

void NewsWindow::viewOptionCommand(int command)
{
    Settings& s = settings();
    // A reference to the setting itself, so the flip below is kept. Only three numbers are bound
    // to this handler, which makes Rot13 the remaining case.
    bool& flag = command == Command::FullHeaders ? s.fullHeaders : command == Command::WordWrap ? s.wordWrap : s.rot13;
    flag = !flag;
    frame().checkMenuItem(command, flag);
    // The options apply when an article is fetched, so one on view is fetched again; in the list
    // the change waits for the next opening.
    if (ItemsPane->count() > 0 && Viewing)
        OpenItem();
}

// Print and Archive count as handled only while there is something to act on: a selected row, or
// an article on view, which may have come by a link and have no row. Other numbers go straight to
// the base class.
bool NewsWindow::handlesCommand(int number) const
{
    if (number == Command::Print || number == Command::MoveArticle) {
        const std::optional<std::vector<int>> selected = ItemsPane->GetSelIndexes();
        const bool articleSelected = selected && !selected->empty();
        if (!articleSelected && !(Viewing && !m_session->articleText().empty()))
            return false;
    }
    return ReaderWindow::handlesCommand(number);
}

void NewsWindow::printCommand()
{
    if (!loadArticleIfEmpty())
        return;
    const std::string heading = "Newsgroup: " + GroupsPane->stringAt(GroupsPane->selIndex())
        + " Article: " + std::to_string(m_session->articleNumber(m_session->currentArticleIndex()));
    PrintLines("Corvane - (News)", heading, m_session->articleText().lines(), ArticlePane);
}

// Uses the mail window's folders when there is one, so that it learns of new folders and messages
// itself. Otherwise a folder store of this window's own is made at first use and kept for later
// calls.
void NewsWindow::archiveCommand()
{
    ArchiveFolders* folders = m_archiveFolders ? m_archiveFolders() : nullptr;
    if (!folders) {
        if (!m_ownFolders)
            m_ownFolders = std::make_unique<StoreArchiveFolders>();
        // Listed again each time: folders may have been made since.
        m_ownFolders->open(settings().maildir);
        folders = m_ownFolders.get();
    }
    archiveSelectedArticles(*this, *folders);
}

void installNewsWindow(ReaderWindowFactories& windows)
{
    // The frame is captured by reference in the folder look-up below, so it has to outlive the
    // window made here.
    windows.news = [](ReaderFrame& frame) {
        auto news = std::make_unique<NewsWindow>(frame.mdiFrame());
        // The mail window is made after the news window: asked for each time.
        news->setArchiveFolders([&frame] { return dynamic_cast<ArchiveFolders*>(frame.mailWindow()); });
        return news;
    };
    windows.font = [](ReaderFrame& frame) {
        // The cast gives null when there is no news window, and the command then ends, as it does
        // when no font was chosen.
        auto* news = dynamic_cast<NewsWindow*>(frame.newsWindow());
        if (!news || !ChooseViewerFont(news->ArticlePane))
            return;
        // The mail window's pane takes the same font.
        if (auto* mail = dynamic_cast<ReaderWindow*>(frame.mailWindow())) {
            // The pane's measures are renewed before it is repainted, so that it is drawn with
            // those of the new font.
            mail->ArticlePane->UpdateMetrics(true);
            mail->ArticlePane->Invalidate();
        }
    };
}
