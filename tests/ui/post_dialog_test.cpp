// The post and mail dialogs without a real server: the pre-filled fields and
// quoting of each mode, Followup-To, the References rule, the 65520-byte
// quoting buffer, long lines quoted whole, and a server that refuses the post
// or a body file that cannot be written, after which nothing typed is lost.
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "framework/mdi_frame.h"
#include "gui_app.h"
#include "mail/message_loader.h"
#include "net/connection.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/file_size_limit.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"
#include "text/utf8_lines.h"
#include "ui/mail_dialog.h"
#include "ui/news_window.h"
#include "ui/post_dialog.h"
#include "ui/quoted_body.h"

namespace {

// One row drives both subject functions. The name becomes the last part of the test's name, so it
// must be unique within the suite and made of letters, digits or underscores.
struct TextCase {
    const char* name;
    std::string input;
    std::string followUp; // PostDialog: an empty subject becomes "Re: "
    std::string reply; // MailDialog: an empty subject stays empty
};

class Subjects : public ::testing::TestWithParam<TextCase> { };

TEST_P(Subjects, ReIsPutInFrontUnlessTheSubjectBeginsWithIt)
{
    // Both functions run on the same input, and only the empty row expects different results: a
    // follow-up gets a bare "Re: ", a reply keeps the empty subject.
    EXPECT_EQ(followUpSubject(GetParam().input), GetParam().followUp);
    EXPECT_EQ(replySubject(GetParam().input), GetParam().reply);
}

// The check for "Re:" is exact: lower-case "re:" or a leading blank does not count, so " Re: x"
// gets another "Re: " in front and ends up with two blanks. In the line-break row CR and LF each
// turn into one blank, which is why two blanks stand on either side of the dot.
INSTANTIATE_TEST_SUITE_P(Rows, Subjects,
    ::testing::Values(TextCase { "AlreadyRe", "Re: lunch", "Re: lunch", "Re: lunch" },
        TextCase { "LowerCaseRe", "re: lunch", "Re: re: lunch", "Re: re: lunch" }, TextCase { "Empty", "", "Re: ", "" },
        TextCase { "ReWithoutBlank", "Re:x", "Re:x", "Re:x" },
        TextCase { "ReLaterInTheText", " Re: x", "Re:  Re: x", "Re:  Re: x" },
        // Encoded words are shown decoded, and a decoded "Re:" counts.
        TextCase { "EncodedWords", "=?UTF-8?B?S8O2bG4=?=", "Re: Köln", "Re: Köln" },
        TextCase { "ReBeforeEncodedWords", "Re: =?ISO-8859-1?Q?K=F6ln?=", "Re: Köln", "Re: Köln" },
        TextCase { "EncodedRe", "=?UTF-8?Q?Re=3A_K=C3=B6ln?=", "Re: Köln", "Re: Köln" },
        // A line break encoded in the Subject answered cannot reach the field.
        TextCase {
            "EncodedLineBreaks", "=?UTF-8?Q?Lunch=0D=0A.=0D=0APOST?=", "Re: Lunch  .  POST", "Re: Lunch  .  POST" }),
    [](const auto& info) { return std::string(info.param.name); });

// Builds an article straight from display lines, without a MessageLoader, so no header lines stand
// above the text. The two header fields set here are the ones the attribution line is made of.
ArticleText article(const std::vector<std::string>& lines)
{
    ArticleText text;
    text.headers.messageId = "<m1@test.lan>";
    text.headers.from = "Author <author@test.lan>";
    for (const std::string& line : lines)
        text.addLine(line);
    return text;
}

TEST(QuotedBody, QuotedAndForwardedLines)
{
    // Each line meets a different quoting rule: plain text gets "> ", an empty line gets no mark
    // at all, an indented line keeps its own blank after the mark, and a line already quoted gets
    // a bare ">" so that the marks stay together. Forwarding adds only the marker line on top.
    ArticleText text = article({ "first", "", " indented", ">old" });
    EXPECT_EQ(quotedBody(text, QuoteStyle::Quoted),
        "In article <m1@test.lan> Author <author@test.lan> writes:\r\n> first\r\n\r\n>  indented\r\n>>old\r\n");
    EXPECT_EQ(quotedBody(text, QuoteStyle::Forwarded),
        "--- Forwarded message follows ---\r\nfirst\r\n\r\n indented\r\n>old\r\n");
}

// A reply to an HTML-only message quotes the text a reader was shown, not
// the HTML source.
TEST(QuotedBody, QuotesTheTextOfAnHtmlMessage)
{
    ArticleText text;
    // The loader fills the article line by line as a received message would. The empty line ends
    // the headers, and finish() has to come before the article is quoted.
    MessageLoader loader(text, Headers::Short);
    const char* const lines[] = { "From: Zoe <z@test.lan>", "Message-ID: <h1@test.lan>", "MIME-Version: 1.0",
        "Content-Type: text/html; charset=utf-8", "", "<p>Hallo <b>Zo&euml;</b>,<br>see",
        "<a href=\"https://example.test/\">the page</a>.</p>" };
    for (const char* line : lines)
        loader.feed(line, false);
    loader.finish();
    // The <br> starts a new quoted line, while the plain line end in the source between "see" and
    // the link becomes one blank. The link's address follows its text in angle brackets.
    EXPECT_EQ(quotedBody(text, QuoteStyle::Quoted),
        "In article <h1@test.lan> Zoe <z@test.lan> writes:\r\n> Hallo Zoë,\r\n"
        "> see the page <https://example.test/>.\r\n");
}

// A reply quotes what the writer wrote: not the header lines shown above it,
// not the signature from the last "-- " line on; the attribution names the
// writer decoded. A forwarded copy keeps every line.
TEST(QuotedBody, LeavesOutTheHeaderAndTheSignature)
{
    ArticleText text;
    MessageLoader loader(text, Headers::Short);
    // Only a line that is exactly "-- " starts the signature, so "-- not a signature" is quoted
    // like other text. The empty line before the signature belongs to the body and stays, which
    // gives the second line end at the close of the quoted text.
    const char* const lines[] = { "From: =?UTF-8?Q?J=C3=BCrgen_M=C3=BCller?= <juergen@test.lan>", "Subject: lunch",
        "Message-ID: <j1@test.lan>", "", "Where shall we eat?", "-- not a signature", "", "-- ", "Jürgen" };
    for (const char* line : lines)
        loader.feed(line, false);
    loader.finish();
    EXPECT_EQ(quotedBody(text, QuoteStyle::Quoted),
        "In article <j1@test.lan> Jürgen Müller <juergen@test.lan> writes:\r\n> Where shall we eat?\r\n"
        "> -- not a signature\r\n\r\n");
    // The Message-ID is not among the forwarded header lines, although the quoted form above takes
    // it for the attribution.
    EXPECT_EQ(quotedBody(text, QuoteStyle::Forwarded),
        "--- Forwarded message follows ---\r\nFrom: Jürgen Müller <juergen@test.lan>\r\nSubject: lunch\r\n\r\n"
        "Where shall we eat?\r\n-- not a signature\r\n\r\n-- \r\nJürgen\r\n");
}

TEST(QuotedBody, ALongArticleIsCutBelowTheBufferSize)
{
    ArticleText text = article({});
    // With its line end each line takes 84 bytes quoted and 82 forwarded, so 1000 lines come to
    // 84000 or 82000 bytes, and both styles have to cut.
    for (int i = 0; i < 1000; ++i)
        text.addLine(std::string(80, char('a' + i % 26)));
    for (QuoteStyle style : { QuoteStyle::Quoted, QuoteStyle::Forwarded }) {
        const std::string body = quotedBody(text, style);
        EXPECT_LT(body.size(), 65520u);
        // The slack of 90 is a little more than the longest line of 84 bytes, so a body that
        // stopped a whole line too early would fail here.
        EXPECT_GT(body.size(), 65520u - 90) << "filled up to the last line that fits";
        // Every line that went in is whole.
        size_t start = body.find("\r\n") + 2, end;
        while ((end = body.find("\r\n", start)) != std::string::npos) {
            const size_t length = end - start;
            // A quoted line is "> " and 80 letters, a forwarded one the 80 letters alone. Length 0
            // is let through for empty lines; every other length means that a line was cut.
            EXPECT_TRUE(length == 0 || length == (style == QuoteStyle::Quoted ? 82u : 80u)) << length;
            start = end + 2;
        }
    }
}

// The expected pieces are written without line ends; the test adds CR LF to each. An empty article
// line is therefore a list with one empty string, not an empty list.
struct QuoteCase {
    const char* name;
    std::string line; // one display line of the article
    std::vector<std::string> quoted;
};

class QuotedLines : public ::testing::TestWithParam<QuoteCase> { };

// A display line may hold up to 255 bytes (word wrap off, a mail message):
// it is quoted whole, wrapped into pieces of at most 80 characters, broken
// only between characters.
TEST_P(QuotedLines, EveryCharacterIsQuotedAndLongLinesAreWrapped)
{
    const QuoteCase& c = GetParam();
    const std::string attribution = "In article <m1@test.lan> Author <author@test.lan> writes:\r\n";
    std::string want = attribution;
    for (const std::string& line : c.quoted)
        want += line + "\r\n";
    // The whole body is compared, so a piece too many, a missing blank or a changed byte fails the
    // row.
    EXPECT_EQ(quotedBody(article({ c.line }), QuoteStyle::Quoted), want);
}

// The blank after "they say," is character 77. The word "and" would end exactly at 80, but the
// blank behind it would be character 81, so the break falls at 77 and "and" opens the second
// piece.
const std::string Words = "Where shall we eat tonight? The place by the river has a new cook, they say, and "
                          "the old one opened a stall at the market, which is open until ten.";
// Puts whatever follows it at character 80, the last one that fits in a piece.
const std::string E79 = std::string(79, 'e');

// Widths count characters of the article's line, not bytes, and leave out the new mark: 255
// letters give 80 + 80 + 80 + 15. In the two-byte row 79 + 2 + 174 is again 255 bytes, yet "é"
// still fits as character 80. Old quote marks do count: ">>" and 78 letters fill the first piece,
// and the other 22 follow behind a repeated ">>".
INSTANTIATE_TEST_SUITE_P(Rows, QuotedLines,
    ::testing::Values(QuoteCase { "AShortLineAsItStands", "Where shall we eat?", { "> Where shall we eat?" } },
        QuoteCase { "EightyCharactersStayOnOneLine", std::string(80, 'w'), { "> " + std::string(80, 'w') } },
        QuoteCase { "EmptyStaysEmpty", "", { "" } },
        // Not UTF-8: the bytes stay as they came.
        QuoteCase { "EightBitTextUnchanged", "caf\xE9 au lait", { "> caf\xE9 au lait" } },
        // The blank at a break stays at the end of the first piece.
        QuoteCase { "WrappedAtTheLastBlankThatFits", Words,
            { "> Where shall we eat tonight? The place by the river has a new cook, they say, ",
                "> and the old one opened a stall at the market, which is open until ten." } },
        QuoteCase { "AFullDisplayLineWithoutBlanks", std::string(255, 'a'),
            { "> " + std::string(80, 'a'), "> " + std::string(80, 'a'), "> " + std::string(80, 'a'),
                "> " + std::string(15, 'a') } },
        QuoteCase { "ATwoByteCharacterAtTheBoundary", E79 + "é" + std::string(174, 'b'),
            { "> " + E79 + "é", "> " + std::string(80, 'b'), "> " + std::string(80, 'b'),
                "> " + std::string(14, 'b') } },
        QuoteCase { "AnEmojiAtTheBoundary", E79 + "😀bc", { "> " + E79 + "😀", "> bc" } },
        QuoteCase {
            "ACombiningMarkStaysWithItsLetter", E79 + "e\xCC\x81" + "bc", { "> " + E79 + "e\xCC\x81", "> bc" } },
        // The pieces of a line quoted before keep its quote marks.
        QuoteCase { "AQuotedLineKeepsItsDepth", ">>" + std::string(100, 'q'),
            { ">>>" + std::string(78, 'q'), ">>>" + std::string(22, 'q') } }),
    [](const auto& info) { return std::string(info.param.name); });

// Gives each test a news session with one subscribed group, a scratch mail directory and a local
// name server. Tests load an article if they need one, then open a dialog directly or through a
// window's command.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Qt application has to exist before a test creates its first widget.
        guiApp();
        resetSettings(settings());
        // The dialogs write the body to post.msg in this directory, where the tests read it back.
        settings().maildir = dir.path();
        settings().user = "tester";
        settings().site = "test.lan";
        settings().newsreaderId = NewsreaderId;
        setenv("EXCELAN", dir.path().c_str(), 1);
        resetResolverState();
        setSocketLayerReady(true);
        auto group = std::make_unique<GroupEntry>("misc.test");
        group->setSubscribed(true);
        // The raw pointer is taken before the group is handed over. The list of all groups gets
        // the owning pointer, the subscribed list only this raw one.
        GroupEntry* raw = group.get();
        session.allGroups().insert(group);
        session.subscribedGroups().insert(raw);
        // Index 0 is the one subscribed group, so a new article starts with misc.test in its
        // Newsgroups field.
        session.selectGroup(0);
        // The Path host's reverse lookup gets an answer at once: no such name.
        setNameServerPort(nameServer.port());
        settings().net.setNameServer(1, ScriptedServer::loopback());
    }
    // Resolver state and settings are shared by the whole process, so they are put back for the
    // next test. The fixture's members are still alive here: the name server goes away only after
    // the resolver has been reset.
    void TearDown() override
    {
        setSocketLayerReady(false);
        resetResolverState();
        resetSettings(settings());
    }
    // Every field gets a value of its own, so a mix-up between two fields shows. There are two
    // newsgroups to tell the article's list from the current group, and neither Followup-To nor
    // Reply-To is set; tests that need those add them afterwards.
    void loadArticle()
    {
        ArticleText& text = session.articleText();
        text.clear();
        ArticleHeaders& h = text.headers;
        h.newsgroups = "misc.test,alt.test";
        h.from = "Author <author@test.lan>";
        h.subject = "lunch";
        h.messageId = "<m1@test.lan>";
        h.keywords = "food";
        h.summary = "where to eat";
        h.references = "<r0@test.lan>";
        h.distribution = "local";
        for (const char* line : { "Where shall we eat?", "", "A." })
            text.addLine(line);
    }

    TempDir dir;
    ScriptedUdpServer nameServer { noSuchNameAnswer };
    // Has to stand before the session, which is built with a reference to it and so must be
    // destroyed first.
    Connection connection;
    NewsSession session { connection };
    // The DialogAnswerer notes each window it handles here, as "dialog:" and the caption, in the
    // order they open.
    std::vector<std::string> log;
};

