// The article pane: metrics, painting of the three runs, keys, mouse
// selection, the narrow invalidation of a selection change and copying.
#include <QAccessible>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "gui_app.h"
#include "message/article_text.h"
#include "recording_owner.h"
#include "resources/control_ids.h"
#include "settings/settings.h"
#include "ui/article_viewer.h"
#include "ui/viewer_display.h"

namespace {

constexpr int PaneId = ReaderControl::Article; // as in a reader window

// Writes down every rectangle the pane asks to repaint.
class ProbedViewer : public ArticleViewer {
public:
    using ArticleViewer::ArticleViewer;
    // In call order, and growing until a test clears it. Clear it just before the step under test,
    // or the rectangles of the set-up calls are counted too.
    std::vector<QRect> invalidated;

protected:
    // Records first and then forwards, so the pane under test still repaints as it normally would.
    void invalidateRect(const QRect& rect) override
    {
        invalidated.push_back(rect);
        ArticleViewer::invalidateRect(rect);
    }
};

class ViewerTest : public ::testing::Test {
protected:
    // The font settings must be complete before makeViewerFont() builds the font from them, and
    // the pane comes after that so that it starts with the right metrics. The negative height asks
    // for a pixel size: -16 gives a 16 pixel font.
    void SetUp() override
    {
        guiApp();
        LogFont font;
        font.faceName = "DejaVu Sans Mono";
        font.height = -16;
        ViewerLogFont() = font;
        // The lowest byte is red, so this value equals the QColor(255, 0, 0) the painting test
        // looks for.
        ViewerColour() = 0x000000FF; // red text, red selection background
        FixedFontOn = false;
        makeViewerFont();
        viewer = std::make_unique<ProbedViewer>(nullptr, &owner, PaneId);
        viewer->resize(400, 200);
        // Showing the pane and running the pending events settles the viewport size, on which the
        // page sizes and mouse positions of the tests depend.
        viewer->show();
        QCoreApplication::processEvents();
    }
    // The pane goes first, so none is alive while the globals change. The font is rebuilt last
    // because makeViewerFont() reads the settings that resetSettings() has just put back.
    void TearDown() override
    {
        viewer.reset();
        resetSettings(settings());
        FixedFontOn = false;
        makeViewerFont();
    }

    void setLines(int count, const std::string& stem = "line ")
    {
        text.clear();
        for (int i = 0; i < count; ++i)
            text.addLine(stem + std::to_string(i));
        viewer->SetLines(&text);
    }

    std::string clipboardBytes() const { return QGuiApplication::clipboard()->text().toStdString(); }

    QPoint cellPoint(int line, int column) const
    {
        // The middle of a character cell, in viewport coordinates.
        int x = viewer->xUnit() / 2 - viewer->xUnit() * viewer->xPos() + viewer->TextWidth(line, column)
            + viewer->xUnit() / 2;
        return QPoint(x, (line - viewer->yPos()) * viewer->yUnit() + viewer->yUnit() / 2);
    }

