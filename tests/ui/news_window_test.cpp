// The news window against the real INN of the local server stack: subscribe
// in the dialog, scan with ">>", read with Return and Page Down, the read
// mark, Format in both modes and View/list on an empty items pane.
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/button.h"
#include "framework/edit.h"
#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "framework/text_codec.h"
#include "gui_app.h"
#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "settings/settings.h"
#include "settings/start_link.h"
#include "support/dialog_answerer.h"
#include "support/news_window_fixture.h"
#include "support/stack.h"
#include "support/temp_dir.h"
#include "ui/article_viewer.h"
#include "ui/mail_dialog.h"
#include "ui/newest_first_dialog.h"
#include "ui/news_window.h"
#include "ui/reader_list_box.h"
#include "ui/subscribe_dialog.h"
#include "ui/viewer_display.h"

namespace {

// An item line starts with this character once its article is read; an unread line has a space
// there. The tests compare it with the QString the list holds, so it is a QChar and not a byte.
const QChar ReadMark(0xBB);

// Gives a test a news window with an open session on the stack's server. The hooks set in SetUp()
// append to errors, busy and trace, so a test clears a vector and then looks at what one step
// added. A second window opened in the same frame reports into the same vectors, which
// StartLinkTest relies on.
class NewsWindowTest : public ::testing::Test, protected NewsWindowFixture {
protected:
    // The settings, EXCELAN and the hooks come before the window, so that OpenNews() already uses
    // the stack's host and a failure while connecting lands in errors. A failed ASSERT here makes
    // gtest skip the test body, but TearDown() still runs.
    void SetUp() override
    {
        CORVANE_REQUIRE_STACK();
        guiApp();
        resetSettings(settings());
        settings().maildir = dir.path();
        settings().nntpHost = stackValue("CORVANE_NNTP_HOST");
        settings().trace = true;
        setenv("EXCELAN", stackValue("CORVANE_EXCELAN").c_str(), 1);
        setErrorHook([this](const std::string& text) { errors.push_back(text); });
        disableFrameWhileBusy(busy);
        // Lines are kept with their prefix: what the client sends begins with "C: ", which
        // commandsSent() counts and the link tests search for.
        setTraceSink([this](const std::string& line) { trace.push_back(line); });

        showNewsWindow();
        news->OpenNews();
        ASSERT_TRUE(errors.empty()) << errors.front();
        // 200 is the NNTP greeting of a server that allows posting; a 201 greeting (no posting)
        // would fail here as well.
        ASSERT_EQ(news->StatusLine->text().substr(0, 4), "200 ") << news->StatusLine->text();
    }
    // The window is closed while the hooks still work, so that an error during closing is not
    // lost. The hooks capture this fixture and would outlive it, so they must be cleared before
    // the next test. FixedFontOn is a global outside Settings, which resetSettings() does not
    // cover by itself.
    void TearDown() override
    {
        closeNewsWindow();
        setErrorHook({});
        setBusyHooks({}, {});
        setTraceSink({});
        FixedFontOn = false;
        resetSettings(settings());
    }

    // Counts the trace lines that begin with "C: "; rfind() from position 0 is a prefix test, and
    // its result adds 0 or 1. Callers compare the counts before and after a step: equal counts
    // mean that the step sent nothing.
    int commandsSent() const
    {
        int count = 0;
        for (const std::string& line : trace)
            count += line.rfind("C: ", 0) == 0;
        return count;
    }
    // The index must be in the list: QListWidget::item() gives null outside it and the result is
    // used at once, so tests check the count first.
    QString itemText(int index) const { return news->ItemsPane->item(index)->text(); }

    TempDir dir;
    std::vector<std::string> errors, busy, trace;
};

// Finds the one item whose whole text matches and clicks the middle of its rectangle. The click
// goes to the viewport because visualItemRect() uses the viewport's coordinates, so the item must
// be scrolled into view. A failed ASSERT leaves only this helper; the calling test goes on.
void clickString(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.front()).center());
}

// Sends real key presses to the line edit inside the search control, so the dialog reacts as it
// does to a user. The old text is selected and deleted first; with an empty text that Delete is
// the only key sent, which is how the empty search is tested.
void typeSearch(SubscribeDialog* dialog, const QString& text)
{
    QLineEdit* line = dialog->edit(SubscribeControl::Search)->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Delete);
    QTest::keyClicks(line, text);
}

