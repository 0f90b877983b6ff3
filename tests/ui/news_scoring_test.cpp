// The news window's scoring commands against the stack's INN: each adds its
// rule (with a comment and the date) to the score file and the list changes
// at once: Kill author removes the author's articles, Score subject marks
// them read or high as the score typed says, Cancel adds nothing, Ignore
// thread removes the whole thread and Watch thread marks it.
#include <QApplication>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

#include "framework/edit.h"
#include "framework/mdi_frame.h"
#include "gui_app.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "news/score_rule_text.h"
#include "resources/command_ids.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/news_window_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "text/ipv4_address.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"
#include "ui/score_rule_dialog.h"

namespace {

class NewsScoringTest : public ::testing::Test, protected NewsWindowFixture {
protected:
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        guiApp();
        resetSettings(settings());
        Settings& s = settings();
        s.maildir = dir.path();
        s.nntpHost = stackValue("CORVANE_NNTP_HOST");
        s.timeout = 30 * 18;
        s.titleFormat = 1;
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        showNewsWindow();
        news->OpenNews();
        ASSERT_TRUE(errors.empty()) << errors.front();
    }
    void TearDown() override
    {
        closeNewsWindow();
        setErrorHook({});
        resetSettings(settings());
    }

    // Selects the listed article with this number, as a click does.
    void selectNumber(int32_t number)
    {
        ArticleIndex& articles = news->session().articles();
        for (int i = 0; i < articles.count(); ++i) {
            if (articles.at(i).number == number) {
                news->ItemsPane->SetSelIndex(i);
                news->ItemChanged();
                return;
            }
        }
        ADD_FAILURE() << "article " << number << " is not listed";
    }
    // The list line shown for the article, by its number (format 1 shows
    // it after the read and high marks); empty when it is not listed.
    std::string shownLine(int32_t number)
    {
        const std::string shown = std::to_string(number) + " ";
        for (int i = 0; i < news->ItemsPane->count(); ++i) {
            const std::string line = news->ItemsPane->stringAt(i);
            if (line.compare(2, shown.size(), shown) == 0)
                return line;
        }
        return {};
    }

    TempDir dir;
    std::vector<std::string> errors, log;
};

const std::string Today = scoreRuleDate(int64_t(time(nullptr)));

TEST_F(NewsScoringTest, KillAuthorAndScoreSubjectChangeTheListAtOnce)
{
    openGroup("alt.test.corvane");
    DialogAnswerer answerer(log);
    ASSERT_FALSE(shownLine(2).empty());

    // Cancel adds nothing and leaves the list.
    answerer.answer("Kill Author", DialogAnswerer::clickButton(IDCANCEL));
    selectNumber(2);
    news->command(Command::KillAuthor);
    EXPECT_EQ(dir.read("SCORE"), "");
    EXPECT_FALSE(shownLine(2).empty());

    // The proposal as it stands: Lena's article goes.
    answerer.answer("Kill Author", [](QWidget* window) {
        auto* dialog = dynamic_cast<ScoreRuleDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edit(ScoreRuleDialog::PatternId)->text(), "^Lena Castro <lena\\.castro@example\\.test>$");
        EXPECT_EQ(dialog->edit(ScoreRuleDialog::ScoreId)->text(), "-9999");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    selectNumber(2);
    news->command(Command::KillAuthor);
    EXPECT_TRUE(shownLine(2).empty());
    EXPECT_EQ(news->ItemsPane->count(), int(news->session().articles().count()));
    const std::string file = dir.read("SCORE");
    EXPECT_NE(file.find("% Kill author: Lena Castro <lena.castro@example.test>\n% added by Corvane on " + Today
                  + "\n[alt.test.corvane]\nScore: -9999\nFrom: ^Lena"),
        std::string::npos)
        << file;

    // A score typed at the high mark marks the article; the proposal (below
    // the low mark) lists another read.
    answerer.answer("Score Subject", [](QWidget* window) {
        auto* dialog = dynamic_cast<ScoreRuleDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->edit(ScoreRuleDialog::PatternId)->text(), "^Corvane test 05$");
        dialog->edit(ScoreRuleDialog::ScoreId)->setText("5");
        DialogAnswerer::clickButton(IDOK)(window);
    });
    selectNumber(6);
    news->command(Command::ScoreSubject);
    EXPECT_EQ(shownLine(6).substr(0, 2), " *");
    answerer.answer("Score Subject", DialogAnswerer::clickButton(IDOK));
    selectNumber(7);
    news->command(Command::ScoreSubject);
    EXPECT_EQ(shownLine(7).substr(0, 2), "\xBB ");
    EXPECT_TRUE(news->session().currentGroup()->isArticleRead(7));
    EXPECT_EQ(shownLine(8).substr(0, 2), "  ");
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(log,
        (std::vector<std::string> {
            "dialog:Kill Author", "dialog:Kill Author", "dialog:Score Subject", "dialog:Score Subject" }));
}

class ThreadCommands : public NewsScoringTest {
protected:
    std::vector<int32_t> thread() const
    {
        std::vector<int32_t> numbers;
        std::stringstream words(stackValue("CORVANE_SEED_THREAD_NUMBERS"));
        for (int32_t n; words >> n;)
            numbers.push_back(n);
        return numbers;
    }
};

TEST_F(ThreadCommands, IgnoreThreadRemovesTheWholeThread)
{
    openGroup("misc.test");
    const std::vector<int32_t> numbers = thread();
    ASSERT_EQ(numbers.size(), 6u);
    const int before = news->ItemsPane->count();
    // A reply deep in the thread: the thread is taken from its first article.
    selectNumber(numbers[3]);
    news->command(Command::IgnoreThread);
    for (int32_t n : numbers)
        EXPECT_TRUE(shownLine(n).empty()) << n;
    EXPECT_EQ(news->ItemsPane->count(), before - 6);
    EXPECT_NE(
        dir.read("SCORE").find("% Ignore thread: Re: " + stackValue("CORVANE_SEED_THREAD_SUBJECT")), std::string::npos);
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ThreadCommands, WatchThreadMarksTheWholeThread)
{
    openGroup("misc.test");
    const std::vector<int32_t> numbers = thread();
    ASSERT_EQ(numbers.size(), 6u);
    selectNumber(numbers[0]);
    news->command(Command::WatchThread);
    std::set<int32_t> marked;
    for (int i = 0; i < news->ItemsPane->count(); ++i) {
        const std::string line = news->ItemsPane->stringAt(i);
        if (line.substr(0, 2) == " *")
            marked.insert(std::stoi(line.substr(2)));
    }
    EXPECT_EQ(marked, std::set<int32_t>(numbers.begin(), numbers.end()));
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
