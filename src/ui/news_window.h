#pragma once
// The news window: subscribed groups above, the unread articles of the
// current group below, one article in the article pane. It owns the NNTP
// connection and the news session.
#include <functional>
#include <memory>
#include <string>

#include "resources/command_ids.h"
#include "ui/reader_frame.h"
#include "ui/reader_window.h"

class ArchiveFolders;
class Connection;
class NewsSession;
class ReadStateAutosave;
class StoreArchiveFolders;

enum class ScoreAction;

class NewsWindow : public ReaderWindow, public NewsWindowInterface {
    Q_OBJECT
public:
    static constexpr int AuthorWidth = 30;
    static constexpr int ItemLineLimit = 255;
    static constexpr int ArticleWidth = 80;
    // Threads by References (View menu) is off by default. Its check mark is
    // kept in a bit of `options` that nothing else uses.
    static constexpr uint16_t ThreadsByReferencesOption = 1u << 3;

    // The connection is made first and destroyed last, after the session.
    explicit NewsWindow(MdiFrame& frame);
    ~NewsWindow() override;

    Connection& connection() { return *m_connection; }
    NewsSession& session() { return *m_session; }
    ReadStateAutosave& autosave() { return *m_autosave; }

    void FillItems(bool rescan) override;
    void GroupChanged() override;
    void OpenItem() override;
    void ItemChanged() override;
    void CycleFormat() override;

    // NewsWindowInterface
    MdiChild* window() override { return this; }
    bool OpenNews() override;
    void CloseNews() override;
    void pollConnection() override;
    bool readStateModified() const override;
    void saveReadState(const std::string& path) override;
    void focusGroupList() override;
    void openLink(const StartLink& link) override;
    void reopenDraft(const KeptDraft& draft) override;
    // The user cannot close the news window; it lives as long as the frame.
    bool canClose() override { return false; }

    // Subscribe: the known groups brought up to date, then the dialog.
    void subscribeCommand();
    // Threads by References: the check mark inverted, the listed articles arranged
    // again and listed from the first.
    void threadsByReferencesCommand();
    static bool threadsByReferences();

    // The commands of the news window (bindCommands lists which command runs
    // which). The keys and buttons run the same handlers.
    void reconnectCommand();
    void zapCommand();
    void discardCommand();
    void markAllReadCommand();
    void unreadCommand(int32_t count);
    void unsubscribeCommand();
    void catchUpCommand();
    void skipAllCommand();
    void mailCommand(uint8_t mode);
    void postCommand();
    void followCommand();
    void cancelCommand();
    void toggleCommand();
    void skipCommand();
    void saveCommand(bool append);
    // Save attachments: the shown article's parts, each through its own
    // file-name dialog (loaded first when none is shown).
    void saveAttachmentsCommand();
    void viewOptionCommand(int command);
    // Print: the article printed under the heading "Newsgroup: group Article: n".
    void printCommand();
    // Move Article to folder (Ctrl+V, button "Archive"): the selected articles into "News: group".
    void archiveCommand();
    // Ignore thread, Watch thread, Kill author, Score subject: a rule for the
    // selected article appended to the score file (the last two through a
    // dialog), and the list scored again at once.
    void scoreCommand(ScoreAction action);
    // Where Archive finds the mail folders (the mail window, as the factory
    // wires it); a lookup that gives none, or none set, means a store of the
    // window's own over the mail directory.
    void setArchiveFolders(std::function<ArchiveFolders*()> lookup) { m_archiveFolders = std::move(lookup); }
    // Print and Archive are grayed while no article is selected or shown.
    bool handlesCommand(int number) const override;
    // The article's subject, author and date in the status line and its
    // position in the counter.
    void showArticleStatus();
    // The selected item's line formatted again (its read mark redrawn).
    void refreshItemLine();

protected:
    void setupWindow() override;
    void closeEvent(QCloseEvent* event) override;

private:
    void bindCommands();
    // The article index of the current group emptied; the group stays.
    void emptyArticleIndex();
    // Loads the selected article when none is loaded; true when the article
    // text then holds lines.
    bool loadArticleIfEmpty();
    void markAndMoveOn(bool toggle);
    void openGroupLink(const std::string& name);
    void showArticleLink(const std::string& messageId);

    std::unique_ptr<Connection> m_connection;
    std::unique_ptr<NewsSession> m_session;
    std::unique_ptr<ReadStateAutosave> m_autosave; // refers to the session, goes before it
    std::function<ArchiveFolders*()> m_archiveFolders;
    std::unique_ptr<StoreArchiveFolders> m_ownFolders;
};

// The frame's news window factory and the Font command, for the program entry.
void installNewsWindow(ReaderWindowFactories& windows);