// Copies the item texts in list order, so comparing the result with a QStringList checks the order
// as well as the content.
QStringList strings(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST_F(NewsWindowTest, SubscribeScanAndReadToTheEnd)
{
    // Subscribe: the full list (no NEWS.GRP yet), then the dialog.
    bool ranDialog = false;
    std::vector<std::string> dialogs;
    DialogAnswerer answerer { dialogs };
    // The callback runs while the Subscribe command has its dialog open. An ASSERT inside it
    // returns from the lambda only, so ranDialog tells the test afterwards that the dialog came up
    // and had the expected type.
    answerer.answer("Subscribe to News Groups", [&](QWidget* window) {
        auto* dialog = dynamic_cast<SubscribeDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        ranDialog = true;
        EXPECT_FALSE(dialog->showNewGroups()) << "a first full list marks nothing new";
        QListWidget* hierarchies = dialog->listBox(SubscribeControl::Hierarchy);
        QListWidget* subscribed = dialog->listBox(SubscribeControl::Subscribed);
        QListWidget* unsubscribed = dialog->listBox(SubscribeControl::Unsubscribed);
        EXPECT_TRUE(strings(hierarchies).contains("comp"));
        EXPECT_TRUE(strings(hierarchies).contains("misc"));

        clickString(hierarchies, "comp");
        EXPECT_EQ(strings(unsubscribed), (QStringList { "comp.lang.c", "comp.lang.c++", "comp.lang.pascal.borland" }));

        typeSearch(dialog, "test");
        // The search finds its text anywhere in a name, not only at the start: "test" gives
        // alt.test.corvane and misc.test as well as test.big.
        EXPECT_EQ(strings(unsubscribed),
            (QStringList { "alt.test.corvane", "misc.test", "test.big", "test.empty", "test.moderated" }));
        clickString(unsubscribed, "alt.test.corvane");
        EXPECT_EQ(strings(subscribed), (QStringList { "alt.test.corvane" }));
        EXPECT_EQ(news->session().currentGroup()->name(), "alt.test.corvane") << "the new group is current";
        // The next group is now selected; a click on it subscribes it too.
        ASSERT_EQ(unsubscribed->currentItem()->text(), "misc.test");
        clickString(unsubscribed, "misc.test");
        EXPECT_EQ(strings(subscribed), (QStringList { "alt.test.corvane", "misc.test" }));
        EXPECT_EQ(strings(news->GroupsPane), (QStringList { "alt.test.corvane", "misc.test" }));

        QTest::mouseClick(qobject_cast<QPushButton*>(dialog->control(SubscribeControl::NewGroups)), Qt::LeftButton);
        EXPECT_EQ(subscribed->count() + unsubscribed->count(), 0) << "nothing is new after a full list";

        typeSearch(dialog, "");
        EXPECT_EQ(subscribed->count() + unsubscribed->count(), 0) << "an empty search matches nothing";
        // The empty search left both lists without items, so a hierarchy is picked first to bring
        // misc.test back for the next click.
        clickString(dialog->listBox(SubscribeControl::Hierarchy), "misc");
        clickString(dialog->listBox(SubscribeControl::Subscribed), "misc.test");
        EXPECT_EQ(strings(news->GroupsPane), (QStringList { "alt.test.corvane" })) << "unsubscribed at once";
        // alt.test.corvane is still subscribed at this point, yet it does not become current in
        // place of the group removed behind it.
        EXPECT_EQ(news->session().currentGroup(), nullptr) << "the last group went: none is current";
        // Subscribed once more, since the rest of the test needs misc.test as the second group for
        // the last ">>".
        clickString(dialog->listBox(SubscribeControl::Unsubscribed), "misc.test");
        dialog->endDialog(IDOK);
    });
    news->command(Command::Subscribe);
    ASSERT_TRUE(ranDialog);
    EXPECT_EQ(dialogs, std::vector<std::string> { "dialog:Subscribe to News Groups" });
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(news->session().subscribedGroups().count(), 2);

    // ">>" with no group selected opens the first group with articles: all
    // of them, as the server lists them now (other tests post there too).
    news->GroupsPane->SetSelIndex(-1);
    busy.clear();
    const int count = stackArticlesAbove("alt.test.corvane", 0);
    ASSERT_GT(count, 0);
    news->command(ReaderControl::NextButton);
    // The ">>" command shows the caption "Scanning"; opening a group by View shows "Scanning
    // group" instead, as the test of the empty items pane expects.
    EXPECT_EQ(busy, (std::vector<std::string> { "Scanning" }));
    EXPECT_EQ(news->GroupsPane->selIndex(), 0);
    ASSERT_EQ(news->ItemsPane->count(), count);
    EXPECT_EQ(news->CounterField->text(), "1 of " + std::to_string(count));
    EXPECT_NE(itemText(0).at(0), ReadMark);
    EXPECT_EQ(frame->focusWidget(), news->ItemsPane) << "the items have the focus after the scan";

    // Return opens the article; its line gets the read mark.
    QTest::keyClick(news->ItemsPane, Qt::Key_Return);
    EXPECT_TRUE(news->Viewing);
    EXPECT_GT(news->ArticlePane->LineCount(), 3);
    EXPECT_EQ(itemText(0).at(0), ReadMark);
    EXPECT_EQ(news->ItemsPane->selIndex(), 0);
    EXPECT_EQ(news->StatusLine->text().substr(0, 2), "  ");
    EXPECT_TRUE(news->session().isArticleRead(0));

    // Page Down at the end of each article opens the next, and at the last
    // article goes back to the lists.
    int presses = 0;
    // How many presses an article takes depends on its length and the pane's height, so the loop
    // watches the selection. The limit of 500 turns a Page Down that never moves on into a failed
    // check below instead of an endless loop.
    while (news->ItemsPane->selIndex() == 0 && presses++ < 500)
        QTest::keyClick(news->ArticlePane, Qt::Key_PageDown);
    EXPECT_EQ(news->ItemsPane->selIndex(), 1);
    EXPECT_EQ(news->CounterField->text(), "2 of " + std::to_string(count));
    EXPECT_EQ(itemText(1).at(0), ReadMark);
    // Page Up at the top goes back to the previous one.
    QTest::keyClick(news->ArticlePane, Qt::Key_PageUp);
    // Going back leaves the article view open on the first article, so the next loop pages through
    // the whole group from its start.
    EXPECT_EQ(news->ItemsPane->selIndex(), 0);

    presses = 0;
    // Ends when Page Down on the last article returns to the lists. The limit is larger than
    // before because these presses cover every article of the group.
    while (news->Viewing && presses++ < 5000)
        QTest::keyClick(news->ArticlePane, Qt::Key_PageDown);
    EXPECT_FALSE(news->Viewing);
    EXPECT_EQ(news->ItemsPane->selIndex(), count - 1);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(itemText(i).at(0), ReadMark) << "item " << i;
    EXPECT_TRUE(errors.empty());

    // The next ">>" goes on to misc.test, where the article cross-posted
    // from alt.test.corvane is already read.
    news->command(ReaderControl::NextButton);
    EXPECT_EQ(news->GroupsPane->selIndex(), 1);
    // (Other tests post to misc.test, so its count is not fixed.)
    ASSERT_GT(news->ItemsPane->count(), 0);
    // An article has its own number in each group it is posted to, so the check needs the number
    // it has in misc.test. The count asserted above keeps the loop below from passing on an empty
    // list.
    const int32_t crossPosted = std::stoi(stackValue("CORVANE_SEED_CROSSPOST_MISC_NUMBER"));
    for (int i = 0; i < news->session().articles().count(); ++i)
        EXPECT_NE(news->session().articleNumber(i), crossPosted);
}

// One command does two things, depending on Viewing: over the lists it steps titleFormat and
// redraws the item lines, and over an open article it switches FixedFontOn and leaves titleFormat
// alone. The test goes through both modes in one session.
TEST_F(NewsWindowTest, FormatStepsTheItemLinesOrSwitchesTheArticleFont)
{
    subscribe("alt.test.corvane");
    selectGroup("alt.test.corvane");
    news->OpenGroup();
    ASSERT_GT(news->ItemsPane->count(), 0);
    // Taken after the scan, so that a command sent by the redraws alone would change the count.
    const int sentBefore = commandsSent();
    // The group's first article as the seed posted it, unread, in formats 1
    // to 4; its Lines value is the server's.
    ASSERT_EQ(news->session().articleNumber(0), 1);
    const std::string lines = news->session().articles().at(0).lines;
    ASSERT_FALSE(lines.empty());
    const std::string subject = "Announcing alt.test.corvane";
    // Each line begins with two places for marks, both blank here: the first is for the read mark
    // and the second for the high mark. If the server gives 7 lines, format 2 shows "  Announcing
    // alt.test.corvane (7 lines)", and format 4 puts the 7 between two tabs.
    const std::string shown[] = { "  1 " + subject, "  " + subject + " (" + lines + " lines)",
        "  Hiro Abbott\t" + subject, "  Hiro Abbott\t" + lines + "\t" + subject };
    std::vector<int> formats;
    for (int i = 0; i < 4; ++i) {
        news->command(ReaderControl::FormatButton);
        formats.push_back(settings().titleFormat);
        EXPECT_EQ(itemText(0).toStdString(), shown[i]) << "format " << settings().titleFormat;
    }
    // The steps are recorded one by one, so a skipped or repeated format fails here even if the
    // last one is right.
    EXPECT_EQ(formats, (std::vector<int> { 1, 2, 3, 4 }));
    EXPECT_EQ(commandsSent(), sentBefore) << "redrawn without the server";
    EXPECT_EQ(news->ItemsPane->selIndex(), 0);

    QTest::keyClick(news->ItemsPane, Qt::Key_Return);
    ASSERT_TRUE(news->Viewing);
    news->command(ReaderControl::FormatButton);
    EXPECT_TRUE(FixedFontOn);
    EXPECT_EQ(settings().titleFormat, 4) << "the item-line format stays";
    news->command(ReaderControl::FormatButton);
    EXPECT_FALSE(FixedFontOn);
}

// A single View command on an unscanned group has to do two jobs in order, and the busy captions
// show both: the scan that fills the pane, then the loading of its first article.
TEST_F(NewsWindowTest, ViewOnAnEmptyItemsPaneScansFirstThenLoadsTheFirstArticle)
{
    subscribe("alt.test.corvane");
    subscribe("misc.test");
    selectGroup("misc.test");
    // Selecting a group does not scan it; without this the View command below would not be
    // starting from an empty pane.
    ASSERT_EQ(news->ItemsPane->count(), 0);
    busy.clear();
    news->command(ReaderControl::ViewButton);
    EXPECT_EQ(busy, (std::vector<std::string> { "Scanning group", "Loading article" }));
    EXPECT_TRUE(news->Viewing);
    EXPECT_GT(news->ArticlePane->LineCount(), 0);
    EXPECT_EQ(itemText(0).at(0), ReadMark);

    // A group change drops the shown article.
    news->command(ReaderControl::ViewButton);
    selectGroup("alt.test.corvane");
    // Neither the text nor the item lines may outlast the group they belong to. The newly selected
    // group has not been scanned yet, so both panes must be empty.
    EXPECT_EQ(news->ArticlePane->LineCount(), 0);
    EXPECT_EQ(news->ItemsPane->count(), 0);
    EXPECT_EQ(news->StatusLine->text(), "");
}

// A group with more unread articles than scan-ask-above opens with the
// question; Cancel lists nothing, an answer lists that many of the newest.
TEST_F(NewsWindowTest, AHugeGroupOpensWithTheQuestionAndListsTheNewestAsAnswered)
{
    const std::string huge = stackValue("CORVANE_SEED_HUGE_GROUP");
    if (huge.empty())
        GTEST_SKIP() << "the running stack was started before it had a huge group (scripts/stack/start.sh)";
    const int32_t count = std::stoi(stackValue("CORVANE_SEED_HUGE_COUNT"));
    std::vector<std::string> dialogs;
    DialogAnswerer answerer { dialogs };
    // One callback answers both openings of the group and captures this flag by reference, so
    // changing the flag later switches the answer from Cancel to OK.
    bool cancel = true;
    std::string prompt;
    answerer.answer(NewestFirstCaption, [&](QWidget* window) {
        auto* dialog = dynamic_cast<NewestFirstDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        // Copied out now, because the dialog is no longer there when the text is checked.
        prompt = dialog->staticText(NewestFirstDialog::PromptId)->text();
        if (cancel) {
            DialogAnswerer::clickButton(IDCANCEL)(dialog);
            return;
        }
        dialog->edit(NewestFirstDialog::NewestId)->setText("2000");
        // click() toggles the box, so this ticks it only because it starts clear. The last checks
        // of the test depend on it: the older articles count as read.
        dialog->checkBox(NewestFirstDialog::MarkOlderReadId)->click();
        DialogAnswerer::clickButton(IDOK)(dialog);
    });

    openGroup(huge);
    EXPECT_EQ(dialogs, std::vector<std::string> { std::string("dialog:") + NewestFirstCaption });
    EXPECT_NE(prompt.find(huge + " has " + std::to_string(count) + " unread articles"), std::string::npos) << prompt;
    EXPECT_EQ(news->ItemsPane->count(), 0);
    ASSERT_NE(news->session().currentGroup(), nullptr);
    // Cancel must leave the read state as it was: with readTo still 0, the next opening finds the
    // same unread articles and asks again.
    EXPECT_EQ(news->session().currentGroup()->readState()->readTo, 0);

    cancel = false;
    news->OpenGroup();
    EXPECT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(news->ItemsPane->count(), 2000);
    std::vector<int32_t> numbers;
    for (int i = 0; i < news->session().articles().count(); ++i)
        numbers.push_back(news->session().articleNumber(i));
    // The list need not be in number order, so the lowest and highest numbers are looked up. In a
    // group of 10000 articles the newest 2000 are 8001 to 10000, and 10000 - 1999 = 8001.
    EXPECT_EQ(*std::min_element(numbers.begin(), numbers.end()), count - 1999);
    EXPECT_EQ(*std::max_element(numbers.begin(), numbers.end()), count);
    const ReadState& state = *news->session().currentGroup()->readState();
    // readTo moves up to the newest article, and the articles up to it that are still unread are
    // held as exceptions in unread. With 10000 articles, readTo is 10000, 8001 is in the set and
    // 8000 is not, so 8000 counts as read.
    EXPECT_EQ(state.readTo, count);
    EXPECT_FALSE(state.unread.contains(count - 2000)) << "the older ones were marked read";
    EXPECT_TRUE(state.unread.contains(count - 1999));
    EXPECT_EQ(state.unread.lowest(), count - 1999);
}

// misc.test holds one thread whose References branch: root, r1 (root), r2
// (root r1), r3 (root), r4 (root r3), r5 (root r1 r2), all with one subject.
TEST_F(NewsWindowTest, ThreadsByReferencesRearrangeTheListAndBackBySubject)
{
    subscribe("misc.test");
    selectGroup("misc.test");
    news->OpenGroup();
    ASSERT_GT(news->ItemsPane->count(), 6);
    // A reference to the session's own index, so the lambdas below see each new order without
    // fetching it again.
    ArticleIndex& articles = news->session().articles();
    // Kept to show that switching the option off restores the order of the whole list, not only
    // that of the seeded thread.
    std::vector<int32_t> scanOrder;
    for (int i = 0; i < articles.count(); ++i)
        scanOrder.push_back(articles.at(i).number);
    // Gives the seeded thread's articles in list order by the short key in their identifiers and
    // passes over other posts. "<thread." is 8 characters long, so for an identifier beginning
    // "<thread.r2@" the '@' is at 10 and the 10 - 8 = 2 characters from position 8 are "r2".
    auto threadKeys = [&] {
        std::vector<std::string> keys;
        for (int i = 0; i < articles.count(); ++i) {
            const std::string& id = articles.at(i).messageId;
            if (id.rfind("<thread.", 0) == 0)
                keys.push_back(id.substr(8, id.find('@') - 8));
        }
        return keys;
    };
    // Row i of the pane must show article i of the index, because an article is picked by its row:
    // if only one of the two were rearranged, a click would open the wrong article. Each line is
    // formatted again from the index and compared with the text shown.
    auto listInStep = [&] {
        ASSERT_EQ(news->ItemsPane->count(), articles.count());
        for (int i = 0; i < articles.count(); ++i)
            ASSERT_EQ(itemText(i), displayText(news->session().formatArticleLine(i, settings().titleFormat, 255, 30)))
                << i;
    };
    EXPECT_FALSE(frame->isMenuItemChecked(Command::ThreadsByReferences));

    news->command(Command::ThreadsByReferences);
    EXPECT_TRUE(frame->isMenuItemChecked(Command::ThreadsByReferences));
    // options holds several flags in one number, so the test masks out this flag and leaves the
    // others out of the comparison.
    EXPECT_EQ(settings().options & NewsWindow::ThreadsByReferencesOption, NewsWindow::ThreadsByReferencesOption);
    // A reply comes directly below its parent, before the parent's next sibling. r5 answers r2,
    // which answers r1, so r5 moves up ahead of r3, the second direct reply to root; r4 then
    // follows its parent r3.
    EXPECT_EQ(threadKeys(), (std::vector<std::string> { "root", "r1", "r2", "r5", "r3", "r4" }));
    listInStep();
    EXPECT_EQ(news->ItemsPane->selIndex(), 0);

    // Taken after the option was switched on, so only the way back to the subject order is held to
    // sending nothing.
    const int sentBefore = commandsSent();
    news->command(Command::ThreadsByReferences);
    EXPECT_FALSE(frame->isMenuItemChecked(Command::ThreadsByReferences));
    EXPECT_EQ(settings().options & NewsWindow::ThreadsByReferencesOption, 0);
    EXPECT_EQ(threadKeys(), (std::vector<std::string> { "root", "r1", "r2", "r3", "r4", "r5" }));
    std::vector<int32_t> again;
    for (int i = 0; i < articles.count(); ++i)
        again.push_back(articles.at(i).number);
    EXPECT_EQ(again, scanOrder);
    listInStep();
    EXPECT_EQ(commandsSent(), sentBefore) << "back by subject without the server";

    // With the option on, a scan lists the group by References at once.
    news->command(Command::ThreadsByReferences);
    news->session().unreadLast(-1);
    news->OpenGroup();
    // The option was switched on before this scan and no command has rearranged the list since, so
    // the order comes from the scan itself.
    EXPECT_EQ(threadKeys(), (std::vector<std::string> { "root", "r1", "r2", "r5", "r3", "r4" }));
    listInStep();
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// Uses a second window in the fixture's frame, because the first one was set up before this
// NEWS.INI existed. The groups are checked before OpenNews(), which shows that they come from the
// file and need no connection.
TEST_F(NewsWindowTest, TheGroupsPaneIsFilledFromTheReadStateAtSetUp)
{
    TempDir other;
    // The pane lists alt.test.corvane first although the file names it second, leaves out
    // comp.lang.c because of its N, and accepts a line with nothing after the Y.
    other.write("NEWS.INI", "misc.test Y 300\r\nalt.test.corvane Y \r\ncomp.lang.c N 5\r\n");
    settings().newsIniPath = other.file("NEWS.INI");
    auto* second = new NewsWindow(*frame);
    frame->addChild(second);
    second->show();
    // Lets the events queued by show() run before the pane is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(strings(second->GroupsPane), (QStringList { "alt.test.corvane", "misc.test" }));
    EXPECT_FALSE(second->Viewing);
    EXPECT_FALSE(second->canClose());
    second->OpenNews();
    // misc.test is read up to 300: only the articles above are listed, as
    // many as the server lists now (other tests post to the group).
    const int above = stackArticlesAbove("misc.test", 300);
    ASSERT_GT(above, 0);
    // The selection is set from code, so GroupChanged() is called by hand to do what a user's
    // click would set off; OpenGroup() then works on misc.test.
    second->GroupsPane->SetSelIndex(second->GroupsPane->selectString("misc.test"));
    second->GroupChanged();
    second->OpenGroup();
    EXPECT_EQ(second->ItemsPane->count(), above);
    // This window has a session of its own besides the fixture's, so the test closes it itself.
    second->CloseNews();
}

// A news: or mailto: link from the command line, acted on by a window whose
// NEWS.INI the case gives.
class StartLinkTest : public NewsWindowTest {
protected:
    // The file is written and its path set before the window is made, because the groups pane is
    // filled from NEWS.INI at set-up. The fixture's own window stays open beside this one; the
    // tests work on linked.
    NewsWindow* openWindow(const std::string& newsIni)
    {
        state.write("NEWS.INI", newsIni);
        settings().newsIniPath = state.file("NEWS.INI");
        linked = new NewsWindow(*frame);
        frame->addChild(linked, true);
        linked->show();
        QCoreApplication::processEvents();
        linked->OpenNews();
        return linked;
    }
    // Takes the same two steps for each link: parse the text, then let the window act on it. A
    // link can parse and still be refused by the window, as the identifier with a line break is.
    // openWindow() must have been called first, since linked is null until then.
    void open(const std::string& text)
    {
        const std::optional<StartLink> link = parseStartLink(text);
        ASSERT_TRUE(link.has_value()) << text;
        linked->openLink(*link);
    }
    // The line NEWS.INI gets for the group when the session is saved now.
    std::string savedLine(const std::string& group)
    {
        // Saved to a file of its own, so looking at the state does not overwrite the NEWS.INI the
        // case started from.
        linked->saveReadState(state.file("SAVED.INI"));
        const std::string saved = state.read("SAVED.INI");
        // The space after the name keeps a longer name that begins the same way from matching. The
        // result is the line without its line break, such as "misc.test Y 300", or an empty string
        // if the group has no line.
        const size_t at = saved.find(group + " ");
        if (at == std::string::npos)
            return "";
        return saved.substr(at, saved.find("\r\n", at) - at);
    }
    // Closes the linked session while the hooks are still set, then hands over to the base class;
    // gtest calls only the most derived TearDown(), so the base call must be explicit. linked is
    // null if a test stopped before openWindow().
    void TearDown() override
    {
        if (linked)
            linked->CloseNews();
        NewsWindowTest::TearDown();
    }

    TempDir state;
    NewsWindow* linked = nullptr; // owned by the frame's client area
    std::vector<std::string> dialogs;
    // Declared after dialogs on purpose: members are built in order of declaration, and the
    // answerer is given that vector when it is built.
    DialogAnswerer answerer { dialogs };
};

// One row of the group link test: the NEWS.INI at the start, the group the link names, and what
// must be seen afterwards. readTo has to agree with the group's line in newsIni, or be 0 if it has
// none, because the expected article count is worked out from it.
struct GroupLinkCase {
    const char* name;
    const char* newsIni;
    const char* group;
    int readTo; // the articles above it are listed
    const char* savedAs; // "Y" or "N": the subscription NEWS.INI keeps
    // The groups pane once the link is open, in order. It includes the linked group even if the
    // file does not subscribe it.
    QStringList pane;
};

class GroupLink : public StartLinkTest, public testing::WithParamInterface<GroupLinkCase> { };

// Opening a link shows the group in the pane but must not subscribe it. The test reads something,
// saves, and checks that the letter in the file is the old one while the read mark has moved; only
// setSubscribed() then turns the letter into Y.
TEST_P(GroupLink, OpensTheGroupAndKeepsTheSubscriptionOfNewsIni)
{
    const GroupLinkCase& c = GetParam();
    openWindow(c.newsIni);
    // Asked of the server on each run, since other tests post to these groups; with no article
    // above readTo the count check would prove nothing.
    const int above = stackArticlesAbove(c.group, c.readTo);
    ASSERT_GT(above, 0);
    open(std::string("news:") + c.group);
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(strings(linked->GroupsPane), c.pane);
    ASSERT_GE(linked->GroupsPane->selIndex(), 0);
    EXPECT_EQ(linked->GroupsPane->stringAt(linked->GroupsPane->selIndex()), c.group);
    ASSERT_NE(linked->session().currentGroup(), nullptr);
    EXPECT_EQ(linked->session().currentGroup()->name(), c.group);
    EXPECT_EQ(linked->ItemsPane->count(), above);
    // Only the last caption is compared, because busy is not cleared after the window was opened.
    EXPECT_EQ(busy.back(), "Scanning group");
    // Reading in it is kept; the subscription stays what NEWS.INI said.
    linked->command(ReaderControl::ViewButton);
    const std::string line = savedLine(c.group);
    // The 3 covers the space, the letter and the space after the name: for misc.test that is 9 + 3
    // = 12 characters, "misc.test Y ".
    EXPECT_EQ(line.substr(0, std::string(c.group).size() + 3), std::string(c.group) + " " + c.savedAs + " ") << line;
    // The View command read an article, so the line can no longer be the starting one, for example
    // "misc.test Y 300".
    EXPECT_NE(line, std::string(c.group) + " " + c.savedAs + " " + std::to_string(c.readTo)) << "the read mark is kept";

    // The user subscribing it makes it a subscription of the file.
    linked->session().setSubscribed(c.group, true);
    EXPECT_EQ(savedLine(c.group).substr(0, std::string(c.group).size() + 3), std::string(c.group) + " Y ");
}

// Covers the three states a linked group can have in the file: subscribed, listed as unsubscribed,
// and absent. An absent group is saved as N, the same as an unsubscribed one. gtest builds the
// test names from name, so each must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(NewsWindow, GroupLink,
    testing::Values(GroupLinkCase { .name = "Subscribed",
                        .newsIni = "misc.test Y 300\r\nalt.test.corvane Y 0\r\n",
                        .group = "misc.test",
                        .readTo = 300,
                        .savedAs = "Y",
                        .pane = { "alt.test.corvane", "misc.test" } },
        GroupLinkCase { .name = "Unsubscribed",
            .newsIni = "misc.test Y 300\r\nalt.test.corvane N 5\r\n",
            .group = "alt.test.corvane",
            .readTo = 5,
            .savedAs = "N",
            .pane = { "alt.test.corvane", "misc.test" } },
        GroupLinkCase { .name = "NotInNewsIni",
            .newsIni = "misc.test Y 300\r\n",
            .group = "alt.test.corvane",
            .readTo = 0,
            .savedAs = "N",
            .pane = { "alt.test.corvane", "misc.test" } }),
    [](const testing::TestParamInfo<GroupLinkCase>& info) { return std::string(info.param.name); });

TEST_F(StartLinkTest, AnArticleLinkShowsTheArticleByItsMessageId)
{
    openWindow("misc.test Y 300\r\n");
    // As at start-up: the first group is selected before the link is acted on.
    linked->focusGroupList();
    const std::string id = stackValue("CORVANE_SEED_CROSSPOST_ID");
    // Opening the window has already left lines in the trace and perhaps captions in busy;
    // clearing both leaves only what the link causes.
    trace.clear();
    busy.clear();
    // The seed's identifier comes with its angle brackets. The link carries it without them, so
    // the first and last characters are cut off, and the window must put them back for ARTICLE, as
    // the trace check below requires.
    open("news:" + id.substr(1, id.size() - 2));
    EXPECT_TRUE(errors.empty()) << errors.front();
    EXPECT_EQ(busy, (std::vector<std::string> { "Loading article" })) << "nothing is scanned for it";
    EXPECT_TRUE(dialogs.empty());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "C: ARTICLE " + id), trace.end());
    EXPECT_EQ(linked->session().articleText().headers.messageId, id);
    EXPECT_EQ(linked->session().articleText().headers.subject, stackValue("CORVANE_SEED_CROSSPOST_SUBJECT"));
    EXPECT_TRUE(linked->Viewing);
    EXPECT_GT(linked->ArticlePane->LineCount(), 3);
    EXPECT_EQ(frame->focusWidget(), linked->ArticlePane);
}

