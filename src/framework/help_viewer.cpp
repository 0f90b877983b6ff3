#include "framework/help_viewer.h"

#include <QFile>
#include <QPointer>

#include "framework/message_box.h"

namespace {

QPointer<HelpViewer> g_viewer;

QString bookOf(const std::string& helpFile)
{
    std::string name = helpFile.substr(helpFile.find_last_of("/\\") + 1);
    name = name.substr(0, name.find('.'));
    QString stem = QString::fromStdString(name).toLower();
    return QStringLiteral(":/help/") + stem + QLatin1Char('/');
}

// A keyword becomes a page name only when it is plain: letters, digits, '-'.
QString pageFor(const QString& book, std::string_view keyword)
{
    QString page = QString::fromUtf8(keyword.data(), qsizetype(keyword.size())).toLower();
    for (QChar c : page) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('-')))
            return book + QStringLiteral("index.html");
    }
    QString path = book + page + QStringLiteral(".html");
    return QFile::exists(path) ? path : book + QStringLiteral("index.html");
}

} // namespace

HelpViewer::HelpViewer()
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Corvane Help"));
    setOpenExternalLinks(false);
    resize(640, 520);
}

bool HelpViewer::showHelp(const std::string& helpFile, Command command, std::string_view keyword)
{
    QString book = bookOf(helpFile);
    QString index = book + QStringLiteral("index.html");
    if (!QFile::exists(index)) {
        messageBox(nullptr, "Cannot find the help file " + helpFile, "Help", MB::Ok | MB::IconExclamation);
        return false;
    }
    if (!g_viewer)
        g_viewer = new HelpViewer;
    QString page = command == Command::Key ? pageFor(book, keyword) : index;
    g_viewer->setSource(QUrl(QStringLiteral("qrc") + page));
    g_viewer->show();
    g_viewer->raise();
    g_viewer->activateWindow();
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
