// The reader window's layout arithmetic and the buttons' behaviour that does
// not need a server, on a window whose operations are recorded.
#include <QMdiSubWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/button.h"
#include "framework/mdi_frame.h"
#include "framework/static_text.h"
#include "gui_app.h"
#include "net/user_feedback.h"
#include "resources/command_ids.h"
#include "ui/article_viewer.h"
#include "ui/reader_list_box.h"
#include "ui/reader_window.h"
#include "ui/viewer_display.h"

namespace {

// One window size with the layout expected for it. Rows follow from the counter taking the slot
// after the last button, so buttons / perRow + 1: nine buttons at five per row give 2. The list
// height is the window height less 16 for the status line and 20 for each row: 300 - 16 - 40 =
// 244. The upper height is three eighths of that, rounded: 91.5 becomes 92.
struct LayoutRow {
    const char* name;
    int width, height, buttons;
    int perRow, rows, listHeight, upperHeight;
    QPoint counter;
};

class LayoutTest : public ::testing::TestWithParam<LayoutRow> { };

TEST_P(LayoutTest, ChildrenGoWhereTheArithmeticSays)
{
    const LayoutRow& row = GetParam();
    ReaderLayout layout = readerLayout(row.width, row.height, row.buttons);
    EXPECT_EQ(layout.perRow, row.perRow);
    EXPECT_EQ(layout.rows, row.rows);
    EXPECT_EQ(layout.listHeight, row.listHeight);
    EXPECT_EQ(layout.upperHeight, row.upperHeight);
    // The counter is only 16 high, although the button rows are 20 apart.
    EXPECT_EQ(layout.counterField, QRect(row.counter, QSize(80, 16)));
    EXPECT_EQ(layout.statusLine, QRect(0, 0, row.width, 16));
    // The panes start at x -1 and are two pixels wider than the window, so one column on each side
    // falls outside it. The heights leave a two-pixel gap below each of the two lists: with an
    // upper height of 212 the groups end at 226 and the items start at 228.
    EXPECT_EQ(layout.groupsPane, QRect(-1, 16, row.width + 2, row.upperHeight - 2));
    EXPECT_EQ(layout.itemsPane, QRect(-1, row.upperHeight + 16, row.width + 2, row.listHeight - row.upperHeight - 2));
    // The article pane covers the area of both lists together, down to the first button row.
    EXPECT_EQ(layout.articlePane, QRect(-1, 16, row.width + 2, row.listHeight));
    // This must stop the test on a mismatch, because the loop below indexes the buttons by the
    // expected count.
    ASSERT_EQ(int(layout.buttons.size()), row.buttons);
    for (int i = 0; i < row.buttons; ++i) {
        // Buttons fill the rows from left to right. With five per row and a list height of 244,
        // button 7 has column 2 and row 1, so it sits at x 160, y 244 + 16 + 20 = 280.
        EXPECT_EQ(layout.buttons[size_t(i)],
            QRect((i % row.perRow) * 80, row.listHeight + 16 + (i / row.perRow) * 20, 80, 20))
            << "button " << i;
    }
}

// The row's name becomes the suffix of the test name, so it has to be unique and made of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Widths, LayoutTest,
    ::testing::Values(
        // Nine buttons at 800 pixels: one row, the counter right of the ninth.
        LayoutRow { "news_800", 800, 600, 9, 10, 1, 564, 212, { 9 * 80 + 10, 580 } },
        // Narrower than a button: still one per row, ten rows.
        LayoutRow { "narrow_50", 50, 600, 9, 1, 10, 384, 144, { 10, 16 + 384 + 9 * 20 } },
        LayoutRow { "zero_width", 0, 300, 9, 1, 10, 84, 32, { 10, 16 + 84 + 9 * 20 } },
        // 400 pixels: five per row, two rows; the counter after the fourth of the second.
        LayoutRow { "news_400", 400, 300, 9, 5, 2, 244, 92, { 4 * 80 + 10, 16 + 244 + 20 } },
        // Exactly filled row: eight buttons and the counter wrap to a second row.
        LayoutRow { "mail_560", 560, 400, 7, 7, 2, 344, 129, { 10, 16 + 344 + 20 } },
        // The default size of a reader window with the base buttons; MulDiv rounds 37.5 up.
        LayoutRow { "base_400x300", 400, 136, 4, 5, 1, 100, 38, { 4 * 80 + 10, 116 } }),
    [](const auto& info) { return std::string(info.param.name); });