TEST_F(StartLinkTest, AnUnknownMessageIdIsToldInAMessageBox)
{
    openWindow("misc.test Y 300\r\n");
    std::string told;
    // The missing article is told in a message box and not through the error hook, so the text is
    // caught here and errors must stay empty.
    answerer.answer("Corvane", [&told](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        ASSERT_NE(box, nullptr);
        told = box->text().toStdString();
        DialogAnswerer::pressMessageBoxButton("OK")(window);
    });
    open("news:no.such.article@nowhere.test.lan");
    EXPECT_EQ(told, "The news server has no article <no.such.article@nowhere.test.lan>");
    EXPECT_TRUE(errors.empty()) << "the 430 is not reported again: " << errors.front();
    EXPECT_FALSE(linked->Viewing);
    EXPECT_EQ(linked->ArticlePane->LineCount(), 0);
}

// A line break in the identifier would end ARTICLE and run the rest as
// commands in the user's session: the link is refused and nothing is sent.
TEST_F(StartLinkTest, AMessageIdWithALineBreakIsRefusedAndNothingIsSent)
{
    openWindow("misc.test Y 300\r\n");
    trace.clear();
    open("news:<a%0D%0AQUIT%0D%0A@b>");
    EXPECT_EQ(errors,
        (std::vector<std::string> { "The link names no message identifier that can be asked for: <a??QUIT??@b>" }));
    // Checks for any sent line at all, not just ARTICLE or QUIT: the refusal has to come before
    // the window talks to the server.
    for (const std::string& line : trace)
        EXPECT_NE(line.rfind("C: ", 0), 0u) << line;
    EXPECT_FALSE(linked->Viewing);
}

