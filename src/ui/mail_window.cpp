/*
 * Drives the folder list, the message list and the article pane from one folder store, turning
 * buttons, keys and menu commands into store calls. A folder row is matched to a store index by
 * title; GroupChanged makes that folder current, FillItems scans and lists it, and OpenItem loads
 * one message and hands its text to the pane. Message rows and store item indexes are the same
 * numbers, so code that deletes or moves messages has to change both sides together. The pane
 * holds a pointer to the store's own text, which reply, save and print read as well.
 */
#include "ui/mail_window.h"

#include <QCloseEvent>
#include <algorithm>

#include "framework/input_dialog.h"
#include "framework/mdi_frame.h"
#include "framework/message_box.h"
#include "framework/static_text.h"
#include "framework/wait_cursor.h"
#include "mail/fetch_mail.h"
#include "mail/fetched_uids.h"
#include "mail/mail_store.h"
#include "mime/encoded_words.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "text/textutil.h"
#include "ui/article_printout.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/move_dialog.h"
#include "ui/password_dialog.h"
#include "ui/reader_list_box.h"
#include "ui/save_article.h"
#include "ui/save_attachments.h"
#include "ui/viewer_display.h"

namespace {

// The focused child of the window, also while the frame is not the active
// window (the keys arrive through the frame's accelerators).
bool hasFocusIn(const QWidget* widget)
{
    // QWidget::hasFocus is false while the window is inactive, but focusWidget of the top-level
    // window still names the child that would get the focus back, so the second test answers then.
    return widget->hasFocus() || widget->window()->focusWidget() == widget;
}

} // namespace

MailWindow::MailWindow(MdiFrame& frame)
    : ReaderWindow(frame, "Mail")
    , m_store(std::make_unique<MailStore>())
{
    // The store is only given the mail directory here; its folders are read in setupWindow, where
    // GroupsPane is filled from them.
    m_store->init(settings().maildir);
    addButton(MailButton::Fetch, "Fetch");
    addButton(MailButton::Mail, "Mail");
    addButton(MailButton::Reply, "Reply");
    // None of these commands has a handler in bindCommands, as they act on news groups and
    // articles. The list and the bindings have to be changed together.
    for (int16_t command : { Command::Reconnect, Command::ZapAll, Command::DiscardUnsubscribed, Command::ReadAll,
             Command::UnreadAll, Command::UnreadTwenty, Command::UnreadTen, Command::Subscribe, Command::Unsubscribe,
             Command::CatchUp, Command::Post, Command::Follow, Command::CancelArticle, Command::Toggle, Command::Skip })
        GrayedCommands.add(command);
    makeViewerFont();
    bindCommands();
}

MailWindow::~MailWindow() = default;

