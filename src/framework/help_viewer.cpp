/*
 * Shows HTML pages from the program's resources in a single browser window that is reused while it
 * is open. showHelp turns the file name into a resource folder, checks that its index exists,
 * picks a page, and then creates the window or moves it to the current modal dialog before showing
 * it. The window deletes itself on close, and a guarded pointer shared by the static methods then
 * becomes null.
 */
#include "framework/help_viewer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "framework/message_box.h"
#include "framework/screen_area.h"

namespace {

QPointer<HelpViewer> g_viewer;

QString bookOf(const std::string& helpFile)
{
    // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
    // kept. "C:\HELP\WINCORVA.HLP" becomes ":/help/wincorva/".
    std::string name = helpFile.substr(helpFile.find_last_of("/\\") + 1);
    name = name.substr(0, name.find('.'));
    QString stem = QString::fromStdString(name).toLower();
    return QStringLiteral(":/help/") + stem + QLatin1Char('/');
}

// A keyword becomes a page name only when it is plain: letters, digits, '-'.
QString pageFor(const QString& book, std::string_view keyword)
{
    // "Kill-File" asks for "kill-file.html" in the book's folder. A keyword with a dot, slash or
    // space goes straight to the index, so it cannot lead out of that folder; a plain one without
    // a page ends there too.
    QString page = QString::fromUtf8(keyword.data(), qsizetype(keyword.size())).toLower();
    for (QChar c : page) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return book + QStringLiteral("index.html");
    }
    QString path = book + page + QStringLiteral(".html");
    return QFile::exists(path) ? path : book + QStringLiteral("index.html");
}

} // namespace

HelpViewer::HelpViewer(QWidget* owner)
    : QWidget(owner, Qt::Window)
    , m_page(new QTextBrowser(this))
    , m_back(new QPushButton(tr("&Back"), this))
    , m_forward(new QPushButton(tr("&Forward"), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Corvane Help"));
    m_page->setOpenExternalLinks(false);
    auto* close = new QPushButton(tr("&Close"), this);
    // The buttons leave the keys to the page: Return and the arrows act there.
    for (QPushButton* button : { m_back, m_forward, close }) {
        button->setAutoDefault(false);
        button->setFocusPolicy(Qt::TabFocus);
    }
    m_back->setEnabled(false);
    m_forward->setEnabled(false);
    connect(m_back, &QPushButton::clicked, m_page, &QTextBrowser::backward);
    connect(m_forward, &QPushButton::clicked, m_page, &QTextBrowser::forward);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The browser's own history signals switch the two buttons, which start disabled because no
    // page has been visited yet.
    connect(m_page, &QTextBrowser::backwardAvailable, m_back, &QPushButton::setEnabled);
    connect(m_page, &QTextBrowser::forwardAvailable, m_forward, &QPushButton::setEnabled);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_page);
    setFocusProxy(m_page);
    resize(640, 520);
}

QString HelpViewer::currentPage() const
{
    return m_page->source().toString();
}

QString HelpViewer::pageText() const
{
    return m_page->toPlainText();
}

void HelpViewer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    keepOnScreen(*this);
}

void HelpViewer::closeEvent(QCloseEvent* event)
{
    event->accept();
    // Inside close() this is a no-op: the close under way hides and deletes.
    close();
}

bool HelpViewer::showHelp(const std::string& helpFile, Command command, std::string_view keyword)
{
    QString book = bookOf(helpFile);
    QString index = book + QStringLiteral("index.html");
    // The check comes before the viewer is touched, so a missing book leaves an open viewer on its
    // page.
    if (!QFile::exists(index)) {
        messageBox(nullptr, "Cannot find the help file " + helpFile, "Help", MB::Ok | MB::IconExclamation);
        return false;
    }
    // A modal dialog blocks every window but its own: help asked for from one
    // opens as that dialog's window, so it takes input, and closes with it.
    QWidget* modal = QApplication::activeModalWidget();
    // setParent hides the window even when it was visible, so the show() further down is needed
    // for a reused viewer as well as a new one. With no modal dialog running, modal is null and
    // the viewer becomes a window without an owner.
    if (g_viewer && g_viewer->parentWidget() != modal)
        g_viewer->setParent(modal, Qt::Window);
    if (!g_viewer)
        g_viewer = new HelpViewer(modal);
    QString page = command == Command::Key ? pageFor(book, keyword) : index;
    // QFile knows the resource as ":/help/...", while the browser takes a URL, so the prefix makes
    // it "qrc:/help/...".
    g_viewer->m_page->setSource(QUrl(QStringLiteral("qrc") + page));
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
    g_viewer->m_page->setFocus();
    return true;
}

void HelpViewer::quitHelp()
{
    if (g_viewer)
        g_viewer->close();
}

HelpViewer* HelpViewer::current()
{
    return g_viewer;
}