TEST_F(StartLinkTest, AMailtoLinkOpensTheMailDialogWithItsFields)
{
    openWindow("misc.test Y 300\r\n");
    // Gives the user an address of their own, so that the Cc check can tell it from the one in the
    // link.
    settings().user = "corvane";
    settings().site = "test.lan";
    std::map<int, std::string> fields;
    std::string body;
    int mode = -1;
    answerer.answer("Mail Article", [&](QWidget* window) {
        auto* dialog = dynamic_cast<MailDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        mode = dialog->mode;
        for (int id : { MailControl::To, MailControl::Subject, MailControl::Cc })
            fields[id] = dialog->GetField(id);
        // Each line is followed by "|", so the expected text shows where the lines end: two lines
        // give "line one|line two|".
        for (const std::string& line : dialog->bodyLines())
            body += line + "|";
        // Closes the dialog with Cancel, so the test mails nothing. The same callback answers the
        // second link below.
        dialog->endDialog(IDCANCEL);
    });
    open("mailto:someone@test.lan?subject=Hello%20there&cc=other@test.lan&body=line%20one%0D%0Aline%20two");
    EXPECT_EQ(mode, MailDialog::Mail);
    EXPECT_EQ(fields[MailControl::To], "someone@test.lan");
    EXPECT_EQ(fields[MailControl::Subject], "Hello there");
    EXPECT_EQ(fields[MailControl::Cc], "other@test.lan") << "the link's Cc, not the user's own address";
    EXPECT_EQ(body, "line one|line two|");

    // A line break in a value never reaches a field: no Bcc line, no
    // second RCPT, no second message.
    body.clear();
    // body is emptied before this because the callback appends to it; the entries in fields are
    // simply overwritten.
    open("mailto:someone@test.lan%0D%0ABcc:eve@evil.test?subject=Lunch%0D%0ABcc:%20eve@evil.test"
         "&cc=other@test.lan%0D%0ARCPT%20TO:<eve@evil.test>&body=hi%0D%0A.%0D%0AQUIT");
    // The CR and LF are dropped and what follows is joined on, so the would-be Bcc header stays as
    // harmless text within a single To value. An article link with a line break is refused
    // instead.
    EXPECT_EQ(fields[MailControl::To], "someone@test.lanBcc:eve@evil.test");
    EXPECT_EQ(fields[MailControl::Subject], "LunchBcc: eve@evil.test");
    EXPECT_EQ(fields[MailControl::Cc], "other@test.lanRCPT TO:<eve@evil.test>");
    EXPECT_EQ(body, "hi|.|QUIT|") << "the body keeps its lines, which are dot-stuffed when sent";
}