// A reader window that writes down the operations the base type calls.
class RecordingReader : public ReaderWindow {
public:
    using ReaderWindow::ReaderWindow;
    // Operations in the order they were called, with the selected index at that moment where it
    // matters. Tests clear it between steps to compare one step alone.
    std::vector<std::string> calls;
    int itemsAfterFill = 0; // strings FillItems(true) puts into the items pane
    // Index of the one group whose fill yields items. The default -1 is no row of the list, so
    // filling for a selected group leaves the items pane empty.
    int groupWithItems = -1;

    // The rescan flag changes only the recorded text; either form clears the items pane and
    // refills it from the two fields above. Clearing first matters to the scan tests, where
    // leftovers of an earlier group would look like items found in the next one.
    void FillItems(bool rescan) override
    {
        calls.push_back(rescan ? "FillItems(true)" : "FillItems(false)");
        ItemsPane->clearStrings();
        if (GroupsPane->selIndex() == groupWithItems)
            for (int i = 0; i < itemsAfterFill; ++i)
                ItemsPane->addString("item " + std::to_string(i));
    }
    void GroupChanged() override { calls.push_back("GroupChanged " + std::to_string(GroupsPane->selIndex())); }
    void OpenItem() override { calls.push_back("OpenItem " + std::to_string(ItemsPane->selIndex())); }
    void ItemChanged() override { calls.push_back("ItemChanged"); }
    void CycleFormat() override { calls.push_back("CycleFormat"); }
};

// A shown frame holding one recording reader with four groups, none selected and no items. Busy
// captions and their hiding are recorded in order beside the reader's calls.
class ReaderWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        setBusyHooks([this](const std::string& caption,
                         bool abortable) { busy.push_back(caption + (abortable ? " (abortable)" : "")); },
            [this] { busy.push_back("hide"); });
        frame = new MdiFrame("Corvane News Reader", "News_menu");
        reader = new RecordingReader(*frame, "News");
        frame->addChild(reader);
        // A widget counts as visible only while its ancestors are, so the pane visibility checks
        // need the frame shown.
        frame->show();
        // The groups pane sorts what is added; these names are already in order, so their indexes
        // are 0 to 3 as written.
        for (const char* name : { "a.one", "b.two", "c.three", "d.four" })
            reader->GroupsPane->addString(name);
    }
    void TearDown() override
    {
        // Deleting the frame deletes the reader with it. The hooks capture this fixture and have
        // to be emptied before it goes away, and the font flag outlives a test, so it is put back
        // for the next one.
        delete frame;
        setBusyHooks({}, {});
        FixedFontOn = false;
    }

    MdiFrame* frame = nullptr;
    RecordingReader* reader = nullptr; // owned by the frame's client area
    std::vector<std::string> busy;
};

// Index 3 is the last of the four groups. With nowhere to go, the selection is not announced again
// and no scan starts.
TEST_F(ReaderWindowTest, NextOnTheLastGroupDoesNothing)
{
    reader->GroupsPane->SetSelIndex(3);
    reader->command(ReaderControl::NextButton);
    EXPECT_TRUE(reader->calls.empty());
    EXPECT_TRUE(busy.empty()) << "no busy dialog";
}

