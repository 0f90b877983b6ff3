#pragma once
// Save to file and Append to file: the loaded article or message as a plain
// text file, through the framework's file-name dialog. Both reader windows
// share one last file name, which pre-fills the dialog.
#include <string>

class ArticleText;
class QWidget;

enum class SaveMode { Replace, Append };

// Empty at start; the name the user last confirmed.
std::string& lastSaveFileName();

// Writes the lines with CR LF, the file created or emptied (Replace) or
// added to at its end (Append: the file must exist). False on any failure.
bool writeArticleFile(const ArticleText& article, const std::string& path, SaveMode mode);

// The file-name dialog (with `parent`), then the writing; a failure is
// reported in a message box ("Error saving to file" / "Error appending to
// file"). Nothing happens when the user cancels.
void saveArticleToFile(QWidget* parent, const ArticleText& article, SaveMode mode);
