// The mail window without a server: its command table and graying, folder
// set-up, the automatic compress, folder and message commands, the folder
// chooser, damaged folder files and a full disk while moving.
#include <QFileDialog>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/input_dialog.h"
#include "framework/list_box.h"
#include "framework/printer.h"
#include "framework/static_text.h"
#include "mail_window_fixture.h"
#include "pdf_text.h"
#include "resources/command_ids.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/move_dialog.h"
#include "ui/save_article.h"

namespace {

using MailWindowTest = MailWindowFixture;

// Menu graying is checked from both sides: one list must be enabled, the other disabled. The
// second holds commands such as Post, Follow and Subscribe, so a command newly answered by the
// mail window has to change lists here.
TEST_F(MailWindowTest, CommandsAnsweredAndGrayed)
{
    openWindow();
    // The frame's menu items are asked below, so they must first be brought up to date with this
    // window.
    mail->refreshMenu();
    for (int command : { Command::FetchMail, Command::Print, Command::Copy, Command::InsertFolder,
             Command::DeleteFolder, Command::Reply, Command::Mail, Command::Forward, Command::SaveToFile,
             Command::AppendToFile, Command::SaveAttachments, Command::DeleteArticle, Command::MoveArticle,
             Command::FullHeaders, Command::WordWrap, Command::Rot13 })
        EXPECT_TRUE(frame->isMenuItemEnabled(command)) << command;
    for (int command : { Command::Reconnect, Command::ZapAll, Command::DiscardUnsubscribed, Command::ReadAll,
             Command::UnreadAll, Command::UnreadTwenty, Command::UnreadTen, Command::Subscribe, Command::Unsubscribe,
             Command::CatchUp, Command::Post, Command::Follow, Command::CancelArticle, Command::Toggle, Command::Skip,
             Command::ThreadsByReferences })
        EXPECT_FALSE(frame->isMenuItemEnabled(command)) << command;
    // The base's four buttons, then Fetch, Mail and Reply.
    std::vector<std::pair<int, std::string>> buttons;
    // Collected in bar order, and the vectors are compared element by element, so a button added
    // in another place fails as well as a wrong id or label.
    for (PushButton* button : mail->ButtonBar)
        buttons.emplace_back(button->id(), button->text().toStdString());
    EXPECT_EQ(buttons,
        (std::vector<std::pair<int, std::string>> { { ReaderControl::PrevButton, "<<" },
            { ReaderControl::NextButton, ">>" }, { ReaderControl::ViewButton, "View/list" },
            { ReaderControl::FormatButton, "Format" }, { MailButton::Fetch, "Fetch" }, { MailButton::Mail, "Mail" },
            { MailButton::Reply, "Reply" } }));
    // The mail window refuses to close when asked.
    EXPECT_FALSE(mail->canClose());
}

TEST_F(MailWindowTest, ButtonsAndKeysRunTheirCommands)
{
    // One message is enough: Reply and Forward need an item to work on, while Mail starts from
    // nothing.
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    openWindow();
    openFolder("Incoming Mail");
    DialogAnswerer answerer(log);
    // Gets one entry for each mail dialog opened, in order, so it proves both that a command
    // opened a dialog and which mode it had.
    std::vector<uint8_t> modes;
    answerer.answer("Mail Article", [&modes](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        // A fatal assertion here leaves only this lambda, not the test; the test goes on to the
        // comparison of modes.
        ASSERT_NE(dialog, nullptr);
        modes.push_back(dialog->mode);
        dialog->done = true; // closes without asking
        dialog->close();
    });
    // The bar holds Mail before Reply, so these clicks give the first two modes. The two keys and
    // Forward give the other three.
    for (PushButton* button : mail->ButtonBar)
        if (button->id() == MailButton::Mail || button->id() == MailButton::Reply)
            button->click();
    mail->command(Command::KeyCtrlM); // Ctrl+M
    mail->command(Command::KeyCtrlR); // Ctrl+R
    mail->command(Command::Forward);
    EXPECT_EQ(modes,
        (std::vector<uint8_t> {
            MailDialog::Mail, MailDialog::Reply, MailDialog::Mail, MailDialog::Reply, MailDialog::Forward }));
    // Reply loaded the message first; Mail had nothing to load.
    EXPECT_EQ(mail->store().text().headers.subject, "One");

    // F9 is View/list.
    ASSERT_TRUE(mail->Viewing) << "Reply showed the message it loaded";
    // The key toggles: Viewing is true after Reply, so the first press goes to the list and the
    // second comes back to the message.
    mail->command(Command::KeyF9);
    EXPECT_FALSE(mail->Viewing);
    mail->command(Command::KeyF9);
    EXPECT_TRUE(mail->Viewing);
}

TEST_F(MailWindowTest, EmptyDirectoryGetsIncomingMail)
{
    openWindow();
    ASSERT_EQ(mail->GroupsPane->count(), 1);
    EXPECT_EQ(mail->GroupsPane->stringAt(0), "Incoming Mail");
    ASSERT_EQ(mail->store().folders().count(), 1);
    // The store picks the file name, so it is taken from the folder. The new file holds the title
    // line and no message.
    EXPECT_EQ(dir.read(mail->store().folders().at(0)->fileName), "/title Incoming Mail\r\n");
    EXPECT_FALSE(mail->Viewing);
}

// Titles the list box sorts otherwise than the store (which compares letters
// in upper case, so "_" comes after them) and two folders of one title.
TEST_F(MailWindowTest, RowsFindTheirFoldersByTitle)
{
    // Each folder but Incoming Mail holds one message with its own subject. The subject is what
    // tells the two folders titled "a" apart, since their titles and rows look the same.
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
    dir.write("MAIL0002.MFL", "/title _drafts\r\n" + folderMessage("d@x", "Draft", "d"));
    dir.write("MAIL0003.MFL", "/title a\r\n" + folderMessage("a@x", "First a", "a"));
    dir.write("MAIL0004.MFL", "/title a\r\n" + folderMessage("b@x", "Second a", "b"));
    openWindow();
    ASSERT_EQ(mail->GroupsPane->count(), 4);
    std::vector<std::string> subjects;
    for (int row = 0; row < 4; ++row) {
        // Row and store index are different numbers here because the two sides sort differently.
        // Mapping a row to an index and back must give the same row; with two equal titles, a
        // lookup that stops at the first match would send both rows to one folder and fail.
        const int index = mail->folderIndexOfRow(row);
        ASSERT_GE(index, 0);
        EXPECT_EQ(mail->store().folders().at(index)->title, mail->GroupsPane->stringAt(row));
        EXPECT_EQ(mail->rowOfFolder(index), row);
        mail->GroupsPane->SetSelIndex(row);
        // The selection is set from code, so the steps that follow a change of folder are called
        // by hand: first the folder becomes current, then its items are listed.
        mail->GroupChanged();
        mail->FillItems(true);
        // Incoming Mail is empty and has no first item to read, so three subjects come from four
        // rows.
        if (mail->store().items().count() > 0)
            subjects.push_back(mail->store().items().at(0)->subject);
    }
    // Which of the two "a" folders comes first is left open, so the subjects are sorted before
    // they are compared.
    std::sort(subjects.begin(), subjects.end());
    EXPECT_EQ(subjects, (std::vector<std::string> { "Draft", "First a", "Second a" })) << "every folder reachable";
}

// One case of the automatic compress: how many messages stay listed, how many are marked deleted,
// and whether opening the folder must rewrite the file.
struct CompressRow {
    const char* name;
    int listed;
    int deleted;
    bool compressed;
};

// Joins the mail window fixture with the table of cases, so each row runs in a fixture of its own.
class AutomaticCompress : public MailWindowFixture, public ::testing::WithParamInterface<CompressRow> { };

// The rows follow the rule deleted > listed div 4. With 10 listed the quarter is 2, so 3 deleted
// compress; with 12 listed it is 3, and 3 deleted are not more than that, so the file stays.
TEST_P(AutomaticCompress, DeletedOutnumberingAQuarterAreSqueezedOut)
{
    const CompressRow& row = GetParam();
    std::string file = "/title Incoming Mail\r\n";
    // Deleted messages between the listed ones.
    for (int i = 0; i < row.listed || i < row.deleted; ++i) {
        // The loop runs to the larger count and puts a deleted message before each kept one while
        // both last. For 10 and 3 the file reads gone 0, kept 0, gone 1, kept 1, gone 2, kept 2,
        // then kept 3 to 9, so a compress has to close gaps and not just cut off an end.
        if (i < row.deleted)
            file += folderMessage("gone@x", "Gone " + std::to_string(i), "gone", true, i);
        if (i < row.listed)
            file += folderMessage("kept@x", "Kept " + std::to_string(i), "kept", false, i);
    }
    dir.write("MAIL0001.MFL", file);
    openWindow();
    openFolder("Incoming Mail");
    EXPECT_EQ(mail->ItemsPane->count(), row.listed);
    const std::string after = dir.read("MAIL0001.MFL");
    // "From ***" marks the separator of a deleted message. It is missing after a compress, but
    // also when nothing was deleted to begin with, hence the second condition.
    EXPECT_EQ(after.find("From ***") == std::string::npos, row.compressed || row.deleted == 0);
    EXPECT_EQ(dir.read("MAIL0001.MFB").empty(), !row.compressed) << "the old file is kept as the backup";
    // Without a compress the count must equal the marks still in the file; after one it starts
    // again at 0.
    EXPECT_EQ(mail->store().currentFolder()->deletedCount, row.compressed ? 0 : row.deleted);
    // The list is compared with what the file now holds, which catches items that still describe
    // the file from before the compress.
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));
    EXPECT_TRUE(boxes.empty());
}