    // The pane works on the addresses of owner and text, so both are declared before it: members
    // are destroyed in reverse order and the pane must not outlive them.
    RecordingOwner owner;
    ArticleText text;
    std::unique_ptr<ProbedViewer> viewer;
};

TEST_F(ViewerTest, MetricsComeFromTheViewerFontAndSizeThePages)
{
    setLines(100);
    QFontMetrics metrics(ViewerFont());
    EXPECT_EQ(viewer->xUnit(), metrics.averageCharWidth());
    EXPECT_EQ(viewer->yUnit(), metrics.height());
    const QSize client = viewer->viewport()->size();
    EXPECT_EQ(viewer->xPage(), (client.width() + 1) / viewer->xUnit() - 1);
    EXPECT_EQ(viewer->yPage(), (client.height() + 1) / viewer->yUnit() - 1);
    EXPECT_EQ(viewer->measuredLineCount(), 100);
    EXPECT_EQ(viewer->yRange(), 100 - viewer->yPage() - 1);
    EXPECT_EQ(viewer->LineCount(), 100);

    // The fixed font draws, but the units stay those of the viewer font.
    FixedFontOn = true;
    viewer->UpdateMetrics(true);
    EXPECT_EQ(viewer->yUnit(), metrics.height());
    EXPECT_EQ(viewer->TextWidth(5, 4), QFontMetrics(FixedFont()).horizontalAdvance("line"));
}

// Known answers for the fixture's font (DejaVu Sans Mono at 16 pixels, a
// Debian package the set-up installs) in the fixture's 400 x 200 pane:
// literal values, so a change in how the pane measures is seen even where
// the font and the pane's own arithmetic would agree with each other.
TEST_F(ViewerTest, MetricsOfTheFixtureFontAreKnown)
{
    // QFontInfo tells which font was really found, while the QFont would just repeat the family
    // asked for. With a substitute font the literal numbers below mean nothing, so the test is
    // skipped instead of failing.
    if (QFontInfo(ViewerFont()).family() != "DejaVu Sans Mono")
        GTEST_SKIP() << "DejaVu Sans Mono is not installed";
    text.addLine("abcdef");
    viewer->SetLines(&text);
    // An advance of 9.6 pixels: the average width rounds to 10, three
    // characters measure 29 together; 15 above the baseline and 4 below.
    EXPECT_EQ(viewer->xUnit(), 10);
    EXPECT_EQ(viewer->yUnit(), 19);
    EXPECT_EQ(viewer->TextWidth(0, 3), 29);
    // The frame takes a pixel on each side; a page is the whole cells less one.
    EXPECT_EQ(viewer->viewport()->size(), QSize(398, 198));
    // Worked out: (398 + 1) / 10 is 39 whole cells, less one is 38; (198 + 1) / 19 is 10, less one
    // is 9.
    EXPECT_EQ(viewer->xPage(), 38);
    EXPECT_EQ(viewer->yPage(), 9);
}

// The two calls are opposites: TextWidth() turns a column into pixels and ColumnAt() turns pixels
// into a column. Both accept a line index outside the text and answer 0.
TEST_F(ViewerTest, TextWidthAndColumnAtFollowTheLine)
{
    text.addLine("abcdef");
    text.addLine("");
    viewer->SetLines(&text);
    QFontMetrics metrics(ViewerFont());
    EXPECT_EQ(viewer->TextWidth(0, 3), metrics.horizontalAdvance("abc"));
    EXPECT_EQ(viewer->TextWidth(0, 99), metrics.horizontalAdvance("abcdef")) << "count limited to the length";
    EXPECT_EQ(viewer->TextWidth(5, 3), 0) << "index outside the lines";
    EXPECT_EQ(viewer->TextWidth(-1, 3), 0);

    // ColumnAt() rounds up to the next boundary. If three characters take 29 pixels, x = 29 is
    // still column 3 and x = 30 is already column 4; past the end it stops at the line's length.
    const int w3 = viewer->TextWidth(0, 3);
    struct Row {
        const char* name;
        int line, x, column;
    } rows[] = {
        { "negative x", 0, -4, 0 },
        { "zero", 0, 0, 0 },
        { "exactly at the third boundary", 0, w3, 3 },
        { "just past it", 0, w3 + 1, 4 },
        { "beyond the end", 0, 10000, 6 },
        { "empty line", 1, 50, 0 },
        { "outside the lines", 7, 50, 0 },
    };
    for (const Row& row : rows)
        EXPECT_EQ(viewer->ColumnAt(row.line, row.x), row.column) << row.name;
}

// Columns are byte offsets. In the first line the accented letter takes bytes 1 and 2, so the
// usable boundaries are 0, 1, 3 and 4. The literal is written in two pieces because "b" is a hex
// digit and would otherwise be read as part of the escape before it.
TEST_F(ViewerTest, MultibyteCharactersAreOneColumnStep)
{
    // "a", the UTF-8 sequence of e-acute, "b"; the read mark as a single byte.
    text.addLine("a\xC3\xA9"
                 "b");
    // A lone 0xBB is not valid UTF-8; it is expected to be measured as the single character
    // U+00BB, not as an error mark.
    text.addLine("\xBB x");
    viewer->SetLines(&text);
    QFontMetrics metrics(ViewerFont());
    EXPECT_EQ(viewer->TextWidth(0, 2), viewer->TextWidth(0, 1)) << "half a sequence draws nothing more";
    EXPECT_EQ(viewer->TextWidth(0, 3), metrics.horizontalAdvance(QString::fromUtf8("a\xC3\xA9")));
    EXPECT_EQ(viewer->ColumnAt(0, viewer->TextWidth(0, 1) + 1), 3) << "the next boundary, never inside a sequence";
    EXPECT_EQ(viewer->TextWidth(1, 1), metrics.horizontalAdvance(QString(QChar(0xBB))));
}

TEST_F(ViewerTest, PaintsTheSelectedRunWithSwappedColours)
{
    text.addLine("XXXXXXXXXX");
    text.addLine("XXXXXXXXXX");
    viewer->SetLines(&text);
    viewer->MoveSelection(2, 0, 5, 0);
    QImage image = viewer->viewport()->grab().toImage();
    const QColor red(255, 0, 0);
    const QColor background = windowBackgroundColour();
    const int V = viewer->yUnit();
    const int origin = viewer->xUnit() / 2;
    // Samples one pixel below the top of the cell, above the capital X, so the colour read is that
    // of the background and not of a glyph.
    auto pixel = [&](int line, int x) { return image.pixelColor(x, line * V + 1); };
    // The top pixel row of a cell is background in the unselected runs and
    // the text colour in the selected one.
    EXPECT_EQ(pixel(0, origin + viewer->TextWidth(0, 3) + 1), red) << "selected run";
    EXPECT_EQ(pixel(0, origin + viewer->TextWidth(0, 1) + 1), background) << "leading run";
    EXPECT_EQ(pixel(0, origin + viewer->TextWidth(0, 7) + 1), background) << "trailing run";
    EXPECT_EQ(pixel(1, origin + viewer->TextWidth(1, 3) + 1), background) << "other line";

    // The unselected text itself is drawn in the viewer colour.
    bool redInk = false;
    // Smoothed glyph edges are blends of text and background colour, so the search looks for one
    // pixel of pure red and stops there.
    for (int y = 0; y < V && !redInk; ++y)
        for (int x = origin; x < origin + viewer->TextWidth(1, 10) && !redInk; ++x)
            redInk = image.pixelColor(x, V + y) == red;
    EXPECT_TRUE(redInk);
}

TEST_F(ViewerTest, PageKeysScrollAndNotifyAtTheEnds)
{
    setLines(100);
    const int page = viewer->yPage();
    QTest::keyClick(viewer.get(), Qt::Key_PageUp);
    EXPECT_EQ(owner.received, (std::vector<std::pair<int, int>> { { PaneId, ArticleViewer::PageUpAtTop } }));
    owner.received.clear();

    QTest::keyClick(viewer.get(), Qt::Key_PageDown);
    EXPECT_EQ(viewer->yPos(), page);
    int presses = 1;
    while (viewer->yPos() < viewer->yRange() && presses < 100) {
        QTest::keyClick(viewer.get(), Qt::Key_PageDown);
        ++presses;
    }
    EXPECT_TRUE(owner.received.empty()) << "no notification before the end";
    QTest::keyClick(viewer.get(), Qt::Key_PageDown);
    EXPECT_EQ(owner.received, (std::vector<std::pair<int, int>> { { PaneId, ArticleViewer::PageDownAtEnd } }));

    // A short article that fits the pane notifies at once.
    owner.received.clear();
    setLines(3);
    QTest::keyClick(viewer.get(), Qt::Key_PageDown);
    EXPECT_EQ(owner.received, (std::vector<std::pair<int, int>> { { PaneId, ArticleViewer::PageDownAtEnd } }));
}

TEST_F(ViewerTest, HomeEndAndArrowsScrollWithoutMovingTheSelection)
{
    // The 200 letters make each line far wider than the pane, which gives it a horizontal range to
    // scroll through.
    setLines(100, std::string(200, 'w') + " ");
    ASSERT_GT(viewer->xRange(), 0);
    viewer->MoveSelection(1, 1, 3, 1);
    QTest::keyClick(viewer.get(), Qt::Key_End);
    EXPECT_EQ(viewer->xPos(), viewer->xRange());
    EXPECT_EQ(viewer->yPos(), 0);
    QTest::keyClick(viewer.get(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(viewer->yPos(), viewer->yRange());
    EXPECT_EQ(viewer->xPos(), viewer->xRange()) << "Ctrl+End keeps the column";
    QTest::keyClick(viewer.get(), Qt::Key_Home);
    EXPECT_EQ(viewer->xPos(), 0);
    EXPECT_EQ(viewer->yPos(), viewer->yRange());
    // One step to the right, so that Ctrl+Home has a column other than 0 to keep.
    QTest::keyClick(viewer.get(), Qt::Key_Right);
    QTest::keyClick(viewer.get(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(viewer->yPos(), 0);
    EXPECT_EQ(viewer->xPos(), 1) << "Ctrl+Home keeps the column";
    QTest::keyClick(viewer.get(), Qt::Key_Down);
    QTest::keyClick(viewer.get(), Qt::Key_Down);
    QTest::keyClick(viewer.get(), Qt::Key_Up);
    QTest::keyClick(viewer.get(), Qt::Key_Left);
    EXPECT_EQ(viewer->yPos(), 1);
    EXPECT_EQ(viewer->xPos(), 0);
    EXPECT_EQ(viewer->anchorColumn(), 1);
    EXPECT_EQ(viewer->endColumn(), 3);
}

TEST_F(ViewerTest, MouseSelectsFromTheNearestBoundaryToPastTheEnd)
{
    text.addLine("hello world");
    text.addLine("second");
    viewer->SetLines(&text);
    // x = 0 lies in the margin left of the text, which counts as column 0.
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, QPoint(0, 2));
    EXPECT_EQ(viewer->anchorLine(), 0);
    EXPECT_EQ(viewer->anchorColumn(), 0) << "far left is column 0";
    QTest::mouseMove(viewer->viewport(), QPoint(390, 2));
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, QPoint(390, 2));
    EXPECT_EQ(viewer->endLine(), 0);
    EXPECT_EQ(viewer->endColumn(), 11) << "up to and including the last character";

    // Scrolled ten columns to the right, the characters under the pointer.
    text.clear();
    text.addLine("0123456789abcdefghijklmnopqrstuvwxyz" + std::string(100, '.'));
    viewer->SetLines(&text);
    viewer->scrollTo(10, 0);
    ASSERT_EQ(viewer->xPos(), 10);
    // One pixel inside the left edge of the cell. A press takes the nearest boundary and so
    // anchors at 12, where rounding up as ColumnAt() does would give 13.
    const QPoint pressAt = cellPoint(0, 12) - QPoint(viewer->xUnit() / 2 - 1, 0); // left part of 'c'
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, pressAt);
    const QPoint dragTo = cellPoint(0, 15); // middle of 'f'
    QTest::mouseMove(viewer->viewport(), dragTo);
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, dragTo);
    EXPECT_EQ(viewer->anchorColumn(), 12);
    EXPECT_EQ(viewer->endColumn(), 16) << "the character under the pointer is included";
}

TEST_F(ViewerTest, DraggingAboveThePaneScrollsUpAndSelectsToTheTop)
{
    setLines(100);
    viewer->scrollTo(0, 20);
    QTest::mousePress(viewer->viewport(), Qt::LeftButton, {}, cellPoint(25, 2));
    EXPECT_EQ(viewer->anchorLine(), 25);
    // A negative y is above the viewport. The pointer stays there, so each AutoScroll() call below
    // moves the text further up.
    QTest::mouseMove(viewer->viewport(), QPoint(5, -3 * viewer->yUnit()));
    // The scroll step is called directly, without waiting for a timer. The bound of 40 ends the
    // loop if the 20 lines to the top are never covered.
    for (int step = 0; step < 40 && viewer->yPos() > 0; ++step)
        viewer->AutoScroll();
    EXPECT_EQ(viewer->yPos(), 0);
    EXPECT_LT(viewer->endLine(), 0) << "the end is above the first line";
    QTest::mouseRelease(viewer->viewport(), Qt::LeftButton, {}, QPoint(5, -3 * viewer->yUnit()));
    viewer->CopySelection();
    std::string copied = clipboardBytes();
    EXPECT_EQ(copied.substr(0, 8), "line 0\r\n") << "selected from the top";

    // The right button scrolls the same way and leaves the selection alone.
    const int anchor = viewer->anchorLine();
    // The pane is at the top by now, so a right-button drag below the bottom edge has room to
    // scroll.
    QTest::mousePress(viewer->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    QTest::mouseMove(viewer->viewport(), QPoint(5, viewer->viewport()->height() + 40));
    viewer->AutoScroll();
    EXPECT_GT(viewer->yPos(), 0);
    QTest::mouseRelease(viewer->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(viewer->anchorLine(), anchor);
}

TEST_F(ViewerTest, ASelectionChangeInvalidatesOnlyWhatChanges)
{
    setLines(50, "some text on line ");
    viewer->MoveSelection(2, 3, 2, 3);
    viewer->invalidated.clear();

    // The end moves along its line: one strip, one line high.
    viewer->MoveSelection(2, 3, 6, 3);
    ASSERT_EQ(viewer->invalidated.size(), 1u);
    QRect strip = viewer->invalidated[0];
    const int origin = viewer->xUnit() / 2;
    EXPECT_EQ(strip.left(), origin + viewer->TextWidth(3, 1)) << "one character beyond the old column";
    // QRect::right() is the last pixel inside the rectangle, one less than the edge, hence the +
    // 1.
    EXPECT_EQ(strip.right() + 1, origin + viewer->TextWidth(3, 6));
    EXPECT_EQ(strip.top(), 3 * viewer->yUnit());
    EXPECT_EQ(strip.height(), viewer->yUnit());

    // The end moves down two lines to column 0: those lines, one line high
    // each, and the strip of the column change.
    viewer->invalidated.clear();
    viewer->MoveSelection(2, 3, 0, 5);
    ASSERT_GE(viewer->invalidated.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(viewer->invalidated[i].top(), int(3 + i) * viewer->yUnit());
        EXPECT_EQ(viewer->invalidated[i].height(), viewer->yUnit());
    }
    for (const QRect& rect : viewer->invalidated) {
        EXPECT_GE(rect.top(), 3 * viewer->yUnit());
        EXPECT_LE(rect.bottom(), 6 * viewer->yUnit());
    }
}

TEST_F(ViewerTest, CopyPlacesTheSelectedTextWithLineEnds)
{
    setLines(5);
    struct Row {
        const char* name;
        int anchorColumn, anchorLine, endColumn, endLine;
        std::string expected;
    } rows[] = {
        { "nothing selected", 2, 1, 2, 1, "\r\n" },
        { "three whole lines", 0, 1, 0, 4, "line 1\r\nline 2\r\nline 3\r\n\r\n" },
        { "three whole lines, ending at the last character", 0, 1, 6, 3, "line 1\r\nline 2\r\nline 3\r\n" },
        { "backwards within a line", 4, 2, 1, 2, "ine\r\n" },
        { "beyond both ends", 3, -4, 99, 40, "line 0\r\nline 1\r\nline 2\r\nline 3\r\nline 4\r\n" },
    };
    for (const Row& row : rows) {
        // A known text beforehand shows that each copy really wrote to the clipboard, rather than
        // leaving the previous row's result there.
        QGuiApplication::clipboard()->setText("untouched");
        viewer->MoveSelection(row.anchorColumn, row.anchorLine, row.endColumn, row.endLine);
        viewer->CopySelection();
        EXPECT_EQ(clipboardBytes(), row.expected) << row.name;
    }

    // Nothing to copy: the clipboard is left alone.
    text.clear();
    viewer->SetLines(&text);
    QGuiApplication::clipboard()->setText("untouched");
    viewer->CopySelection();
    EXPECT_EQ(clipboardBytes(), "untouched");
}

TEST_F(ViewerTest, ALargeSelectionIsCutAfterTheLineThatPassesTheLimit)
{
    text.clear();
    for (int i = 0; i < 300; ++i) {
        // Counting from 1000 keeps the number at four digits, so each line is 246 + 4 = 250 bytes.
        // It also names the last line copied: index 259 is "1259".
        std::string number = std::to_string(1000 + i);
        text.addLine(std::string(246, 'x') + number);
    }
    viewer->SetLines(&text);
    // Every line is 250 bytes, 252 with its line end: after 259 lines the
    // total is 65268, the 260th line passes 65280 and gets no line end.
    viewer->MoveSelection(0, 0, 0, 300);
    viewer->CopySelection();
    std::string copied = clipboardBytes();
    EXPECT_EQ(copied.size(), 259u * 252u + 250u);
    EXPECT_EQ(copied.substr(copied.size() - 4), "1259");
}

// Clear() empties the caller's ArticleText itself but leaves scroll position and selection as they
// were. Both go back to zero with the next SetLines().
TEST_F(ViewerTest, ClearEmptiesTheLinesButKeepsTheScrollPosition)
{
    setLines(100);
    viewer->scrollTo(0, 10);
    viewer->MoveSelection(1, 2, 3, 4);
    viewer->Clear();
    EXPECT_EQ(viewer->LineCount(), 0);
    EXPECT_EQ(text.count(), 0);
    EXPECT_EQ(viewer->yPos(), 10);
    EXPECT_EQ(viewer->endLine(), 4);
    setLines(100);
    EXPECT_EQ(viewer->yPos(), 0);
    EXPECT_EQ(viewer->anchorLine(), 0);
    EXPECT_EQ(viewer->endColumn(), 0);
}

TEST_F(ViewerTest, TheFixedFontRedrawsWithTheSameLineSpacing)
{
    // A proportional face makes the narrow "i" lines differ clearly from the fixed font. The font
    // must be rebuilt before SetLines(), so that the pane measures with it.
    ViewerLogFont().faceName = "DejaVu Sans";
    makeViewerFont();
    text.addLine("iiiiiiiiiiiiiiii");
    text.addLine("iiiiiiiiiiiiiiii");
    viewer->SetLines(&text);
    QImage proportional = viewer->viewport()->grab().toImage();
    const int spacing = viewer->yUnit();
    FixedFontOn = true;
    viewer->Invalidate();
    QImage fixed = viewer->viewport()->grab().toImage();
    EXPECT_NE(proportional, fixed);
    EXPECT_EQ(viewer->yUnit(), spacing);
}

} // namespace

namespace {

// The expected width is found the slow way, by measuring each line whole. widestLine() must give
// exactly that number, so summing the widths of single letters, which misses kerning, would not
// do.
TEST_F(ViewerTest, TheWidestLineIsMeasuredExactly)
{
    // Kerning pairs, wide and narrow letters, a multibyte line and an empty one.
    const char* samples[] = { "AVAVAVAVAVAVAVAV", "WWWWWWWWWWWWWW", "iiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiiii",
        "To Tv Ty Ta Te Yo", "", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
        "mmmmmmmmmmmmmm", "Wo Wa We Va Vo LT LV" };
    for (const char* face : { "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono" }) {
        QFont font(face);
        font.setPixelSize(15);
        ArticleText lines;
        int expected = 0;
        for (int repeat = 0; repeat < 50; ++repeat) {
            for (const char* sample : samples) {
                // Adds 0 to 6 letters, so that lengths vary between the rounds. An empty sample
                // stays empty when the remainder is 0, and such a line adds nothing to the
                // expected width.
                std::string line = std::string(sample) + std::string(size_t(repeat % 7), 'x');
                lines.addLine(line);
                if (!line.empty())
                    expected
                        = std::max(expected, QFontMetrics(font).horizontalAdvance(QString::fromUtf8(line.c_str())));
            }
        }
        EXPECT_EQ(widestLine(lines, font), expected) << face;
    }
}

} // namespace

namespace {

// A screen reader reads the pane, which draws its text itself, as a
// document: every shown line, decoded, and the user's selection, counted in
// characters (an accented letter is one, although two bytes).
TEST_F(ViewerTest, AssistiveTechnologyReadsTheShownTextAndTheSelection)
{
    text.clear();
    for (const char* line : { "From: J\xC3\xBCrgen", "",
             "Gr\xC3\xBC\xC3\x9F"
             "e aus Berlin" })
        text.addLine(line);
    viewer->SetLines(&text);
    QAccessibleInterface* pane = QAccessible::queryAccessibleInterface(viewer.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->role(), QAccessible::Document);
    QAccessibleTextInterface* reading = pane->textInterface();
    ASSERT_NE(reading, nullptr);
    const QString whole = QString::fromUtf8("From: J\xC3\xBCrgen\n\nGr\xC3\xBC\xC3\x9F"
                                            "e aus Berlin");
    EXPECT_EQ(reading->text(0, reading->characterCount()), whole);
    EXPECT_EQ(pane->text(QAccessible::Value), whole);
    EXPECT_EQ(reading->selectionCount(), 0);

    // "ße aus" on the third line: bytes 4 to 11, characters 16 to 22.
    viewer->MoveSelection(4, 2, 11, 2);
    ASSERT_EQ(reading->selectionCount(), 1);
    int start = -1, end = -1;
    reading->selection(0, &start, &end);
    EXPECT_EQ(reading->text(start, end),
        QString::fromUtf8("\xC3\x9F"
                          "e aus"));

    viewer->Clear();
    EXPECT_EQ(reading->characterCount(), 0);
}

} // namespace
