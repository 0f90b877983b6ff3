// The mail window's fetch command against scripted POP3 peers: the password
// prompt, the result boxes, the folder selected afterwards, a refused login
// and a connection that drops in the middle of a fetch.
#include <QLineEdit>
#include <QStyle>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/static_text.h"
#include "mail_window_fixture.h"
#include "resources/command_ids.h"
#include "support/scripted_server.h"
#include "ui/password_dialog.h"

namespace {

// In the scripts "S:" lines are sent by the server and "C:" lines are expected from the client.
// This part stops after the answer to USER, so each script that uses it goes on with PASS.
const std::string Greeting = "S: +OK POP3 ready\nC: USER user1\nS: +OK\n";

// The server's side of one RETR, up to the lone dot that ends it. retrieval(1, "First") sends a
// mail from sender1@site dated 10:01 with the body "body 1". DELE is left to the caller, because
// some scripts refuse it or break off before it.
std::string retrieval(int i, const std::string& subject)
{
    const std::string n = std::to_string(i);
    return "C: RETR " + n + "\nS: +OK\nS: From: sender" + n + "@site\nS: Subject: " + subject
        + "\nS: Date: " + folderDate(i) + "\nS:\nS: body " + n + "\nS: .\n";
}

class MailFetchTest : public MailWindowFixture {
protected:
    void SetUp() override
    {
        // The base set-up resets the settings, so it has to run before the user name is set. That
        // name must be the one in the greeting's USER line.
        MailWindowFixture::SetUp();
        setenv("EXCELAN", excelan.path().c_str(), 1);
        setSocketLayerReady(true);
        settings().popUsername = "user1";
        // Two folders, the first empty and the second with one message, let a test tell whether a
        // fetch moved the selection.
        dir.write("MAIL0001.MFL", "/title Incoming Mail\r\n");
        dir.write("MAIL0002.MFL", "/title Other\r\n" + folderMessage("o@x", "Other one", "o"));
    }
    void pointAt(const ScriptedServer& server) { settings().popHost = "127.0.0.1:" + std::to_string(server.port()); }
    // The password prompt answered with `password` (Cancel when empty);
    // whether its field masked what was typed goes to `masked`.
    void answerPassword(DialogAnswerer& answerer, const std::string& password)
    {
        // The password is captured by value, because the handler runs after this function has
        // returned.
        answerer.answer("POP password", [this, password](QWidget* window) {
            auto* dialog = dynamic_cast<PasswordDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            auto* line = dialog->edit(PasswordDialog::TextId)->findChild<QLineEdit*>();
            ASSERT_NE(line, nullptr);
            // Masked means three things at once: the edit's own flag, Qt's password echo mode, and
            // a style that draws '*' as the password character.
            masked = dialog->edit(PasswordDialog::TextId)->isMasked() && line->echoMode() == QLineEdit::Password
                && line->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, line) == '*';
            if (password.empty()) {
                DialogAnswerer::clickButton(IDCANCEL)(window);
                return;
            }
            dialog->edit(PasswordDialog::TextId)->setText(password);
            DialogAnswerer::clickButton(IDOK)(window);
        });
    }
    std::string selectedFolder() const { return mail->GroupsPane->stringAt(mail->GroupsPane->selIndex()); }

    TempDir excelan;
    bool masked = false;
};

TEST_F(MailFetchTest, TypedPasswordFetchesAndIsForgotten)
{
    // The order in the script is part of the test: message 1 is deleted before message 2 is asked
    // for, and QUIT comes last.
    ScriptedServer server(Greeting + "C: PASS typed-secret\nS: +OK\nC: STAT\nS: +OK 2 300\n" + retrieval(1, "First")
        + "C: DELE 1\nS: +OK\n" + retrieval(2, "Second") + "C: DELE 2\nS: +OK\nC: QUIT\nS: +OK\n");
    pointAt(server);
    openWindow();
    // Starting in the other folder makes the later jump to "Incoming Mail" visible.
    openFolder("Other");
    DialogAnswerer answerer(log);
    answerPassword(answerer, "typed-secret");
    answerBox(answerer, "Fetch Mail", "OK");
    // Drops the captions noted while the window and the folder were opened, so that only those of
    // the fetch are compared.
    busy.clear();
    // This test goes through the button itself; the other tests in this file send the command.
    for (PushButton* button : mail->ButtonBar)
        if (button->id() == MailButton::Fetch)
            button->click();
    // Empty problems mean that the client kept to the script.
    EXPECT_EQ(server.problems(), "");
    EXPECT_TRUE(masked);
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: 2 of 2 messages retrieved." }));
    EXPECT_EQ(busy, (std::vector<std::string> { "Fetching mail", "Scanning group" }));
    EXPECT_EQ(settings().popPassword, "") << "a typed password is not kept";
    EXPECT_EQ(selectedFolder(), "Incoming Mail");
    // The list is compared with what a fresh store reads from the file, so the window cannot show
    // something that was not written.
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));
    ASSERT_EQ(mail->ItemsPane->count(), 2);
    EXPECT_EQ(mail->ItemsPane->selIndex(), 0);
    // Minute 1 sorts before minute 2, so the selected first row is "First".
    EXPECT_EQ(mail->StatusLine->text(), "  First, by sender1@site,  " + folderDate(1));
    EXPECT_EQ(mail->CounterField->text(), "1 of 2");
}

