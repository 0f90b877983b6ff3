/*
 * Appends the text of open composition dialogs to a mailbox-like file when the program has to end
 * without asking. keepOpenDrafts first writes the kept drafts, then passes the fields and body
 * lines of each visible dialog to appendDraft and reports the outcome. appendDraft answers with a
 * bool and a reason, so a failure on one dialog does not stop the next.
 */
#include "ui/dead_letter.h"

#include <QApplication>
#include <QWidget>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "net/protocol_trace.h"
#include "platform/files/host_path.h"
#include "settings/settings.h"
#include "ui/compose_dialog.h"
#include "ui/kept_drafts.h"

namespace {

// The separator line's date, as a mailbox's "From " line writes it.
std::string separatorLine()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    // Stays empty when the time cannot be converted; the separator is then "From Corvane " with no
    // date.
    char date[64] = "";
    if (localtime_r(&now, &local))
        std::strftime(date, sizeof date, "%a %b %e %H:%M:%S %Y", &local);
    return std::string("From Corvane ") + date + "\n";
}

bool writeAll(std::FILE* file, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), file) == text.size();
}

} // namespace

std::string deadLetterPath()
{
    // Joined as is, so maildir has to bring its own trailing slash: "/m/" gives "/m/DEAD.LTR".
    return settings().maildir + "DEAD.LTR";
}

bool appendDraft(const std::string& path, const std::vector<DraftField>& fields,
    const std::vector<std::string>& bodyLines, std::string& reason)
{
    // Cleared so that an older error is not reported as the reason; EIO stands in when the failed
    // call sets none.
    errno = 0;
    std::FILE* file = openPrivateFile(path, "ab");
    if (!file) {
        reason = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    std::string text = separatorLine();
    for (const DraftField& field : fields)
        text += field.first + ": " + field.second + "\n";
    text += "\n";
    for (const std::string& line : bodyLines)
        text += line + "\n";
    // A blank line keeps the next separator apart from the last body line.
    text += "\n";
    errno = 0;
    bool written = writeAll(file, text);
    int error = written ? 0 : (errno != 0 ? errno : EIO);
    // fclose writes out what is still buffered, so a full disk may show only here. It is called
    // first in the condition to run even after a failed write, whose error is then the one kept.
    if (std::fclose(file) != 0 && error == 0)
        error = errno != 0 ? errno : EIO;
    if (error != 0)
        reason = std::strerror(error);
    return error == 0;
}

void keepOpenDrafts(bool closeDialogs)
{
    // Kept for the next start too, which offers them back.
    keepOpenDraftsNow();
    const std::string path = deadLetterPath();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<ComposeDialog*>(window);
        if (!dialog || !dialog->isVisible())
            continue;
        std::string reason;
        const std::string caption = dialog->windowTitle().toStdString();
        std::string note;
        if (appendDraft(path, dialog->draftFields(), dialog->bodyLines(), reason))
            note = "The text of " + caption + " was saved in " + path;
        else
            note = "Unable to save the text of " + caption + " in " + path + ": " + reason;
        std::fprintf(stderr, "Corvane: %s\n", note.c_str());
        traceNote(note);
        // Has to come before endDialog: a dialog that hides without this mark takes its draft out
        // of the kept drafts.
        dialog->keepDraftAtEnd();
        if (closeDialogs)
            dialog->endDialog(IDCANCEL);
    }
}
