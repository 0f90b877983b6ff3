// Group names are bytes: a name with a byte that is no UTF-8 shows as
// Windows-1252, and opening, subscribing and unsubscribing it in the window
// must reach the session with exactly those bytes, even beside a group whose
// UTF-8 name shows the same characters. No server is needed.
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "framework/edit.h"
#include "framework/mdi_frame.h"
#include "framework/text_codec.h"
#include "gui_app.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"
#include "ui/subscribe_dialog.h"

namespace {

struct NamePair {
    const char* label;
    std::string name; // the group the user clicks
    std::string twin; // another group whose name shows the same characters
};

const NamePair Pairs[] = {
    { "latin1", "alt.caf\xE9", "alt.caf\xC3\xA9" },
    { "utf8", "alt.caf\xC3\xA9", "alt.caf\xE9" },
    { "cp1252_quotes", "alt.\x93q\x94", "alt.\xE2\x80\x9Cq\xE2\x80\x9D" },
    { "unassigned_0x81", "alt.x\x81", "alt.x\xC2\x81" },
};

enum class Click { Subscribe, Unsubscribe };

struct Case {
    NamePair pair;
    Click click;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.pair.label << (c.click == Click::Subscribe ? " subscribe" : " unsubscribe");
}

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    return std::string(info.param.pair.label) + (info.param.click == Click::Subscribe ? "_subscribe" : "_unsubscribe");
}

// The row showing `text`; the test makes sure there is exactly one.
QListWidgetItem* onlyItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    return found.size() == 1 ? found.front() : nullptr;
}

void click(QListWidget* list, QListWidgetItem* item)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

bool subscribedInSession(NewsSession& session, const std::string& name)
{
    GroupEntry* entry = session.allGroups().find(name);
    return entry && entry->isSubscribed() && session.subscribedGroups().indexOf(name) >= 0;
}

class GroupNameBytes : public testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        guiApp();
        resetSettings(settings());
        settings().maildir = dir.path();
        const Case& c = GetParam();
        // The clicked group starts on the side it is clicked away from.
        bool nameSubscribed = c.click == Click::Unsubscribe;
        dir.write("NEWS.INI",
            c.pair.name + (nameSubscribed ? " Y" : " N") + "\r\n" + c.pair.twin + (nameSubscribed ? " N" : " Y")
                + "\r\nalt.plain Y\r\n");
        settings().newsIniPath = dir.file("NEWS.INI");
        setErrorHook([this](const std::string& text) { errors.push_back(text); });

        frame = new MdiFrame("Corvane News Reader", "News_menu");
        frame->resize(800, 600);
        news = new NewsWindow(*frame);
        frame->addChild(news, true);
        frame->show();
        QApplication::setActiveWindow(frame);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        delete frame;
        setErrorHook({});
        resetSettings(settings());
    }

    TempDir dir;
    MdiFrame* frame = nullptr;
    NewsWindow* news = nullptr; // owned by the frame's client area
    std::vector<std::string> errors;
};

TEST_P(GroupNameBytes, ReachTheSessionExactly)
{
    const Case& c = GetParam();
    const QString shown = displayText(c.pair.name);
    ASSERT_EQ(shown, displayText(c.pair.twin));
    NewsSession& session = news->session();

    if (c.click == Click::Unsubscribe) {
        // Opening it from the groups pane makes exactly it current.
        QListWidgetItem* item = onlyItem(news->GroupsPane, shown);
        ASSERT_NE(item, nullptr);
        click(news->GroupsPane, item);
        ASSERT_NE(session.currentGroup(), nullptr);
        EXPECT_EQ(session.currentGroup()->name(), c.pair.name);
    }

    SubscribeDialog dialog(frame, "Subscribe_dlg", *news, false);
    dialog.show();
    QLineEdit* search = dialog.edit(SubscribeControl::Search)->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    QTest::keyClicks(search, "alt.");
    QListWidget* from
        = dialog.listBox(c.click == Click::Subscribe ? SubscribeControl::Unsubscribed : SubscribeControl::Subscribed);
    QListWidget* to
        = dialog.listBox(c.click == Click::Subscribe ? SubscribeControl::Subscribed : SubscribeControl::Unsubscribed);
    QListWidgetItem* item = onlyItem(from, shown);
    ASSERT_NE(item, nullptr);
    click(from, item);

    const bool wantSubscribed = c.click == Click::Subscribe;
    EXPECT_EQ(subscribedInSession(session, c.pair.name), wantSubscribed);
    // The twin started on the side the click moved the name to, and stays.
    EXPECT_EQ(subscribedInSession(session, c.pair.twin), wantSubscribed) << "the twin is left alone";
    EXPECT_EQ(onlyItem(from, shown), nullptr);
    EXPECT_EQ(to->findItems(shown, Qt::MatchExactly).size(), 2);

    // The groups pane holds the subscribed groups' bytes, one string each.
    std::multiset<std::string> pane;
    for (int i = 0; i < news->GroupsPane->count(); ++i)
        pane.insert(news->GroupsPane->stringAt(i));
    std::multiset<std::string> expected { "alt.plain" };
    if (wantSubscribed)
        expected.insert({ c.pair.name, c.pair.twin });
    EXPECT_EQ(pane, expected);
    if (wantSubscribed) {
        // The group just subscribed is the current one.
        ASSERT_NE(session.currentGroup(), nullptr);
        EXPECT_EQ(session.currentGroup()->name(), c.pair.name);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const NamePair& pair : Pairs) {
        cases.push_back({ pair, Click::Subscribe });
        cases.push_back({ pair, Click::Unsubscribe });
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Names, GroupNameBytes, testing::ValuesIn(allCases()), caseName);

} // namespace