TEST_F(MailFetchTest, CancelledPromptSendsNothing)
{
    // A listener instead of a script, because cancelling has to stop the fetch before a connection
    // is even tried.
    AnyAddressListener listener;
    settings().popHost = "127.0.0.1:" + std::to_string(listener.port());
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer, "");
    mail->command(Command::FetchMail);
    EXPECT_EQ(log, (std::vector<std::string> { "dialog:POP password" }));
    EXPECT_TRUE(busy.empty());
    EXPECT_FALSE(listener.attempted());
}

TEST_F(MailFetchTest, StoredPasswordAndNoMailKeepTheSelection)
{
    settings().popPassword = "stored";
    // STAT answers zero messages, so QUIT follows at once, without RETR or DELE.
    ScriptedServer server(Greeting + "C: PASS stored\nS: +OK\nC: STAT\nS: +OK 0 0\nC: QUIT\nS: +OK\n");
    pointAt(server);
    openWindow();
    openFolder("Other");
    DialogAnswerer answerer(log);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(log, (std::vector<std::string> { "dialog:Fetch Mail" })) << "no prompt";
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: You have no mail." }));
    EXPECT_EQ(settings().popPassword, "stored");
    EXPECT_EQ(selectedFolder(), "Other");
    // The pane's selection and the store's current folder are separate, so both are checked.
    ASSERT_NE(mail->store().currentFolder(), nullptr);
    EXPECT_EQ(mail->store().currentFolder()->title, "Other");
}

TEST_F(MailFetchTest, WrongPasswordDeletesNothing)
{
    // After the refusal only QUIT may follow.
    ScriptedServer server(Greeting + "C: PASS wrong\nS: -ERR [AUTH] Authentication failed.\nC: QUIT\nS: +OK\n");
    pointAt(server);
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer, "wrong");
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(server.problems(), "") << "no STAT, RETR or DELE after the refusal";
    EXPECT_EQ(boxes,
        (std::vector<std::string> { "Fetch Mail: Error retrieving mail: The mail server refused the login: -ERR "
                                    "[AUTH] Authentication failed." }));
    EXPECT_EQ(settings().popPassword, "");
    // Compared as a whole text, so even an empty message added to the folder would show.
    EXPECT_EQ(dir.read("MAIL0001.MFL"), "/title Incoming Mail\r\n");
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "-ERR [AUTH] Authentication failed."), statuses.end())
        << "the refusal was shown on the status line";
}

// A password typed at the prompt serves the rest of the run: the second
// fetch asks nothing. It is never in the settings, which a save would write;
// a refused one is asked for again.
TEST_F(MailFetchTest, TypedPasswordIsAskedOncePerRun)
{
    // "-- accept" starts the next connection. The first session takes the typed password, the
    // second gets the same one and refuses it, and the third expects the new one.
    ScriptedServer server(Greeting + "C: PASS typed-secret\nS: +OK\nC: STAT\nS: +OK 0 0\nC: QUIT\nS: +OK\n-- accept\n"
        + Greeting + "C: PASS typed-secret\nS: -ERR [AUTH] Authentication failed.\nC: QUIT\nS: +OK\n-- accept\n"
        + Greeting + "C: PASS retyped\nS: +OK\nC: STAT\nS: +OK 0 0\nC: QUIT\nS: +OK\n");
    pointAt(server);
    openWindow();
    DialogAnswerer answerer(log);
    answerPassword(answerer, "typed-secret");
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(settings().popPassword, "") << "never where saving the settings would write it";
    mail->command(Command::FetchMail);
    // Changed only after the second fetch. Had that fetch asked, the prompt would have been
    // answered with the old password and the count below would be three.
    answerPassword(answerer, "retyped");
    mail->command(Command::FetchMail);
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(std::count(log.begin(), log.end(), "dialog:POP password"), 2) << "asked first and after the refusal";
}

struct RefusalCase {
    const char* name;
    std::string script; // after the greeting and USER
    std::string box;
};

// The fixture is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class MailFetchRefusal : public MailFetchTest, public ::testing::WithParamInterface<RefusalCase> { };

