// The news window's writing commands against the stack's servers: a post,
// a follow-up, a reply and a forward made through their dialogs, a cancel of
// the user's own article and the refusal to cancel another's; refusals from
// INN (441) and Postfix (550) with everything typed kept.
#include <QApplication>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <algorithm>
#include <dirent.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>
#include <vector>

#include "framework/button.h"
#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "gui_app.h"
#include "mail/fetch_mail.h"
#include "mail/mail_store.h"
#include "mail/send_mail.h"
#include "net/command_exchange.h"
#include "net/connection.h"
#include "net/text_block.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/directory_listing.h"
#include "support/news_window_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "text/fileutil.h"
#include "text/ipv4_address.h"
#include "text/textutil.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/news_window.h"
#include "ui/post_dialog.h"
#include "ui/reader_list_box.h"
#include "ui/save_article.h"

namespace {

// The fixture behind these tests. SetUp() points the settings at the stack's servers and installs
// hooks that append to the member vectors, so a test clears a vector, runs one command and
// compares what that command added. Anything left uncleared keeps growing for the whole test. The
// helpers fetch articles over the window's own connection and look straight into the mail server's
// mailbox directory.
class NewsCommandsTest : public ::testing::Test, protected NewsWindowFixture {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        guiApp();
        // The settings are shared by all tests in the process, so they go back to their defaults
        // before the assignments. A reset placed later would wipe the values below.
        resetSettings(settings());
        Settings& s = settings();
        s.maildir = dir.path();
        s.nntpHost = stackValue("CORVANE_NNTP_HOST");
        s.smtpHost = stackValue("CORVANE_SMTP_HOST");
        s.popHost = stackValue("CORVANE_POP_HOST");
        s.popUsername = stackValue("CORVANE_POP_USER");
        s.popPassword = stackValue("CORVANE_POP_PASS");
        s.user = stackValue("CORVANE_POP_USER");
        s.site = stackValue("CORVANE_MAIL_DOMAIN");
        s.fullname = "Compose Tester";
        s.newsreaderId = NewsreaderId;
        s.timeout = 30 * 18;
        s.net.ownAddress = parseAddress("127.0.0.1");
        s.net.setNameServer(1, parseAddress(stackValue("CORVANE_DNS")));
        // The four slots get the same host, so whichever one is asked, the request stays inside
        // the stack.
        for (int slot = 1; slot <= 4; ++slot)
            s.net.setTimeServer(slot, parseAddress(stackValue("CORVANE_TIME_HOST")));
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        resetTimeClientState();
        resetSendMailState();
        resetFetchMailState();
        // The hooks go in before the window is shown and connects, so that errors from the
        // connection itself are caught by the check at the end. They capture `this`, which is why
        // TearDown() has to remove them.
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        setStatusHook([this](const std::string& text) { statuses.push_back(text); });
        disableFrameWhileBusy(busy);
        setTraceSink([this](const std::string& line) { trace.push_back(line); });
        showNewsWindow();
        news->OpenNews();
        // The streamed errors.front() is evaluated only when the assertion fails, and then the
        // vector has an element. The same pattern is used for `errors` and `busy` further down.
        ASSERT_TRUE(errors.empty()) << errors.front();
        mailbox = stackValue("CORVANE_POP_MAILDIR");
    }
    void TearDown() override
    {
        // The window closes while the hooks are still in place; only then are they replaced by
        // empty ones. A hook left installed would write into the vectors of a destroyed fixture.
        // GoogleTest also calls TearDown() after a fatal failure in SetUp(), so this must cope
        // with a setup that stopped early.
        closeNewsWindow();
        setErrorHook({});
        setStatusHook({});
        setBusyHooks({}, {});
        setTraceSink({});
        resetSettings(settings());
    }