TEST_F(DialogTest, ANewArticleHasOnlyTheCurrentGroup)
{
    // An article is loaded on purpose: a new posting must take nothing from it, neither fields nor
    // quoted text nor References.
    loadArticle();
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::NewArticle);
    dialog.create();
    EXPECT_EQ(dialog.windowTitle(), "Post Article");
    EXPECT_EQ(dialog.GetField(PostControl::Newsgroups), "misc.test");
    for (int id : { PostControl::Subject, PostControl::Keywords, PostControl::Summary, PostControl::Distribution })
        EXPECT_EQ(dialog.GetField(id), "") << id;
    EXPECT_EQ(dialog.bodyEditor()->toPlainText(), "");
    EXPECT_EQ(dialog.postHeaders().references, "");
    dialog.done = true; // closes without the question
}

TEST_F(DialogTest, AFollowUpTakesTheArticlesFieldsQuotesItAndRefersToIt)
{
    loadArticle();
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::FollowUp);
    dialog.create();
    EXPECT_EQ(dialog.GetField(PostControl::Newsgroups), "misc.test,alt.test");
    EXPECT_EQ(dialog.GetField(PostControl::Subject), "Re: lunch");
    EXPECT_EQ(dialog.GetField(PostControl::Keywords), "food");
    EXPECT_EQ(dialog.GetField(PostControl::Summary), "where to eat");
    EXPECT_EQ(dialog.GetField(PostControl::Distribution), "local");
    // The editor's text has plain \n line ends where quotedBody() gives CR LF.
    EXPECT_EQ(dialog.bodyEditor()->toPlainText(),
        "In article <m1@test.lan> Author <author@test.lan> writes:\n> Where shall we eat?\n\n> A.\n");
    const PostHeaders headers = dialog.postHeaders();
    // The parent's own References come first and its Message-ID is added at the end.
    EXPECT_EQ(headers.references, "<r0@test.lan> <m1@test.lan>");
    EXPECT_EQ(headers.control, "");
    dialog.done = true;
}