// The last argument turns each row's name into part of the test name, so names must be unique and
// made of letters, digits and underscores. The first two rows sit on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Counts, AutomaticCompress,
    ::testing::Values(CompressRow { "ten_listed_three_deleted", 10, 3, true },
        CompressRow { "twelve_listed_three_deleted", 12, 3, false },
        CompressRow { "three_listed_one_deleted", 3, 1, true }, // 3 div 4 = 0
        CompressRow { "none_listed_two_deleted", 0, 2, true }, CompressRow { "none_deleted", 5, 0, false }),
    [](const auto& info) { return std::string(info.param.name); });

// A compress that cannot write its new file (the file size limit stands for
// a full disk): Retry asks again, Cancel lists the folder as it is.
TEST_F(MailWindowTest, FailedCompressOffersRetryAndCancel)
{
    // Three kept and three deleted messages: 3 is more than 3 div 4 = 0, so opening the folder is
    // bound to try a compress.
    std::string file = "/title Incoming Mail\r\n";
    for (int i = 0; i < 3; ++i)
        file += folderMessage("gone@x", "Gone", "gone", true, i) + folderMessage("kept@x", "Kept", "kept", false, i);
    dir.write("MAIL0001.MFL", file);
    openWindow();
    DialogAnswerer answerer(log);
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, the write
    // just fails with an error, as on a full disk.
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // Only the soft limit is lowered, so the old value can be put back without privileges. Of the
    // 40 bytes the title line takes 22, and the 18 left are too few for a kept message.
    limited.rlim_cur = 40;
    std::vector<std::string> answers = { "Retry", "Cancel" };
    answerer.answer("Compress mail folder", [&](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window))
            boxes.push_back(box->text().toStdString());
        // The box was added to the list just before, so the first one gives index 0, Retry, and
        // the second index 1, Cancel. The remainder keeps the index inside the list if more boxes
        // come.
        const QString button = QString::fromStdString(answers[(boxes.size() - 1) % answers.size()]);
        DialogAnswerer::pressMessageBoxButton(button)(window);
    });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    openFolder("Incoming Mail");
    // The limit holds for the whole process, so it is lifted before any check runs; otherwise
    // other files the test writes could fail too.
    setrlimit(RLIMIT_FSIZE, &old);
    // Two boxes: Retry ran the compress again under the same limit, and Cancel ended the asking.
    EXPECT_EQ(boxes, (std::vector<std::string> { "Error - unable to compress.", "Error - unable to compress." }));
    EXPECT_EQ(dir.read("MAIL0001.MFL"), file) << "nothing of the file is lost";
    // After Cancel the three kept messages are listed from the old file, with the deleted ones
    // still in it.
    EXPECT_EQ(mail->ItemsPane->count(), 3);
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));

    // Room again by the time the user answers Retry: the compress goes
    // through and the folder is listed anew.
    boxes.clear();
    // Takes the place of the answer given above for the same window title.
    answerer.answer("Compress mail folder", [&](QWidget* window) {
        boxes.push_back("asked");
        // The limit must go before the button is pressed, because Retry starts the next compress
        // at once.
        setrlimit(RLIMIT_FSIZE, &old);
        DialogAnswerer::pressMessageBoxButton("Retry")(window);
    });
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    openFolder("Incoming Mail");
    setrlimit(RLIMIT_FSIZE, &old);
    // Put back only now, since both rounds above run under the limit and need the signal ignored.
    std::signal(SIGXFSZ, oldSignal);
    // A single question shows that the second attempt succeeded.
    EXPECT_EQ(boxes, (std::vector<std::string> { "asked" }));
    EXPECT_EQ(dir.read("MAIL0001.MFL").find("From ***"), std::string::npos);
    EXPECT_EQ(mail->store().currentFolder()->deletedCount, 0);
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));
    EXPECT_EQ(mail->ItemsPane->count(), 3);
}