TEST_F(ReaderWindowTest, NextScansLaterGroupsUntilOneHasItems)
{
    reader->groupWithItems = 2;
    reader->itemsAfterFill = 3;
    reader->command(ReaderControl::NextButton); // no selection: the first group comes first
    // Each step announces the group before scanning it, and the scan ends at group 2 because its
    // fill leaves three items. One busy dialog spans all three groups.
    EXPECT_EQ(reader->calls,
        (std::vector<std::string> { "GroupChanged 0", "FillItems(true)", "GroupChanged 1", "FillItems(true)",
            "GroupChanged 2", "FillItems(true)" }));
    EXPECT_EQ(busy, (std::vector<std::string> { "Scanning (abortable)", "hide" }));

    // No later group has items: every later group is scanned, the last stays.
    reader->calls.clear();
    // The first press left group 2 selected, so only group 3 is still ahead.
    reader->groupWithItems = -1;
    reader->command(ReaderControl::NextButton);
    EXPECT_EQ(reader->calls, (std::vector<std::string> { "GroupChanged 3", "FillItems(true)" }));
    EXPECT_EQ(reader->GroupsPane->selIndex(), 3);
    EXPECT_EQ(reader->ItemsPane->count(), 0);
}

TEST_F(ReaderWindowTest, PrevScansEarlierGroupsAndStopsAtTheFirst)
{
    reader->GroupsPane->SetSelIndex(0);
    reader->command(ReaderControl::PrevButton);
    EXPECT_TRUE(reader->calls.empty());
    // No group has items here, so the scan walks from 3 down to 0 and ends there without wrapping
    // round.
    reader->GroupsPane->SetSelIndex(3);
    reader->command(ReaderControl::PrevButton);
    EXPECT_EQ(reader->calls,
        (std::vector<std::string> { "GroupChanged 2", "FillItems(true)", "GroupChanged 1", "FillItems(true)",
            "GroupChanged 0", "FillItems(true)" }));
}

TEST_F(ReaderWindowTest, AnAbortStopsTheScanLoop)
{
    setBusyHooks([](const std::string&, bool) {}, {});
    // Raises the abort flag in the middle of the first group's fill, as an abort during a running
    // scan would.
    struct Aborting : RecordingReader {
        using RecordingReader::RecordingReader;
        void FillItems(bool) override
        {
            calls.push_back("FillItems");
            AbortRequested = true;
        }
    };
    auto* aborting = new Aborting(*frame, "Other");
    frame->addChild(aborting);
    for (const char* name : { "a", "b", "c" })
        aborting->GroupsPane->addString(name);
    aborting->command(ReaderControl::NextButton);
    // Group 0 yielded no items, which would normally lead on to group 1; the flag alone ends the
    // loop after one fill.
    EXPECT_EQ(aborting->calls, (std::vector<std::string> { "GroupChanged 0", "FillItems" }));
}

TEST_F(ReaderWindowTest, ViewModeSwapsThePanesAndScansAnEmptyGroupFirst)
{
    reader->GroupsPane->SetSelIndex(1);
    reader->groupWithItems = 1;
    reader->itemsAfterFill = 2;
    // Group 1 is selected but its items pane is still empty, so entering the view scans it first.
    // The fill selects nothing, which is why the open is recorded with -1, and the group is not
    // announced because the selection did not move.
    reader->command(ReaderControl::ViewButton);
    EXPECT_TRUE(reader->Viewing);
    EXPECT_EQ(reader->calls, (std::vector<std::string> { "FillItems(true)", "OpenItem -1" }));
    EXPECT_EQ(busy, (std::vector<std::string> { "Scanning group (abortable)", "hide" }));
    EXPECT_TRUE(reader->ArticlePane->isVisible());
    EXPECT_FALSE(reader->GroupsPane->isVisible());
    EXPECT_FALSE(reader->ItemsPane->isVisible());

    // The second press leaves the view, and the article pane gives way to the lists again.
    reader->command(ReaderControl::ViewButton);
    EXPECT_FALSE(reader->Viewing);
    EXPECT_FALSE(reader->ArticlePane->isVisible());
    EXPECT_TRUE(reader->ItemsPane->isVisible());
}

