// The mail window against the stack's Dovecot and Postfix, in the mailbox of
// its own that no other test fetches from: mail sent with SendMail is fetched
// through the window (the password typed into the prompt, or stored), read,
// replied to, moved to a new folder, deleted and compressed away; a read-only
// fetch leaves the mail on the server.
#include <QFileDialog>
#include <QTest>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <unistd.h>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/list_box.h"
#include "mail/send_mail.h"
#include "mail_window_fixture.h"
#include "net/time_client.h"
#include "resources/command_ids.h"
#include "support/directory_listing.h"
#include "support/stack.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/move_dialog.h"
#include "ui/password_dialog.h"
#include "ui/save_attachments.h"

namespace {

class MailWindowStackTest : public MailWindowFixture {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        MailWindowFixture::SetUp();
        mailbox = stackValue("CORVANE_MAILWIN_POP_MAILDIR");
        ASSERT_FALSE(mailbox.empty()) << "the stack has no mailbox for the mail window (scripts/stack/start.sh)";
        Settings& s = settings();
        s.smtpHost = stackValue("CORVANE_SMTP_HOST");
        s.popHost = stackValue("CORVANE_POP_HOST");
        s.popUsername = stackValue("CORVANE_MAILWIN_POP_USER");
        password = stackValue("CORVANE_MAILWIN_POP_PASS");
        s.user = s.popUsername;
        s.site = stackValue("CORVANE_MAIL_DOMAIN");
        s.fullname = "Mail Window";
        s.newsreaderId = NewsreaderId;
        s.timeout = 30 * 18;
        s.net.ownAddress = parseAddress("127.0.0.1");
        s.net.setNameServer(1, parseAddress(stackValue("CORVANE_DNS")));
        for (int slot = 1; slot <= 4; ++slot)
            s.net.setTimeServer(slot, parseAddress(stackValue("CORVANE_TIME_HOST")));
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        resetResolverState();
        resetTimeClientState();
        resetSendMailState();
        setSocketLayerReady(true);
        emptyMailbox();
        subject = "Mail window " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    }
    void TearDown() override
    {
        if (!mailbox.empty())
            emptyMailbox();
        MailWindowFixture::TearDown();
    }
    void emptyMailbox()
    {
        for (const char* sub : { "/new/", "/cur/", "/tmp/" })
            for (const std::string& name : filesIn(mailbox + sub))
                unlink((mailbox + sub + name).c_str());
    }
    size_t messagesOnServer() const { return filesIn(mailbox + "/new").size() + filesIn(mailbox + "/cur").size(); }
    // Postfix delivers after its 250: waits for the files to appear.
    bool waitForMessages(size_t count)
    {
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        inotify_add_watch(fd, (mailbox + "/new").c_str(), IN_MOVED_TO | IN_CREATE);
        const time_t deadline = time(nullptr) + 20;
        while (messagesOnServer() < count && time(nullptr) < deadline) {
            pollfd p { fd, POLLIN, 0 };
            if (poll(&p, 1, 1000) > 0) {
                char events[4096];
                while (read(fd, events, sizeof events) > 0) { }
            }
        }
        close(fd);
        return messagesOnServer() >= count;
    }
    bool sendToSelf(const std::string& text)
    {
        dir.write("body.txt", text + "\r\n");
        return SendMail(settings().user + "@" + settings().site, subject, "", dir.file("body.txt"), false);
    }
    void answerPassword(DialogAnswerer& answerer)
    {
        answerer.answer("POP password", [this](QWidget* window) {
            auto* dialog = dynamic_cast<PasswordDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            dialog->edit(PasswordDialog::TextId)->setText(password);
            DialogAnswerer::clickButton(IDOK)(window);
        });
    }
    std::string selectedFolder() const { return mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()); }
    std::vector<std::string> shownLines() const
    {
        const auto& lines = mail->store().text().lines();
        return std::vector<std::string>(lines.begin(), lines.end());
    }

    std::string mailbox, password, subject;
};

