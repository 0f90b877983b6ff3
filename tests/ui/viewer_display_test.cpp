// The display values: the font record's mapping, the colour values and the
// Font command's change.
#include <QFontDatabase>
#include <QFontDialog>
#include <gtest/gtest.h>

#include "gui_app.h"
#include "message/article_text.h"
#include "recording_owner.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "ui/article_viewer.h"
#include "ui/choose_viewer_font.h"
#include "ui/viewer_display.h"

namespace {

// Checks the state behind the article pane's text: a font record, a colour value and the QFont
// built from the record. The tests reach these through free functions and not through an object,
// so a change made in one test would carry over into the next. The fixture therefore starts the
// GUI application before each test and puts the defaults back afterwards. The tests go from the
// defaults, through the conversions to and from Qt types, to applying a new font to a live pane,
// first directly and then through the dialog.
class DisplayTest : public ::testing::Test {
protected:
    void SetUp() override { guiApp(); }
    void TearDown() override
    {
        // The settings go back first, because the font is rebuilt from them; in the other order
        // the last test's font would stay in use.
        resetSettings(settings());
        makeViewerFont();
    }
};

TEST_F(DisplayTest, TheDefaultIsTheNinePointInterfaceFontInTheWindowTextColour)
{
    // TearDown does not remove this hook, so the test clears it itself on its last line.
    setWindowTextColourHook(windowTextColourValue);
    resetSettings(settings());
    makeViewerFont();
    EXPECT_EQ(ViewerLogFont().faceName, "system");
    // 9 * 96 / 72 = 12 pixels, stored as a negative height.
    EXPECT_EQ(ViewerLogFont().height, -12) << "9 points at 96 dots per inch";
    EXPECT_EQ(ViewerFont().pixelSize(), 12);
    EXPECT_EQ(ViewerFont().family(), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    EXPECT_EQ(colourFromValue(ViewerColour()), QApplication::palette().color(QPalette::Text));
    setWindowTextColourHook({});
}

TEST_F(DisplayTest, LogFontFieldsMapToTheFont)
{
    LogFont onlyFace;
    onlyFace.faceName = "DejaVu Serif";
    QFont plain = fontFromLogFont(onlyFace);
    EXPECT_EQ(plain.family(), "DejaVu Serif");
    // Qt reports a pixel size of -1 when a font's size was not set in pixels.
    EXPECT_EQ(plain.pixelSize(), -1) << "height 0 leaves the default size";
    EXPECT_EQ(plain.weight(), QFont::Normal);
    EXPECT_FALSE(plain.italic());

    LogFont styled = onlyFace;
    styled.height = -20;
    styled.weight = 700;
    styled.italic = 1;
    styled.underline = 1;
    styled.strikeOut = 1;
    styled.pitchAndFamily = 1;
    QFont font = fontFromLogFont(styled);
    EXPECT_EQ(font.pixelSize(), 20);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_TRUE(font.underline());
    EXPECT_TRUE(font.strikeOut());
    EXPECT_TRUE(font.fixedPitch());

    // The old record is passed along with the font, and the result must match it in every compared
    // field, including the negative height.
    LogFont back = logFontFromFont(font, styled);
    EXPECT_EQ(back, styled) << "a chosen font keeps the record's form";

    // A positive height gives its own value as the pixel size, just as -20 gave 20 above.
    LogFont cellHeight = onlyFace;
    cellHeight.height = 18;
    EXPECT_EQ(fontFromLogFont(cellHeight).pixelSize(), 18);
}

TEST_F(DisplayTest, ColourValuesAreBlueGreenRed)
{
    // Red is the lowest byte: 0x00336699 splits into blue 0x33, green 0x66 and red 0x99.
    EXPECT_EQ(colourFromValue(0x00336699), QColor(0x99, 0x66, 0x33));
    EXPECT_EQ(valueFromColour(QColor(0x99, 0x66, 0x33)), 0x00336699u);
}

TEST_F(DisplayTest, TheFontCommandRemakesTheFontAndRemeasuresThePane)
{
    RecordingOwner owner;
    ArticleText text;
    text.addLine(std::string(60, 'm'));
    ArticleViewer pane(nullptr, &owner, 203);
    pane.resize(300, 200);
    pane.SetLines(&text);
    // Taken before the font changes, since the 30 pixel font must give a different column count
    // for the same text.
    const int columnsBefore = pane.widthInColumns();

    LogFont large;
    large.faceName = "DejaVu Sans Mono";
    large.height = -30;
    applyViewerFont(large, 0x00FF0000, &pane);
    EXPECT_EQ(ViewerLogFont(), large);
    EXPECT_EQ(ViewerColour(), 0x00FF0000u);
    EXPECT_EQ(ViewerFont().pixelSize(), 30);
    EXPECT_EQ(pane.yUnit(), QFontMetrics(ViewerFont()).height());
    EXPECT_NE(pane.widthInColumns(), columnsBefore);
}

TEST_F(DisplayTest, CancellingTheFontDialogChangesNothing)
{
    ArticleText text;
    RecordingOwner owner;
    ArticleViewer pane(nullptr, &owner, 203);
    pane.SetLines(&text);
    const LogFont before = ViewerLogFont();
    const uint32_t colourBefore = ViewerColour();
    std::vector<std::string> dialogs;
    DialogAnswerer answerer { dialogs };
    answerer.answer("Font", [](QWidget* window) {
        auto* dialog = qobject_cast<QDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        auto* chooser = dialog->findChild<QFontDialog*>();
        ASSERT_NE(chooser, nullptr);
        // A different font is picked before the reject, so a dialog that applied its selection
        // early would fail the checks below.
        chooser->setCurrentFont(QFont("DejaVu Serif", 30));
        dialog->reject();
    });
    EXPECT_FALSE(ChooseViewerFont(&pane));
    EXPECT_EQ(ViewerLogFont(), before);
    EXPECT_EQ(ViewerColour(), colourBefore);

    // Accepted, the chosen face and colour are taken.
    answerer.answer("Font", [](QWidget* window) {
        auto* dialog = dynamic_cast<ViewerFontDialog*>(window);
        ASSERT_NE(dialog, nullptr);
        QFont chosen("DejaVu Serif");
        // 12 * 96 / 72 = 16 pixels, hence the height of -16 expected below.
        chosen.setPointSize(12);
        dialog->fontChooser()->setCurrentFont(chosen);
        dialog->setChosenColour(0x00008000);
        dialog->accept();
    });
    EXPECT_TRUE(ChooseViewerFont(&pane));
    EXPECT_EQ(ViewerLogFont().faceName, "DejaVu Serif");
    EXPECT_EQ(ViewerLogFont().height, -16) << "12 points at 96 dots per inch";
    EXPECT_EQ(ViewerColour(), 0x00008000u);
    EXPECT_EQ(dialogs, (std::vector<std::string> { "dialog:Font", "dialog:Font" }));
}

} // namespace