    // Selects the listed article with this subject and loads it.
    bool openArticle(const std::string& subject)
    {
        // The position in the session's article index is used as the row of the list, so the two
        // have to be in step. The first exact match wins, and with no match the selection stays as
        // it was. An article posted since the group was last opened is not found until OpenGroup()
        // runs again.
        ArticleIndex& articles = news->session().articles();
        for (int i = 0; i < articles.count(); ++i) {
            if (articles.at(i).subject == subject) {
                news->ItemsPane->SetSelIndex(i);
                news->OpenItem();
                return true;
            }
        }
        return false;
    }
    // The identifier INN gave the last accepted article ("240 Article received <id>").
    std::string lastPostedId() const
    {
        // Searched from the newest status backwards, since earlier posts leave their own 240 lines
        // behind. For "240 Article received <a@b>" the brackets are at 21 and 25, so 25 - 21 + 1 =
        // 5 characters are taken and the result is "<a@b>", brackets included. Without a matching
        // line the result is empty.
        for (auto it = statuses.rbegin(); it != statuses.rend(); ++it) {
            if (it->rfind("240", 0) == 0 && it->find('<') != std::string::npos)
                return it->substr(it->find('<'), it->find('>') - it->find('<') + 1);
        }
        return {};
    }
    // The whole article as the server holds it; the reply line in `reply`.
    std::vector<std::string> serverArticle(const std::string& id, std::string& reply)
    {
        std::vector<std::string> lines;
        // This shares the window's connection, so the answer has to be consumed completely. Only a
        // 220 is followed by a text block; after any other reply, such as 430, waiting for one
        // would hang or swallow the next command's answer.
        reply = sendCommand(news->connection(), "ARTICLE " + id).text();
        if (reply.substr(0, 3) != "220")
            return lines;
        TextBlockReader block(news->connection(), LineTrace::On);
        std::string line;
        // Any result other than a line ends the loop, so a broken connection gives a shortened
        // article rather than an error.
        while (block.readLine(line) == BlockRead::Line)
            lines.push_back(line);
        return lines;
    }
    bool hasReply(const std::string& code) const
    {
        // rfind() with position 0 can match only at the start, which makes it a prefix test: "441"
        // is found in "441 ..." but not in a line that has it further on.
        return std::any_of(
            statuses.begin(), statuses.end(), [&](const std::string& s) { return s.rfind(code, 0) == 0; });
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    static std::vector<std::string> bodyOf(const std::vector<std::string>& lines)
    {
        // The first empty line separates headers from body; later empty lines belong to the body
        // and are kept. An article without an empty line has no body here.
        auto blank = std::find(lines.begin(), lines.end(), "");
        return blank == lines.end() ? std::vector<std::string>() : std::vector<std::string>(blank + 1, lines.end());
    }
    void emptyMailbox()
    {
        // All three Maildir directories are cleared, because a leftover message would count in
        // waitForMessages() and in the number FetchMail() reports.
        for (const char* sub : { "/new/", "/cur/", "/tmp/" })
            for (const std::string& name : filesIn(mailbox + sub))
                unlink((mailbox + sub + name).c_str());
    }
    // Postfix delivers after its 250: waits for the files to appear in new/.
    bool waitForMessages(size_t count)
    {
        const std::string directory = mailbox + "/new";
        // Non-blocking, so that the draining read() below ends with an error once the queue is
        // empty instead of waiting for the next event.
        int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        // The watch is set before the files are first counted. A message that arrives between the
        // count and poll() then leaves an event queued and wakes it. A Maildir delivery normally
        // ends in a rename from tmp/ into new/, hence IN_MOVED_TO; IN_CREATE covers files made in
        // place.
        inotify_add_watch(fd, directory.c_str(), IN_MOVED_TO | IN_CREATE);
        const time_t deadline = time(nullptr) + 20;
        while (filesIn(directory).size() < count && time(nullptr) < deadline) {
            pollfd p { fd, POLLIN, 0 };
            // Waits at most a second at a time, so the 20 second deadline is checked again even
            // when nothing arrives, and the directory is recounted even if an event was missed.
            if (poll(&p, 1, 1000) > 0) {
                char events[4096];
                // The events themselves are thrown away, since the directory listing gives the
                // count. Left unread they would make every later poll() return at once and turn
                // the wait into a busy loop.
                while (read(fd, events, sizeof events) > 0) { }
            }
        }
        close(fd);
        // Counted afresh, so a message that arrived right at the deadline still counts.
        return filesIn(directory).size() >= count;
    }

    // Serves as the program's maildir and holds what the tests write or expect there: the
    // signature, post.msg, the mail folder and saved articles. `mailbox` below is the mail
    // server's side instead.
    TempDir dir;
    std::string mailbox;
    // The first four are filled by the hooks from SetUp(). `log` is handed to each DialogAnswerer,
    // which adds a "dialog:" entry with the caption of a dialog it answers.
    std::vector<std::string> errors, statuses, busy, trace, log;
};

// One article runs through the whole test: its identifier is what the follow-up must refer to, its
// text is what the reply and forward must carry, and cancelling it comes last because the other
// steps need it on the server. The steps cannot be reordered or run alone.
TEST_F(NewsCommandsTest, PostFollowUpReplyForwardAndCancelRoundTrip)
{
    dir.write("sig.txt", "-- \r\nCompose Tester\r\n");
    settings().signame = dir.file("sig.txt");
    openGroup("misc.test");
    // Process id and time make the subject unique, because openArticle() goes by subject alone and
    // an article left by an earlier run must not be picked up.
    const std::string subject = "Compose round trip " + std::to_string(getpid()) + "." + std::to_string(time(nullptr));
    DialogAnswerer answerer(log);

    // Post: a new article for the current group.
    answerer.answer("Post Article", [&](QWidget* window) {
        // Dialogs are told apart by caption, and a message box may carry the same one; the cast
        // then gives null. The ASSERT leaves only this handler, not the test, so the checks after
        // the command still run.
        auto* dialog = dynamic_cast<PostDialog*>(window);
        ASSERT_NE(dialog, nullptr) << "no message box expected";
        EXPECT_EQ(dialog->mode, PostDialog::NewArticle);
        EXPECT_EQ(dialog->GetField(PostControl::Newsgroups), "misc.test");
        dialog->SetField(PostControl::Subject, subject, false);
        dialog->SetField(PostControl::Keywords, "compose test", false);
        QTest::keyClicks(dialog->bodyEditor(), "First line of the body.");
        QTest::keyClick(dialog->bodyEditor(), Qt::Key_Return);
        // A line that starts with a dot has to be sent with the dot doubled, as a lone dot ends
        // the text in NNTP. The comparison of the body below shows that it comes back with exactly
        // one.
        QTest::keyClicks(dialog->bodyEditor(), ".a leading dot");
        DialogAnswerer::clickButton(PostControl::Post)(window);
    });
    busy.clear();
    news->command(Command::Post);
    EXPECT_EQ(busy, (std::vector<std::string> { "Posting article" }));
    // post.msg holds just what was typed, with CRLF line ends. The signature is not in it, though
    // it is in the article the server received.
    EXPECT_EQ(dir.read("post.msg"), "First line of the body.\r\n.a leading dot\r\n");
    const std::string posted = lastPostedId();
    ASSERT_FALSE(posted.empty());
    std::string reply;
    std::vector<std::string> article = serverArticle(posted, reply);
    ASSERT_EQ(reply.substr(0, 3), "220") << reply;
    EXPECT_TRUE(contains(article, "Newsgroups: misc.test"));
    EXPECT_TRUE(contains(article, "Subject: " + subject));
    EXPECT_TRUE(contains(article, "From: corvane@test.lan (Compose Tester)"));
    EXPECT_TRUE(contains(article, "Keywords: compose test"));
    // Two typed lines and the two lines of sig.txt make four, so the signature is counted in the
    // header.
    EXPECT_TRUE(contains(article, "Lines: 4"));
    EXPECT_EQ(bodyOf(article),
        (std::vector<std::string> { "First line of the body.", ".a leading dot", "-- ", "Compose Tester" }));

    // Follow: the follow-up quotes it and refers to it.
    news->OpenGroup();
    ASSERT_TRUE(openArticle(subject));
    answerer.answer("Post Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<PostDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->GetField(PostControl::Subject), "Re: " + subject);
        EXPECT_EQ(dialog->GetField(PostControl::Keywords), "compose test");
        const QString body = dialog->bodyEditor()->toPlainText();
        EXPECT_TRUE(body.startsWith(
            QString::fromStdString("In article " + posted + " corvane@test.lan (Compose Tester) writes:\n")))
            << body.toStdString();
        // Each quoted line gets its own "> ", and the dot line is quoted with a single dot. The
        // leading newline in the pattern makes sure the quotation starts on a line of its own.
        EXPECT_TRUE(body.contains("\n> First line of the body.\n> .a leading dot\n")) << body.toStdString();
        // textCursor() returns a copy, so moving it does nothing until it is set again. Without
        // the move to the end the answer could be typed ahead of the quoted text, and the check of
        // the last body line would fail.
        QTextCursor end = dialog->bodyEditor()->textCursor();
        end.movePosition(QTextCursor::End);
        dialog->bodyEditor()->setTextCursor(end);
        QTest::keyClicks(dialog->bodyEditor(), "Answer.");
        DialogAnswerer::clickButton(PostControl::Post)(window);
    });
    // A signature file that is not there: the follow-up goes without one.
    settings().signame = dir.file("no-such-signature.txt");
    news->command(Command::KeyCtrlF); // Ctrl+F
    const std::string followUp = lastPostedId();
    ASSERT_FALSE(followUp.empty());
    // The statuses are not cleared between the two posts. Had the follow-up been refused,
    // lastPostedId() would still find the first article's line, and only this comparison would
    // show it.
    ASSERT_NE(followUp, posted);
    article = serverArticle(followUp, reply);
    ASSERT_EQ(reply.substr(0, 3), "220") << reply;
    EXPECT_TRUE(contains(article, "Subject: Re: " + subject));
    bool referencesPosted = false;
    // "References:" is 11 characters long, so substr(11) leaves the value, which is trimmed and
    // must be the posted identifier and nothing more.
    for (const std::string& line : article)
        referencesPosted
            = referencesPosted || (line.rfind("References:", 0) == 0 && trimBlanks(line.substr(11)) == posted);
    EXPECT_TRUE(referencesPosted) << "an article without References: its Message-ID alone";
    EXPECT_TRUE(contains(bodyOf(article), "> First line of the body."));
    // The typed answer being the last line also shows that no signature followed it.
    EXPECT_EQ(bodyOf(article).back(), "Answer.");
    // Put back because the reply is expected to end with the signature.
    settings().signame = dir.file("sig.txt");

