#pragma once
// The standard file-name dialog.
#include <optional>
#include <string>
#include <string_view>

class QWidget;

enum class FileDialogMode {
    Open, // an existing file
    Save, // a file to write whole: one that exists is replaced only after the user agreed
    Append, // a file to add to, which nothing replaces
};

// The chosen path, or nothing when the user cancelled. filter: "Text files (*.txt)".
// In Save mode a name that exists brings a question under the same caption
// ("... already exists. Do you want to replace it?", Yes / No); No leaves the
// dialog open for another name.
std::optional<std::string> chooseFileName(QWidget* parent, FileDialogMode mode, std::string_view caption,
    std::string_view initialPath, std::string_view filter = {});
