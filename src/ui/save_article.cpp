/*
 * Writes the loaded text to a file the user names, either replacing the file or adding to its end.
 * A text with a MIME source is written from that source by writeSource, any other by the article
 * itself. The result comes back as one flag, which saveArticleToFile turns into a message.
 */
#include "ui/save_article.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "message/article_text.h"
#include "platform/files/host_path.h"

std::string& lastSaveFileName()
{
    static std::string name;
    return name;
}

namespace {

// A text shown decoded from MIME is saved as it came, every line ended by
// CR LF as the shown lines are: the file keeps the parts and their encoding.
bool writeSource(const std::string& source, const std::string& path, bool append)
{
    FILE* file = openFile(path, append ? "ab" : "wb");
    if (!file)
        return false;
    bool ok = true;
    std::string_view rest = source;
    while (ok && !rest.empty()) {
        // With no line feed left, find gives npos and min turns it into the rest's length, so an
        // unfinished last line is written too and also gets CR LF. For "a\nb" the passes write "a"
        // and "b"; a final line feed adds no empty line.
        const size_t end = std::min(rest.find('\n'), rest.size());
        const std::string_view line = rest.substr(0, end);
        ok = std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputs("\r\n", file) != EOF;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    // Buffered data may reach the disk only here, so a failing close counts as a failed write.
    if (std::fclose(file) != 0)
        ok = false;
    return ok;
}

} // namespace

bool writeArticleFile(const ArticleText& article, const std::string& path, SaveMode mode)
{
    if (mode == SaveMode::Append) {
        // Appending never creates the file.
        FILE* existing = openFile(path, "rb");
        if (!existing)
            return false;
        std::fclose(existing);
    }
    if (!article.mimeSource.empty())
        return writeSource(article.mimeSource, path, mode == SaveMode::Append);
    return article.writeLines(path, mode == SaveMode::Append);
}

void saveArticleToFile(QWidget* parent, const ArticleText& article, SaveMode mode)
{
    const FileDialogMode dialogMode = mode == SaveMode::Append ? FileDialogMode::Append : FileDialogMode::Save;
    std::optional<std::string> name = chooseFileName(parent, dialogMode, "Save As", lastSaveFileName());
    if (!name)
        return;
    // Kept before writing, so the name is proposed again even when the save fails.
    lastSaveFileName() = *name;
    if (writeArticleFile(article, *name, mode))
        return;
    if (mode == SaveMode::Replace)
        messageBox(parent, "Error saving to file", "Save article", MB::Ok);
    else
        messageBox(parent, "Error appending to file", "Append article", MB::Ok);
}