// Followup-To naming groups fills Newsgroups with them; the References
// keep the parent deep in a thread.
TEST_F(DialogTest, AFollowUpGoesWhereFollowupToSays)
{
    loadArticle();
    ArticleHeaders& h = session.articleText().headers;
    // The blanks around the comma are dropped when the field is filled.
    h.followupTo = "misc.other , alt.other";
    h.references = "<start@test.lan>";
    // The start is 16 characters, the twenty middle entries add 390 and the parent 14, so the full
    // list would be 420 long. To stay within 254 entries must go from the middle, while the
    // thread's start and the newest two remain.
    for (int i = 0; i < 20; ++i)
        h.references += " <middle" + std::to_string(i) + "@test.lan>";
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::FollowUp);
    dialog.create();
    EXPECT_EQ(dialog.GetField(PostControl::Newsgroups), "misc.other,alt.other");
    const std::string references = dialog.postHeaders().references;
    EXPECT_EQ(references.rfind("<start@test.lan> ", 0), 0u) << references;
    const std::string newest = " <middle19@test.lan> <m1@test.lan>";
    // Without this check the subtraction below could wrap around, as sizes are unsigned.
    ASSERT_GT(references.size(), newest.size());
    EXPECT_EQ(references.substr(references.size() - newest.size()), newest) << references;
    EXPECT_LE(references.size(), 254u);
    dialog.done = true;
}

