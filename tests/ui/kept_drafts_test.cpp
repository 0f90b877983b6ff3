// The kept drafts: the file's form read back whole whatever the body holds,
// the open dialogs' text kept a moment after it changed and dropped when a
// dialog ends, and a kept post opened again in the post dialog.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <filesystem>
#include <gtest/gtest.h>

#include "message/article_text.h"
#include "net/connection.h"
#include "news/news_session.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "ui/kept_drafts.h"
#include "ui/mail_dialog.h"
#include "ui/post_dialog.h"

namespace {

using Drafts = std::vector<KeptDraft>;

// The bodies hold lines that look like the file's own form, a draft heading and a "Lines:" count,
// beside empty lines. They must come back as body text and must not start a new draft.
TEST(KeptDraftsFile, ReadsBackWhatItHeldWhateverTheBodyLooksLike)
{
    // Between them the drafts cover an empty field value, a value with the ": " separator inside
    // it, UTF-8 bytes, a body that ends in an empty line, a draft without a body and one without
    // fields.
    const Drafts drafts {
        { "Mail Article", { { "To", "J\xc3\xbcrgen <j@test.lan>" }, { "Cc", "" }, { "Subject", "a: b" } },
            { "Corvane draft: Post Article", "Lines: 9", "", "To: not a field", "" } },
        { "Post Article", { { "Newsgroups", "misc.test" } }, {} },
        { "Mail Article", {}, { "last" } },
    };
    EXPECT_EQ(parseKeptDrafts(keptDraftsText(drafts)), drafts);
}

// One broken file text and the drafts that must still come out of it. The name becomes part of the
// test's name, so it holds letters only.
struct DamagedCase {
    const char* name;
    std::string text;
    Drafts want;
};

class DamagedDrafts : public ::testing::TestWithParam<DamagedCase> { };

TEST_P(DamagedDrafts, KeepsWhatCanBeRead)
{
    EXPECT_EQ(parseKeptDrafts(GetParam().text), GetParam().want);
}

// A count larger than the lines left is no error: "Lines: 3" before "one" and "tw" gives those
// two. "Subj" has no colon, so it is dropped while the To before it stays. The "Lines: 2" ahead of
// the first heading must not swallow that heading as body.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedDrafts,
    ::testing::Values(DamagedCase { "Empty", "", {} },
        DamagedCase { "CutInTheBody", "Corvane draft: Mail Article\nTo: a\nLines: 3\none\ntw",
            { { "Mail Article", { { "To", "a" } }, { "one", "tw" } } } },
        DamagedCase { "CutInTheFields", "Corvane draft: Mail Article\nTo: a\nSubj",
            { { "Mail Article", { { "To", "a" } }, {} } } },
        DamagedCase { "JunkBeforeADraft", "junk\nLines: 2\nCorvane draft: Post Article\nLines: 1\nx\n",
            { { "Post Article", {}, { "x" } } } }),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

// Points the mail directory at a temporary one, so DRAFTS.LTR is written there, and shortens the
// interval after which open dialogs are kept.
class OpenDrafts : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSettings(settings());
        settings().maildir = dir.path();
        setDraftKeepInterval(KeepInterval);
    }
    // The interval and the settings outlive the test, so both are put back for the tests that
    // follow.
    void TearDown() override
    {
        setDraftKeepInterval(3000);
        resetSettings(settings());
    }
    // Runs the event loop until the condition holds, and gives up with false after five seconds.
    // The condition is asked before the clock, so one that already holds needs no event.
    static bool runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > 5000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        }
        return true;
    }
    // Reads the file anew at each call, so the tests judge what is on disk and not what the
    // dialogs hold.
    Drafts kept() const { return parseKeptDrafts(dir.read("DRAFTS.LTR")); }

    static constexpr int KeepInterval = 20;
    TempDir dir;
    ArticleText article;
    Connection connection;
    // Built from the connection, which therefore has to be declared before it.
    NewsSession session { connection };
};

