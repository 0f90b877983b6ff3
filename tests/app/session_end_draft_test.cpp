// A session end while a mail or post dialog is open: what the user typed goes
// to DEAD.LTR whole, the dialog closes without its cancel question, and the
// frame closes as Exit does; with the display gone the text is kept alone.
#include <QApplication>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <sys/stat.h>

#include "app/frame_fixture.h"
#include "app/session_end.h"
#include "message/article_text.h"
#include "net/connection.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "resources/control_ids.h"
#include "ui/kept_drafts.h"
#include "ui/mail_dialog.h"
#include "ui/post_dialog.h"

namespace {

// Typed: a plain line, an empty one, a UTF-8 one and one that looks like a
// header.
const std::string TypedBody = "Hello,\n\nGr\xc3\xbc\xc3\x9f"
                              "e aus K\xc3\xb6ln \xe2\x80\x94 \xe2\x82\xac 5\nTo: not a field";

struct DraftCase {
    const char* name;
    const char* caption;
    // The dialog, with what the user typed in its fields.
    std::function<std::unique_ptr<ComposeDialog>(QWidget* parent, NewsSession& session, const ArticleText& article)>
        open;
    std::function<void(ComposeDialog& dialog)> typeFields;
    // DEAD.LTR after the separator line.
    std::string expectedDraft;
    // Written before: a later draft goes after it.
    std::string earlier = {};
};

const DraftCase DraftCases[] = {
    { "Mail", "Mail Article",
        [](QWidget* parent, NewsSession&, const ArticleText& article) {
            return std::make_unique<MailDialog>(parent, "Mail_dlg", MailDialog::Mail, article);
        },
        [](ComposeDialog& dialog) {
            dialog.SetField(MailControl::To, "J\xc3\xbcrgen <juergen@test.lan>", false);
            dialog.SetField(MailControl::Cc, "", false);
            dialog.SetField(MailControl::Subject, "Caf\xc3\xa9 at noon", false);
        },
        "To: J\xc3\xbcrgen <juergen@test.lan>\nCc: \nSubject: Caf\xc3\xa9 at noon\n\n" + TypedBody + "\n\n" },
    { "Post", "Post Article",
        [](QWidget* parent, NewsSession& session, const ArticleText&) {
            return std::make_unique<PostDialog>(parent, "Post_dlg", session, PostDialog::NewArticle);
        },
        [](ComposeDialog& dialog) {
            dialog.SetField(PostControl::Newsgroups, "misc.test,alt.test", false);
            dialog.SetField(PostControl::Subject,
                "\xc3\x9c"
                "ber Caf\xc3\xa9s",
                false);
            dialog.SetField(PostControl::Keywords, "food", false);
            dialog.SetField(PostControl::Summary, "", false);
            dialog.SetField(PostControl::Distribution, "local", false);
        },
        "Newsgroups: misc.test,alt.test\nSubject: \xc3\x9c"
        "ber Caf\xc3\xa9s\nKeywords: food\nSummary: \nDistribution: local\n\n"
            + TypedBody + "\n\n",
        "From Corvane Sun Jan  3 10:00:00 2027\nTo: a@test.lan\n\nan earlier draft\n\n" },
};

void PrintTo(const DraftCase& c, std::ostream* out)
{
    *out << c.name;
}

// The separator line and what follows it.
void expectDraftAfter(const std::string& text, const std::string& expected)
{
    const size_t end = text.find('\n');
    ASSERT_NE(end, std::string::npos) << text;
    EXPECT_TRUE(std::regex_match(
        text.substr(0, end), std::regex("From Corvane [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [0-9]{4}")))
        << text.substr(0, end);
    EXPECT_EQ(text.substr(end + 1), expected);
}

class SessionEndDraft : public FrameFixture, public testing::WithParamInterface<DraftCase> {
protected:
    void TearDown() override
    {
        uninstallSessionEnd();
        setPumpHook({});
        FrameFixture::TearDown();
    }

    // The frame started up with an earlier DEAD.LTR when the case has one.
    void startWithEarlier(const DraftCase& c)
    {
        if (!c.earlier.empty())
            dir.write("DEAD.LTR", c.earlier);
        startUp();
        answerer.clearMessages();
    }

    // DEAD.LTR holds the earlier text, then the draft.
    void expectKept(const DraftCase& c)
    {
        const std::string kept = dir.read("DEAD.LTR");
        ASSERT_EQ(kept.substr(0, c.earlier.size()), c.earlier);
        expectDraftAfter(kept.substr(c.earlier.size()), c.expectedDraft);
    }

    static void type(const DraftCase& c, ComposeDialog& dialog)
    {
        c.typeFields(dialog);
        dialog.bodyEditor()->insertPlainText(QString::fromStdString(TypedBody));
    }