void MailWindow::bindCommands()
{
    onCommand(Command::FetchMail, [this] { fetchCommand(); });
    onCommand(Command::Print, [this] { printCommand(); });
    onCommand(Command::Copy, [this] { ArticlePane->CopySelection(); });
    onCommand(Command::InsertFolder, [this] { insertFolderCommand(); });
    onCommand(Command::DeleteFolder, [this] { deleteFolderCommand(); });
    onCommand(Command::Reply, [this] { mailCommand(MailDialog::Reply); });
    onCommand(Command::Mail, [this] { mailCommand(MailDialog::Mail); });
    onCommand(Command::Forward, [this] { mailCommand(MailDialog::Forward); });
    onCommand(Command::SaveToFile, [this] { saveCommand(false); });
    onCommand(Command::AppendToFile, [this] { saveCommand(true); });
    onCommand(Command::SaveAttachments, [this] { saveAttachmentsCommand(); });
    onCommand(Command::DeleteArticle, [this] { deleteItemsCommand(); });
    onCommand(Command::MoveArticle, [this] { moveItemsCommand(); });
    // The number is captured by value, because the loop variable is gone by the time a handler
    // runs. One handler serves all three options and tells them apart by it.
    for (int option : { Command::FullHeaders, Command::WordWrap, Command::Rot13 })
        onCommand(option, [this, option] { viewOptionCommand(option); });

    // Bound as notifications: the Reply button's number would otherwise
    // arrive as the Print command.
    const std::pair<int, int> buttons[] = { { MailButton::Fetch, Command::FetchMail },
        { MailButton::Mail, Command::Mail }, { MailButton::Reply, Command::Reply } };
    // Inside the lambda the captured number hides the member function of the same name, hence the
    // explicit this.
    for (auto [button, command] : buttons)
        onNotify(button, Notify::Clicked, [this, command] { this->command(command); });
    // F7 to F10 send the numbers of the shared reader buttons, which are not bound in this
    // function; the Ctrl keys send commands bound above.
    const std::pair<int, int> keys[] = { { Command::KeyF7, ReaderControl::PrevButton },
        { Command::KeyF8, ReaderControl::NextButton }, { Command::KeyF9, ReaderControl::ViewButton },
        { Command::KeyF10, ReaderControl::FormatButton }, { Command::KeyCtrlM, Command::Mail },
        { Command::KeyCtrlR, Command::Reply }, { Command::KeyCtrlV, Command::MoveArticle } };
    for (auto [key, command] : keys)
        onCommand(key, [this, command] { this->command(command); });
    onCommand(Command::KeyInsert, [this] { insertKey(); });
    onCommand(Command::KeyDelete, [this] { deleteKey(); });
    onCommand(Command::KeyCtrlD, [this] { deleteKey(); });
}

void MailWindow::setupWindow()
{
    ItemsPane->setTabStops({ 120, 240 });
    m_store->loadFolders();
    // Looked up before any row is added, so a folder created here is listed by the loop below
    // together with the others.
    if (m_store->findFolder(IncomingMailTitle) < 0)
        m_store->createFolder(IncomingMailTitle);
    for (const auto& folder : m_store->folders())
        GroupsPane->addString(folder->title);
    SetViewMode(false);
}

void MailWindow::closeEvent(QCloseEvent* event)
{
    // Qt keeps a window open when its close event is ignored. This agrees with canClose, which
    // refuses as well.
    event->ignore();
}

void MailWindow::windowActivated()
{
    // Only the counts are compared: 12 rows against 13 store items means a message was filed from
    // elsewhere and the list is made again, while equal counts return at once. Without a current
    // folder there is nothing to compare.
    if (!m_store->currentFolder() || ItemsPane->count() == m_store->items().count())
        return;
    // The new item went to its place by date, so the whole list is made
    // again; the loaded message and the view stay as they are.
    ItemsPane->clearStrings();
    for (int i = 0; i < m_store->items().count(); ++i)
        if (ItemsPane->addString(m_store->itemLine(i, ItemLineLimit)) < 0)
            break;
    // The selection is taken from the store and not from the old row, as a new item placed further
    // up shifts the rows below it.
    const int current = m_store->currentItemIndex();
    if (current >= 0) {
        ItemsPane->SetSelIndex(current);
        // Only the status texts are renewed. ItemChanged would select the item in the store once
        // more, although it is current already.
        showItemStatus();
    } else if (ItemsPane->count() > 0) {
        ItemsPane->SetSelIndex(0);
        ItemChanged();
    }
}

// Counts the rows above with the same title, then takes the folder that has as many namesakes
// before it. With rows A, B, B, row 2 gives before = 1: the first folder titled B lowers it to 0
// and the second one matches.
int MailWindow::folderIndexOfRow(int row) const
{
    if (row < 0 || row >= GroupsPane->count())
        return -1;
    const std::string title = GroupsPane->stringAt(row);
    // Equal titles: the n-th row of a title is the n-th folder of it.
    int before = 0;
    for (int i = 0; i < row; ++i)
        if (GroupsPane->stringAt(i) == title)
            ++before;
    const FolderList& folders = m_store->folders();
    // The count goes down only on an equal title, because the right side of && is not evaluated
    // otherwise; folders with other titles do not use it up.
    for (int i = 0; i < folders.count(); ++i)
        if (folders.at(i)->title == title && before-- == 0)
            return i;
    return -1;
}