// One damaged file and what the window has to show for it. The file is a std::string because the
// rows build it from folderMessage and folderDate.
struct DamageRow {
    const char* name;
    std::string file;
    // The folder's title in the list, the subjects listed and the last line
    // the last of them shows.
    std::string title;
    std::vector<std::string> subjects;
    std::string lastLine;
};

// The same pairing of fixture and table as for the compress, with damaged files as the cases.
class DamagedFolder : public MailWindowFixture, public ::testing::WithParamInterface<DamageRow> { };

// Folder files changed by hand: the window lists what the store makes of
// them, never more than the file holds, opens every listed message, and
// writes nothing back while it only reads.
TEST_P(DamagedFolder, ListsWhatTheFileHolds)
{
    const DamageRow& row = GetParam();
    dir.write("MAIL0001.MFL", row.file);
    openWindow();
    DialogAnswerer answerer(log);
    // An offer to compress would be answered with Cancel and recorded in boxes. The check that
    // boxes is empty therefore proves it was not made.
    answerBox(answerer, "Compress mail folder", "Cancel");
    openFolder(row.title);
    std::vector<std::string> subjects;
    for (const auto& item : mail->store().items())
        subjects.push_back(item->subject);
    EXPECT_EQ(subjects, row.subjects);
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));
    for (int i = 0; i < mail->ItemsPane->count(); ++i) {
        mail->ItemsPane->SetSelIndex(i);
        mail->OpenItem();
        // A listed message that loads as empty text would mean that the item points to a wrong
        // place in the file.
        EXPECT_FALSE(mail->store().text().empty()) << i;
    }
    // The loop above leaves the last item loaded. Rows without subjects opened nothing, so they
    // have no last line to compare.
    if (!row.subjects.empty()) {
        const auto& lines = mail->store().text().lines();
        EXPECT_EQ(lines.at(lines.count() - 1), row.lastLine);
    }
    // Compared byte for byte, so even a repair of line ends or of the missing title line would
    // fail here.
    EXPECT_EQ(dir.read("MAIL0001.MFL"), row.file);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(errors.empty());
}