    Connection connection;
    NewsSession session { connection };
    ArticleText article;
};

TEST_P(SessionEndDraft, SigtermKeepsTheTypedTextAndClosesWithoutAsking)
{
    const DraftCase& c = GetParam();
    startWithEarlier(c);
    // As the program installs it.
    installSessionEnd([this] { frame->endSession(); });
    news->modified = true;
    std::unique_ptr<ComposeDialog> dialog = c.open(frame.get(), session, article);
    bool ended = false;
    testing::internal::CaptureStderr();
    answerer.answer(c.caption, [this, &c, &ended](QWidget* window) {
        if (qobject_cast<QMessageBox*>(window)) {
            // The cancel question; whatever the answer, the text is gone.
            DialogAnswerer::pressMessageBoxButton("Yes")(window);
            return;
        }
        type(c, *static_cast<ComposeDialog*>(window));
        ASSERT_EQ(std::raise(SIGTERM), 0);
        ended = runUntil([this] { return frame->closed(); });
        // The program's loop ends with the frame: its quit asks every window
        // still shown to close.
        QApplication::closeAllWindows();
    });
    dialog->execute();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(dialog->isVisible());
    for (const DialogAnswerer::Message& message : answerer.messages())
        ADD_FAILURE() << "asked: " << message.second;
    expectKept(c);
    struct stat status { };
    ASSERT_EQ(::stat(dir.file("DEAD.LTR").c_str(), &status), 0);
    if (c.earlier.empty()) {
        EXPECT_EQ(status.st_mode & 0777, 0600u) << "a new DEAD.LTR is the user's alone";
    }
    EXPECT_NE(errors.find(dir.file("DEAD.LTR")), std::string::npos) << errors;
    EXPECT_TRUE(contains("saveReadState(" + dir.file("NEWS.INI") + ")"));
    EXPECT_FALSE(dir.read("NEWS.PRM").empty()) << "the settings were saved as at Exit";
    // Kept for the next start, which offers it back.
    const std::vector<KeptDraft> kept = parseKeptDrafts(dir.read("DRAFTS.LTR"));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].caption, c.caption);
    EXPECT_EQ(kept[0].bodyText(), TypedBody);
}

// The display went away: nothing can be drawn, the text is kept all the same.
TEST_P(SessionEndDraft, SaveWithoutDisplayKeepsTheTypedText)
{
    const DraftCase& c = GetParam();
    startWithEarlier(c);
    std::unique_ptr<ComposeDialog> dialog = c.open(frame.get(), session, article);
    dialog->show();
    type(c, *dialog);
    testing::internal::CaptureStderr();
    frame->saveWithoutDisplay();
    const std::string errors = testing::internal::GetCapturedStderr();
    expectKept(c);
    EXPECT_TRUE(dialog->isVisible()) << "nothing is drawn without a display";
    EXPECT_NE(errors.find(dir.file("DEAD.LTR")), std::string::npos) << errors;
    EXPECT_TRUE(answerer.messages().empty());
    dialog->endDialog(IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Frame, SessionEndDraft, testing::ValuesIn(DraftCases),
    [](const testing::TestParamInfo<DraftCase>& info) { return std::string(info.param.name); });

// The last run died with a mail and a post open: the start offers their
// text back once the connection is made; whatever the answer, the text is
// in DEAD.LTR and DRAFTS.LTR is gone.
class StartAfterDeath : public FrameFixture, public testing::WithParamInterface<const char*> { };

TEST_P(StartAfterDeath, OffersTheKeptDraftsBack)
{
    const std::string answer = GetParam();
    const std::vector<KeptDraft> drafts {
        { "Mail Article", { { "To", "a@test.lan" }, { "Cc", "" }, { "Subject", "Lunch" } }, { "Hello,", "", "Bye" } },
        { "Post Article", { { "Newsgroups", "misc.test" }, { "Subject", "Caf\xc3\xa9s" } }, { "Lines: 2", "text" } },
    };
    dir.write("DRAFTS.LTR", keptDraftsText(drafts));
    std::vector<std::string> asked;
    answerer.answer("Corvane", [&asked, &answer](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        const bool question = box && box->button(QMessageBox::Yes);
        if (question)
            asked.push_back(box->text().toStdString());
        DialogAnswerer::pressMessageBoxButton(question ? answer.c_str() : "OK")(window);
    });
    startUp();
    ASSERT_TRUE(runUntil([this] { return frame->startedUp(); }));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("2 mails or posts"), std::string::npos) << asked[0];
    const bool reopened = contains("reopenDraft(Mail Article:Lunch,enabled)")
        && contains("reopenDraft(Post Article:Caf\xc3\xa9s,enabled)");
    EXPECT_EQ(reopened, answer == "Yes");
    EXPECT_FALSE(std::filesystem::exists(dir.file("DRAFTS.LTR")));
    const std::string dead = dir.read("DEAD.LTR");
    EXPECT_NE(dead.find("To: a@test.lan\nCc: \nSubject: Lunch\n\nHello,\n\nBye\n"), std::string::npos) << dead;
    EXPECT_NE(dead.find("Newsgroups: misc.test\nSubject: Caf\xc3\xa9s\n\nLines: 2\ntext\n"), std::string::npos) << dead;
}

INSTANTIATE_TEST_SUITE_P(Answers, StartAfterDeath, testing::Values("Yes", "No"),
    [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
