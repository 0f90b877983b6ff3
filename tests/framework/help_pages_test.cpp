// The help pages cover the menu and the Setup dialog: every menu command has
// an entry on the commands page and a link to it from the index, so a
// command added without help fails here.
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>

#include "framework/dialog.h"
#include "framework/resource.h"

namespace {

const QString Book = QStringLiteral(":/help/wincorva/");

// A menu or control text as the user reads it: no mnemonic, no key, no "...".
QString shownText(const std::string& text)
{
    QString shown = QString::fromStdString(text.substr(0, text.find('\t')));
    shown.remove(QLatin1Char('&'));
    if (shown.endsWith(QStringLiteral("...")))
        shown.chop(3);
    return shown;
}

// A command's entry is named after its pop-up and its text: "file-network-setup".
QString anchorFor(const PopupResource& popup, const MenuItemResource& item)
{
    QString name = shownText(popup.text) + QLatin1Char('-') + shownText(item.text);
    QString anchor;
    for (QChar c : name.toLower()) {
        if (c.isLetterOrNumber())
            anchor += c;
        else if (!anchor.endsWith(QLatin1Char('-')))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

// A page as the help viewer reads it: its anchors, and its links with their texts.
struct Page {
    bool loaded = false;
    QString text;
    std::set<QString> anchors;
    std::map<QString, QString> links; // href to link text
};

Page readPage(const QString& name)
{
    Page page;
    QFile file(Book + name);
    if (!file.open(QIODevice::ReadOnly))
        return page;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(file.readAll()));
    page.loaded = true;
    page.text = document.toPlainText();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            for (const QString& anchor : format.anchorNames())
                page.anchors.insert(anchor);
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                page.links[format.anchorHref()] += fragment.text();
        }
    }
    return page;
}

TEST(HelpPages, EveryMenuCommandHasAnEntryAndAnIndexLink)
{
    const MenuResource* menu = findMenuResource("NEWS_MENU");
    ASSERT_NE(menu, nullptr);
    const Page index = readPage(QStringLiteral("index.html"));
    const Page commands = readPage(QStringLiteral("commands.html"));
    ASSERT_TRUE(index.loaded);
    ASSERT_TRUE(commands.loaded);

    std::set<QString> menuAnchors;
    for (const PopupResource& popup : menu->popups) {
        for (const MenuItemResource& item : popup.items) {
            if (item.text.empty())
                continue;
            const QString anchor = anchorFor(popup, item);
            const std::string which = popup.text + " " + item.text + " (" + anchor.toStdString() + ")";
            EXPECT_TRUE(menuAnchors.insert(anchor).second) << "two commands share " << which;
            EXPECT_TRUE(commands.anchors.count(anchor)) << "no entry on the commands page: " << which;
            const auto link = index.links.find(QStringLiteral("commands.html#") + anchor);
            if (link == index.links.end())
                ADD_FAILURE() << "the index does not link " << which;
            else
                EXPECT_EQ(link->second, shownText(item.text)) << which;
        }
    }
    // Nor does the help speak of commands the menu no longer has.
    for (const QString& anchor : commands.anchors)
        EXPECT_TRUE(menuAnchors.count(anchor)) << "entry without a command: " << anchor.toStdString();
    for (const auto& [href, text] : index.links) {
        if (href.startsWith(QStringLiteral("commands.html#"))) {
            EXPECT_TRUE(menuAnchors.count(href.mid(14))) << "index link to no command: " << href.toStdString();
        }
    }
}

// Every page a help page links to exists, and so does the anchor it names.
TEST(HelpPages, LinksLeadToPagesAndAnchorsThatExist)
{
    for (const QString& name : { QStringLiteral("index.html"), QStringLiteral("commands.html"),
             QStringLiteral("keyboard.html"), QStringLiteral("procedures.html"), QStringLiteral("settings.html") }) {
        const Page page = readPage(name);
        ASSERT_TRUE(page.loaded) << name.toStdString();
        for (const auto& [href, text] : page.links) {
            const QString target = href.section(QLatin1Char('#'), 0, 0);
            const QString anchor = href.section(QLatin1Char('#'), 1);
            const Page linked = target.isEmpty() ? page : readPage(target);
            EXPECT_TRUE(linked.loaded) << name.toStdString() << " links to " << href.toStdString();
            if (!anchor.isEmpty()) {
                EXPECT_TRUE(linked.anchors.count(anchor)) << name.toStdString() << " links to " << href.toStdString();
            }
        }
    }
}

// The page behind the Setup dialog's Help button names every field of it.
TEST(HelpPages, SettingsPageNamesEverySetupField)
{
    const Page settingsPage = readPage(QStringLiteral("settings.html"));
    ASSERT_TRUE(settingsPage.loaded);
    EXPECT_TRUE(settingsPage.anchors.count(QStringLiteral("setup-dialog")));
    Dialog dialog(nullptr, "SETUP_DLG");
    ASSERT_TRUE(dialog.isValid());
    int named = 0;
    for (QWidget* control : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        QString text;
        if (auto* label = qobject_cast<QLabel*>(control); label && label->buddy())
            text = label->text();
        else if (auto* box = qobject_cast<QCheckBox*>(control))
            text = box->text();
        text.remove(QLatin1Char('&'));
        if (text.isEmpty())
            continue;
        ++named;
        EXPECT_TRUE(settingsPage.text.contains(text)) << text.toStdString();
    }
    EXPECT_GT(named, 10);
}

} // namespace