// In the cut row the last line has no line end and still counts as part of its message. In the row
// with bare line feeds the message lacks a Date header, and the lines must come out without "\r\n"
// being there.
INSTANTIATE_TEST_SUITE_P(Files, DamagedFolder,
    ::testing::Values(
        // The scan stops where a separator was due: nothing is listed, and a
        // compress (which would drop the rest) is not tried.
        DamageRow { "stray_text_after_title",
            "/title Incoming Mail\r\nstray text typed by hand\r\n" + folderMessage("gone@x", "Gone", "gone", true, 0)
                + folderMessage("kept@x", "Kept", "kept", false, 1),
            "Incoming Mail", {}, "" },
        DamageRow { "cut_in_the_middle_of_a_line",
            "/title Incoming Mail\r\n" + folderMessage("one@x", "One", "body one", false, 0) + "From cut@x "
                + folderDate(1) + "\r\nSubject: Cut\r\nDate: " + folderDate(1) + "\r\n\r\nhalf a li",
            "Incoming Mail", { "One", "Cut" }, "half a li" },
        DamageRow { "bytes_that_are_not_text",
            "/title Incoming Mail\r\n" + folderMessage("one@x", "One", "body one", false, 0) + "From bin@x "
                + folderDate(1) + "\r\nSubject: \x01\xff\x80\r\nDate: " + folderDate(1) + "\r\n\r\n\x7f\xfe\r\n",
            "Incoming Mail", { "One", "\x01\xff\x80" }, "\x7f\xfe" },
        DamageRow { "bare_line_feeds",
            "/title Incoming Mail\nFrom lf@x " + folderDate(0) + "\nSubject: Bare\n\nlf body\n", "Incoming Mail",
            { "Bare" }, "lf body" },
        // Without its title line the folder lists under its file name, and
        // the window makes an "Incoming Mail" of its own.
        DamageRow {
            "title_line_missing", folderMessage("one@x", "One", "body one"), "[MAIL0001.MFL]", { "One" }, "body one" },
        DamageRow { "empty_file", "", "[MAIL0001.MFL]", {}, "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MailWindowTest, InsertFolderRefusesATitleThatExists)
{
    openWindow();
    DialogAnswerer answerer(log);
    std::string typed;
    // The lambda refers to typed, so one answer serves both commands below with whatever typed
    // holds at that moment.
    answerer.answer("Insert folder", [&typed](QWidget* window) {
        auto* dialog = dynamic_cast<Dialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->edit(InputDialog::TextId)->setText(typed);
        DialogAnswerer::clickButton(IDOK)(window);
    });
    // This title differs from the one above only in the case of its F: "Insert folder" is the
    // input dialog, "Insert Folder" the message box that refuses the title.
    answerBox(answerer, "Insert Folder", "OK");
    // Differs from the existing title only in case, so the comparison of titles has to ignore
    // case.
    typed = "incoming mail";
    mail->command(Command::InsertFolder);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Insert Folder: A folder with that title already exists" }));
    EXPECT_EQ(mail->store().folders().count(), 1);

    typed = "Lists";
    mail->command(Command::InsertFolder);
    ASSERT_EQ(mail->GroupsPane->count(), 2);
    // The new folder is selected at once, and the store's current folder must follow the
    // selection.
    EXPECT_EQ(mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()), "Lists");
    ASSERT_NE(mail->store().currentFolder(), nullptr) << "the selected folder is the current one";
    EXPECT_EQ(mail->store().currentFolder()->title, "Lists");
    EXPECT_EQ(dir.read(mail->store().currentFolder()->fileName), "/title Lists\r\n");
}

TEST_F(MailWindowTest, InsertAndDeleteKeysDependOnTheFocusedList)
{
    // A message has to be there, or the delete keys in the items list would have nothing to ask
    // about.
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    openWindow();
    openFolder("Incoming Mail");
    DialogAnswerer answerer(log);
    answerBox(answerer, "Delete Mail Item(s)", "Cancel");
    answerBox(answerer, "Delete Folder", "Cancel");
    // The keys below look at which list has the focus, so it is set before each group of them.
    mail->ItemsPane->setFocus();
    mail->command(Command::KeyInsert);
    // The log also records dialogs, so an empty log means that none was opened.
    EXPECT_TRUE(log.empty()) << "Insert in the items list does nothing";
    mail->command(Command::KeyDelete);
    mail->command(Command::KeyCtrlD);
    mail->GroupsPane->setFocus();
    // The same key that asked about items now asks about the folder, as the focus has moved to the
    // folder list.
    mail->command(Command::KeyCtrlD);
    EXPECT_EQ(boxes,
        (std::vector<std::string> { "Delete Mail Item(s): Delete selected item(s)",
            "Delete Mail Item(s): Delete selected item(s)",
            "Delete Folder: Delete the folder named \"Incoming Mail\"" }));
    // Given only now, since the Insert key further up must not open this dialog at all.
    answerer.answer("Insert folder", DialogAnswerer::clickButton(IDCANCEL));
    mail->command(Command::KeyInsert);
    EXPECT_EQ(log.back(), "dialog:Insert folder");
    EXPECT_EQ(mail->ItemsPane->count(), 1) << "every answer was Cancel";
}

TEST_F(MailWindowTest, DeletingSelectedMessagesKeepsTheListInStep)
{
    std::string file = "/title Incoming Mail\r\n";
    for (int i = 0; i < 6; ++i)
        file += folderMessage("m" + std::to_string(i) + "@x", "Message " + std::to_string(i), "body", false, i);
    dir.write("MAIL0001.MFL", file);
    openWindow();
    openFolder("Incoming Mail");
    ASSERT_EQ(mail->ItemsPane->count(), 6);
    // Rows 1, 3 and 4 leave gaps in the selection. Each removal shifts the rows behind it, so code
    // that deletes by row number without allowing for that would remove the wrong messages.
    for (int i : { 1, 3, 4 })
        mail->ItemsPane->item(i)->setSelected(true);
    // Row 0 is cleared so that it is not deleted along with the rest; Message 0, 2 and 5 must
    // remain.
    mail->ItemsPane->item(0)->setSelected(false);
    DialogAnswerer answerer(log);
    answerBox(answerer, "Delete Mail Item(s)", "OK");
    mail->command(Command::DeleteArticle);
    ASSERT_EQ(mail->ItemsPane->count(), 3);
    std::vector<std::string> subjects;
    for (const auto& item : mail->store().items())
        subjects.push_back(item->subject);
    EXPECT_EQ(subjects, (std::vector<std::string> { "Message 0", "Message 2", "Message 5" }));
    // Row by row, because the list box and the store's items are separate lists that have to lose
    // the same entries.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(mail->ItemsPane->stringAt(i), mail->store().itemLine(i, MailWindow::ItemLineLimit));
    // The selection and the store's current item are kept apart and must name the same row after
    // the delete.
    EXPECT_EQ(mail->ItemsPane->selIndex(), 0);
    EXPECT_EQ(mail->store().currentItemIndex(), 0);
    // The file agrees: three deleted separators, the rest listed.
    EXPECT_EQ(linesOfFile("MAIL0001.MFL"), itemLines());
}

TEST_F(MailWindowTest, DeleteFolderSelectsTheNextOne)
{
    // In title order Lists stands between the other two. Once it is gone, Work takes over its row
    // 1 and with it the selection.
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
    dir.write("MAIL0002.MFL", "/title Lists\r\n" + folderMessage("l@x", "List", "l"));
    dir.write("MAIL0003.MFL", "/title Work\r\n" + folderMessage("w@x", "Work", "w"));
    openWindow();
    openFolder("Lists");
    DialogAnswerer answerer(log);
    answerBox(answerer, "Delete Folder", "OK");
    mail->command(Command::DeleteFolder);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Delete Folder: Delete the folder named \"Lists\"" }));
    // Nothing can be read from the deleted folder's file any more.
    EXPECT_TRUE(dir.read("MAIL0002.MFL").empty());
    ASSERT_EQ(mail->GroupsPane->count(), 2);
    EXPECT_EQ(mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()), "Work");
    // The next folder is only selected, not opened: its messages appear after OpenGroup below.
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    ASSERT_NE(mail->store().currentFolder(), nullptr);
    EXPECT_EQ(mail->store().currentFolder()->title, "Work");
    mail->OpenGroup();
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0003.MFL"));
}

