// The mail window against the stack's Dovecot and Postfix, in the mailbox of
// its own that no other test fetches from: mail sent with SendMail is fetched
// through the window (the password typed into the prompt, or stored), read,
// replied to, moved to a new folder, deleted and compressed away; a read-only
// fetch leaves the mail on the server. A reply to an encoded name and a
// forward of a message with attachments are read back as a receiving mail
// program reads them (Python's email package).
#include <QFileDialog>
#include <QTest>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <random>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/list_box.h"
#include "mail/send_mail.h"
#include "mail_window_fixture.h"
#include "mime/attachments.h"
#include "mime/base64_text.h"
#include "net/time_client.h"
#include "resources/command_ids.h"
#include "support/directory_listing.h"
#include "support/run_command.h"
#include "support/stack.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/move_dialog.h"
#include "ui/password_dialog.h"
#include "ui/save_attachments.h"

namespace {

// Runs the window against real servers and looks into the mailbox's directory on disk to see what
// they hold. The settings, the environment and the network state are shared by the whole program,
// so they are set afresh for each test.
class MailWindowStackTest : public MailWindowFixture {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        MailWindowFixture::SetUp();
        mailbox = stackValue("CORVANE_MAILWIN_POP_MAILDIR");
        // An empty path must stop the set-up here, before emptyMailbox builds the names of files
        // to delete from it.
        ASSERT_FALSE(mailbox.empty()) << "the stack has no mailbox for the mail window (scripts/stack/start.sh)";
        Settings& s = settings();
        s.smtpHost = stackValue("CORVANE_SMTP_HOST");
        s.popHost = stackValue("CORVANE_POP_HOST");
        s.popUsername = stackValue("CORVANE_MAILWIN_POP_USER");
        // Kept in the fixture and not in the settings, so the prompt comes up unless a test stores
        // it.
        password = stackValue("CORVANE_MAILWIN_POP_PASS");
        // The sender is the mailbox's own user, so user@site is the address where mail to oneself
        // and replies arrive.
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
        // These states outlast a test, so they are reset before the servers set above are used.
        resetResolverState();
        resetTimeClientState();
        resetSendMailState();
        setSocketLayerReady(true);
        // Emptied at the start as well as at the end, because a run that broke off may have left
        // mail that would spoil the counts.
        emptyMailbox();
        // Process number and time make the subject differ from run to run, so a test can recognise
        // its own mail.
        subject = "Mail window " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    }
    void TearDown() override
    {
        // gtest calls TearDown even when SetUp stopped early. The mailbox may then be empty, and
        // without this check the paths would be "/new/", "/cur/" and "/tmp/" at the root of the
        // file system.
        if (!mailbox.empty())
            emptyMailbox();
        MailWindowFixture::TearDown();
    }
    // Clears the three directories of a Maildir, half-written files in tmp included.
    void emptyMailbox()
    {
        for (const char* sub : { "/new/", "/cur/", "/tmp/" })
            for (const std::string& name : filesIn(mailbox + sub))
                unlink((mailbox + sub + name).c_str());
    }
    // New mail lies in new and mail a client has seen may lie in cur, so both count. A file in tmp
    // is not delivered yet.
    size_t messagesOnServer() const { return filesIn(mailbox + "/new").size() + filesIn(mailbox + "/cur").size(); }
    // Postfix delivers after its 250: waits for the files to appear.
    bool waitForMessages(size_t count)
    {
        // The watch is set before the first count, so a delivery between the count and the poll
        // still wakes it. Reading must not block, because the loop below reads until nothing is
        // left.
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // A delivery shows up as a file moved into new or created there.
        inotify_add_watch(fd, (mailbox + "/new").c_str(), IN_MOVED_TO | IN_CREATE);
        const time_t deadline = time(nullptr) + 20;
        while (messagesOnServer() < count && time(nullptr) < deadline) {
            pollfd p { fd, POLLIN, 0 };
            // Waits one second at most, so the count and the deadline are looked at again even
            // when no event comes.
            if (poll(&p, 1, 1000) > 0) {
                char events[4096];
                // The events are read only to empty the queue; the number of files decides.
                while (read(fd, events, sizeof events) > 0) { }
            }
        }
        close(fd);
        // Counted once more, so mail that came in just before the deadline still passes.
        return messagesOnServer() >= count;
    }
    // True says only that SendMail succeeded. Delivery comes later, so callers go on to
    // waitForMessages.
    bool sendToSelf(const std::string& text)
    {
        dir.write("body.txt", text + "\r\n");
        return SendMail(settings().user + "@" + settings().site, subject, "", dir.file("body.txt"), false);
    }
    void answerPassword(DialogAnswerer& answerer)
    {
        // Captures the fixture and not the text, so the password used is the one set when the
        // prompt opens.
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

    // The message put straight into the mailbox, as Postfix would deliver it.
    void seed(const std::string& message)
    {
        // Time and process number make up the name, as in "1700000000.M1P4242.seed". It is unique
        // for one seed per second and process, and the tests seed once.
        const std::string name = std::to_string(time(nullptr)) + ".M1P" + std::to_string(getpid()) + ".seed";
        // Written in tmp and then renamed into new, so the server does not come upon half a
        // message.
        const std::string tmp = mailbox + "/tmp/" + name;
        FILE* file = std::fopen(tmp.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(message.data(), 1, message.size(), file);
        std::fclose(file);
        // Opens the file to other users whatever the umask is, since the server may run as another
        // user than the test.
        chmod(tmp.c_str(), 0666);
        ASSERT_EQ(rename(tmp.c_str(), (mailbox + "/new/" + name).c_str()), 0);
    }
    // The seeded message fetched with the stored password and opened.
    void fetchAndOpenTheOne(DialogAnswerer& answerer)
    {
        settings().popPassword = password;
        openWindow();
        answerBox(answerer, "Fetch Mail", "OK");
        mail->command(Command::FetchMail);
        // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
        ASSERT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
        mail->ItemsPane->setFocus();
        QTest::keyClick(mail->ItemsPane, Qt::Key_Return);
        ASSERT_TRUE(mail->Viewing);
    }
    // The one message delivered to the mailbox, by file name.
    std::string deliveredFile()
    {
        // EXPECT and not ASSERT, because gtest's ASSERT needs a function that returns nothing.
        // Callers get an empty string when no file came and have to check for it.
        EXPECT_TRUE(waitForMessages(1));
        const std::vector<std::string> names = filesIn(mailbox + "/new");
        return names.empty() ? std::string() : mailbox + "/new/" + names.front();
    }
    std::string checkedByPython(const std::string& mode, const std::string& path)
    {
        // Error output goes into the result too, so a failing script shows up in the comparison.
        // The quotes keep the path one word for the shell.
        return runCommand(std::string("python3 ") + MAIL_CHECK_SCRIPT + " " + mode + " '" + path + "' 2>&1");
    }

    std::string mailbox, password, subject;
};

// A reply to a name sent as encoded words: the To field and the attribution
// read decoded, the mail goes out encoded again, and the receiving program
// reads the name back and threads the reply under its parent.
TEST_F(MailWindowStackTest, AReplyToAnEncodedNameReadsDecodedAndThreads)
{
    const std::string own = settings().user + "@" + settings().site;
    const std::string parentId = "<parent." + std::to_string(getpid()) + "@test.lan>";
    // In the encoded name "=C3=BC" stands for one letter in UTF-8 and "_" for a space. The address
    // is the mailbox's own, so the reply comes back here. The earlier reference and the signature
    // are there for the checks on threading and quoting.
    seed("From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <" + own + ">\r\nTo: " + own + "\r\nSubject: " + subject
        + "\r\nMessage-ID: " + parentId + "\r\nReferences: <start@test.lan>\r\n"
        + "Date: Mon, 4 Jan 2027 08:00:00 +0000\r\n\r\nWhere shall we eat?\r\n-- \r\nJ\xC3\xBCrgen\r\n");
    DialogAnswerer answerer(log);
    fetchAndOpenTheOne(answerer);
    std::string to;
    std::vector<std::string> body;
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        to = dialog->GetField(MailControl::To);
        body = dialog->bodyLines();
        // Without a copy exactly one message is delivered, which is what deliveredFile looks for.
        dialog->SetField(MailControl::Cc, "", false);
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    mail->command(Command::Reply);
    const std::string name = "J\xC3\xBCrgen M\xC3\xBCller <" + own + ">";
    EXPECT_EQ(to, name);
    // Only the text above the "-- " line is quoted; the signature is left out.
    EXPECT_EQ(body,
        (std::vector<std::string> { "In article " + parentId + " " + name + " writes:", "> Where shall we eat?", "" }));
    const std::string file = deliveredFile();
    ASSERT_FALSE(file.empty());
    // References must hold the parent's own list followed by the parent's id, in that order.
    EXPECT_EQ(checkedByPython("threading", file),
        "To: " + name + "\nIn-Reply-To: " + parentId + "\nReferences: <start@test.lan> " + parentId + "\n");
    EXPECT_EQ(dir.read(file).find("J\xC3\xBCrgen M"), std::string::npos) << "the name went out encoded";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A forward of a message with two attachments starts with no recipient and
// "Fwd: ", and the attachments arrive byte for byte, for Python's email
// package and for the mail window alike.
TEST_F(MailWindowStackTest, AForwardCarriesBothAttachmentsByteForByte)
{
    const std::string own = settings().user + "@" + settings().site;
    // Holds each byte value four times, 1024 / 256, zero bytes and line ends among them, so a
    // conversion to text on the way would show.
    std::string binary;
    for (int i = 0; i < 1024; ++i)
        binary += char(i % 256);
    const std::string message = "From: Sender <" + own + ">\r\nTo: " + own + "\r\nSubject: " + subject
        + "\r\nMessage-ID: <forward." + std::to_string(getpid()) + "@test.lan>\r\nMIME-Version: 1.0\r\n"
        + "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/plain\r\n\r\n"
        + "See the two files.\r\n--b1\r\nContent-Type: text/plain; name=report.txt\r\n"
        + "Content-Disposition: attachment; filename=report.txt\r\n\r\nReport line one.\r\nLine two.\r\n"
        + "--b1\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=data.bin\r\n"
        + "Content-Transfer-Encoding: base64\r\n\r\n" + base64Text(binary, true) + "--b1--\r\n";
    dir.write("original.eml", message);
    // Python's view of the original is the measure for the forwarded copy. The script gives one
    // line per attachment, and checking for two of them keeps an empty or failed listing from
    // being compared with another like it.
    const std::string originalParts = checkedByPython("parts", dir.file("original.eml"));
    ASSERT_EQ(std::count(originalParts.begin(), originalParts.end(), '\n'), 2) << originalParts;
    seed(message);
    DialogAnswerer answerer(log);
    fetchAndOpenTheOne(answerer);
    // Starts as "unset", so an empty To proves that the handler ran and found the field empty.
    std::string to = "unset", forwardSubject, status;
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        to = dialog->GetField(MailControl::To);
        forwardSubject = dialog->GetField(MailControl::Subject);
        status = dialog->statusText();
        // Addressed to the mailbox itself, so the forward can be inspected on the server.
        dialog->SetField(MailControl::To, own, false);
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    mail->command(Command::Forward);
    EXPECT_EQ(to, "");
    EXPECT_EQ(forwardSubject, "Fwd: " + subject);
    EXPECT_EQ(status, "The message goes along whole, with its 2 attachments");
    // The fetch removed the original from the server, so the one file there is the forward.
    const std::string file = deliveredFile();
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(checkedByPython("parts", file), originalParts);

    // Fetched back, the window offers the same two files.
    boxes.clear();
    mail->command(Command::FetchMail);
    ASSERT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    MailStore& store = mail->store();
    // The folder now holds the original and the forward, so the row is found by its subject and
    // not by its place; -1 means there was none.
    int forwarded = -1;
    for (int i = 0; i < store.items().count(); ++i)
        if (store.items().at(i)->subject == "Fwd: " + subject)
            forwarded = i;
    ASSERT_GE(forwarded, 0);
    store.selectItem(forwarded);
    ASSERT_TRUE(store.loadItem(false));
    const std::vector<MimeAttachment> parts = mimeAttachments(store.text().mimeSource);
    const std::vector<MimeAttachment> sent = mimeAttachments(message);
    // Both sizes are asserted first, because the loop uses one index for both lists.
    ASSERT_EQ(parts.size(), 2u);
    ASSERT_EQ(sent.size(), 2u);
    for (size_t i = 0; i < parts.size(); ++i) {
        EXPECT_EQ(parts[i].fileName, sent[i].fileName);
        EXPECT_EQ(parts[i].type, sent[i].type);
    }
    // The folder keeps a message as lines, so the text file comes back with
    // the local line ends; the binary one is every byte as it was.
    EXPECT_EQ(parts[0].content, "Report line one.\nLine two.");
    EXPECT_EQ(parts[1].content, binary);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// One long walk through a mail's life, where each stage needs the state the one before it left:
// the reply answers the opened mail, the move takes both mails, and the deletion works in the
// folder they were moved to.
TEST_F(MailWindowStackTest, FetchReadReplyMoveDeleteAndCompress)
{
    ASSERT_TRUE(sendToSelf("Round trip body line."));
    ASSERT_TRUE(waitForMessages(1));
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    EXPECT_EQ(settings().popPassword, "");
    EXPECT_EQ(messagesOnServer(), 0u) << "fetched mail is deleted on the server";
    EXPECT_EQ(selectedFolder(), "Incoming Mail");
    ASSERT_EQ(mail->ItemsPane->count(), 1);
    // Searched, not compared whole, because the line also carries the sender and a date that
    // changes from run to run.
    EXPECT_NE(mail->ItemsPane->stringAt(0).find(subject), std::string::npos) << mail->ItemsPane->stringAt(0);

    // Read: Return on the list opens the message in the article pane.
    mail->ItemsPane->setFocus();
    QTest::keyClick(mail->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(mail->Viewing);
    EXPECT_EQ(mail->store().text().headers.subject, subject);
    const std::vector<std::string> shown = shownLines();
    EXPECT_NE(std::find(shown.begin(), shown.end(), "Round trip body line."), shown.end());
    // The pane must show as many lines as the store holds, so none is lost between the two.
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
    // The first fetch emptied the server, so one message there can only be the reply.
    ASSERT_TRUE(waitForMessages(1)) << "the reply was delivered";
    mail->command(Command::FetchMail);
    // The log was cleared after the first fetch, so a prompt found in it would come from the
    // second.
    EXPECT_EQ(log.front(), "dialog:Mail Article");
    EXPECT_EQ(std::find(log.begin(), log.end(), "dialog:POP password"), log.end())
        << "the password typed for the first fetch serves the run";
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    ASSERT_EQ(mail->ItemsPane->count(), 2);
    // The subjects are collected and searched, so the test does not depend on the order of the two
    // mails.
    std::vector<std::string> subjects;
    for (const auto& item : mail->store().items())
        subjects.push_back(item->subject);
    EXPECT_NE(std::find(subjects.begin(), subjects.end(), "Re: " + subject), subjects.end());

    // Move both to a new folder made in the chooser.
    answerer.answer("Insert folder", [](QWidget* window) {
        dynamic_cast<Dialog*>(window)->edit(InputDialog::TextId)->setText("Round trips");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    // Clicking Create opens "Insert folder", which the handler above answers before the click
    // returns. Only then is the new folder in the list to be selected.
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
    // Read by a fresh store, so this shows that the mails left the file and not only the window's
    // list.
    EXPECT_TRUE(linesOfFile(incomingFile).empty());
    // findFolder gives an index, so it is checked before it is used on the folder list.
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
    // Deleting takes the mails out of the list but only overwrites their separator lines with
    // asterisks; the text stays in the file until the folder is opened again.
    EXPECT_NE(dir.read(movedFile).find("From ***"), std::string::npos) << "marked deleted, not yet removed";
    openFolder("Round trips");
    // Only the title line is left, so the folder remains, without messages.
    EXPECT_EQ(dir.read(movedFile), "/title Round trips\r\n");
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Fetches the same mail twice, first with the server's copy kept and then with deleting on. The
// second fetch gets it again, so having it in the folder already does not hold it back.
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
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    EXPECT_EQ(settings().popPassword, password) << "a stored password stays";
    // Counted in the server's own directory, so it does not rest on what the window reports.
    EXPECT_EQ(messagesOnServer(), 1u);
    ASSERT_EQ(mail->ItemsPane->count(), 1);
    mail->OpenItem();
    EXPECT_EQ(mail->store().text().headers.subject, subject);

    // The same mail again with deleting on: fetched once more, then gone.
    settings().popReadonly = 0;
    boxes.clear();
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    EXPECT_EQ(messagesOnServer(), 0u);
}

TEST_F(MailWindowStackTest, WrongPasswordDeletesNothing)
{
    ASSERT_TRUE(sendToSelf("Kept body."));
    ASSERT_TRUE(waitForMessages(1));
    // Only the fixture's copy changes, before the prompt is answered; the account on the server
    // keeps its password.
    password = "not-the-password";
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(boxes,
        (std::vector<std::string> { "Fetch Mail: Error retrieving mail: The mail server refused the login: -ERR [AUTH] "
                                    "Authentication failed." }));
    EXPECT_EQ(messagesOnServer(), 1u);
    // A fresh store reads the first folder's file, which shows that nothing was written to it.
    EXPECT_TRUE(linesOfFile(mail->store().folders().at(0)->fileName).empty());
    bool refused = false;
    // rfind with position 0 matches only at the start, so this asks whether a status text begins
    // with "-ERR".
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
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(20270104);
    std::string binary(BinarySize, '\0');
    for (char& byte : binary)
        byte = char(random() & 0xFF);
    // The literal is split because "f" and "b" are hex digits: written in one piece, the escape
    // \xbc would run on into them.
    const std::string binaryName = "Pr\xc3\xbc"
                                   "fbericht \xe2\x82\xac.bin";
    // Each line is a trap: a lone dot ends a message in SMTP and POP3, "From " at the start of a
    // line looks like a folder's separator, and the line ends are mixed. Its length is 17 + 3 + 13
    // = 33 bytes, the size the list shows below.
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
        // Copied while the dialog is open, because the list is compared only after it has closed.
        for (int row = 0; row < files->stringCount(); ++row)
            listed.push_back(files->stringAt(row));
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    // The dialog is executed directly, so the handler above has to be registered first; it fills
    // the fields and presses Send.
    MailDialog dialog(frame, "Mail_dlg", MailDialog::Mail, mail->store().text());
    EXPECT_EQ(dialog.execute(), IDOK);
    // 5 * 1024 * 1024 bytes are shown as "5.0 MB", so the list counts 1024 to the unit.
    EXPECT_EQ(listed, (std::vector<std::string> { binaryName + "\t5.0 MB", "notes.txt\t33 bytes" }));
    ASSERT_TRUE(waitForMessages(1));

    answerPassword(answerer);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    ASSERT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 1 of 1 messages retrieved." }));
    mail->ItemsPane->setFocus();
    QTest::keyClick(mail->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(mail->Viewing);

    // Names other than the sources', which lie in the same directory, so the comparison reads the
    // saved files and not the originals.
    const std::vector<std::string> saveAs { dir.file("back.bin"), dir.file("back.txt") };
    std::vector<std::string> proposed;
    answerer.answer("Save attachment", [&](QWidget* window) {
        auto* files = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(files, nullptr);
        proposed.push_back(QFileInfo(files->selectedFiles().value(0)).fileName().toStdString());
        // Runs once per attachment. The number of names proposed so far picks the target, so the
        // first goes to back.bin and the second to back.txt.
        files->selectFile(QString::fromStdString(saveAs.at(proposed.size() - 1)));
        // Called by name because accept is protected in QFileDialog.
        QMetaObject::invokeMethod(files, "accept");
    });
    mail->command(Command::SaveAttachments);
    EXPECT_EQ(proposed, (std::vector<std::string> { binaryName, "notes.txt" }));
    // Compared inside EXPECT_TRUE, so a failure prints the short message and not megabytes of
    // bytes.
    EXPECT_TRUE(dir.read("back.bin") == binary) << "the 5 MB file differs";
    EXPECT_EQ(dir.read("back.txt"), notes);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
