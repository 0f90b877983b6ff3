/*
 * Masks the edit field of the general input dialog, once the base set-up has run.
 */
#include "ui/password_dialog.h"

#include "framework/edit.h"

PasswordDialog::PasswordDialog(QWidget* parent, std::string_view caption, std::string_view prompt, std::string& text)
    : InputDialog(parent, caption, prompt, text, Limit)
{
}

void PasswordDialog::setupWindow()
{
    InputDialog::setupWindow();
    edit(TextId)->setPasswordChar('*');
}
