/*
 * Builds a dialog from the scan's question, checks the typed count and hands back the answer. The
 * answer is taken in canClose, which fills m_choice only once the count has passed, so choice() is
 * read after Ok alone; every other ending gives nullopt.
 */
#include "ui/newest_first_dialog.h"

#include <QCheckBox>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/message_box.h"
#include "text/textutil.h"

namespace {

// Ten digits hold every count the scan takes.
constexpr int CountDigits = 10;

DialogTemplate newestFirstTemplate(const ScanQuestion& question)
{
    DialogTemplate t;
    t.name = "NEWEST_FIRST_DLG";
    t.caption = NewestFirstCaption;
    t.width = 200;
    t.height = 78;
    t.controls = {
        { ControlKind::Static, NewestFirstDialog::PromptId, newestFirstPrompt(question), 6, 6, 188, 20 },
        { ControlKind::Static, -1, "&Newest to list", 6, 30, 70, 10 },
        { ControlKind::Edit, NewestFirstDialog::NewestId, "", 80, 28, 60, 12, ControlStyle::None, CountDigits },
        { ControlKind::CheckBox, NewestFirstDialog::MarkOlderReadId, "&Mark the older ones read", 6, 44, 188, 12 },
        { ControlKind::DefaultPushButton, IDOK, "&Ok", 52, 60, 40, 14 },
        { ControlKind::PushButton, IDCANCEL, "&Cancel", 108, 60, 40, 14 },
    };
    return t;
}

} // namespace

std::string newestFirstPrompt(const ScanQuestion& question)
{
    return question.group + " has " + std::to_string(question.unread)
        + " unread articles. How many of the newest should be listed?";
}

NewestFirstDialog::NewestFirstDialog(QWidget* parent, const ScanQuestion& question)
    : Dialog(parent, newestFirstTemplate(question))
    , m_question(question)
{
}

void NewestFirstDialog::setupWindow()
{
    // The suggested count is filled in and has the focus, so Return alone accepts it.
    edit(NewestId)->setText(std::to_string(m_question.suggested));
    edit(NewestId)->setFocus();
    checkBox(MarkOlderReadId)->setChecked(false);
}

bool NewestFirstDialog::canClose()
{
    std::string text = edit(NewestId)->text();
    while (!text.empty() && text.front() == ' ')
        text.erase(0, 1);
    const std::optional<int32_t> newest = takeCheckedNumber(text);
    // The number is taken off the front of the text, and anything left over refuses the entry:
    // "50" leaves nothing and passes, "50x" leaves "x" and does not. An empty field and 0 are
    // refused too.
    if (!newest || *newest < 1 || !text.empty()) {
        messageBox(this, NewestFirstCountRefused, NewestFirstCountCaption, MB::Ok | MB::IconWarning);
        edit(NewestId)->setFocus();
        return false;
    }
    // Set only after the checks, so a refused count leaves the earlier choice untouched.
    m_choice.newest = *newest;
    m_choice.older = checkBox(MarkOlderReadId)->isChecked() ? OlderArticles::MarkRead : OlderArticles::KeepUnread;
    return true;
}

std::optional<ScanChoice> askNewestFirstQuestion(const ScanQuestion& question)
{
    NewestFirstDialog dialog(nullptr, question);
    if (dialog.execute() != IDOK)
        return std::nullopt;
    return dialog.choice();
}
