// The news window's saves of the read state against the stack's INN: after a
// scan, on leaving a group and after an unsubscribe, NEWS.INI is on disk at
// once; a mark alone waits for the timer's minute.
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/static_text.h"
#include "gui_app.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "support/news_window_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"

namespace {

class NewsWindowAutosaveTest : public ::testing::Test, protected NewsWindowFixture {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        guiApp();
        Settings& s = settings();
        resetSettings(s);
        s.maildir = dir.path();
        s.newsIniPath = dir.file("NEWS.INI");
        s.newsIniSavePath = dir.file("NEWS.INI");
        s.nntpHost = stackValue("CORVANE_NNTP_HOST");
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        dir.write("NEWS.INI", "alt.test.corvane Y 0\r\nmisc.test Y 300\r\n");

        showNewsWindow();
        news->OpenNews();
        ASSERT_EQ(news->StatusLine->text().substr(0, 4), "200 ") << news->StatusLine->text();
    }
    void TearDown() override
    {
        closeNewsWindow();
        setErrorHook({});
        resetSettings(settings());
    }

    // The group's line of NEWS.INI as it is on disk.
    std::string savedLine(const std::string& group) const
    {
        const std::string file = dir.read("NEWS.INI");
        const size_t start = file.find(group + " ");
        return start == std::string::npos ? std::string() : file.substr(start, file.find('\r', start) - start);
    }

    TempDir dir;
    std::vector<std::string> errors;
};

TEST_F(NewsWindowAutosaveTest, ScanLeavingAGroupAndUnsubscribeSaveAtOnce)
{
    news->focusGroupList();
    ASSERT_EQ(news->GroupsPane->stringAt(news->GroupsPane->selIndex()), "alt.test.corvane");
    QTest::keyClick(news->GroupsPane, Qt::Key_Return);
    ASSERT_GT(news->ItemsPane->count(), 1);
    const std::string scanned = savedLine("alt.test.corvane");
    EXPECT_EQ(scanned.rfind("alt.test.corvane Y ", 0), 0u) << scanned;
    EXPECT_NE(scanned.find(" 1-"), std::string::npos) << "after the scan, the listed articles are unread: " << scanned;

    // Return reads the first article: the mark waits for the timer...
    QTest::keyClick(news->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(news->session().isArticleRead(0));
    EXPECT_EQ(savedLine("alt.test.corvane"), scanned);
    // ... or for the group to be left.
    news->SetViewMode(false);
    QTest::keyClick(news->GroupsPane, Qt::Key_Down);
    ASSERT_EQ(news->GroupsPane->stringAt(news->GroupsPane->selIndex()), "misc.test");
    const std::string left = savedLine("alt.test.corvane");
    EXPECT_NE(left.find(" 2-"), std::string::npos) << "article 1 is read on disk: " << left;
    EXPECT_EQ(left.find(" 1-"), std::string::npos) << left;

    news->command(Command::Unsubscribe);
    EXPECT_EQ(savedLine("misc.test").rfind("misc.test N ", 0), 0u) << dir.read("NEWS.INI");
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
