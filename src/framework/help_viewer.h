#pragma once
// The help viewer: a window showing the program's HTML help pages. A help
// file name such as ".../WINCORVA.HLP" names a book of pages; its stem in
// lower case is the book's folder, ":/help/wincorva/" in the program's
// resources, holding index.html and one page per keyword.
#include <QTextBrowser>
#include <string>
#include <string_view>

class HelpViewer : public QTextBrowser {
    Q_OBJECT
public:
    enum class Command { Index, Key };

    // Opens (or raises) the viewer on the book's index or the keyword's page.
    // A book that does not exist is answered with a message box; false then.
    static bool showHelp(const std::string& helpFile, Command command, std::string_view keyword = {});
    // The program no longer needs help: the viewer closes.
    static void quitHelp();
    static HelpViewer* current();

    // The resource path of the page on show.
    QString currentPage() const { return source().toString(); }

private:
    HelpViewer();
};