// Inverts folderIndexOfRow by trying it on each row, so both directions agree on equal titles. The
// test for index >= 0 is needed because -1 would otherwise match a row that has no folder.
int MailWindow::rowOfFolder(int index) const
{
    for (int row = 0; row < GroupsPane->count(); ++row)
        if (folderIndexOfRow(row) == index && index >= 0)
            return row;
    return -1;
}

void MailWindow::selectCurrentFolderRow()
{
    // GroupChanged is not called here: the list is brought back to the store's folder, not the
    // store to the list, and the listed messages stay.
    GroupsPane->SetSelIndex(rowOfFolder(m_store->currentFolderIndex()));
}

// Carries the selected row to the store. Everything shown of the former folder is cleared first,
// the pane above all, since it was given a pointer to the store's text. The messages of the new
// folder are not listed here; that takes FillItems. A row without a folder passes -1 on.
void MailWindow::GroupChanged()
{
    ItemsPane->clearStrings();
    ArticlePane->Clear();
    StatusLine->setText("");
    CounterField->setText("");
    m_store->selectFolder(folderIndexOfRow(GroupsPane->selIndex()));
}

// With rescan the folder is read again and perhaps compressed; without it the items the store
// already holds are listed as they are.
void MailWindow::FillItems(bool rescan)
{
    MailFolder* folder = m_store->currentFolder();
    if (!folder)
        return;
    if (rescan) {
        // The wait cursor lasts to the end of this block, so it covers the compression too.
        WaitCursor wait;
        m_store->scanFolder();
        // Deleted messages outnumbering a quarter of the listed ones are
        // squeezed out when the folder is opened.
        if (folder->deletedCount > 0 && m_store->items().count() / 4 < folder->deletedCount) {
            // Reached with 40 listed and 11 deleted messages, as 40 / 4 = 10 is below 11; with 10
            // deleted the folder is left alone. The division drops the remainder, so with 3 listed
            // messages a single deleted one is enough.
            for (;;) {
                // The items were read before the compression, so a success needs another scan
                // before they are listed. After a failure, Retry goes round again and Cancel lists
                // the folder uncompressed.
                if (m_store->compressFolder()) {
                    m_store->scanFolder();
                    break;
                }
                if (messageBox(&frame(), "Error - unable to compress.", "Compress mail folder",
                        MB::RetryCancel | MB::IconExclamation)
                    != ID::Retry)
                    break;
            }
        }
    }
    ItemsPane->clearStrings();
    for (int i = 0; i < m_store->items().count(); ++i) {
        // The list holds more strings than a folder has items, so this only
        // stops at a failure of the window system; the indexes stay equal.
        if (ItemsPane->addString(m_store->itemLine(i, ItemLineLimit)) < 0)
            break;
    }
    selectFirstItem();
}

void MailWindow::ItemChanged()
{
    if (!m_store->currentFolder())
        return;
    // The row serves directly as the item index, which holds because rows are added in the store's
    // order.
    m_store->selectItem(ItemsPane->selIndex());
    showItemStatus();
}

void MailWindow::showItemStatus()
{
    const MailItem* item = m_store->currentItem();
    if (!item)
        return;
    // Subject and sender are decoded here for display; the date is shown as the item holds it.
    StatusLine->setText(
        "  " + decodeHeaderText(item->subject) + ", by " + decodeHeaderText(item->from) + ",  " + item->date);
    showItemCounter();
}

