#pragma once
// The one-line input dialog that asks for the POP password when none is
// stored; the typed characters show as '*'.
#include <string>
#include <string_view>

#include "framework/input_dialog.h"

class PasswordDialog : public InputDialog {
    Q_OBJECT
public:
    static constexpr int Limit = 79;

    // `text` is the caller's and receives the typed password after Ok.
    PasswordDialog(QWidget* parent, std::string_view caption, std::string_view prompt, std::string& text);

protected:
    void setupWindow() override;
};