// "Followup-To: poster": the follow-up command offers a mail reply to the
// author instead; No leaves it at that, Yes opens the reply.
TEST_F(DialogTest, FollowupToPosterOffersAMailReplyInstead)
{
    auto* frame = new MdiFrame("Corvane News Reader", "News_menu");
    auto* news = new NewsWindow(*frame);
    frame->addChild(news, true);
    frame->show();
    // The command works on the window's own session, not on the fixture's, so group and article
    // are set up again here.
    NewsSession& own = news->session();
    auto group = std::make_unique<GroupEntry>("misc.test");
    group->setSubscribed(true);
    GroupEntry* raw = group.get();
    own.allGroups().insert(group);
    own.subscribedGroups().insert(raw);
    own.selectGroup(0);
    ArticleText& text = own.articleText();
    text.headers.from = "Author <author@test.lan>";
    text.headers.messageId = "<m1@test.lan>";
    text.headers.newsgroups = "misc.test";
    text.headers.subject = "lunch";
    text.headers.followupTo = "poster";
    text.addLine("Mail me.");

    DialogAnswerer answerer(log);
    std::vector<std::string> replies;
    answerer.answer("Mail Article", [&replies](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // Mode, recipient and subject are kept as one string, so the single comparison at the end
        // shows both how many replies opened and what they held.
        replies.push_back(std::to_string(dialog->mode) + " " + dialog->GetField(MailControl::To) + " / "
            + dialog->GetField(MailControl::Subject));
        // With done set, closeWindow() closes the dialog without asking whether to cancel.
        dialog->done = true;
        dialog->closeWindow();
    });
    // A follow-up dialog is not expected; should one open, it is closed.
    answerer.answer("Post Article", [](QWidget* window) {
        if (auto* dialog = dynamic_cast<PostDialog*>(window)) {
            dialog->done = true;
            dialog->closeWindow();
        }
    });
    // The answer has to be in place before the command runs, because the question is answered
    // while command() is still at work. "No" comes first, so the one reply expected below can only
    // come from "Yes".
    for (const char* answer : { "No", "Yes" }) {
        answerer.answer("Follow Up", DialogAnswerer::pressMessageBoxButton(answer));
        news->command(Command::Follow);
    }
    EXPECT_EQ(replies,
        std::vector<std::string> { std::to_string(MailDialog::Reply) + " Author <author@test.lan> / Re: lunch" });
    const DialogAnswerer::Message offer { "Follow Up",
        "The author asks for replies by mail, not in the newsgroups. Reply by mail instead?" };
    EXPECT_EQ(answerer.messages(), (std::vector<DialogAnswerer::Message> { offer, offer }));
    // The handler above would close a follow-up dialog without failing the test, so the log is
    // what proves that none opened.
    EXPECT_EQ(std::count(log.begin(), log.end(), "dialog:Post Article"), 0) << "no follow-up dialog";
    // Takes the news window with it, as its child.
    delete frame;
}

