#pragma once
// The one-line input dialog: caption, prompt and a text of limited length.
#include <string>
#include <string_view>

#include "framework/dialog.h"

class InputDialog : public Dialog {
    Q_OBJECT
public:
    // The one-line field, for the dialogs built on this one.
    static constexpr int TextId = 101;

    // text is the initial text and, after Ok, the typed one (at most limit bytes).
    InputDialog(QWidget* parent, std::string_view caption, std::string_view prompt, std::string& text, int limit);

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    std::string& m_text; // the caller's, outlives the dialog
};