// The chooser's Create runs Insert Folder; the new folder takes the moved
// messages while the list of the folder they came from stays current.
TEST_F(MailWindowTest, MoveToAFolderCreatedInTheChooser)
{
    std::string file = "/title Incoming Mail\r\n";
    for (int i = 0; i < 3; ++i)
        file += folderMessage("m" + std::to_string(i) + "@x", "Message " + std::to_string(i), "body", false, i);
    dir.write("MAIL0001.MFL", file);
    openWindow();
    openFolder("Incoming Mail");
    mail->ItemsPane->item(0)->setSelected(false);
    mail->ItemsPane->item(1)->setSelected(true);
    mail->ItemsPane->item(2)->setSelected(true);
    DialogAnswerer answerer(log);
    std::vector<std::string> listed;
    // Create opens this dialog while the chooser is still up and its answer is still running, so
    // the answer has to be known before the command starts.
    answerer.answer("Insert folder", [](QWidget* window) {
        dynamic_cast<Dialog*>(window)->edit(InputDialog::TextId)->setText("Kept");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    answerer.answer("Select Mail Folder", [&listed](QWidget* window) {
        auto* dialog = dynamic_cast<MoveDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // Ok without a selection keeps the dialog open.
        DialogAnswerer::clickButton(IDOK)(window);
        ASSERT_TRUE(dialog->isVisible());
        DialogAnswerer::clickButton(MoveControl::Create)(window);
        // Read after Create, so the rows include the folder just made. Its row is then found by
        // title, not by a fixed number.
        ListBox* list = dialog->listBox(MoveControl::FolderList);
        for (int i = 0; i < list->count(); ++i)
            listed.push_back(list->stringAt(i));
        list->setSelIndex(list->indexOfString("Kept"));
        DialogAnswerer::clickButton(IDOK)(window);
    });
    mail->command(Command::KeyCtrlV); // Ctrl+V
    EXPECT_EQ(listed, (std::vector<std::string> { "Incoming Mail", "Kept" }));
    EXPECT_EQ(itemLines(), (std::vector<std::string> { folderItemLine("m0@x", "Message 0", 0) }));
    EXPECT_EQ(mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()), "Incoming Mail");
    EXPECT_EQ(mail->store().currentFolder()->title, "Incoming Mail");
    // The store names the new file itself, so the folder is looked up by title to learn the name.
    // A negative index would mean it was not found.
    const int kept = mail->store().findFolder("Kept");
    ASSERT_GE(kept, 0);
    // The moved messages keep their order, senders and dates in the new folder.
    EXPECT_EQ(linesOfFile(mail->store().folders().at(kept)->fileName),
        (std::vector<std::string> { folderItemLine("m1@x", "Message 1", 1), folderItemLine("m2@x", "Message 2", 2) }));
    EXPECT_EQ(linesOfFile("MAIL0001.MFL"), itemLines());
    EXPECT_TRUE(boxes.empty());
}

// A double-click on a folder chooses it, as Ok does; Return on the list is a
// double-click too.
TEST_F(MailWindowTest, DoubleClickInTheChooserMoves)
{
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    dir.write("MAIL0002.MFL", "/title Other\r\n");
    openWindow();
    openFolder("Incoming Mail");
    DialogAnswerer answerer(log);
    answerer.answer("Select Mail Folder", [](QWidget* window) {
        ListBox* list = dynamic_cast<MoveDialog*>(window)->listBox(MoveControl::FolderList);
        list->setSelIndex(1); // Other
        // The rectangle is in coordinates of the viewport, which is also the widget the clicks are
        // sent to.
        const QPoint item = list->visualItemRect(list->item(1)).center();
        // The view takes a double-click only on the item its press was on.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, item);
        // The command waits until the dialog ends. If the double-click did not end it, the failure
        // is noted without leaving the lambda and Cancel closes the dialog, so the test fails
        // instead of hanging.
        if (window->isVisible()) {
            ADD_FAILURE() << "the double-click did not end the dialog";
            DialogAnswerer::clickButton(IDCANCEL)(window);
        }
    });
    mail->command(Command::MoveArticle);
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    EXPECT_EQ(linesOfFile("MAIL0002.MFL"), (std::vector<std::string> { folderItemLine("a@x", "One") }));
    EXPECT_TRUE(linesOfFile("MAIL0001.MFL").empty());
}

TEST_F(MailWindowTest, CancelledChooserMovesNothing)
{
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    dir.write("MAIL0002.MFL", "/title Other\r\n");
    openWindow();
    openFolder("Incoming Mail");
    DialogAnswerer answerer(log);
    answerer.answer("Select Mail Folder", [](QWidget* window) {
        // A folder is chosen first, so that Cancel is the only reason why nothing moves.
        dynamic_cast<MoveDialog*>(window)->listBox(MoveControl::FolderList)->setSelIndex(1);
        DialogAnswerer::clickButton(IDCANCEL)(window);
    });
    // Taken after the folder was opened, so the comparison covers the command alone.
    const std::string before = dir.read("MAIL0001.MFL");
    mail->command(Command::MoveArticle);
    EXPECT_EQ(dir.read("MAIL0001.MFL"), before);
    EXPECT_EQ(dir.read("MAIL0002.MFL"), "/title Other\r\n");
    EXPECT_EQ(mail->ItemsPane->count(), 1);
}

// The file size limit stands for a full disk: the first message fits into
// the target, the second does not. The first is moved, the second stays.
TEST_F(MailWindowTest, FullDiskWhileMovingKeepsTheMessageWhereItWas)
{
    // Kept as strings because their sizes set the limit below and their text is the expected
    // content of the target.
    const std::string small = folderMessage("small@x", "Small", "short");
    const std::string large = folderMessage("large@x", "Large", std::string(4000, 'x'), false, 1);
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + small + large);
    dir.write("MAIL0002.MFL", "/title Archive\r\n");
    openWindow();
    openFolder("Incoming Mail");
    mail->ItemsPane->item(0)->setSelected(true);
    mail->ItemsPane->item(1)->setSelected(true);
    DialogAnswerer answerer(log);
    answerer.answer("Select Mail Folder", [](QWidget* window) {
        // The folders are listed by title, so Archive comes before Incoming Mail.
        dynamic_cast<MoveDialog*>(window)->listBox(MoveControl::FolderList)->setSelIndex(0); // Archive
        DialogAnswerer::clickButton(IDOK)(window);
    });
    answerBox(answerer, "Move Mail Item(s)", "OK");

    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    // The title line (16 bytes) and the small message fit, with 100 bytes to spare. The large one
    // needs more than 4000, so its write can begin and then fail, which leaves a part that has to
    // be taken back.
    limited.rlim_cur = std::string("/title Archive\r\n").size() + small.size() + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    mail->command(Command::MoveArticle);
    // Lifted before the checks, as the limit applies to every file the process writes.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(boxes, (std::vector<std::string> { "Move Mail Item(s): Error encountered moving messages - aborted" }));
    EXPECT_EQ(itemLines(), (std::vector<std::string> { folderItemLine("large@x", "Large", 1) }));
    EXPECT_EQ(linesOfFile("MAIL0001.MFL"), itemLines()) << "the source keeps the message that did not fit";
    // An exact comparison: the bytes of the large message that still fitted must be gone, and the
    // small one must be there once.
    EXPECT_EQ(dir.read("MAIL0002.MFL"), "/title Archive\r\n" + small) << "no part of the large one";
}