// One row is a dialog mode together with what the article offers. Without a loaded article the
// header fields are left empty, and replyTo overrides the author only where the mode answers
// someone.
struct MailCase {
    const char* name;
    uint8_t mode;
    bool loaded;
    std::string replyTo;
    std::string to, subject, cc;
    std::string body;
};

// DialogTest is already a Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in a second Test base.
class MailModes : public DialogTest, public ::testing::WithParamInterface<MailCase> { };

TEST_P(MailModes, FieldsAndBodyOfEachMode)
{
    const MailCase& c = GetParam();
    if (c.loaded)
        loadArticle();
    session.articleText().headers.replyTo = c.replyTo;
    MailDialog dialog(nullptr, "Mail_dlg", c.mode, session.articleText());
    dialog.create();
    EXPECT_EQ(dialog.windowTitle(), "Mail Article");
    EXPECT_EQ(dialog.GetField(MailControl::To), c.to);
    EXPECT_EQ(dialog.GetField(MailControl::Subject), c.subject);
    EXPECT_EQ(dialog.GetField(MailControl::Cc), c.cc);
    EXPECT_EQ(dialog.bodyEditor()->toPlainText().toStdString(), c.body);
    dialog.done = true;
}

// Mail about an article takes its author and subject but quotes nothing. With a Reply-To the mail
// goes there, yet the attribution still names the author from From. Forward ignores Reply-To and
// leaves both To and Cc empty.
INSTANTIATE_TEST_SUITE_P(Rows, MailModes,
    ::testing::Values(MailCase { "MailWithNothingLoaded", MailDialog::Mail, false, "", "", "", "tester@test.lan", "" },
        MailCase { "MailAboutTheArticle", MailDialog::Mail, true, "", "Author <author@test.lan>", "Re: lunch",
            "tester@test.lan", "" },
        MailCase { "ReplyQuotes", MailDialog::Reply, true, "", "Author <author@test.lan>", "Re: lunch",
            "tester@test.lan",
            "In article <m1@test.lan> Author <author@test.lan> writes:\n> Where shall we eat?\n\n> A.\n" },
        MailCase { "ReplyGoesToReplyTo", MailDialog::Reply, true, "list@test.lan", "list@test.lan", "Re: lunch",
            "tester@test.lan",
            "In article <m1@test.lan> Author <author@test.lan> writes:\n> Where shall we eat?\n\n> A.\n" },
        // A forwarded copy goes to whoever the user names, marked, not quoted.
        MailCase { "ForwardNamesNoRecipient", MailDialog::Forward, true, "list@test.lan", "", "Fwd: lunch", "",
            "--- Forwarded message follows ---\nWhere shall we eat?\n\nA.\n" }),
    [](const auto& info) { return std::string(info.param.name); });

