#include "ui/save_article.h"

#include <cstdio>

#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "news/article_text.h"
#include "platform/files/host_path.h"

std::string& lastSaveFileName()
{
    static std::string name;
    return name;
}

bool writeArticleFile(const ArticleText& article, const std::string& path, SaveMode mode)
{
    if (mode == SaveMode::Append) {
        // Appending never creates the file.
        FILE* existing = openFile(path, "rb");
        if (!existing)
            return false;
        std::fclose(existing);
    }
    return article.writeLines(path, mode == SaveMode::Append);
}

void saveArticleToFile(QWidget* parent, const ArticleText& article, SaveMode mode)
{
    std::optional<std::string> name = chooseFileName(parent, FileDialogMode::Save, "Save As", lastSaveFileName());
    if (!name)
        return;
    lastSaveFileName() = *name;
    if (writeArticleFile(article, *name, mode))
        return;
    if (mode == SaveMode::Replace)
        messageBox(parent, "Error saving to file", "Save article", MB::Ok);
    else
        messageBox(parent, "Error appending to file", "Append article", MB::Ok);
}