// A message stored into the listed folder from elsewhere (as the news
// window's archive does) shows once the mail window is activated again,
// in its place by date, with the loaded message kept.
TEST_F(MailWindowTest, MessageStoredFromElsewhereIsListedOnActivation)
{
    dir.write("MAIL0001.MFL",
        "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first", false, 0)
            + folderMessage("c@x", "Three", "third", false, 2));
    openWindow();
    openFolder("Incoming Mail");
    // The later message is opened, so that the new one, dated between the two, has to push it down
    // a row.
    mail->ItemsPane->SetSelIndex(1);
    mail->OpenItem();
    ASSERT_EQ(mail->store().text().headers.subject, "Three");
    Collection<std::string> lines(4, 4);
    for (const char* line : { "From: b@x", "Subject: Two", "", "second" })
        lines.add(line);
    // This goes straight to the store, past the window, which is why the list still shows two rows
    // afterwards.
    ASSERT_TRUE(mail->store().appendLines(lines, "b@x", folderDate(1), mail->store().currentFolder()));
    ASSERT_EQ(mail->ItemsPane->count(), 2) << "not yet listed";
    mail->GroupsPane->setFocus();
    // Made by hand with the reason Qt gives when a window becomes active, so the test does not
    // depend on a window manager.
    QFocusEvent focus(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(mail, &focus);
    // Until the folder is scanned again the new item carries whole header
    // lines, as the store made it.
    EXPECT_EQ(itemLines(),
        (std::vector<std::string> { folderItemLine("a@x", "One", 0), "From: b@x\tSubject: Two\t" + folderDate(1),
            folderItemLine("c@x", "Three", 2) }));
    // The loaded message was in row 1. With the new one inserted before it, the selection has to
    // move to row 2 to stay on it.
    EXPECT_EQ(mail->ItemsPane->selIndex(), 2) << "still on the loaded message";
    EXPECT_EQ(mail->store().text().headers.subject, "Three");
    EXPECT_TRUE(mail->Viewing);
}