// A reply to an encoded name with a comma in it: the To field reads as the
// one address it was, and the attribution shows the name as readers see it.
TEST_F(DialogTest, AReplyShowsTheWritersNameDecoded)
{
    loadArticle();
    session.articleText().headers.from = "=?UTF-8?Q?M=C3=BCller=2C_J=C3=BCrgen?= <juergen@test.lan>";
    MailDialog dialog(nullptr, "Mail_dlg", MailDialog::Reply, session.articleText());
    dialog.create();
    // The decoded name is put in quotes because its comma would otherwise split the field into two
    // addresses. The next check reads the field back the way sending does; the attribution, which
    // is only read by people, goes without the quotes.
    EXPECT_EQ(dialog.GetField(MailControl::To), "\"Müller, Jürgen\" <juergen@test.lan>");
    EXPECT_EQ(addressFieldProblem(dialog.GetField(MailControl::To), ""), "");
    EXPECT_EQ(dialog.bodyLines().front(), "In article <m1@test.lan> Müller, Jürgen <juergen@test.lan> writes:");
    dialog.done = true;
}

struct FieldCase {
    const char* name;
    std::string to, cc;
    std::string problem; // empty: both fields can be sent
};

class AddressFields : public ::testing::TestWithParam<FieldCase> { };

TEST_P(AddressFields, EveryAddressIsReadBeforeSending)
{
    // The result is the full message shown to the user, so its wording is checked as well.
    EXPECT_EQ(addressFieldProblem(GetParam().to, GetParam().cc), GetParam().problem);
}

// An empty To is fine as long as Cc names someone, and a field of only commas and blanks names no
// one. A bare local name can be read but lacks a domain, so it gets a different message from text
// that cannot be read as an address at all. Each message names the field at fault.
INSTANTIATE_TEST_SUITE_P(Rows, AddressFields,
    ::testing::Values(FieldCase { "Good", "Jürgen Müller <juergen@test.lan>", "a@test.lan, B <b@test.lan>", "" },
        FieldCase { "OnlyACc", "", "a@test.lan", "" },
        FieldCase { "NoRecipient", "", " , ", "The To field names no one to send the mail to - nothing was sent" },
        FieldCase { "LocalNameAloneInCc", "a@test.lan", "juergen",
            "The Cc field: \"juergen\" is not a mail address (name@domain) - nothing was sent" },
        FieldCase { "CutOffAddressInTo", "juergen@", "",
            "The To field: No mail address can be read in \"juergen@\" - nothing was sent" },
        FieldCase { "DomainWithAnEmptyLabel", "a@test..lan", "",
            "The To field: No mail address can be read in \"a@test..lan\" - nothing was sent" }),
    [](const auto& info) { return std::string(info.param.name); });

// A server that refuses posting: "Posting failed", and the dialog keeps
// everything; No to the question keeps it open, Yes closes it.
TEST_F(DialogTest, ARefusedPostKeepsTheDialogOpenWithItsText)
{
    // The script is a fixed exchange: C lines are what the client must send, S lines the answers.
    // The server refuses right after POST, so no article text follows, and POST stands there twice
    // because the dialog tries twice.
    ScriptedServer server("S: 201 news.test.lan ready (no posting)\nC: MODE READER\nS: 201 news.test.lan ready (no "
                          "posting)\nC: POST\nS: 440 Posting not permitted\n"
                          "C: POST\nS: 440 Posting not permitted\nC: QUIT\nS: 205 bye\n");
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(session.open().ok);
    // Answers have to be registered before execute(), which returns only once the dialog is
    // closed.
    DialogAnswerer answerer(log);
    answerer.answer("Post Article", [this](QWidget* window) {
        // This handler is called for the dialog and again, while postClicked() or closeWindow() is
        // still running, for each message box they raise. The cast tells the two apart.
        auto* dialog = dynamic_cast<PostDialog*>(window);
        if (dialog) {
            dialog->SetField(PostControl::Subject, "typed subject", false);
            dialog->setBody("typed body");
            dialog->postClicked();
            EXPECT_EQ(dialog->GetField(PostControl::Subject), "typed subject");
            EXPECT_EQ(dialog->bodyLines(), (std::vector<std::string> { "typed body" }));
            EXPECT_EQ(dialog->statusText(), "440 Posting not permitted");
            dialog->postClicked();
            dialog->closeWindow(); // No
            EXPECT_TRUE(dialog->isVisible());
            dialog->closeWindow(); // Yes
            return;
        }
        // The message boxes have the same caption.
        static const char* answers[] = { "OK", "OK", "No", "Yes" };
        // Keeps its value between calls, so the boxes get their answers in turn: OK for each
        // refusal, then No and Yes for the two questions. Four boxes bring the index round to the
        // start again.
        static int next = 0;
        DialogAnswerer::pressMessageBoxButton(answers[next++ % 4])(window);
    });
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::NewArticle);
    // Sends status texts to this dialog, which is where statusText() above gets the server's
    // answer. The hook refers to a local object, so it is removed again before the dialog goes out
    // of scope.
    setStatusHook([&dialog](const std::string& text) { dialog.showStatusText(text); });
    EXPECT_EQ(dialog.execute(), IDCANCEL);
    setStatusHook({});
    // Five windows: the dialog itself, two refusals and two questions.
    EXPECT_EQ(log,
        (std::vector<std::string> { "dialog:Post Article", "dialog:Post Article", "dialog:Post Article",
            "dialog:Post Article", "dialog:Post Article" }));
    // The dialog itself is no message box; each refusal is told, then the
    // question is asked twice (No, then Yes).
    const std::string failed = "Posting failed - the news server answered: 440 Posting not permitted";
    const std::string question = "Do you wish to cancel this posting";
    EXPECT_EQ(answerer.messages(),
        (std::vector<DialogAnswerer::Message> { { "Post Article", failed }, { "Post Article", failed },
            { "Post Article", question }, { "Post Article", question } }));
    // The body file is written before the server is asked, so it is there even after a refusal.
    EXPECT_EQ(dir.read("post.msg"), "typed body\r\n");
    // Closing sends the QUIT the script still waits for, so it has to come before the server is
    // asked for problems.
    session.close();
    EXPECT_EQ(server.problems(), "");
}