TEST_F(MailWindowStackTest, FetchReadReplyMoveDeleteAndCompress)
{
    ASSERT_TRUE(sendToSelf("Round trip body line."));
    ASSERT_TRUE(waitForMessages(1));
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 articles retrieved." }));
    EXPECT_EQ(settings().popPassword, "");
    EXPECT_EQ(messagesOnServer(), 0u) << "fetched mail is deleted on the server";
    EXPECT_EQ(selectedFolder(), "Incoming Mail");
    ASSERT_EQ(mail->ItemsPane->count(), 1);
    EXPECT_NE(mail->ItemsPane->stringAt(0).find(subject), std::string::npos) << mail->ItemsPane->stringAt(0);

    // Read: Return on the list opens the message in the article pane.
    mail->ItemsPane->setFocus();
    QTest::keyClick(mail->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(mail->Viewing);
    EXPECT_EQ(mail->store().text().headers.subject, subject);
    const std::vector<std::string> shown = shownLines();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Round trip body line."), shown.end());
    EXPECT_EQ(mail->ArticlePane->LineCount(), int(shown.size()));

    // Reply: it reaches Postfix and comes back with the next fetch, for
    // which the prompt asks again.
    answerer.answer("Mail Article", [](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->mode, MailDialog::Reply);
        dialog->SetField(MailControl::Cc, "", false); // one copy is enough
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    boxes.clear();
    log.clear();
    mail->command(Command::KeyCtrlR); // Ctrl+R
    ASSERT_TRUE(waitForMessages(1)) << "the reply was delivered";
    mail->command(Command::FetchMail);
    EXPECT_EQ(log.front(), "dialog:Mail Article");
    EXPECT_NE(std::find(log.begin(), log.end(), "dialog:POP password"), log.end());
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 articles retrieved." }));
    ASSERT_EQ(mail->ItemsPane->count(), 2);
    std::vector<std::string> subjects;
    for (const auto& item : mail->store().items())
        subjects.push_back(item->subject);
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Re: " + subject), subjects.end());

    // Move both to a new folder made in the chooser.
    answerer.answer("Insert folder", [](QWidget* window) {
        dynamic_cast<Dialog*>(window)->edit(InputDialog::TextId)->setText("Round trips");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    answerer.answer("Select Mail Folder", [](QWidget* window) {
        auto* dialog = dynamic_cast<MoveDialog*>(window);
        DialogAnswerer::clickButton(MoveControl::Create)(window);
        ListBox* list = dialog->listBox(MoveControl::FolderList);
        list->setSelIndex(list->indexOfString("Round trips"));
        DialogAnswerer::clickButton(IDOK)(window);
    });
    mail->ItemsPane->item(0)->setSelected(true);
    mail->ItemsPane->item(1)->setSelected(true);
    mail->command(Command::MoveArticle);
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    const std::string incomingFile = mail->store().currentFolder()->fileName;
    EXPECT_TRUE(linesOfFile(incomingFile).empty());
    const int moved = mail->store().findFolder("Round trips");
    ASSERT_GE(moved, 0);
    const std::string movedFile = mail->store().folders().at(moved)->fileName;
    EXPECT_EQ(linesOfFile(movedFile).size(), 2u);

    // Delete both there, then open it again: the deleted ones are
    // compressed away.
    openFolder("Round trips");
    ASSERT_EQ(mail->ItemsPane->count(), 2);
    answerBox(answerer, "Delete Mail Item(s)", "OK");
    mail->ItemsPane->item(0)->setSelected(true);
    mail->ItemsPane->item(1)->setSelected(true);
    mail->command(Command::DeleteArticle);
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    EXPECT_NE(dir.read(movedFile).find("From ***"), std::string::npos) << "marked deleted, not yet removed";
    openFolder("Round trips");
    EXPECT_EQ(dir.read(movedFile), "/title Round trips\r\n");
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(MailWindowStackTest, StoredPasswordReadOnlyFetchLeavesTheMailOnTheServer)
{
    settings().popPassword = password;
    settings().popReadonly = 1;
    ASSERT_TRUE(sendToSelf("Read-only body."));
    ASSERT_TRUE(waitForMessages(1));
    openWindow();
    DialogAnswerer answerer(log);
    answerBox(answerer, "Fetch Mail", "OK");
    for (PushButton* button : mail->ButtonBar)
        if (button->id() == MailButton::Fetch)
            button->click();
    EXPECT_EQ(log, (std::vector<std::string> { "dialog:Fetch Mail" })) << "a stored password is not asked for";
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 articles retrieved." }));
    EXPECT_EQ(settings().popPassword, password) << "a stored password stays";
    EXPECT_EQ(messagesOnServer(), 1u);
    ASSERT_EQ(mail->ItemsPane->count(), 1);
    mail->OpenItem();
    EXPECT_EQ(mail->store().text().headers.subject, subject);

    // The same mail again with deleting on: fetched once more, then gone.
    settings().popReadonly = 0;
    boxes.clear();
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 articles retrieved." }));
    EXPECT_EQ(messagesOnServer(), 0u);
}

TEST_F(MailWindowStackTest, WrongPasswordDeletesNothing)
{
    ASSERT_TRUE(sendToSelf("Kept body."));
    ASSERT_TRUE(waitForMessages(1));
    password = "not-the-password";
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: Error retrieving mail" }));
    EXPECT_EQ(messagesOnServer(), 1u);
    EXPECT_TRUE(linesOfFile(mail->store().folders().at(0)->fileName).empty());
    bool refused = false;
    for (const std::string& text : statuses)
        refused = refused || text.rfind("-ERR", 0) == 0;
    EXPECT_TRUE(refused) << "Dovecot's refusal on the status line";
}

// Two files attached in the mail dialog, one of 5 MB of every kind of byte
// under a name that is not ASCII, go through Postfix and come back from
// Dovecot; saved from the fetched message they are the files sent.
TEST_F(MailWindowStackTest, AttachedFilesComeBackByteForByte)
{
    constexpr size_t BinarySize = 5 * 1024 * 1024;
    std::mt19937 random(20270104);
    std::string binary(BinarySize, '\0');
    for (char& byte : binary)
        byte = char(random() & 0xFF);
    const std::string binaryName = "Pr\xc3\xbc"
                                   "fbericht \xe2\x82\xac.bin";
    const std::string notes = "Notes line one.\r\n.\r\nFrom the end\n";
    dir.write(binaryName, binary);
    dir.write("notes.txt", notes);
    openWindow();

    DialogAnswerer answerer(log);
    std::vector<std::string> listed;
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->SetField(MailControl::To, settings().user + "@" + settings().site, false);
        dialog->SetField(MailControl::Cc, "", false);
        dialog->SetField(MailControl::Subject, subject, false);
        ASSERT_TRUE(dialog->attachFile(dir.file(binaryName)));
        ASSERT_TRUE(dialog->attachFile(dir.file("notes.txt")));
        ListBox* files = dialog->listBox(MailControl::Attachments);
        for (int row = 0; row < files->stringCount(); ++row)
            listed.push_back(files->stringAt(row));
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    MailDialog dialog(frame, "Mail_dlg", MailDialog::Mail, mail->store().text());
    EXPECT_EQ(dialog.execute(), IDOK);
    EXPECT_EQ(listed, (std::vector<std::string> { binaryName + "\t5.0 MB", "notes.txt\t33 bytes" }));
    ASSERT_TRUE(waitForMessages(1));

    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    ASSERT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 articles retrieved." }));
    mail->ItemsPane->setFocus();
    QTest::keyClick(mail->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(mail->Viewing);

    const std::vector<std::string> saveAs { dir.file("back.bin"), dir.file("back.txt") };
    std::vector<std::string> proposed;
    answerer.answer("Save attachment", [&](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        proposed.push_back(QFileInfo(files->selectedFiles().value(0)).fileName().toStdString());
        files->selectFile(QString::fromStdString(saveAs.at(proposed.size() - 1)));
        QMetaObject::invokeMethod(files, "accept");
    });
    mail->command(Command::SaveAttachments);
    EXPECT_EQ(proposed, (std::vector<std::string> { binaryName, "notes.txt" }));
    EXPECT_TRUE(dir.read("back.bin") == binary) << "the 5 MB file differs";
    EXPECT_EQ(dir.read("back.txt"), notes);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