TEST_F(MailWindowTest, ViewOptionsShowTheMessageAnew)
{
    // Written out by hand because the test needs headers, X-Mailer and Message-ID, that the short
    // view leaves out.
    dir.write("MAIL0001.MFL",
        "/title Incoming Mail\r\nFrom a@x " + folderDate(0) + "\r\nFrom: a@x\r\nSubject: One\r\nX-Mailer: hand\r\n"
            + "Message-ID: <one@x>\r\n\r\nfirst\r\n");
    openWindow();
    openFolder("Incoming Mail");
    mail->OpenItem();
    ASSERT_TRUE(mail->Viewing);
    // The line count stands for the view: it must grow with full headers and come back to this
    // number once they are switched off.
    const int shortCount = mail->ArticlePane->LineCount();
    mail->command(Command::FullHeaders);
    EXPECT_TRUE(settings().fullHeaders);
    EXPECT_TRUE(frame->isMenuItemChecked(Command::FullHeaders));
    EXPECT_GT(mail->ArticlePane->LineCount(), shortCount) << "loaded again with every header";
    const auto& full = mail->store().text().lines();
    EXPECT_NE(std::find(full.begin(), full.end(), "X-Mailer: hand"), full.end());
    const int fullCount = mail->ArticlePane->LineCount();
    // Word wrap and rot 13 only change their flags for a message.
    for (int option : { Command::WordWrap, Command::Rot13 }) {
        mail->command(option);
        EXPECT_TRUE(frame->isMenuItemChecked(option)) << option;
        EXPECT_EQ(mail->ArticlePane->LineCount(), fullCount) << option;
    }
    EXPECT_EQ(mail->store().text().lines().at(mail->store().text().lines().count() - 1), "first");
    // The same command switches the option off again, and the message is loaded anew with its
    // short headers.
    mail->command(Command::FullHeaders);
    EXPECT_EQ(mail->ArticlePane->LineCount(), shortCount);
}

