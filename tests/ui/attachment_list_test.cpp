// The files attached in the mail dialog: listed with their sizes, taken off
// again with Remove, refused with the reason when they cannot be read, and
// sent under a busy dialog that offers Cancel.
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

#include "framework/list_box.h"
#include "message/article_text.h"
#include "net/user_feedback.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "ui/attachment_list.h"
#include "ui/mail_dialog.h"

namespace {

struct SizeCase {
    uintmax_t bytes;
    const char* shown;
};

TEST(AttachmentSizes, ShownInTheUnitThatReads)
{
    const SizeCase cases[] = { { 0, "0 bytes" }, { 1023, "1023 bytes" }, { 1024, "1.0 KB" }, { 12800, "12.5 KB" },
        { 20 * 1024 * 1024, "20.0 MB" } };
    for (const SizeCase& c : cases)
        EXPECT_EQ(attachmentSizeText(c.bytes), c.shown) << c.bytes;
}

class MailAttachments : public ::testing::Test {
protected:
    std::vector<std::string> listed() const
    {
        std::vector<std::string> rows;
        ListBox* box = dialog.listBox(MailControl::Attachments);
        for (int row = 0; row < box->stringCount(); ++row)
            rows.push_back(box->stringAt(row));
        return rows;
    }

    TempDir dir;
    ArticleText article;
    MailDialog dialog { nullptr, "Mail_dlg", MailDialog::Mail, article };
};

TEST_F(MailAttachments, ListedWithSizesAndRemovedAgain)
{
    dir.write("a.txt", "12345");
    dir.write("K\xc3\xb6ln.pdf", std::string(2048, 'x'));
    dir.write("c.bin", "");
    for (const char* name : { "a.txt", "K\xc3\xb6ln.pdf", "c.bin" })
        ASSERT_TRUE(dialog.attachFile(dir.file(name)));
    EXPECT_EQ(listed(), (std::vector<std::string> { "a.txt\t5 bytes", "K\xc3\xb6ln.pdf\t2.0 KB", "c.bin\t0 bytes" }));

    dialog.listBox(MailControl::Attachments)->setSelIndex(1);
    DialogAnswerer::clickButton(MailControl::Remove)(&dialog);
    EXPECT_EQ(listed(), (std::vector<std::string> { "a.txt\t5 bytes", "c.bin\t0 bytes" }));
    EXPECT_EQ(dialog.attachments.paths(), (std::vector<std::string> { dir.file("a.txt"), dir.file("c.bin") }));
    // Nothing selected: Remove takes nothing off.
    dialog.listBox(MailControl::Attachments)->setSelIndex(-1);
    DialogAnswerer::clickButton(MailControl::Remove)(&dialog);
    EXPECT_EQ(dialog.attachments.paths().size(), 2u);
}

TEST_F(MailAttachments, FileThatCannotBeReadIsRefusedWithTheReason)
{
    std::filesystem::create_directories(dir.file("folder"));
    dir.write("locked.txt", "secret");
    std::filesystem::permissions(dir.file("locked.txt"), std::filesystem::perms::none);
    const bool root = ::geteuid() == 0; // root reads a file of mode 000
    std::vector<std::string> paths = { dir.file("missing.txt"), dir.file("folder") };
    if (!root)
        paths.push_back(dir.file("locked.txt"));
    std::vector<std::string> log, shown;
    DialogAnswerer answerer(log);
    answerer.answer("Mail Article", [&shown](QWidget* window) {
        shown.push_back(qobject_cast<QMessageBox*>(window)->text().toStdString());
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    for (const std::string& path : paths)
        EXPECT_FALSE(dialog.attachFile(path)) << path;
    ASSERT_EQ(shown.size(), paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        EXPECT_EQ(shown[i].rfind("Unable to attach " + paths[i] + ": ", 0), 0u) << shown[i];
    EXPECT_TRUE(listed().empty());
    EXPECT_TRUE(dialog.attachments.paths().empty());
}

// Mail with files may take long: its busy dialog has Cancel; one without
// keeps the dialog it always had.
TEST_F(MailAttachments, SendingFilesOffersCancel)
{
    settings().maildir = dir.path();
    settings().smtpHost.clear(); // nowhere to send: the send fails at once
    std::vector<std::pair<std::string, bool>> busy;
    setBusyHooks(
        [&busy](const std::string& caption, bool abortable) {
            busy.push_back({ caption, abortable });
        },
        [] {});
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    answerer.answer("mail Article", DialogAnswerer::pressMessageBoxButton("OK"));
    dialog.SetField(MailControl::To, "a@test.lan", false);
    dialog.sendClicked();
    dir.write("a.txt", "12345");
    ASSERT_TRUE(dialog.attachFile(dir.file("a.txt")));
    dialog.sendClicked();
    setBusyHooks({}, {});
    resetSettings(settings());
    EXPECT_EQ(busy,
        (std::vector<std::pair<std::string, bool>> { { "Mailing article", false }, { "Mailing article", true } }));
    EXPECT_FALSE(dialog.done);
}

} // namespace