TEST_F(ReaderWindowTest, NextAndPrevItemWalkTheItemsAndLeaveAtTheEnds)
{
    for (int i = 0; i < 3; ++i)
        reader->ItemsPane->addString("item " + std::to_string(i));
    reader->ItemsPane->SetSelIndex(1);
    // Set directly instead of through the view button, so no scan or open comes before the steps
    // under test. While viewing, the Next and Prev buttons move by item, not by group.
    reader->Viewing = true;
    reader->command(ReaderControl::NextButton);
    // Only the last call is compared, so other notifications recorded before the open do not
    // matter.
    EXPECT_EQ(reader->calls.back(), "OpenItem 2");
    reader->command(ReaderControl::NextButton);
    EXPECT_FALSE(reader->Viewing) << "after the last item, back to the lists";

    // Leaving at the end cleared the flag, so it is set again before walking the other way from
    // item 1 to 0 and out.
    reader->Viewing = true;
    reader->ItemsPane->SetSelIndex(1);
    reader->command(ReaderControl::PrevButton);
    EXPECT_EQ(reader->calls.back(), "OpenItem 0");
    reader->command(ReaderControl::PrevButton);
    EXPECT_FALSE(reader->Viewing);

    // The article pane's notifications act as the two buttons.
    reader->Viewing = true;
    reader->ItemsPane->SetSelIndex(0);
    reader->notify(ReaderControl::Article, ArticleViewer::PageDownAtEnd);
    EXPECT_EQ(reader->calls.back(), "OpenItem 1");
}

TEST_F(ReaderWindowTest, FormatSwitchesTheFontWhenViewingAndCyclesOtherwise)
{
    reader->command(ReaderControl::FormatButton);
    // Outside the view the format is cycled first and the list is then refilled without a rescan.
    EXPECT_EQ(reader->calls, (std::vector<std::string> { "CycleFormat", "FillItems(false)" }));
    EXPECT_FALSE(FixedFontOn);
    reader->calls.clear();
    reader->Viewing = true;
    reader->command(ReaderControl::FormatButton);
    EXPECT_TRUE(FixedFontOn);
    // Switching the font while viewing touches neither the format nor the items.
    EXPECT_TRUE(reader->calls.empty());
}

TEST_F(ReaderWindowTest, StatusTextsAndListNotificationsReachTheOperations)
{
    reader->showStatusText("Scanning 120");
    EXPECT_EQ(reader->StatusLine->text(), "Scanning 120");

    reader->GroupsPane->setFocus();
    reader->GroupsPane->SetSelIndex(2);
    EXPECT_TRUE(reader->calls.empty()) << "a selection set by the program does not notify";
    QTest::keyClick(reader->GroupsPane, Qt::Key_Return);
    EXPECT_EQ(busy.front(), "Scanning group (abortable)") << "Return on a group scans it";
    EXPECT_EQ(reader->calls, (std::vector<std::string> { "FillItems(true)" }));

    reader->calls.clear();
    // Moving from 2 to 3 by key does notify, unlike the selection set by the program above, but it
    // only announces the group and does not scan it.
    QTest::keyClick(reader->GroupsPane, Qt::Key_Down);
    EXPECT_EQ(reader->calls, (std::vector<std::string> { "GroupChanged 3" }));
}

TEST_F(ReaderWindowTest, ActivationGraysTheWindowsCommands)
{
    // The handler's body is empty because only the menu item's enabled state is checked.
    reader->onCommand(Command::FetchMail, [] {});
    reader->refreshMenu();
    EXPECT_TRUE(frame->isMenuItemEnabled(Command::FetchMail));
    // The menu shows the list's content as of the last refresh, so each change to the list is
    // followed by one.
    reader->GrayedCommands.add(int16_t(105));
    reader->refreshMenu();
    EXPECT_FALSE(frame->isMenuItemEnabled(Command::FetchMail));
    reader->GrayedCommands.removeAt(0);
    reader->refreshMenu();
    EXPECT_TRUE(frame->isMenuItemEnabled(Command::FetchMail)) << "everything is enabled again first";
}