// Loads the selected message and shows it. ItemChanged runs first, so that the store's current
// item is the one under the selection. Without a current item nothing is loaded, yet the pane
// still gets the store's text, the view mode and the focus.
void MailWindow::OpenItem()
{
    ItemChanged();
    if (m_store->currentItem()) {
        {
            // The inner braces end the wait cursor as soon as the message is loaded, before the
            // list is touched.
            WaitCursor wait;
            m_store->loadItem(settings().fullHeaders);
        }
        const int index = ItemsPane->selIndex();
        // The row is replaced after loading, so its line shows the item's present state. For row 3
        // the new line goes in at 3, the old one moves to 4 and is deleted there; a list of one
        // item is never empty in between.
        ItemsPane->insertString(index, m_store->itemLine(m_store->currentItemIndex(), ItemLineLimit));
        ItemsPane->deleteString(index + 1);
        // The row that carried the selection has been deleted, so it is set again on the new one.
        ItemsPane->SetSelIndex(index);
        showItemStatus();
    }
    ArticlePane->SetLines(&m_store->text());
    if (!Viewing)
        SetViewMode(true);
    ArticlePane->setFocus();
}

void MailWindow::insertKey()
{
    if (hasFocusIn(GroupsPane))
        command(Command::InsertFolder);
}

// With the focus in neither list, for example in the article pane, the key does nothing.
void MailWindow::deleteKey()
{
    if (hasFocusIn(GroupsPane))
        command(Command::DeleteFolder);
    else if (hasFocusIn(ItemsPane))
        command(Command::DeleteArticle);
}

void MailWindow::fetchCommand()
{
    // The lists and the pane are emptied before the fetch, because it changes the store's folders
    // beneath them.
    GroupChanged();
    SetViewMode(false);
    Settings& s = settings();
    // A password typed here serves the rest of the run but is never stored:
    // it stands in pop-password only while the fetch runs, so saving the
    // settings never writes it.
    const bool asked = s.popPassword.empty();
    // A typed password is kept under an account made of user name and host, so after a change of
    // either it is looked up under another key.
    const std::string account = popAccount(s.popUsername, s.popHost);
    if (asked) {
        if (const std::string* kept = m_typedPopPassword.forAccount(account)) {
            s.popPassword = *kept;
        } else {
            std::string typed;
            PasswordDialog dialog(&frame(), "POP password", "Enter Password", typed);
            // Leaving the prompt without Ok ends the command before the fetch starts. Nothing has
            // been put into the settings by then, and what was typed is wiped.
            if (dialog.execute() != IDOK) {
                wipeSecret(typed);
                return;
            }
            // Copied before keep takes the string by move; in the other order the settings would
            // get a moved-from string.
            s.popPassword = typed;
            m_typedPopPassword.keep(account, std::move(typed));
        }
    }
    std::string result;
    FetchFailure failure;
    showBusy("Fetching mail", true);
    FetchMail(result, s.popReadonly != 0, *m_store, &failure);
    hideBusy();
    // The flag was set before the password was filled in, so it still tells a typed one from a
    // stored one. Only the typed one is wiped from the settings.
    if (asked) {
        wipeSecret(s.popPassword);
        // A refused password is asked for again.
        if (failure.loginRefused)
            m_typedPopPassword.forget();
    }
    const std::string failed
        = failure.text.empty() ? "Error retrieving mail" : "Error retrieving mail: " + failure.text;
    messageBox(&frame(), result.empty() ? failed : result, "Fetch Mail", MB::Ok);
    // The first word of the result is read as a count: 3 selects and opens the incoming folder,
    // while 0 goes to the other branch.
    std::string first = firstWord(result);
    if (takeNumber(first) > 0) {
        GroupsPane->SetSelIndex(rowOfFolder(m_store->findFolder(IncomingMailTitle)));
        OpenGroup();
    } else {
        // A fetch that stored a message before it failed left "Incoming
        // Mail" current; the current folder follows the selection again.
        GroupChanged();
        focusAfterBusy();
    }
}

