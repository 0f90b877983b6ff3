/*
 * Extracts the MIME parts from the article's source and offers them one after another. The
 * directory of each successful save is carried to the next proposal, and to later calls, through
 * one static string.
 */
#include "ui/save_attachments.h"

#include <vector>

#include "framework/file_dialog.h"
#include "framework/message_box.h"
#include "message/article_text.h"
#include "mime/attachments.h"

std::string& lastAttachmentDirectory()
{
    static std::string directory;
    return directory;
}

void saveAttachments(QWidget* parent, const ArticleText& article)
{
    const std::vector<MimeAttachment> parts = mimeAttachments(article.mimeSource);
    if (parts.empty()) {
        messageBox(parent, "No attachments to save", "Save attachments", MB::Ok | MB::IconInformation);
        return;
    }
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string proposed = lastAttachmentDirectory() + proposedFileName(parts[i].fileName, int(i + 1));
        std::optional<std::string> path = chooseFileName(parent, FileDialogMode::Save, "Save attachment", proposed);
        if (!path)
            continue;
        if (!saveAttachment(parts[i], *path)) {
            messageBox(parent, "Error saving to file", "Save attachment", MB::Ok);
            continue;
        }
        // Keeps everything up to and including the last slash: "/tmp/a.txt" gives "/tmp/". A path
        // without a slash gives npos + 1 = 0 and so an empty directory. Cancelled or failed parts
        // leave the directory as it was.
        lastAttachmentDirectory() = path->substr(0, path->rfind('/') + 1);
    }
}