// A body file cut short by a full disk would post a cut article: nothing is
// posted, the user is told why, and the dialog keeps the text.
TEST_F(DialogTest, ABodyFileThatCannotBeWrittenWholeIsNotPosted)
{
    // The script holds no POST, so sending one would show up in server.problems().
    ScriptedServer server("S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 news.test.lan ready "
                          "(posting ok)\nC: QUIT\nS: 205 bye\n");
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    ASSERT_TRUE(session.open().ok);
    std::string body;
    // Each line is at least 56 bytes, so the body comes to more than 11000 bytes and cannot fit
    // under the limit of 1000 set below.
    for (int i = 0; i < 200; ++i)
        body += "line " + std::to_string(i) + " of an article longer than the disk has room for\r\n";
    DialogAnswerer answerer(log);
    answerer.answer("Post Article", [&body](QWidget* window) {
        auto* dialog = dynamic_cast<PostDialog*>(window);
        if (!dialog) {
            DialogAnswerer::pressMessageBoxButton("OK")(window);
            return;
        }
        dialog->SetField(PostControl::Subject, "typed subject", false);
        dialog->setBody(body);
        {
            // The limit covers only the click. It ends with this block, so later writes by the
            // test program are not cut as well.
            FileSizeLimit limit(1000);
            ASSERT_TRUE(limit.active());
            dialog->postClicked();
        }
        EXPECT_FALSE(dialog->done);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->GetField(PostControl::Subject), "typed subject");
        EXPECT_EQ(dialog->bodyLines().size(), 201u) << "the 200 lines and the empty one after them";
        dialog->done = true;
        dialog->closeWindow();
    });
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::NewArticle);
    EXPECT_EQ(dialog.execute(), IDCANCEL);
    // One message and no more: the failed write is told once, and closing with done set asks
    // nothing.
    EXPECT_EQ(answerer.messages(),
        (std::vector<DialogAnswerer::Message> { { "Post Article",
            "Unable to save article to temporary file " + dir.file("post.msg")
                + ": File too large - nothing was posted" } }));
    session.close();
    EXPECT_EQ(server.problems(), "") << "no POST reached the server";
}

// The mail dialog's Send on the same disk: no connection to the mail server.
TEST_F(DialogTest, AMailBodyFileThatCannotBeWrittenWholeIsNotSent)
{
    RefusingPort smtp;
    settings().smtpHost = "127.0.0.1:" + std::to_string(smtp.port());
    std::string body;
    for (int i = 0; i < 200; ++i)
        body += "line " + std::to_string(i) + " of a mail longer than the disk has room for\r\n";
    DialogAnswerer answerer(log);
    // The error box and the dialog differ only in the case of the first letter, so each caption
    // has its own handler and no cast is needed to tell them apart.
    answerer.answer("mail Article", DialogAnswerer::pressMessageBoxButton("OK"));
    answerer.answer("Mail Article", [&body](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        dialog->SetField(MailControl::To, "someone@test.lan", false);
        dialog->setBody(body);
        {
            FileSizeLimit limit(1000);
            ASSERT_TRUE(limit.active());
            dialog->sendClicked();
        }
        EXPECT_FALSE(dialog->done);
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->bodyLines().size(), 201u);
        dialog->done = true;
        dialog->closeWindow();
    });
    MailDialog dialog(nullptr, "Mail_dlg", MailDialog::Mail, session.articleText());
    EXPECT_EQ(dialog.execute(), IDCANCEL);
    // The failed file is the only thing reported, so sending ended before the mail server came
    // into it.
    EXPECT_EQ(answerer.messages(),
        (std::vector<DialogAnswerer::Message> { { "mail Article",
            "Unable to save mail to temporary file " + dir.file("post.msg")
                + ": File too large - nothing was sent" } }));
}