TEST_F(OpenDrafts, KeptAMomentAfterTypingAndDroppedWhenTheDialogEnds)
{
    MailDialog mail(nullptr, "Mail_dlg", MailDialog::Mail, article);
    PostDialog post(nullptr, "Post_dlg", session, PostDialog::NewArticle);
    // Created, not executed: the test goes on while both dialogs are open and does the typing
    // itself.
    mail.create();
    post.create();
    mail.SetField(MailControl::To, "a@test.lan", false);
    mail.bodyEditor()->insertPlainText("typed\nmore");
    post.SetField(PostControl::Subject, "news", false);
    // The dialogs' drafts, in whatever order the windows are listed.
    auto keptBody = [this](const std::string& caption) {
        for (const KeptDraft& draft : kept())
            if (draft.caption == caption)
                return draft.bodyText() + "|" + draft.field("To") + draft.field("Subject");
        return std::string("none");
    };
    ASSERT_TRUE(runUntil([&] { return keptBody("Mail Article") == "typed\nmore|a@test.lan"; }))
        << dir.read("DRAFTS.LTR");
    // Only the mail was waited for, so the post's draft has to be in the same file by then.
    EXPECT_EQ(kept().size(), 2u);
    EXPECT_EQ(keptBody("Post Article"), "|news");

    mail.bodyEditor()->insertPlainText(" still");
    ASSERT_TRUE(runUntil([&] { return keptBody("Mail Article") == "typed\nmore still|a@test.lan"; }));

    // Sent, or cancelled and confirmed: the dialog's text is no longer kept.
    mail.endDialog(IDOK);
    // There is no wait here: the file must be up to date when endDialog returns.
    EXPECT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0].caption, "Post Article");
    post.endDialog(IDCANCEL);
    // With the last draft gone the file itself goes, not just its content.
    EXPECT_FALSE(std::filesystem::exists(dir.file("DRAFTS.LTR")));
}

TEST_F(OpenDrafts, KeptPostOpensAgainWithItsFieldsAndBody)
{
    const KeptDraft draft { "Post Article",
        { { "Newsgroups", "misc.test,alt.test" }, { "Subject", "Caf\xc3\xa9s" }, { "Keywords", "food" },
            { "Summary", "short" }, { "Distribution", "local" } },
        { "first", "", "third" } };
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    KeptDraft shown;
    // Registered before reopenDraft, because the dialog is opened, read and ended before that call
    // returns.
    answerer.answer("Post Article", [&shown](QWidget* window) {
        auto* dialog = dynamic_cast<PostDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // The fields are filled once the dialog's own set-up has run.
        ASSERT_TRUE(runUntil([dialog] { return !dialog->GetField(PostControl::Subject).empty(); }));
        shown = { dialog->windowTitle().toStdString(), dialog->draftFields(), dialog->bodyLines() };
        dialog->endDialog(IDCANCEL);
    });
    reopenDraft(nullptr, draft, &session, article);
    EXPECT_EQ(shown, draft);
}

// A kept mail comes back with its files attached again; the draft names
// them, so a file attached before the death is not lost from the mail.
TEST_F(OpenDrafts, KeptMailOpensAgainWithItsFilesAttached)
{
    dir.write("report.pdf", "%PDF-1.4");
    MailDialog typed(nullptr, "Mail_dlg", MailDialog::Mail, article);
    typed.create();
    typed.SetField(MailControl::To, "a@test.lan", false);
    typed.SetField(MailControl::Subject, "Report", false);
    ASSERT_TRUE(typed.attachFile(dir.file("report.pdf")));
    typed.bodyEditor()->insertPlainText("See the file.");
    // Taken from a live dialog, so the draft names the attached file in whatever way draftFields
    // does.
    const KeptDraft draft { typed.windowTitle().toStdString(), typed.draftFields(), typed.bodyLines() };
    typed.endDialog(IDCANCEL);

    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    KeptDraft shown;
    std::vector<std::string> attached;
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        shown = { dialog->windowTitle().toStdString(), dialog->draftFields(), dialog->bodyLines() };
        // Read from the attachment list itself, since matching fields alone would not show that
        // the file was attached again.
        attached = dialog->attachments.paths();
        dialog->endDialog(IDCANCEL);
    });
    reopenDraft(nullptr, draft, nullptr, article);
    EXPECT_EQ(shown, draft);
    EXPECT_EQ(attached, std::vector<std::string> { dir.file("report.pdf") });
}

} // namespace
