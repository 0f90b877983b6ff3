#pragma once
// The help viewer: a window showing the program's HTML help pages, with Back,
// Forward and Close buttons. A help file name such as ".../WINCORVA.HLP"
// names a book of pages; its stem in lower case is the book's folder,
// ":/help/wincorva/" in the program's resources, holding index.html and one
// page per keyword.
#include <QWidget>
#include <string>
#include <string_view>

class QPushButton;
class QTextBrowser;

class HelpViewer : public QWidget {
    Q_OBJECT
public:
    enum class Command { Index, Key };

    // Opens (or raises) the viewer on the book's index or the keyword's page.
    // Asked for while a modal dialog runs, the viewer belongs to that dialog.
    // A book that does not exist is answered with a message box; false then.
    static bool showHelp(const std::string& helpFile, Command command, std::string_view keyword = {});
    // The program no longer needs help: the viewer closes.
    static void quitHelp();
    // The open viewer, or null; a viewer deletes itself when it closes.
    static HelpViewer* current();

    // The resource path of the page on show.
    QString currentPage() const;
    QString pageText() const;

protected:
    // Every close request ends the viewer, also a close event that does not
    // come through close() (the window system's adapter may send it alone).
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    explicit HelpViewer(QWidget* owner); // null, or the modal dialog help was asked from

    QTextBrowser* m_page; // child, owned by Qt
    QPushButton* m_back; // child, owned by Qt
    QPushButton* m_forward; // child, owned by Qt
};