// The box says which command the server refused and what it answered.
TEST_P(MailFetchRefusal, TheBoxNamesTheCommandAndTheReply)
{
    // Stored, so no prompt comes up, and equal to the PASS line in LoggedIn.
    settings().popPassword = "stored";
    const RefusalCase& c = GetParam();
    // A row's script is played from its first line to its last, so the row for USER carries a
    // greeting of its own.
    ScriptedServer server(c.script);
    pointAt(server);
    openWindow();
    DialogAnswerer answerer(log);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(server.problems(), "");
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: Error retrieving mail: " + c.box }));
}

// Built from Greeting when the program starts, so it has to stand below it in the same file.
const std::string LoggedIn = Greeting + "C: PASS stored\nS: +OK\n";

// A refused USER is reported as a refused login, while the later commands are named, RETR and DELE
// with their message number. When the server closes without a reply, the box gives the client's
// own 599 text, and the script expects no QUIT.
INSTANTIATE_TEST_SUITE_P(Rows, MailFetchRefusal,
    ::testing::Values(RefusalCase { "User", "S: +OK POP3 ready\nC: USER user1\nS: -ERR no such user\nC: QUIT\nS: +OK\n",
                          "The mail server refused the login: -ERR no such user" },
        RefusalCase { "Stat", LoggedIn + "C: STAT\nS: -ERR mailbox locked\nC: QUIT\nS: +OK\n",
            "The mail server refused STAT: -ERR mailbox locked" },
        RefusalCase { "Retr", LoggedIn + "C: STAT\nS: +OK 1 90\nC: RETR 1\nS: -ERR message gone\nC: QUIT\nS: +OK\n",
            "The mail server refused RETR 1: -ERR message gone" },
        RefusalCase { "Dele",
            LoggedIn + "C: STAT\nS: +OK 1 90\n" + retrieval(1, "First")
                + "C: DELE 1\nS: -ERR read-only\nC: QUIT\nS: +OK\n",
            "The mail server refused DELE 1: -ERR read-only" },
        RefusalCase { "ClosedAtStat", LoggedIn + "C: STAT\n-- close\n",
            "The mail server gave no answer to STAT: 599 Command time out" }),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter says how the server cuts up what it sends, so the drop is tried with different
// splits of the same bytes.
class MailFetchDrop : public MailFetchTest, public ::testing::WithParamInterface<Feed> { };

// The first message is stored and deleted; the connection goes in the middle
// of the second. The second stays on the server (no DELE), the folder holds
// the first whole, and the window's list and current folder agree.
TEST_P(MailFetchDrop, StoredMessagesStayAndTheListMatchesTheFile)
{
    settings().popPassword = "stored";
    // STAT promises three messages. The second breaks off after "half a li", which goes out
    // without a line end, and then the server closes.
    ScriptedServer server(Greeting + "C: PASS stored\nS: +OK\nC: STAT\nS: +OK 3 900\n" + retrieval(1, "First")
            + "C: DELE 1\nS: +OK\nC: RETR 2\nS: +OK\nS: From: sender2@site\nS: Subject: Second\nR: half a li"
            + "\n-- close\n",
        GetParam(), 3);
    pointAt(server);
    openWindow();
    openFolder("Other");
    DialogAnswerer answerer(log);
    answerBox(answerer, "Fetch Mail", "OK");
    mail->command(Command::FetchMail);
    EXPECT_EQ(server.problems(), "");
    // No server reply is at fault here, so the box ends without the reason that the refusals add.
    EXPECT_EQ(boxes, (std::vector<std::string> { "Fetch Mail: Error retrieving mail" }));
    EXPECT_EQ(selectedFolder(), "Other");
    ASSERT_NE(mail->store().currentFolder(), nullptr);
    EXPECT_EQ(mail->store().currentFolder()->title, "Other") << "the current folder follows the selection";
    // "Other" holds a message, yet its list is empty after the failed fetch; the selection stays,
    // but the items are not listed again.
    EXPECT_EQ(mail->ItemsPane->count(), 0);
    // Only the first message is in the file; the received half of the second left no entry.
    EXPECT_EQ(linesOfFile("MAIL0001.MFL"), (std::vector<std::string> { folderItemLine("sender1@site", "First", 1) }));
    openFolder("Incoming Mail");
    EXPECT_EQ(itemLines(), linesOfFile("MAIL0001.MFL"));
    mail->OpenItem();
    // The last line of the opened message is its body, so the stored text is complete to its end.
    EXPECT_EQ(mail->store().text().lines().at(mail->store().text().lines().count() - 1), "body 1");
}

INSTANTIATE_TEST_SUITE_P(Feeds, MailFetchDrop, ::testing::Values(Feed::Whole, Feed::ByteAtATime, Feed::RandomChunks),
    [](const auto& info) { return std::string(feedName(info.param)); });

} // namespace
