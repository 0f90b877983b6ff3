/*
 * Asks for one line of text in a dialog whose template is built in code. setupWindow copies the
 * caller's string into the field, and canClose, asked on Ok, copies the field back, so Cancel
 * leaves that string as it was.
 */
#include "framework/input_dialog.h"

#include "framework/edit.h"

namespace {

constexpr int PromptId = 100;

DialogTemplate inputTemplate(std::string_view caption, std::string_view prompt, int limit)
{
    DialogTemplate t;
    t.name = "INPUT_DLG";
    t.caption = std::string(caption);
    t.width = 180;
    t.height = 64;
    t.controls = {
        { ControlKind::Static, PromptId, std::string(prompt), 6, 6, 168, 10 },
        { ControlKind::Edit, InputDialog::TextId, "", 6, 18, 168, 12, ControlStyle::None, limit },
        { ControlKind::DefaultPushButton, IDOK, "&Ok", 48, 42, 36, 14 },
        { ControlKind::PushButton, IDCANCEL, "&Cancel", 96, 42, 36, 14 },
    };
    return t;
}

} // namespace

InputDialog::InputDialog(
    QWidget* parent, std::string_view caption, std::string_view prompt, std::string& text, int limit)
    : Dialog(parent, inputTemplate(caption, prompt, limit))
    , m_text(text)
{
}

void InputDialog::setupWindow()
{
    edit(TextId)->setText(m_text);
    edit(TextId)->setFocus();
}

bool InputDialog::canClose()
{
    // A derived dialog that overrides canClose has to call this one, or the typed text never
    // reaches the caller.
    m_text = edit(TextId)->text();
    return true;
}