TEST_F(ReaderWindowTest, SelectedIndexesOfTheItemsPane)
{
    for (int i = 0; i < 5; ++i)
        reader->ItemsPane->addString("item " + std::to_string(i));
    reader->ItemsPane->item(3)->setSelected(true);
    reader->ItemsPane->item(1)->setSelected(true);
    // The indexes come back in ascending order, although item 3 was selected before item 1.
    EXPECT_EQ(reader->ItemsPane->GetSelIndexes(), (std::vector<int> { 1, 3 }));
    reader->ItemsPane->SetSelIndex(4);
    // Selecting by index replaces the earlier multiple selection instead of adding to it.
    EXPECT_EQ(reader->ItemsPane->GetSelIndexes(), (std::vector<int> { 4 }));
    // A single-selection pane answers with no value at all, which is distinct from an empty list
    // of indexes.
    EXPECT_EQ(reader->GroupsPane->GetSelIndexes(), std::nullopt) << "single selection";
}

// Where a real window puts its children once it is resized, written out for
// its four buttons at 800 x 600: the status line on top, the groups pane over
// three eighths of the lists' 564 pixels (211.5 rounded up), the buttons in
// one row at the bottom with the counter 10 pixels after the last.
TEST_F(ReaderWindowTest, AResizedWindowPlacesItsChildren)
{
    // The reader sits inside an MDI subwindow, and that is the widget to resize.
    auto* subWindow = qobject_cast<QMdiSubWindow*>(reader->parentWidget());
    ASSERT_NE(subWindow, nullptr);
    // The difference of the two sizes is the subwindow's border and title; adding it makes the
    // reader itself 800 x 600.
    subWindow->resize(subWindow->size() - reader->size() + QSize(800, 600));
    QCoreApplication::processEvents();
    // The rectangles below hold for exactly this size, so the test stops here if it was not
    // reached.
    ASSERT_EQ(reader->size(), QSize(800, 600));
    EXPECT_EQ(reader->StatusLine->geometry(), QRect(0, 0, 800, 16));
    // The upper part is 212 high: the groups get 212 - 2 = 210, and the items start at 212 + 16 =
    // 228 with 564 - 212 - 2 = 350.
    EXPECT_EQ(reader->GroupsPane->geometry(), QRect(-1, 16, 802, 210));
    EXPECT_EQ(reader->ItemsPane->geometry(), QRect(-1, 228, 802, 350));
    EXPECT_EQ(reader->ArticlePane->geometry(), QRect(-1, 16, 802, 564));
    ASSERT_EQ(reader->ButtonBar.count(), 4);
    const QRect buttons[] = { { 0, 580, 80, 20 }, { 80, 580, 80, 20 }, { 160, 580, 80, 20 }, { 240, 580, 80, 20 } };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(reader->ButtonBar.at(i)->geometry(), buttons[i]) << "button " << i;
    EXPECT_EQ(reader->CounterField->geometry(), QRect(330, 580, 80, 16));
}

TEST_F(ReaderWindowTest, TheGroupsPaneSplitsItsWidthIntoTwoColumns)
{
    reader->GroupsPane->resize(402, 100);
    QCoreApplication::processEvents();
    // The column width comes from the viewport, not the 402 pixels set, since a frame or scroll
    // bar can take part of the width.
    EXPECT_EQ(reader->GroupsPane->gridSize().width(), reader->GroupsPane->viewport()->width() / 2);
    EXPECT_EQ(reader->GroupsPane->columns(), 2);
    EXPECT_EQ(reader->ItemsPane->columns(), 1);
    EXPECT_EQ(reader->GroupsPane->name(), "Groups");
    EXPECT_EQ(reader->ItemsPane->name(), "Items");

    // The groups are sorted as they are added; the items keep their order.
    reader->GroupsPane->addString("b.middle");
    // The new name sorts between a.one and b.two, so it lands at index 1 and shifts the later
    // groups by one.
    EXPECT_EQ(reader->GroupsPane->stringAt(1), "b.middle");
    reader->ItemsPane->addString("zeta");
    reader->ItemsPane->addString("alpha");
    EXPECT_EQ(reader->ItemsPane->stringAt(0), "zeta");
}

} // namespace