// Without a server: a connection that cannot be opened is reported and the
// window stays usable with an empty status line.
TEST(NewsWindowOffline, AnUnreachableServerIsReported)
{
    TempDir dir;
    resetSettings(settings());
    settings().maildir = dir.path();
    settings().nntpHost = "127.0.0.1:1"; // nothing listens on port 1
    setenv("EXCELAN", dir.path().c_str(), 1);
    // Comes after EXCELAN has been pointed at the empty directory, so that no resolver state from
    // an earlier test is carried over.
    resetResolverState();
    setSocketLayerReady(true);
    std::vector<std::string> errors;
    // The hook refers to a local vector, so it has to be cleared before the test returns.
    setErrorHook([&](const std::string& text) { errors.push_back(text); });

    auto* frame = new MdiFrame("Corvane News Reader", "News_menu");
    auto* news = new NewsWindow(*frame);
    frame->addChild(news);
    frame->show();
    EXPECT_FALSE(news->OpenNews());
    // What failed, where, and what to do.
    EXPECT_EQ(errors,
        (std::vector<std::string> {
            "Unable to open NNTP: 127.0.0.1 port 1 refused the connection - check File, Setup, then choose File, "
            "Reconnect" }));
    EXPECT_EQ(news->StatusLine->text(), "");
    // Operations that need a current group do nothing without one.
    news->command(ReaderControl::NextButton);
    news->OpenGroup();
    EXPECT_EQ(news->ItemsPane->count(), 0);
    news->CloseNews();
    EXPECT_EQ(news->StatusLine->text(), "");
    // The frame owns the window, so this deletes both; CloseNews() must come before it.
    delete frame;
    setErrorHook({});
    setSocketLayerReady(false);
    resetResolverState();
    resetSettings(settings());
}

