/*
 * Runs modal dialogs, message boxes and print jobs to their end with nobody at the screen. A test
 * registers a handler with a DialogAnswerer under the window's caption and then makes the blocking
 * call; the handler is given the window while that call is still running, fills it in and closes
 * it. The answer must therefore be registered before the call, or nothing would end it. Afterwards
 * the tests check the returned value, the text or file left behind and, in places, the log of
 * windows met.
 */
#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <functional>
#include <gtest/gtest.h>

#include "framework/dialog.h"
#include "framework/edit.h"
#include "framework/file_dialog.h"
#include "framework/input_dialog.h"
#include "framework/message_box.h"
#include "framework/printer.h"
#include "framework/static_text.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"

namespace {

TEST(InputDialog, GivesTheTypedTextCutToItsLimitOnlyOnOk)
{
    struct Row {
        const char* name;
        int button;
        const char* typed;
        int result;
        // What the caller's string must hold once execute() has returned.
        std::string text;
    };
    // The dialog below is built with a limit of 7, so the ten letters "abcdefghij" come back as
    // "abcdefg". A cancelled dialog leaves the caller's "initial" alone although "Archive" was
    // typed into the edit.
    const Row rows[] = {
        { "ok", IDOK, "Archive", IDOK, "Archive" },
        { "limit", IDOK, "abcdefghij", IDOK, "abcdefg" },
        { "cancel", IDCANCEL, "Archive", IDCANCEL, "initial" },
    };
    for (const Row& row : rows) {
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        std::string prompt;
        // Runs inside execute(), when control 100 already shows the prompt and control 101 the
        // initial text. The prompt is copied out here and compared after the call.
        answerer.answer("Insert folder", [&](QWidget* window) {
            auto* dialog = dynamic_cast<Dialog*>(window);
            prompt = dialog->staticText(100)->text();
            EXPECT_EQ(dialog->edit(101)->text(), "initial");
            dialog->edit(101)->setText(row.typed);
            DialogAnswerer::clickButton(row.button)(window);
        });
        std::string text = "initial";
        // The caption is what the answerer finds the dialog by; the next argument is the prompt.
        // text serves both as the initial content and as the place for the result, so it has to
        // outlive the dialog.
        InputDialog dialog(nullptr, "Insert folder", "Title", text, 7);
        EXPECT_EQ(dialog.execute(), row.result) << row.name;
        EXPECT_EQ(text, row.text) << row.name;
        EXPECT_EQ(prompt, "Title") << row.name;
    }
}

// A Save onto a file that exists asks first and, answered No, leaves the
// dialog open for another name (here the user then cancels). Appending and
// opening replace nothing and ask nothing.
TEST(FileDialog, ASaveAsksBeforeReplacingAFile)
{
    struct Row {
        const char* name;
        FileDialogMode mode;
        // Taken inside the row's own TempDir, where own.txt is written before the dialog opens and
        // new.txt is not.
        const char* file;
        const char* reply; // to the question, if one comes
        bool chosen;
        bool asked;
    };
    const Row rows[] = {
        { "new name", FileDialogMode::Save, "new.txt", "", true, false },
        { "replace agreed", FileDialogMode::Save, "own.txt", "Yes", true, true },
        { "replace refused", FileDialogMode::Save, "own.txt", "No", false, true },
        { "append", FileDialogMode::Append, "own.txt", "", true, false },
        { "open", FileDialogMode::Open, "own.txt", "", true, false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        dir.write("own.txt", "the user's own file");
        const QString path = QString::fromStdString(dir.file(row.file));
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        std::vector<std::string> questions;
        // One handler serves both windows, because the question arrives under the same caption. It
        // is entered a second time while the first call is still inside accept: the file dialog is
        // accepted, the message box comes up, the reply is pressed, and only then does accept
        // return to the outer call.
        answerer.answer("Save report", [&](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                questions.push_back(box->text().toStdString());
                DialogAnswerer::pressMessageBoxButton(row.reply)(window);
                return;
            }
            auto* dialog = qobject_cast<QFileDialog*>(window);
            // Inside a lambda this leaves only the handler, not the whole test.
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(path);
            // The question, when one comes, is answered inside the accept.
            QMetaObject::invokeMethod(dialog, "accept");
            // Still visible means that accept did not close the dialog, as after a No. It is
            // rejected here so that chooseFileName can return, without a name.
            if (dialog->isVisible())
                dialog->reject();
        });
        // No row expects "proposed.txt", so a matching result can only come from the file selected
        // in the handler.
        const std::optional<std::string> chosen
            = chooseFileName(nullptr, row.mode, "Save report", dir.file("proposed.txt"));
        EXPECT_EQ(chosen.has_value(), row.chosen);
        if (row.chosen) {
            EXPECT_EQ(chosen.value_or(""), dir.file(row.file));
        }
        EXPECT_EQ(questions.size(), row.asked ? 1u : 0u);
        // The size check above does not stop the test, so an empty list must be kept from the
        // index below.
        if (row.asked && !questions.empty()) {
            EXPECT_NE(questions[0].find("own.txt already exists"), std::string::npos) << questions[0];
        }
        // Choosing a name must leave the file's content untouched, even when replacing it was
        // agreed to.
        EXPECT_EQ(dir.read("own.txt"), "the user's own file");
    }
}

TEST(MessageBox, AnswersWithTheButtonPressed)
{
    struct Row {
        unsigned style;
        const char* press;
        int answer;
    };
    // Two of the styles carry an icon flag beside the button flags; the answer must depend on the
    // button alone.
    for (Row row : { Row { MB::YesNo | MB::IconWarning, "Yes", ID::Yes }, Row { MB::YesNo, "No", ID::No },
             Row { MB::OkCancel, "Cancel", ID::Cancel },
             Row { MB::RetryCancel | MB::IconExclamation, "Retry", ID::Retry }, Row { MB::Ok, "OK", ID::Ok } }) {
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        answerer.answer("Zap Groups", DialogAnswerer::pressMessageBoxButton(row.press));
        EXPECT_EQ(messageBox(nullptr, "Do you really want to zap (delete) all news groups?", "Zap Groups", row.style),
            row.answer)
            << row.press;
        // A single entry shows that the box came up exactly once; the log puts "dialog:" before
        // the caption.
        EXPECT_EQ(log, std::vector<std::string> { "dialog:Zap Groups" });
    }
}

// A caption longer than the box's text is not cut in the title bar: the box
// or dialog is at least as wide as the caption in a bold title font, with room
// for three title bar buttons beside it.
TEST(Captions, AreNeverWiderThanTheirWindow)
{
    const std::string caption = "Connection to the news server not encrypted - send the password?";
    QFont bold = QApplication::font();
    bold.setBold(true);
    // The allowance is 24 pixels for each of the three title bar buttons, 72 in all.
    const int needed = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(caption)) + 3 * 24;

    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    int boxWidth = 0;
    // The width has to be read while the box is up, before the button is pressed.
    answerer.answer(caption, [&boxWidth](QWidget* window) {
        boxWidth = window->width();
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    messageBox(nullptr, "Done.", caption, MB::Ok);
    EXPECT_GE(boxWidth, needed);

    // At 60 dialog units the template is far too narrow for this caption, so the dialog has to
    // widen itself. It is never executed: the width must be right as soon as it is constructed.
    DialogTemplate narrow { "NARROW_DLG", caption, 0, 0, 60, 30,
        { { ControlKind::DefaultPushButton, IDOK, "&Ok", 10, 10, 32, 14 } } };
    Dialog dialog(nullptr, narrow);
    EXPECT_GE(dialog.width(), needed);
    dialog.setCaption("A caption set later that is longer still than the one the template gave the dialog");
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 3 * 24);
}

// A Printout that draws one line of text per page and records which pages were asked for, so that
// a test can compare the record with what the print job reported.
class CountedPages : public Printout {
public:
    CountedPages(int pages)
        : Printout("Corvane - (News)")
        , m_pages(pages)
    {
    }
    void setPrintParams(QPaintDevice&, QSize pageSize) override { m_pageSize = pageSize; }
    int pageCount() const override { return m_pages; }
    // Pages are numbered from 1, so the last valid page equals the count.
    bool hasPage(int page) const override { return page <= m_pages; }
    void printPage(int page, QPainter& painter) override
    {
        painter.drawText(100, 100, QStringLiteral("Page %1").arg(page));
        // Recorded before onPage runs, so a page whose callback cancels the job still counts as
        // printed.
        printed.push_back(page);
        if (onPage)
            onPage(page);
    }
    // Called at the end of each page if set; a test uses it to act in the middle of a job.
    std::function<void(int)> onPage;
    std::vector<int> printed;
    QSize m_pageSize;

private:
    int m_pages;
};

TEST(Printer, PrintsEveryPageOfThePrintout)
{
    TempDir dir;
    Printer printer;
    printer.setOutputFile(dir.file("out.pdf"));
    CountedPages pages(3);
    EXPECT_TRUE(printer.print(nullptr, pages));
    EXPECT_EQ(pages.printed, (std::vector<int> { 1, 2, 3 }));
    EXPECT_GT(pages.m_pageSize.height(), 0);
    std::string pdf = dir.read("out.pdf");
    ASSERT_EQ(pdf.substr(0, 5), "%PDF-");
    size_t count = 0;
    // The newline in the pattern keeps the page tree's "/Type /Pages" out of the count, leaving
    // only the single page objects.
    for (size_t at = pdf.find("/Type /Page\n"); at != std::string::npos; at = pdf.find("/Type /Page\n", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
}

// Cancel in the abort dialog stops the job between pages: the pages after
// it are not drawn and the print reports that it did not finish.
TEST(Printer, CancelInTheAbortDialogStopsBetweenPages)
{
    TempDir dir;
    Printer printer;
    printer.setOutputFile(dir.file("out.pdf"));
    std::vector<std::string> log;
    DialogAnswerer answerer(log);
    // Becomes null by itself when the dialog is destroyed, so the callback below cannot click on a
    // window that is gone.
    QPointer<QWidget> abortDialog;
    // Only remembers the window and leaves it open, so that the job goes on printing beneath it.
    answerer.answer("Printing", [&abortDialog](QWidget* window) { abortDialog = window; });
    CountedPages pages(40);
    // The user presses Cancel while the third page is being drawn.
    pages.onPage = [&](int page) {
        if (page == 3 && abortDialog)
            DialogAnswerer::clickButton(IDCANCEL)(abortDialog);
    };
    EXPECT_FALSE(printer.print(nullptr, pages));
    EXPECT_EQ(log, std::vector<std::string> { "dialog:Printing" });
    // The page during which Cancel was pressed is finished; pages 4 to 40 are never begun.
    EXPECT_EQ(pages.printed, (std::vector<int> { 1, 2, 3 }));

    // Without a Cancel the same job prints every page under the dialog.
    CountedPages all(40);
    // Uses the same printer again, so the earlier Cancel must not carry over into a new job. This
    // printout has no onPage, and so nothing presses the button.
    EXPECT_TRUE(printer.print(nullptr, all));
    EXPECT_EQ(all.printed.size(), 40u);
}

} // namespace