TEST_F(MailWindowTest, SaveWritesTheMessageAndAppendAddsIt)
{
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    openWindow();
    openFolder("Incoming Mail");
    // Sets the file name the save dialog starts from; the function returns a reference, so it can
    // be assigned to.
    lastSaveFileName() = dir.file("saved.txt");
    DialogAnswerer answerer(log);
    answerer.answer("Save As", [this](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(dir.file("saved.txt")));
        // QFileDialog's accept is a protected slot, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    mail->command(Command::SaveToFile);
    mail->command(Command::AppendToFile);
    std::string text;
    // Built after both commands, because no message was opened before: it is the save that loads
    // one.
    for (const std::string& line : mail->store().text().lines())
        text += line + "\r\n";
    ASSERT_FALSE(mail->store().text().empty()) << "Save loaded the selected message";
    // The text twice: Save writes the file, and Append adds the same message behind it instead of
    // replacing it.
    EXPECT_EQ(dir.read("saved.txt"), text + text);
}

TEST_F(MailWindowTest, ItemLineAndStatusLineShowEncodedWordsDecoded)
{
    dir.write("MAIL0001.MFL",
        "/title Incoming Mail\r\n" + folderMessage("=?ISO-8859-1?Q?J=F6rg?= <j@x>", "=?UTF-8?B?S8O2bG4=?=", "body"));
    openWindow();
    openFolder("Incoming Mail");
    ASSERT_EQ(mail->ItemsPane->count(), 1);
    EXPECT_EQ(mail->ItemsPane->stringAt(0), "Jörg\tKöln\t" + folderDate(0));
    // Only the sender's name is shown, without the address, and both texts are decoded as in the
    // list.
    EXPECT_EQ(mail->StatusLine->text(), "  Köln, by Jörg,  " + folderDate(0));
}

// A message shown decoded from quoted-printable is saved as it came: the
// file keeps the encoding and every header, whatever the pane shows.
TEST_F(MailWindowTest, SaveOfADecodedMessageWritesItAsItCame)
{
    // The message is written by hand to carry the encoding headers and one extra header, X-Other,
    // which the saved file must still contain.
    const std::string message = "From a@x " + folderDate(0)
        + "\r\nFrom: a@x\r\nSubject: QP\r\nX-Other: kept\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
          "Gr=FC=DFe aus K=F6ln\r\n";
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + message);
    openWindow();
    openFolder("Incoming Mail");
    mail->OpenItem();
    // Makes sure that the text on screen really differs from the file, or the comparison at the
    // end would prove little.
    ASSERT_EQ(mail->store().text().line(mail->store().text().count() - 1), "Grüße aus Köln") << "shown decoded";
    lastSaveFileName() = dir.file("saved.txt");
    DialogAnswerer answerer(log);
    answerer.answer("Save As", [this](QWidget* window) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(dir.file("saved.txt")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    mail->command(Command::SaveToFile);
    // The separator line "From a@x ..." belongs to the folder file, not to the message, so the
    // expected text starts behind the first line end, at "From: a@x".
    EXPECT_EQ(dir.read("saved.txt"), message.substr(message.find("\r\n") + 2));
}

// The first message of a folder printed loads it first and goes out under
// the folder's heading, which is printed, not put into the message.
TEST_F(MailWindowTest, PrintsTheMessageUnderTheFolderHeading)
{
    dir.write("MAIL0001.MFL",
        "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first body line", false, 1)
            + folderMessage("b@x", "Two", "second", false, 2));
    openWindow();
    openFolder("Incoming Mail");
    Printer printer;
    // Printing to a PDF file lets the test read the page back as text.
    printer.setOutputFile(dir.file("message.pdf"));
    setProgramPrinter(&printer);
    // Nothing is loaded yet, so Print has to load the selected message itself.
    ASSERT_TRUE(mail->store().text().empty());
    mail->command(Command::Print);
    // The printer is a local object, so the program must let go of it before the test ends.
    setProgramPrinter(nullptr);
    const std::vector<std::vector<std::string>> pages = pdfPageLines(dir.file("message.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    // The number in the heading is 0 for the first message. The second message must not appear on
    // the page.
    EXPECT_EQ(pages[0],
        (std::vector<std::string> { "Mail folder: Incoming Mail Article: 0", "From: a@x", "Subject: One",
            "Date: " + folderDate(1), "first body line" }));
    // Searching backwards from position 0 finds the text only at the very start, so any result but
    // 0 means the first line is not the heading.
    EXPECT_NE(mail->store().text().line(0).rfind("Mail folder: ", 0), 0u);
}

// The news window's Archive reaches the folders through the mail window: a
// folder it made is listed, the selection stays on the folder being read,
// and the chooser is the mail window's.
TEST_F(MailWindowTest, ArchiveFoldersAreTheWindowsFolders)
{
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n" + folderMessage("a@x", "One", "first"));
    dir.write("MAIL0002.MFL", "/title Zeta\r\n");
    openWindow();
    openFolder("Zeta");
    // Used through the ArchiveFolders interface, as a caller that knows nothing else of the mail
    // window would.
    ArchiveFolders& folders = *mail;
    // Compared by address: it has to be the same store and not a second one on the same files.
    ASSERT_EQ(&folders.archiveStore(), &mail->store());
    ASSERT_TRUE(folders.archiveStore().createFolder("News: misc.test"));
    // The folder was made in the store alone; this call tells the window to list it.
    folders.folderCreated("News: misc.test");
    std::vector<std::string> rows;
    for (int i = 0; i < mail->GroupsPane->count(); ++i)
        rows.push_back(mail->GroupsPane->stringAt(i));
    // The new folder is sorted in before Zeta, which moves from row 1 to row 2. The selection must
    // follow the folder and not stay on the row number.
    EXPECT_EQ(rows, (std::vector<std::string> { "Incoming Mail", "News: misc.test", "Zeta" }));
    EXPECT_EQ(mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()), "Zeta");
    EXPECT_EQ(mail->store().currentFolder()->title, "Zeta");

    DialogAnswerer answerer(log);
    answerer.answer("Select Mail Folder", [](QWidget* window) {
        // Row 1 is the folder just created, which is also index 1 in the store.
        dynamic_cast<MoveDialog*>(window)->listBox(MoveControl::FolderList)->setSelIndex(1);
        DialogAnswerer::clickButton(IDOK)(window);
    });
    MailFolder* chosen = folders.chooseFolder(mail);
    ASSERT_NE(chosen, nullptr);
    // The result points to the store's own folder object, so the caller must not delete it.
    EXPECT_EQ(chosen, mail->store().folders().at(1).get());
    answerer.answer("Select Mail Folder", DialogAnswerer::clickButton(IDCANCEL));
    // A cancelled chooser gives a null pointer, which the caller has to check for.
    EXPECT_EQ(folders.chooseFolder(mail), nullptr);
}

} // namespace
