/*
 * Keeps the text of open composition dialogs in one file and offers it back at the next start.
 * keepOpenDraftsNow gathers the visible dialogs, turns them into text and replaces the file only
 * when that text differs from the last one written. takeKeptDrafts goes the other way: it parses
 * the file, copies the drafts to the dead-letter file, removes the kept file and asks the user;
 * reopenDraft then shows one draft. takeKeptDrafts has to run before the first keepOpenDraftsNow,
 * which removes or replaces a file left by an earlier run.
 */
#include "ui/kept_drafts.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "framework/message_box.h"
#include "platform/files/host_path.h"
#include "platform/files/replace_file.h"
#include "settings/settings.h"
#include "text/fileutil.h"
#include "text/textutil.h"
#include "ui/compose_dialog.h"
#include "ui/mail_dialog.h"
#include "ui/post_dialog.h"

namespace {

// The writer and the parser share these prefixes, the blank included; after a change, drafts
// already on disk are no longer recognized.
constexpr std::string_view DraftLine = "Corvane draft: ";
constexpr std::string_view LinesField = "Lines: ";
constexpr int DefaultKeepMilliseconds = 3000;
// These have to equal the window titles of the two dialogs: a draft stores the title as its
// caption, and reopenDraft chooses the dialog by comparing it with them. A caption that matches
// neither opens nothing.
constexpr const char* MailCaption = "Mail Article";
constexpr const char* PostCaption = "Post Article";

int g_keepInterval = DefaultKeepMilliseconds;
// The file last written and what it was written with ("" when removed).
std::string g_lastPath;
std::string g_lastKept;

std::vector<KeptDraft> openDrafts(const ComposeDialog* leaving)
{
    // The windows come in no fixed order; the dialogs' own keeps the file's
    // text the same while nothing is typed.
    std::vector<const ComposeDialog*> dialogs;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<ComposeDialog*>(window);
        if (dialog && dialog != leaving && dialog->isVisible())
            dialogs.push_back(dialog);
    }
    std::sort(dialogs.begin(), dialogs.end(), std::less<const ComposeDialog*>());
    std::vector<KeptDraft> drafts;
    for (const ComposeDialog* dialog : dialogs)
        drafts.push_back({ dialog->windowTitle().toStdString(), dialog->draftFields(), dialog->bodyLines() });
    return drafts;
}

std::string readAll(const std::string& path)
{
    std::string text;
    std::FILE* file = openFile(path, "rb");
    if (!file)
        return text;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        text.append(buffer, got);
    std::fclose(file);
    return text;
}

// Sets the fields once the dialog's own set-up has filled them.
void fillAfterSetUp(ComposeDialog& dialog, const KeptDraft& draft, const std::vector<std::pair<const char*, int>>& ids)
{
    // The zero timer fires once the event loop runs, so this is queued before execute(). The draft
    // and the ids are copied into the call. The dialog is held by reference, which works because
    // it is also the timer's context: Qt drops the call if the dialog is destroyed first.
    QTimer::singleShot(0, &dialog, [&dialog, draft, ids] {
        for (const auto& [name, id] : ids)
            dialog.SetField(id, draft.field(name), false);
        dialog.setBody(draft.bodyText());
    });
}

} // namespace

std::string KeptDraft::field(std::string_view name) const
{
    // The first match wins. A mail draft can hold several attachment fields, so reopenDraft walks
    // the fields itself for those.
    for (const DraftField& f : fields)
        if (f.first == name)
            return f.second;
    return {};
}

std::string KeptDraft::bodyText() const
{
    std::string text;
    // The LF goes between lines and not after the last one: "a", "" and "b" give "a", LF, LF, "b".
    for (size_t i = 0; i < body.size(); ++i)
        text += (i ? "\n" : "") + body[i];
    return text;
}

std::string keptDraftsPath()
{
    return settings().maildir + "DRAFTS.LTR";
}

// A mail with two body lines becomes "Corvane draft: Mail Article", its field lines, "Lines: 2"
// and the two lines. An empty body still writes "Lines: 0", so the result is empty only when there
// are no drafts, which keepOpenDraftsNow takes as the sign to remove the file.
std::string keptDraftsText(const std::vector<KeptDraft>& drafts)
{
    std::string text;
    for (const KeptDraft& draft : drafts) {
        text += std::string(DraftLine) + draft.caption + "\n";
        for (const DraftField& field : draft.fields)
            text += field.first + ": " + field.second + "\n";
        text += std::string(LinesField) + std::to_string(draft.body.size()) + "\n";
        for (const std::string& line : draft.body)
            text += line + "\n";
    }
    return text;
}

