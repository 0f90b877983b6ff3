// Save attachments through the file-name dialogs: one dialog per part, each
// proposing the part's own name without its directories, in the directory
// of the last part saved; a cancelled dialog skips only its part.
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "message/article_text.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "ui/save_attachments.h"

namespace {

// A PDF with every byte value, a text part named with a path, a part with no
// name at all.
std::string threeParts()
{
    return "Subject: parts\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
           "--b\nContent-Type: text/plain\n\nSee below.\n"
           "--b\nContent-Type: application/pdf; name=\"/etc/passwd\"\nContent-Transfer-Encoding: base64\n\n"
           "JVBERi0xLjQKAAECA/z9/v8K\n"
           "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=\"../../notes.txt\"\n\nnotes\n"
           "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n\nAAE=\n--b--\n";
}

struct Dialogs {
    std::vector<std::string> log;
    std::vector<std::string> proposed; // the file name each dialog showed
    std::vector<std::string> directories; // the directory each dialog opened in
    std::vector<std::string> answers; // a path to accept, "" to cancel, "proposed" to accept as shown
    std::vector<std::string> boxes;
    std::vector<std::string> replies; // to each question whether to replace a file
    std::vector<std::string> questions;

    void install(DialogAnswerer& answerer)
    {
        answerer.answer("Save attachment", [this](QWidget* window) {
            // The question before a file is replaced, and a part that could
            // not be written, come under the same caption.
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                if (box->button(QMessageBox::Yes)) {
                    const size_t at = questions.size();
                    questions.push_back(box->text().toStdString());
                    DialogAnswerer::pressMessageBoxButton(at < replies.size() ? replies[at].c_str() : "No")(window);
                    return;
                }
                boxes.push_back(box->text().toStdString());
                DialogAnswerer::pressMessageBoxButton("OK")(window);
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(window);
            ASSERT_NE(dialog, nullptr);
            const QFileInfo shown(dialog->selectedFiles().value(0));
            proposed.push_back(shown.fileName().toStdString());
            directories.push_back(dialog->directory().absolutePath().toStdString() + "/");
            const size_t at = proposed.size() - 1;
            if (at >= answers.size() || answers[at].empty()) {
                QMetaObject::invokeMethod(dialog, "reject");
                return;
            }
            if (answers[at] != "proposed")
                dialog->selectFile(QString::fromStdString(answers[at]));
            QMetaObject::invokeMethod(dialog, "accept");
            // Refused to replace: the dialog is still open, and is cancelled.
            if (dialog->isVisible())
                QMetaObject::invokeMethod(dialog, "reject");
        });
        answerer.answer("Save attachments", [this](QWidget* window) {
            boxes.push_back(qobject_cast<QMessageBox*>(window)->text().toStdString());
            DialogAnswerer::pressMessageBoxButton("OK")(window);
        });
    }
};

TEST(SaveAttachments, OneDialogPerPartWithItsOwnNameProposed)
{
    TempDir dir;
    lastAttachmentDirectory() = dir.path();
    ArticleText article;
    article.mimeSource = threeParts();
    Dialogs dialogs;
    DialogAnswerer answerer(dialogs.log);
    dialogs.install(answerer);
    // The second dialog is cancelled and the third part cannot be written:
    // each is told or skipped, and every part still gets its dialog.
    dialogs.answers = { dir.file("report.pdf"), "", dir.file("no-such-dir/x.bin") };
    saveAttachments(nullptr, article);
    EXPECT_EQ(dialogs.proposed, (std::vector<std::string> { "passwd", "notes.txt", "attachment3" }));
    EXPECT_EQ(dialogs.directories[0], dir.path());
    EXPECT_EQ(dir.read("report.pdf"), std::string("%PDF-1.4\n\0\1\2\3\xFC\xFD\xFE\xFF\n", 18));
    EXPECT_TRUE(dir.read("notes.txt").empty()) << "cancelled";
    EXPECT_EQ(dialogs.boxes, std::vector<std::string> { "Error saving to file" });
    EXPECT_EQ(lastAttachmentDirectory(), dir.path()) << "only a saved part moves the next dialog";
}

TEST(SaveAttachments, TheNextDialogOpensWhereTheLastPartWent)
{
    TempDir dir;
    lastAttachmentDirectory().clear();
    ArticleText article;
    article.mimeSource = threeParts();
    Dialogs dialogs;
    DialogAnswerer answerer(dialogs.log);
    dialogs.install(answerer);
    dialogs.answers = { dir.file("one.pdf"), dir.file("two.txt"), dir.file("three.bin") };
    saveAttachments(nullptr, article);
    ASSERT_EQ(dialogs.directories.size(), 3u);
    EXPECT_EQ(dialogs.directories[1], dir.path());
    EXPECT_EQ(dialogs.directories[2], dir.path());
    EXPECT_EQ(dir.read("two.txt"), "notes");
    EXPECT_EQ(dir.read("three.bin"), std::string("\0\1", 2));
    EXPECT_EQ(lastAttachmentDirectory(), dir.path());
}

// Two parts with the name of a file the user has: each save asks before it
// replaces a file, the first the user's own and the second the first part.
TEST(SaveAttachments, AFileOfTheProposedNameIsReplacedOnlyWhenTheUserAgrees)
{
    TempDir dir;
    dir.write("report.txt", "the user's own report");
    lastAttachmentDirectory() = dir.path();
    ArticleText article;
    article.mimeSource
        = "Subject: parts\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"b\"\n\n"
          "--b\nContent-Type: text/plain\n\nSee below.\n"
          "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=report.txt\n\nfirst\n"
          "--b\nContent-Type: text/plain\nContent-Disposition: attachment; filename=report.txt\n\nsecond\n"
          "--b--\n";
    for (const char* first : { "No", "Yes" }) {
        SCOPED_TRACE(first);
        dir.write("report.txt", "the user's own report");
        Dialogs dialogs;
        DialogAnswerer answerer(dialogs.log);
        dialogs.install(answerer);
        dialogs.answers = { "proposed", "proposed" };
        dialogs.replies = { first, "No" };
        saveAttachments(nullptr, article);
        EXPECT_EQ(dialogs.proposed, (std::vector<std::string> { "report.txt", "report.txt" }));
        ASSERT_EQ(dialogs.questions.size(), 2u);
        for (const std::string& question : dialogs.questions)
            EXPECT_NE(question.find("report.txt already exists"), std::string::npos) << question;
        EXPECT_EQ(dir.read("report.txt"), std::string(first) == "Yes" ? "first" : "the user's own report");
        EXPECT_TRUE(dialogs.boxes.empty());
    }
}

TEST(SaveAttachments, AnArticleWithoutPartsSaysSo)
{
    ArticleText plain;
    plain.addLine("Subject: plain");
    ArticleText alternative;
    alternative.mimeSource = "MIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=a\n\n--a\n"
                             "Content-Type: text/plain\n\nplain\n--a\nContent-Type: text/html\n\n<p>x</p>\n--a--\n";
    for (const ArticleText* article : { &plain, &alternative }) {
        Dialogs dialogs;
        DialogAnswerer answerer(dialogs.log);
        dialogs.install(answerer);
        saveAttachments(nullptr, *article);
        EXPECT_EQ(dialogs.boxes, std::vector<std::string> { "No attachments to save" });
        EXPECT_TRUE(dialogs.proposed.empty());
    }
}

} // namespace
