#include "ui/archive_articles.h"

#include <optional>
#include <string>
#include <vector>

#include "framework/mdi_frame.h"
#include "framework/message_box.h"
#include "mail/mail_store.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "text/textutil.h"
#include "ui/archive_folders.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

namespace {

constexpr const char* ArchiveCaption = "Archive article(s)";

// The folder the articles go to, asked for as the command asks; null when
// there is none.
MailFolder* destinationFolder(NewsWindow& window, ArchiveFolders& folders, const std::string& title)
{
    MailStore& store = folders.archiveStore();
    if (int found = store.findFolder(title); found >= 0)
        return store.folders().at(found).get();
    const int answer = messageBox(&window.frame(), "The folder \"" + title + "\" does not exist. Create it?",
        ArchiveCaption, MB::YesNoCancel | MB::IconQuestion);
    if (answer == ID::Yes) {
        if (!store.createFolder(title)) {
            messageBox(&window.frame(), "Unable to create folder", "Archive article", MB::Ok | MB::IconExclamation);
            return nullptr;
        }
        folders.folderCreated(title);
        const int created = store.findFolder(title);
        return created >= 0 ? store.folders().at(created).get() : nullptr;
    }
    if (answer == ID::No)
        return folders.chooseFolder(&window);
    return nullptr;
}

} // namespace

void archiveSelectedArticles(NewsWindow& window, ArchiveFolders& folders)
{
    NewsSession& session = window.session();
    // The folder is named after the current group: without one there is
    // nothing to archive from.
    if (!session.currentGroup())
        return;
    ReaderListBox& items = *window.ItemsPane;
    if (window.Viewing)
        items.SetSelIndex(items.selIndex());
    const std::optional<std::vector<int>> selected = items.GetSelIndexes();
    if (!selected)
        return;
    std::string title = "News: " + std::string(session.currentGroup()->name());
    if (title.size() > MaxText)
        title.resize(MaxText);
    MailFolder* destination = destinationFolder(window, folders, title);
    if (!destination)
        return;

    const Settings& s = settings();
    bool fetched = false, failed = false;
    showBusy("Archiving selected articles", true);
    for (int index : *selected) {
        // The shown text serves as it is only when it already has every
        // header and no line broken by the viewer's wrap.
        const bool shownWhole
            = index == session.currentArticleIndex() && !session.articleText().empty() && s.fullHeaders && !s.wordWrap;
        if (!shownWhole) {
            session.selectArticle(index);
            session.fetchArticle(Wrap::Off, Headers::Full, s.rot13 ? Rot13::On : Rot13::Off, NewsWindow::ArticleWidth);
            fetched = true;
        }
        const ArticleText& text = session.articleText();
        if (text.empty()
            || !folders.archiveStore().appendLines(text.lines(), text.headers.from, text.headers.date, destination)) {
            failed = true;
            break;
        }
    }
    hideBusy();
    folders.folderGrew(*destination);
    if (failed)
        messageBox(&window.frame(), "Error encountered copying articles", ArchiveCaption, MB::Ok | MB::IconExclamation);
    if (!fetched)
        return;
    if (window.Viewing)
        window.OpenItem();
    else
        // The last archived article is current now; the selection's is again,
        // so the next command works on the article the user sees selected.
        window.ItemChanged();
}