std::vector<KeptDraft> parseKeptDrafts(std::string_view text)
{
    std::vector<KeptDraft> drafts;
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a last LF `end` is npos: substr takes the rest and the loop ends. So "a", LF,
        // "b" gives two lines with or without an LF after the "b".
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    size_t at = 0;
    while (at < lines.size()) {
        if (lines[at].substr(0, DraftLine.size()) != DraftLine) {
            ++at; // not a draft's start: a damaged file is read past
            continue;
        }
        KeptDraft draft;
        draft.caption = std::string(lines[at++].substr(DraftLine.size()));
        size_t count = 0;
        for (; at < lines.size(); ++at) {
            const std::string_view line = lines[at];
            if (line.substr(0, LinesField.size()) == LinesField) {
                std::string number(line.substr(LinesField.size()));
                // A negative number is raised to 0 before the cast, since -1 as a size_t would be
                // a huge count.
                count = size_t(std::max(0, takeNumber(number)));
                ++at;
                break;
            }
            // Splits at the first ": ", so a value may hold another one: "Subject: Re: x" gives
            // "Subject" and "Re: x". A line without it ends the draft with no body and is left for
            // the outer loop, which skips it.
            const size_t colon = line.find(": ");
            if (colon == std::string_view::npos)
                break;
            draft.fields.push_back({ std::string(line.substr(0, colon)), std::string(line.substr(colon + 2)) });
        }
        // The count decides what is body, not the look of a line, so a typed "Corvane draft: x"
        // stays body text. The second test handles a file cut short: "Lines: 5" with 3 lines left
        // gives a body of 3.
        for (; count > 0 && at < lines.size(); --count)
            draft.body.emplace_back(lines[at++]);
        drafts.push_back(std::move(draft));
    }
    return drafts;
}

int draftKeepInterval()
{
    return g_keepInterval;
}

void setDraftKeepInterval(int milliseconds)
{
    g_keepInterval = milliseconds;
}

void keepOpenDraftsNow(const ComposeDialog* leaving)
{
    if (settings().maildir.empty())
        return;
    const std::string text = keptDraftsText(openDrafts(leaving));
    const std::string path = keptDraftsPath();
    // g_lastPath starts out empty, so the first call with a mail directory gets past this test
    // even when no dialog is open.
    if (path == g_lastPath && text == g_lastKept)
        return;
    g_lastPath = path;
    if (text.empty()) {
        std::remove(path.c_str());
        g_lastKept.clear();
        return;
    }
    ReplacementFile file(path);
    // A failure leaves the last copy in place; the next change tries again.
    if (file.open() && file.write(text) && file.commit())
        g_lastKept = text;
}

std::vector<KeptDraft> takeKeptDrafts(QWidget* parent)
{
    const std::string path = keptDraftsPath();
    if (settings().maildir.empty() || !fileExists(path))
        return {};
    const std::vector<KeptDraft> drafts = parseKeptDrafts(readAll(path));
    const std::string deadLetter = deadLetterPath();
    for (const KeptDraft& draft : drafts) {
        std::string reason;
        if (!appendDraft(deadLetter, draft.fields, draft.body, reason)) {
            // The file stays: the next start offers it again.
            messageBox(parent,
                "Unable to keep the text of a " + draft.caption + " left open when Corvane ended in " + deadLetter
                    + ": " + reason + ". It stays in " + path + ".",
                "Corvane", MB::Ok | MB::IconExclamation);
            return {};
        }
    }
    // Reached only after each parsed draft was appended to the dead-letter file, so a No below
    // does not lose them. Clearing g_lastKept records that the file is gone; otherwise the same
    // text typed again would count as already written.
    std::remove(path.c_str());
    g_lastKept.clear();
    if (drafts.empty())
        return {};
    const std::string question = "Corvane ended while " + std::to_string(drafts.size())
        + (drafts.size() == 1 ? " mail or post was" : " mails or posts were")
        + " being written. Open what was typed again?\n\nIt is also kept in " + deadLetter + ".";
    if (messageBox(parent, question, "Corvane", MB::YesNo | MB::IconQuestion) != ID::Yes)
        return {};
    return drafts;
}

void reopenDraft(QWidget* parent, const KeptDraft& draft, NewsSession* session, const ArticleText& article)
{
    if (draft.caption == PostCaption) {
        // PostDialog is given the session by reference, so a null one has to stop here.
        if (!session)
            return;
        PostDialog dialog(parent, "Post_dlg", *session, PostDialog::NewArticle);
        fillAfterSetUp(dialog, draft,
            { { "Newsgroups", PostControl::Newsgroups }, { "Subject", PostControl::Subject },
                { "Keywords", PostControl::Keywords }, { "Summary", PostControl::Summary },
                { "Distribution", PostControl::Distribution } });
        dialog.execute();
        return;
    }
    if (draft.caption != MailCaption)
        return;
    // The mail dialog puts these fields in during its own set-up, so it needs no delayed filling
    // as the post dialog does.
    MailDialog dialog(parent, "Mail_dlg",
        MailFields { draft.field("To"), draft.field("Cc"), draft.field("Subject"), draft.bodyText() }, article);
    // Files are attached before the dialog runs. attachFile tells the user about one it cannot
    // attach and the loop goes on, so the dialog still opens with the others.
    for (const DraftField& field : draft.fields)
        if (field.first == MailDialog::AttachmentField)
            dialog.attachFile(field.second);
    dialog.execute();
}
