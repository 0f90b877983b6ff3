// The question of a group with many unread articles as the user sees it:
// the group and its count, the suggested number, the check box, what Ok,
// Return, Cancel and Escape answer, and counts that are refused until
// mended.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <optional>
#include <string>
#include <vector>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/static_text.h"
#include "support/dialog_answerer.h"
#include "ui/newest_first_dialog.h"

namespace {

// Both tests ask this same question. The suggested 1000 differs from the counts typed below, 2500
// and 300, so a result shows whether it came from the suggestion or from the typing.
const ScanQuestion Question { .group = "alt.huge", .unread = 100000, .suggested = 1000 };

// A window of another type records a failure but still returns null, so callers assert on the
// result before they use it.
NewestFirstDialog* asDialog(QWidget* window)
{
    auto* dialog = dynamic_cast<NewestFirstDialog*>(window);
    EXPECT_NE(dialog, nullptr);
    return dialog;
}

// Replaces the count with real key events sent to the QLineEdit inside the edit control. A failed
// ASSERT here leaves only this helper; the calling handler goes on.
void typeCount(NewestFirstDialog* dialog, const QString& text)
{
    QLineEdit* line = dialog->edit(NewestFirstDialog::NewestId)->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    // Needed for the empty text: keyClicks then sends no key, and without this Delete the
    // suggested 1000 would stay in the field.
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

struct AnswerRow {
    const char* name;
    // Runs while the dialog is open and has to end it, as askNewestFirstQuestion gives its answer
    // only afterwards.
    std::function<void(NewestFirstDialog*)> act;
    // Empty when the answer must give no choice at all.
    std::optional<ScanChoice> choice;
};

TEST(NewestFirstQuestion, EachAnswerGivesItsChoice)
{
    const AnswerRow rows[] = {
        { "OkTakesTheSuggestedCountAndKeepsTheOlderUnread",
            [](NewestFirstDialog* d) { DialogAnswerer::clickButton(IDOK)(d); },
            ScanChoice { 1000, OlderArticles::KeepUnread } },
        { "ReturnIsOk", [](NewestFirstDialog* d) { QTest::keyClick(d, Qt::Key_Return); },
            ScanChoice { 1000, OlderArticles::KeepUnread } },
        { "TypedCountAndOlderMarkedRead",
            [](NewestFirstDialog* d) {
                // Blanks around the number are accepted: this row expects 2500.
                typeCount(d, " 2500 ");
                d->checkBox(NewestFirstDialog::MarkOlderReadId)->click();
                DialogAnswerer::clickButton(IDOK)(d);
            },
            ScanChoice { 2500, OlderArticles::MarkRead } },
        { "CancelListsNothing",
            [](NewestFirstDialog* d) {
                // A valid count is typed first, so the empty result shows that Cancel drops it.
                typeCount(d, "2500");
                DialogAnswerer::clickButton(IDCANCEL)(d);
            },
            std::nullopt },
        { "EscapeListsNothing", [](NewestFirstDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, std::nullopt },
    };
    for (const AnswerRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        std::string prompt, shownCount;
        // Starts as true so that the check for an unchecked box fails if the handler never ran.
        bool checked = true;
        answerer.answer(NewestFirstCaption, [&](QWidget* window) {
            NewestFirstDialog* dialog = asDialog(window);
            ASSERT_NE(dialog, nullptr);
            prompt = dialog->staticText(NewestFirstDialog::PromptId)->text();
            shownCount = dialog->edit(NewestFirstDialog::NewestId)->text();
            checked = dialog->checkBox(NewestFirstDialog::MarkOlderReadId)->isChecked();
            row.act(dialog);
        });
        const std::optional<ScanChoice> choice = askNewestFirstQuestion(Question);
        EXPECT_EQ(log, std::vector<std::string> { std::string("dialog:") + NewestFirstCaption });
        EXPECT_EQ(prompt, newestFirstPrompt(Question));
        EXPECT_NE(prompt.find("alt.huge has 100000 unread articles"), std::string::npos) << prompt;
        EXPECT_EQ(shownCount, "1000");
        EXPECT_FALSE(checked) << "the older ones stay unread unless the user says so";
        // Stops on a mismatch, so row.choice is known to hold a value when it is read below.
        ASSERT_EQ(choice.has_value(), row.choice.has_value());
        if (choice) {
            EXPECT_EQ(choice->newest, row.choice->newest);
            EXPECT_EQ(choice->older, row.choice->older);
        }
    }
}

TEST(NewestFirstQuestion, ACountThatIsNotANumberFromOneUpIsRefusedAndTheDialogStays)
{
    // Covers zero, a negative, nothing, letters, trailing letters, a blank between digits and a
    // number beyond the 32-bit range.
    for (const char* refused : { "0", "-5", "", "abc", "12x", "1 2", "99999999999" }) {
        SCOPED_TRACE(refused);
        std::vector<std::string> log;
        DialogAnswerer answerer(log);
        // Registered ahead of the question because the message box appears during the first Ok
        // click, inside the dialog's own handler.
        answerer.answer(NewestFirstCountCaption, DialogAnswerer::pressMessageBoxButton("OK"));
        answerer.answer(NewestFirstCaption, [&](QWidget* window) {
            NewestFirstDialog* dialog = asDialog(window);
            ASSERT_NE(dialog, nullptr);
            typeCount(dialog, refused);
            DialogAnswerer::clickButton(IDOK)(dialog);
            EXPECT_TRUE(dialog->isVisible()) << "a refused count keeps the dialog";
            // The second, valid count lets the dialog close and shows that it still works after a
            // refusal.
            typeCount(dialog, "300");
            DialogAnswerer::clickButton(IDOK)(dialog);
        });
        const std::optional<ScanChoice> choice = askNewestFirstQuestion(Question);
        // One message means that the first count was refused and 300 was not.
        ASSERT_EQ(answerer.messages().size(), 1u);
        EXPECT_EQ(answerer.messages()[0].second, NewestFirstCountRefused);
        ASSERT_TRUE(choice.has_value());
        EXPECT_EQ(choice->newest, 300);
    }
}

} // namespace
