#pragma once
// The standard file-name dialog.
#include <optional>
#include <string>
#include <string_view>

class QWidget;

enum class FileDialogMode { Open, Save };

// The chosen path, or nothing when the user cancelled. filter: "Text files (*.txt)".
std::optional<std::string> chooseFileName(QWidget* parent, FileDialogMode mode, std::string_view caption,
    std::string_view initialPath, std::string_view filter = {});
