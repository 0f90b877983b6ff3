#include "framework/file_dialog.h"

#include <QFileDialog>

#include "framework/focus_return.h"
#include "framework/text_codec.h"

std::optional<std::string> chooseFileName(QWidget* parent, FileDialogMode mode, std::string_view caption,
    std::string_view initialPath, std::string_view filter)
{
    FocusReturn focusBack;
    QFileDialog dialog(parent, displayText(caption), displayText(initialPath), displayText(filter));
    // Qt's own dialog: the same on every desktop and reachable by tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (mode != FileDialogMode::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog itself asks before a Save replaces a file; appending
        // replaces nothing.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, mode == FileDialogMode::Append);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}
