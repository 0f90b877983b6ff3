#pragma once
// The mail window: mail folders above, the messages of the current folder
// below, one message in the article pane. It owns the folder store and turns
// the user's commands into store operations, POP3 fetches and the mail
// composition dialog.
#include <memory>
#include <string>

#include "resources/command_ids.h"
#include "ui/archive_folders.h"
#include "ui/reader_frame.h"
#include "ui/reader_window.h"
#include "ui/typed_password.h"

class MailStore;

// It is also where the news window's Archive puts articles: its store, its
// folder list and its folder chooser.
class MailWindow : public ReaderWindow, public ArchiveFolders {
    Q_OBJECT
public:
    static constexpr int ItemLineLimit = 255;
    static constexpr int FolderTitleLimit = 79;

    // The store is made for the mail directory of the settings.
    explicit MailWindow(MdiFrame& frame);
    ~MailWindow() override;

    MailStore& store() { return *m_store; }

    void FillItems(bool rescan) override;
    void GroupChanged() override;
    void OpenItem() override;
    void ItemChanged() override;
    void CycleFormat() override { }
    // The user cannot close the mail window; it lives as long as the frame.
    bool canClose() override { return false; }

    // The commands of the mail window (bindCommands lists which command runs
    // which). The keys and buttons run the same handlers.
    void fetchCommand();
    // fromMoveDialog: the Create button of the folder chooser, which must
    // leave the current folder and its list alone while it is open.
    void insertFolderCommand(bool fromMoveDialog = false);
    void deleteFolderCommand();
    void deleteItemsCommand();
    void moveItemsCommand();
    void mailCommand(uint8_t mode);
    void saveCommand(bool append);
    void viewOptionCommand(int command);
    // Print: the message under the heading "Mail folder: <title> Article: <n>".
    void printCommand();
    void saveAttachmentsCommand();

    MailStore& archiveStore() override { return *m_store; }
    void folderCreated(const std::string& title) override;
    MailFolder* chooseFolder(QWidget* parent) override;
    void folderGrew(const MailFolder&) override { }

    // The store's folder shown in row `row` of GroupsPane, or -1. The list
    // sorts its titles its own way; the store orders them by their upper-case
    // letters, so rows and folder indexes are matched by title.
    int folderIndexOfRow(int row) const;
    // The GroupsPane row of the store's folder `index`, or -1.
    int rowOfFolder(int index) const;

protected:
    void setupWindow() override;
    void closeEvent(QCloseEvent* event) override;
    // A message stored into the listed folder from elsewhere (an archived
    // article) is in the store's items but not in ItemsPane: listed then.
    void windowActivated() override;

private:
    void bindCommands();
    // The Insert and Delete keys: what they do depends on the focused list.
    void insertKey();
    void deleteKey();
    // Loads the selected message when none is loaded; true when the text
    // then holds lines.
    bool loadMessageIfEmpty();
    void showItemStatus();
    // The selection of GroupsPane put on the store's current folder again.
    void selectCurrentFolderRow();

    std::unique_ptr<MailStore> m_store;
    // The POP password typed at the prompt, when none is stored: asked once
    // for the run, cleared when the window goes at Exit.
    TypedPassword m_typedPopPassword;
};

// The frame's mail window factory, for the program entry.
void installMailWindow(ReaderWindowFactories& windows);