// A first start whose Setup was cancelled: no news host. Nothing is looked
// up or connected to (address 0 would reach this machine's own port 119),
// and the user sees only that the news server could not be opened.
TEST(NewsWindowOffline, NoNewsHostConnectsNowhere)
{
    TempDir dir;
    resetSettings(settings());
    settings().maildir = dir.path();
    settings().nntpHost = "";
    setenv("EXCELAN", dir.path().c_str(), 1);
    resetResolverState();
    setSocketLayerReady(true);
    std::vector<std::string> errors;
    setErrorHook([&](const std::string& text) { errors.push_back(text); });

    auto* frame = new MdiFrame("Corvane News Reader", "News_menu");
    auto* news = new NewsWindow(*frame);
    frame->addChild(news);
    EXPECT_FALSE(news->OpenNews());
    EXPECT_EQ(errors,
        (std::vector<std::string> { "Unable to open NNTP: no news server is set up - enter one in File, Setup" }));
    EXPECT_FALSE(news->connection().isConnected());
    // Tells more than isConnected(), which would also be false after a refused connection: a
    // negative handle means that it never came to a connection attempt.
    EXPECT_LT(news->connection().endpoint().handle, 0) << "no socket was made";
    news->CloseNews();
    delete frame;
    setErrorHook({});
    setSocketLayerReady(false);
    resetResolverState();
    resetSettings(settings());
}

} // namespace