void MailWindow::insertFolderCommand(bool fromMoveDialog)
{
    if (Viewing)
        SetViewMode(false);
    std::string title;
    InputDialog dialog(&frame(), "Insert folder", "Title", title, FolderTitleLimit);
    if (dialog.execute() != IDOK)
        return;
    // Checked before the store is asked to create anything, so a taken title gets its own message.
    if (m_store->findFolder(title) >= 0) {
        messageBox(&frame(), "A folder with that title already exists", "Insert Folder", MB::Ok | MB::IconExclamation);
        return;
    }
    if (!m_store->createFolder(title)) {
        messageBox(&frame(), "Unable to create folder", "Insert folder", MB::Ok | MB::IconExclamation);
        return;
    }
    // The list may sort the new title anywhere, so the returned row is selected later instead of
    // the last one.
    const int row = GroupsPane->addString(title);
    if (fromMoveDialog) {
        // The messages to move are those of the current folder's list.
        selectCurrentFolderRow();
        return;
    }
    GroupsPane->SetSelIndex(row);
    GroupChanged();
}

void MailWindow::deleteFolderCommand()
{
    if (Viewing)
        SetViewMode(false);
    const int row = GroupsPane->selIndex();
    if (row < 0)
        return;
    // The cut to 80 bytes only keeps the question short. The folder to delete is found by its row,
    // not by this text.
    std::string title = GroupsPane->stringAt(row);
    if (title.size() > 80)
        title.resize(80);
    if (messageBox(&frame(), "Delete the folder named \"" + title + "\"", "Delete Folder", MB::OkCancel) != ID::Ok)
        return;
    // Worked out while the row still exists, since the match needs the list and the store to hold
    // the same folders.
    const int index = folderIndexOfRow(row);
    if (index < 0)
        return;
    if (!m_store->deleteFolder(index)) {
        messageBox(&frame(), "Unable to delete folder", "Delete Folder", MB::Ok | MB::IconExclamation);
        // The store has no current folder any more.
        GroupChanged();
        return;
    }
    GroupsPane->deleteString(row);
    // Five folders with row 4 deleted give min(4, 3), the new last row; deleting row 1 keeps 1,
    // where the next folder now stands. An emptied list gives -1.
    GroupsPane->SetSelIndex(std::min(row, GroupsPane->count() - 1));
    // The following folder's entry is selected: it becomes the current one.
    GroupChanged();
}

void MailWindow::deleteItemsCommand()
{
    if (Viewing)
        SetViewMode(false);
    const std::optional<std::vector<int>> selected = ItemsPane->GetSelIndexes();
    if (!selected || selected->empty())
        return;
    if (messageBox(&frame(), "Delete selected item(s)", "Delete Mail Item(s)", MB::OkCancel) != ID::Ok)
        return;
    // From the last to the first, so the list's indexes and the store's stay
    // equal while entries go.
    for (auto it = selected->rbegin(); it != selected->rend(); ++it) {
        // A row goes only when the store has deleted its item; otherwise it stays and the loop
        // goes on. With rows 2 and 5 selected, 5 goes first and 2 still means the same message,
        // whereas the other order would turn 5 into 4.
        if (m_store->deleteItem(*it))
            ItemsPane->deleteString(*it);
        else
            messageBox(&frame(), "Unable to delete item", "Delete Mail Item", MB::Ok);
    }
    ItemsPane->SetSelIndex(0);
    ItemChanged();
}