    // Reply and Forward: a reply to the own article and a forward of it arrive.
    emptyMailbox();
    // Reply and Forward open dialogs with the same caption, so one handler serves both and goes by
    // the dialog's mode.
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        if (dialog->mode == MailDialog::Reply) {
            EXPECT_EQ(dialog->GetField(MailControl::To), "corvane@test.lan (Compose Tester)");
            EXPECT_EQ(dialog->GetField(MailControl::Cc), "corvane@test.lan");
            // One copy is enough: the Cc would deliver a second.
            dialog->SetField(MailControl::Cc, "", false);
        } else {
            // A forwarded copy goes to whoever the user names.
            EXPECT_EQ(dialog->GetField(MailControl::To), "");
            EXPECT_EQ(dialog->GetField(MailControl::Subject), "Fwd: " + subject);
            EXPECT_EQ(dialog->GetField(MailControl::Cc), "");
            dialog->SetField(MailControl::To, "corvane@test.lan", false);
        }
        DialogAnswerer::clickButton(MailControl::Send)(window);
    });
    ASSERT_TRUE(openArticle(subject));
    // Cleared after openArticle(), because loading an article reports a busy text of its own and
    // the exact comparison below allows only the two mailings.
    busy.clear();
    for (PushButton* button : news->ButtonBar)
        if (button->id() == NewsButton::Reply)
            button->click(); // "Reply"

    news->command(Command::Forward);
    EXPECT_EQ(busy, (std::vector<std::string> { "Mailing article", "Mailing article" }));
    ASSERT_TRUE(waitForMessages(2));
    MailStore store;
    // The folder file has to be there before the store reads the directory, so that the fetched
    // messages have a folder to go to.
    dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
    store.init(dir.path());
    store.loadFolders();
    std::string result;
    FetchMail(result, false, store);
    EXPECT_EQ(result, "2 of 2 messages retrieved.");
    ASSERT_TRUE(store.scanFolder());
    ASSERT_EQ(store.items().count(), 2);
    bool sawReply = false, sawForward = false;
    // The two messages may arrive in either order, so they are recognised by subject, and the
    // flags make sure that each of them was seen.
    for (int i = 0; i < 2; ++i) {
        store.selectItem(i);
        ASSERT_TRUE(store.loadItem(false));
        std::vector<std::string> lines(store.text().lines().begin(), store.text().lines().end());
        const std::string& got = store.text().headers.subject;
        if (got == "Re: " + subject) {
            sawReply = true;
            EXPECT_TRUE(contains(lines, "> First line of the body."));
            EXPECT_EQ(lines.back(), "Compose Tester") << "with the signature";
        } else if (got == "Fwd: " + subject) {
            sawForward = true;
            EXPECT_TRUE(contains(lines, "--- Forwarded message follows ---"));
            EXPECT_TRUE(contains(lines, "First line of the body."));
            EXPECT_NE(lines.back(), "Compose Tester") << "forwarded without the signature";
        }
    }
    EXPECT_TRUE(sawReply);
    EXPECT_TRUE(sawForward);
    emptyMailbox();

    // Cancel on the own article, its From in other letter case: it goes.
    std::vector<std::string> cancelTexts;
    // The question and the refusal share this caption and are both closed with OK. The recorded
    // text is what tells which of them appeared.
    answerer.answer("Cancel Article", [&](QWidget* window) {
        if (auto* box = qobject_cast<QMessageBox*>(window))
            cancelTexts.push_back(box->text().toStdString());
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    ASSERT_TRUE(openArticle(subject));
    settings().user = "CORVANE";
    busy.clear();
    news->command(Command::CancelArticle);
    EXPECT_EQ(cancelTexts, (std::vector<std::string> { "Do you wish to cancel the article" }));
    EXPECT_EQ(busy, (std::vector<std::string> { "Cancelling article" }));
    // Only the reply line matters here: 430 means that the server has no article with that
    // identifier.
    serverArticle(posted, reply);
    EXPECT_EQ(reply.substr(0, 3), "430") << reply;
    // The follow-up goes too, so the group's article count stays as seeded.
    news->OpenGroup();
    // The list was last read before the follow-up was posted, so it can be found only because the
    // group was opened again just above.
    ASSERT_TRUE(openArticle("Re: " + subject));
    cancelTexts.clear();
    news->command(Command::CancelArticle);
    EXPECT_EQ(cancelTexts, (std::vector<std::string> { "Do you wish to cancel the article" }));
    serverArticle(followUp, reply);
    EXPECT_EQ(reply.substr(0, 3), "430") << reply;

    // Cancel on someone else's article: refused without contacting the server.
    news->ItemsPane->SetSelIndex(0);
    news->OpenItem();
    // A precondition for the refusal: the first article in the list must not come from the test's
    // own user, or the command below would really cancel it.
    ASSERT_EQ(news->session().articleText().headers.from.find("corvane@"), std::string::npos);
    cancelTexts.clear();
    trace.clear();
    news->command(Command::CancelArticle);
    EXPECT_EQ(cancelTexts, (std::vector<std::string> { "Not allowed to cancel other peoples articles" }));
    // A cancel is itself an article sent with POST, so its absence from the trace shows that none
    // was sent.
    for (const std::string& line : trace)
        EXPECT_NE(line, "C: POST");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Both dialogs are driven by calling their click methods from inside the answering handler. The
// message boxes this raises are answered while the outer call is still running, so a handler can
// be entered again before it has finished, and `boxes` counts those nested calls.
TEST_F(NewsCommandsTest, RefusedPostAndRecipientKeepEverythingTyped)
{
    openGroup("misc.test");
    DialogAnswerer answerer(log);
    std::vector<std::string> boxes;
    answerer.answer("Post Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<PostDialog*>(window);
        if (!dialog) {
            // The first two boxes, seen with a size of 0 and 1, report the failed posts and get
            // OK. The third, at size 2, is the question asked on closing and gets Yes.
            DialogAnswerer::pressMessageBoxButton(boxes.size() < 2 ? "OK" : "Yes")(window);
            boxes.push_back("post box");
            return;
        }
        dialog->SetField(PostControl::Newsgroups, "no.such.group.anywhere", false);
        dialog->SetField(PostControl::Subject, "refused", false);
        dialog->setBody("kept body");
        dialog->postClicked();
        EXPECT_TRUE(hasReply("441"));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->GetField(PostControl::Subject), "refused");
        EXPECT_EQ(dialog->bodyLines(), (std::vector<std::string> { "kept body" }));
        // An empty subject in a real group: INN wants one.
        dialog->SetField(PostControl::Newsgroups, "misc.test", false);
        dialog->SetField(PostControl::Subject, "", false);
        // Without this the 441 from the first attempt would satisfy the check for the second.
        statuses.clear();
        dialog->postClicked();
        EXPECT_TRUE(hasReply("441"));
        EXPECT_EQ(dialog->bodyLines(), (std::vector<std::string> { "kept body" }));
        dialog->closeWindow();
    });
    news->command(Command::Post);
    EXPECT_EQ(boxes.size(), 3u) << "Posting failed twice, then the question";
    // Each refusal is told with INN's own words.
    std::vector<std::string> refusals;
    // Each text is cut right after the code, as ": 441 " is 6 characters long, so the server's
    // wording may vary. If the code is missing, npos + 6 wraps round to 5 and leaves "Posti",
    // which fails the comparison.
    for (const auto& [caption, text] : answerer.messages())
        if (text.rfind("Posting failed", 0) == 0)
            refusals.push_back(text.substr(0, text.find(": 441 ") + 6));
    EXPECT_EQ(refusals, std::vector<std::string>(2, "Posting failed - the news server answered: 441 "));

    // This handler gets the dialog itself and the question asked on closing it. The failure boxes
    // have a caption that differs in the case of its first letter and go to the handler below.
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        if (!dialog) {
            DialogAnswerer::pressMessageBoxButton("Yes")(window);
            return;
        }
        dialog->SetField(MailControl::To, "nobody@test.lan", false);
        dialog->SetField(MailControl::Subject, "to nobody", false);
        dialog->setBody("kept mail body");
        dialog->sendClicked();
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->GetField(MailControl::To), "nobody@test.lan");
        EXPECT_EQ(dialog->bodyLines(), (std::vector<std::string> { "kept mail body" }));
        // The post.msg cannot be written: nothing is sent.
        settings().maildir = dir.path() + "missing/";
        dialog->sendClicked();
        EXPECT_TRUE(dialog->isVisible());
        dialog->closeWindow();
    });
    answerer.answer("mail Article", [&](QWidget* window) {
        boxes.push_back("mail box");
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    boxes.clear();
    news->command(Command::KeyCtrlM); // Ctrl+M
    // One box for each failed attempt. The question on closing is answered by the other handler
    // and is not counted.
    EXPECT_EQ(boxes.size(), 2u) << "Mail failed to be transmitted, Unable to save mail to temporary file";
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// The command table on the seeded alt.test.corvane (13 articles) and the
// groups around it.
TEST_F(NewsCommandsTest, ToggleSkipAndTheirKeysMoveOnWithoutLoading)
{
    openGroup("alt.test.corvane");
    const int count = news->ItemsPane->count();
    // The steps below go as far as row 3, so at least four articles are needed.
    ASSERT_GT(count, 3);
    // Skip (Ctrl+S) in article mode: stays there and loads nothing.
    news->ItemsPane->SetSelIndex(0);
    news->OpenItem();
    ASSERT_TRUE(news->Viewing);
    // Opening the article has just reported a busy text; cleared so that the check after the skip
    // sees only what the skip caused.
    busy.clear();
    news->command(Command::KeyCtrlS);
    EXPECT_TRUE(news->Viewing);
    EXPECT_EQ(news->ItemsPane->selIndex(), 1);
    EXPECT_TRUE(busy.empty()) << busy.front();
    // The counter starts at one while the row starts at zero, so row 1 reads "2 of 13" with the 13
    // seeded articles.
    EXPECT_EQ(news->CounterField->text(), "2 of " + std::to_string(count));
    // F6 marks the current one read.
    EXPECT_FALSE(news->session().isArticleRead(1));
    // Article 1 was still unread although the skip had moved onto it. F6 marks the row it leaves
    // and then moves on, here from 1 to 2.
    news->command(Command::KeyF6);
    EXPECT_TRUE(news->session().isArticleRead(1));
    EXPECT_EQ(news->ItemsPane->selIndex(), 2);
    // Toggle (F5, then Ctrl+T) leaves article mode and flips the mark.
    news->command(Command::KeyF5);
    EXPECT_FALSE(news->Viewing);
    EXPECT_TRUE(news->session().isArticleRead(2));
    EXPECT_EQ(news->ItemsPane->selIndex(), 3);
    // The toggle moved on to row 3, so the selection is taken back to the article just marked
    // before toggling it again.
    news->ItemsPane->SetSelIndex(2);
    news->ItemChanged();
    news->command(Command::KeyCtrlT);
    EXPECT_FALSE(news->session().isArticleRead(2)) << "toggled back";
    // On the last article: toggled, the selection stays.
    news->ItemsPane->SetSelIndex(count - 1);
    news->ItemChanged();
    news->command(Command::Toggle);
    EXPECT_TRUE(news->session().isArticleRead(count - 1));
    EXPECT_EQ(news->ItemsPane->selIndex(), count - 1);
    EXPECT_EQ(news->ItemsPane->item(count - 1)->text().at(0), QChar(0xBB)) << "the read mark is redrawn";
    // F9 and F7 act as "View/list" and "<<".
    news->command(Command::KeyF9);
    EXPECT_TRUE(news->Viewing);
    news->command(Command::KeyF7);
    EXPECT_EQ(news->ItemsPane->selIndex(), count - 2);
    news->command(Command::KeyF9);
    EXPECT_FALSE(news->Viewing);
}

TEST_F(NewsCommandsTest, GroupCommandsReadUnreadAndCatchUp)
{
    openGroup("alt.test.corvane");
    const int count = news->ItemsPane->count();
    // More than ten articles, so that "Unread 10" has to leave some out and differs from showing
    // the whole group.
    ASSERT_GT(count, 10);
    news->command(Command::CatchUp); // Catch up
    EXPECT_EQ(news->ItemsPane->count(), 0);
    EXPECT_EQ(news->session().articles().count(), 0);
    news->command(Command::UnreadTen); // Unread 10
    EXPECT_EQ(news->ItemsPane->count(), 10);
    news->command(Command::ReadAll); // Read all
    EXPECT_EQ(news->ItemsPane->count(), 0);
    EXPECT_EQ(news->session().currentArticle(), nullptr);
    // Asking for 20 in a group of 13 has to stop at the first article, so the list is complete and
    // no longer than the original count.
    news->command(Command::KeyCtrlU); // Ctrl+U: Unread 20
    EXPECT_EQ(news->ItemsPane->count(), count) << "20 reach back past the first";
    news->command(Command::ReadAll);
    busy.clear();
    news->command(Command::UnreadAll); // Unread all
    EXPECT_EQ(busy, (std::vector<std::string> { "Scanning group" }));
    EXPECT_EQ(news->ItemsPane->count(), count);
    // Without a current group nothing happens.
    news->GroupsPane->SetSelIndex(-1);
    news->GroupChanged();
    busy.clear();
    for (int command : { Command::ReadAll, Command::UnreadAll, Command::UnreadTwenty, Command::UnreadTen,
             Command::CatchUp, Command::Post, Command::Follow })
        news->command(command);
    EXPECT_TRUE(busy.empty()) << busy.front();
    EXPECT_TRUE(log.empty());
}

TEST_F(NewsCommandsTest, SkipAllGoesOnToTheNextGroupWithArticles)
{
    openGroup("test.empty");
    openGroup("alt.test.corvane");
    openGroup("misc.test");
    // alt.test.corvane is first; Skip all (its button) reads it and goes on
    // past nothing to misc.test.
    news->GroupsPane->SetSelIndex(news->GroupsPane->selectString("alt.test.corvane"));
    news->GroupChanged();
    news->OpenGroup();
    ASSERT_GT(news->ItemsPane->count(), 0);
    for (PushButton* button : news->ButtonBar)
        if (button->id() == NewsButton::SkipAll)
            button->click();
    EXPECT_EQ(news->GroupsPane->stringAt(news->GroupsPane->selIndex()), "misc.test");
    // The next group is not just selected but opened as well, since its articles are already
    // listed without another call.
    EXPECT_GT(news->ItemsPane->count(), 0);
    EXPECT_FALSE(frame->isMenuItemEnabled(Command::FetchMail)) << "Fetch mail stays grayed";
}

// The three commands build on one another: unsubscribing leaves one group for the zap, and the zap
// leaves no subscribed group, so discarding the unsubscribed ones must empty the list of all known
// groups.
TEST_F(NewsCommandsTest, UnsubscribeZapAndDiscard)
{
    openGroup("alt.test.corvane");
    openGroup("misc.test");
    news->GroupsPane->SetSelIndex(1);
    news->GroupChanged();
    news->command(Command::Unsubscribe);
    EXPECT_EQ(news->GroupsPane->count(), 1);
    EXPECT_EQ(news->GroupsPane->selIndex(), -1) << "the last group went: no selection";
    EXPECT_EQ(news->session().subscribedGroups().count(), 1);

    DialogAnswerer answerer(log);
    // Answering No first shows that the group survives, and it leaves something for the second zap
    // to delete.
    answerer.answer("Zap Groups", DialogAnswerer::pressMessageBoxButton("No"));
    news->command(Command::ZapAll);
    EXPECT_EQ(news->GroupsPane->count(), 1);
    answerer.answer("Zap Groups", DialogAnswerer::pressMessageBoxButton("Yes"));
    news->command(Command::ZapAll);
    EXPECT_EQ(news->GroupsPane->count(), 0);
    EXPECT_EQ(news->ItemsPane->count(), 0);
    EXPECT_EQ(news->session().subscribedGroups().count(), 0);
    EXPECT_EQ(news->session().currentGroup(), nullptr);

    const int known = news->session().allGroups().count();
    // If no groups were known beforehand, the zero after discarding would prove nothing.
    ASSERT_GT(known, 0);
    answerer.answer("Discard Unsubscribed Groups", DialogAnswerer::pressMessageBoxButton("Yes"));
    news->command(Command::DiscardUnsubscribed);
    EXPECT_EQ(news->session().allGroups().count(), 0);
    EXPECT_EQ(log,
        (std::vector<std::string> { "dialog:Zap Groups", "dialog:Zap Groups", "dialog:Discard Unsubscribed Groups" }));
    const std::string zap = "Do you really want to zap (delete) all news groups?";
    EXPECT_EQ(answerer.messages(),
        (std::vector<DialogAnswerer::Message> { { "Zap Groups", zap }, { "Zap Groups", zap },
            { "Discard Unsubscribed Groups", "Do you really want to discard all unsubscribed news groups?" } }));
}

TEST_F(NewsCommandsTest, ViewOptionsReloadOnlyInArticleModeAndReconnectKeepsTheGroup)
{
    openGroup("alt.test.corvane");
    busy.clear();
    news->command(Command::FullHeaders);
    EXPECT_TRUE(settings().fullHeaders);
    EXPECT_TRUE(frame->isMenuItemChecked(Command::FullHeaders));
    EXPECT_TRUE(busy.empty()) << "list mode: only the flag";
    news->OpenItem();
    // Counted with full headers on. The command below switches them off again, so the reloaded
    // article must have fewer lines.
    const int withHeaders = news->ArticlePane->LineCount();
    busy.clear();
    news->command(Command::FullHeaders);
    EXPECT_FALSE(frame->isMenuItemChecked(Command::FullHeaders));
    EXPECT_EQ(busy, (std::vector<std::string> { "Loading article" }));
    EXPECT_LT(news->ArticlePane->LineCount(), withHeaders);
    news->command(Command::Rot13);
    EXPECT_TRUE(settings().rot13);
    news->command(Command::WordWrap);
    EXPECT_TRUE(settings().wordWrap);

    // Cleared because the view options used in article mode may have reloaded the article, and
    // only the reconnect is to be compared.
    busy.clear();
    news->command(Command::Reconnect);
    EXPECT_EQ(busy, (std::vector<std::string> { "Reconnecting" }));
    EXPECT_FALSE(news->Viewing);
    EXPECT_EQ(news->ItemsPane->count(), 0);
    EXPECT_EQ(news->ArticlePane->LineCount(), 0);
    // The status line must show the greeting of the new connection; 200 is the NNTP code for a
    // server that is ready and allows posting.
    EXPECT_EQ(news->StatusLine->text().substr(0, 4), "200 ");
    EXPECT_EQ(news->GroupsPane->stringAt(news->GroupsPane->selIndex()), "alt.test.corvane");
    news->OpenGroup();
    EXPECT_GT(news->ItemsPane->count(), 0) << "the new connection works";
}

TEST_F(NewsCommandsTest, SaveAndAppendShareTheLastFileName)
{
    openGroup("alt.test.corvane");
    // The name is kept outside the window and outlasts a test, so a name saved elsewhere would
    // otherwise show up in the first dialog.
    lastSaveFileName().clear();
    DialogAnswerer answerer(log);
    std::string answerName;
    std::vector<std::string> prefilled;
    int replaceQuestions = 0;
    // The question about replacing a file has the same caption as the file dialog and appears
    // while that dialog is being accepted, so this handler is entered a second time from within
    // itself.
    answerer.answer("Save As", [&](QWidget* window) {
        // Save onto the file saved before asks first; Append does not.
        if (qobject_cast<QMessageBox*>(window)) {
            ++replaceQuestions;
            DialogAnswerer::pressMessageBoxButton("Yes")(window);
            return;
        }
        auto* dialog = qobject_cast<QFileDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // Read before selectFile() overwrites it. value(0) gives an empty string when nothing is
        // selected.
        prefilled.push_back(dialog->selectedFiles().value(0).toStdString());
        dialog->selectFile(QString::fromStdString(answerName));
        // Called by name because accept() is protected in QFileDialog.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    std::vector<std::string> failures;
    for (const char* caption : { "Save article", "Append article" })
        answerer.answer(caption, [&failures](QWidget* window) {
            failures.push_back(qobject_cast<QMessageBox*>(window)->text().toStdString());
            DialogAnswerer::pressMessageBoxButton("OK")(window);
        });

    // Nothing loaded: the selected article is loaded first.
    answerName = dir.file("saved.txt");
    news->command(Command::SaveToFile);
    ASSERT_GT(news->session().articleText().count(), 0);
    std::string once;
    // The expected file has CRLF after every line, the last one included, which is why appending
    // can be checked as simply `once + once`.
    for (const std::string& line : news->session().articleText().lines())
        once += line + "\r\n";
    EXPECT_EQ(dir.read("saved.txt"), once);
    news->command(Command::SaveToFile);
    EXPECT_EQ(dir.read("saved.txt"), once) << "replaced";
    EXPECT_EQ(replaceQuestions, 1);
    news->command(Command::AppendToFile);
    EXPECT_EQ(dir.read("saved.txt"), once + once) << "appended";
    EXPECT_EQ(replaceQuestions, 1) << "appending replaces nothing";
    EXPECT_EQ(lastSaveFileName(), answerName);
    // Two saves and one append opened three dialogs. The check has to be fatal because
    // prefilled[1] is read next.
    ASSERT_EQ(prefilled.size(), 3u);
    EXPECT_EQ(prefilled[1], answerName) << "the last name pre-fills the next dialog";

    // The handler holds answerName by reference and reads it when the dialog opens, so assigning
    // it here redirects the next command. Neither path exists: appending needs the file itself,
    // and saving needs its directory.
    answerName = dir.file("missing.txt");
    news->command(Command::AppendToFile);
    answerName = dir.file("no-such-directory/saved.txt");
    news->command(Command::SaveToFile);
    EXPECT_EQ(failures, (std::vector<std::string> { "Error appending to file", "Error saving to file" }));
    EXPECT_FALSE(fileExists(dir.file("missing.txt"))) << "appending never creates";
}

} // namespace