// A follow-up to an article whose lines are 255 bytes long (word wrap off):
// the body file holds every character of them, in lines of at most 81.
TEST_F(DialogTest, AFollowUpQuotesLongLinesWhole)
{
    ArticleText& text = session.articleText();
    text.clear();
    text.headers.messageId = "<m1@test.lan>";
    text.headers.from = "Author <author@test.lan>";
    std::string paragraph;
    // The umlauts and "ß" take two bytes each, so byte and character counts differ. The text comes
    // to 620 bytes and needs at least three display lines of 255.
    for (int i = 0; i < 30; ++i)
        paragraph += "Grüße aus Köln " + std::to_string(i) + " ";
    std::vector<std::string> shown;
    // Each call takes one display line off the front of rest, so the loop ends when nothing is
    // left.
    for (std::string rest = paragraph; !rest.empty();)
        shown.push_back(takeUtf8DisplayLine(rest, 255));
    ASSERT_GT(shown.size(), 1u);
    for (const std::string& line : shown)
        text.addLine(line);
    PostDialog dialog(nullptr, "Post_dlg", session, PostDialog::FollowUp);
    dialog.create();
    // Writes the file directly, without a server or a posting.
    ASSERT_TRUE(dialog.writeBodyFile(dir.file("post.msg")));
    const std::string written = dir.read("post.msg");
    std::string quoted;
    // Skips the attribution line, which is not part of the article's text.
    size_t start = written.find("\r\n") + 2;
    for (size_t end; (end = written.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = written.substr(start, end - start);
        if (line.empty())
            continue; // the editor's last line, after the last line end
        ASSERT_EQ(line.rfind("> ", 0), 0u) << line;
        // QString counts UTF-16 units, which here equal characters; 82 is the mark, its blank and
        // 80 characters of text.
        EXPECT_LE(QString::fromStdString(line).size(), 82) << line;
        quoted += line.substr(2);
    }
    // Joining the pieces without their marks gives back the paragraph exactly, because the blank
    // at each break stays at the end of its piece.
    EXPECT_EQ(quoted, paragraph);
    dialog.done = true;
}

// Cancel of the own article that the server refuses: the question again on
// Yes, the end on No.
TEST_F(DialogTest, ARefusedCancelOffersToTryAgain)
{
    ScriptedServer server("S: 200 news.test.lan ready (posting ok)\nC: MODE READER\nS: 200 news.test.lan ready "
                          "(posting ok)\nC: POST\nS: 440 Posting not permitted\n"
                          "C: POST\nS: 440 Posting not permitted\nC: QUIT\nS: 205 bye\n");
    settings().nntpHost = "127.0.0.1:" + std::to_string(server.port());
    auto* frame = new MdiFrame("Corvane News Reader", "News_menu");
    auto* news = new NewsWindow(*frame);
    frame->addChild(news, true);
    frame->show();
    news->OpenNews();
    ArticleText& text = news->session().articleText();
    text.headers.from = "Tester <TESTER@Test.Lan>";
    text.headers.messageId = "<own@test.lan>";
    text.headers.newsgroups = "misc.test";
    text.addLine("loaded");

    DialogAnswerer answerer(log);
    std::vector<std::string> texts;
    // Confirm, try again, confirm once more, give up. "Yes" goes back to the first question, not
    // straight to another attempt.
    const char* answers[] = { "OK", "Yes", "OK", "No" };
    auto answer = [&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        texts.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        // The text was added just above, so size minus one is the number of this box, counted from
        // 0.
        DialogAnswerer::pressMessageBoxButton(answers[(texts.size() - 1) % 4])(window);
    };
    answerer.answer("Cancel Article", answer);
    answerer.answer("Cancel article", answer);
    std::vector<std::string> busy;
    setBusyHooks([&busy](const std::string& caption, bool) { busy.push_back(caption); }, [] {});
    news->command(Command::CancelArticle);
    // Removes the hooks before the list they write to goes out of scope.
    setBusyHooks({}, {});
    EXPECT_EQ(texts,
        (std::vector<std::string> { "Cancel Article: Do you wish to cancel the article",
            "Cancel article: Error cancelling article - try again?",
            "Cancel Article: Do you wish to cancel the article",
            "Cancel article: Error cancelling article - try again?" }));
    // One busy caption for each POST, so both attempts really went to the server.
    EXPECT_EQ(busy, (std::vector<std::string> { "Cancelling article", "Cancelling article" }));
    // Closes the connection with the QUIT the script ends on, before the window is deleted and the
    // server is asked for problems.
    news->CloseNews();
    delete frame;
    EXPECT_EQ(server.problems(), "");
}

} // namespace