void MailWindow::moveItemsCommand()
{
    if (Viewing)
        SetViewMode(false);
    const std::optional<std::vector<int>> selected = ItemsPane->GetSelIndexes();
    if (!selected || selected->empty())
        return;
    MailFolder* target = nullptr;
    // The row numbers were taken before the dialog opens. Its Create button runs
    // insertFolderCommand(true), which leaves the current folder alone, so they still fit
    // afterwards.
    MoveDialog dialog(&frame(), "Move_dlg", target, m_store->folders(), [this] { insertFolderCommand(true); });
    if (dialog.execute() != IDOK || !target)
        return;
    const std::vector<int>& indexes = *selected;
    // Each message is written to the target before it is marked deleted
    // here; one whose copy failed stays where it was.
    int copied = -1;
    bool failed = false;
    for (size_t k = 0; k < indexes.size(); ++k) {
        if (!m_store->copyItemTo(indexes[k], *target)) {
            failed = true;
            break;
        }
        copied = int(k);
    }
    // Here copied is a position in indexes, not an item index. With rows 2, 5 and 7 and a failed
    // copy of 7 it is 1, so rows 5 and 2 are deleted and 7 stays. A failure at the first leaves -1
    // and deletes nothing.
    for (int k = copied; k >= 0; --k) {
        if (!m_store->deleteItem(indexes[size_t(k)])) {
            failed = true;
            break;
        }
        ItemsPane->deleteString(indexes[size_t(k)]);
    }
    if (failed)
        messageBox(&frame(), "Error encountered moving messages - aborted", "Move Mail Item(s)", MB::Ok);
    ItemsPane->SetSelIndex(0);
    ItemChanged();
}

// A text that is already loaded is used without loading it again. Otherwise OpenItem runs in full,
// so saving or printing from the list also switches to the view and moves the focus.
bool MailWindow::loadMessageIfEmpty()
{
    if (m_store->text().empty() && ItemsPane->selIndex() >= 0 && ItemsPane->selIndex() < ItemsPane->count())
        OpenItem();
    return !m_store->text().empty();
}

void MailWindow::mailCommand(uint8_t mode)
{
    // A new mail needs no loaded message; the other modes take their text from the selected one.
    if (mode != MailDialog::Mail)
        loadMessageIfEmpty();
    MailDialog dialog(&frame(), "Mail_dlg", mode, m_store->text());
    dialog.execute();
}

void MailWindow::saveCommand(bool append)
{
    if (!loadMessageIfEmpty())
        return;
    saveArticleToFile(this, m_store->text(), append ? SaveMode::Append : SaveMode::Replace);
}

void MailWindow::printCommand()
{
    if (!loadMessageIfEmpty())
        return;
    const std::string heading = "Mail folder: " + GroupsPane->stringAt(GroupsPane->selIndex())
        + " Article: " + std::to_string(m_store->currentItemIndex());
    PrintLines("Corvane - (Mail)", heading, m_store->text().lines(), ArticlePane);
}

void MailWindow::saveAttachmentsCommand()
{
    if (!loadMessageIfEmpty())
        return;
    saveAttachments(this, m_store->text());
}

void MailWindow::folderCreated(const std::string& title)
{
    GroupsPane->addString(title);
    // The new row may sort before the selected one.
    selectCurrentFolderRow();
}

// Returns null unless the dialog ends with Ok. The folder stays owned by the store, so the caller
// must not delete it.
MailFolder* MailWindow::chooseFolder(QWidget* parent)
{
    MailFolder* target = nullptr;
    MoveDialog dialog(parent, "Move_dlg", target, m_store->folders(), [this] { insertFolderCommand(true); });
    if (dialog.execute() != IDOK)
        return nullptr;
    return target;
}

void MailWindow::viewOptionCommand(int command)
{
    Settings& s = settings();
    // Bound by reference, so the flip below changes the setting itself. Rot13 can be the last case
    // because only three numbers are bound to this handler.
    bool& flag = command == Command::FullHeaders ? s.fullHeaders : command == Command::WordWrap ? s.wordWrap : s.rot13;
    flag = !flag;
    frame().checkMenuItem(command, flag);
    // A message is loaded with the full-headers flag alone; shown anew all
    // the same.
    if (ItemsPane->count() > 0 && Viewing)
        OpenItem();
}

void installMailWindow(ReaderWindowFactories& windows)
{
    windows.mail = [](ReaderFrame& frame) { return std::make_unique<MailWindow>(frame.mdiFrame()); };
}
