// The composition dialog base: the body editor's hard line breaks as the user
// types and pastes, the fields, the status text, the layout when resized, the
// caret kept across focus changes, the close path and the body file.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/edit.h"
#include "framework/message_table.h"
#include "framework/text_codec.h"
#include "gui_app.h"
#include "mime/flowed_text.h"
#include "settings/settings.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "ui/compose_dialog.h"
#include "ui/viewer_display.h"

namespace {

// Exercises ComposeDialog built from the "Post_dlg" and "Mail_dlg" templates, with keys,
// clipboard, focus changes and direct calls. One parameterised test runs the line-breaking cases:
// each BreakCase gives a starting text, a caret and an input, and then the text and caret
// expected. The remaining tests each build a dialog of their own. guiApp() has to come before any
// dialog, and the tests that use the body editor or the layout call create() first.
QString repeated(const QString& text, int times)
{
    return text.repeated(times);
}

// Characters as the reader sees them (grapheme clusters).
int characters(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

struct BreakCase {
    // Becomes the last part of the test's name, for which GoogleTest accepts letters and digits
    // but no blanks.
    const char* name;
    QString initial = {}; // set as the program sets a body: no breaking
    int caret = -1; // -1: at the end of the initial text
    QString typed = {}; // typed key by key
    QString pasted = {}; // then pasted from the clipboard
    QString expected = {};
    int expectedCaret = -1; // -1: at the end of the expected text
};

class BodyBreaking : public ::testing::TestWithParam<BreakCase> { };

TEST_P(BodyBreaking, LinesStayBelowEightyAndTheCaretStaysWithTheTyping)
{
    const BreakCase& c = GetParam();
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    ASSERT_TRUE(dialog.isValid());
    dialog.create();
    QPlainTextEdit* editor = dialog.bodyEditor();
    ASSERT_NE(editor, nullptr);
    dialog.setBody(bytesFromDisplay(c.initial));
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(c.caret < 0 ? int(c.initial.size()) : c.caret);
    editor->setTextCursor(cursor);

    if (!c.typed.isEmpty())
        QTest::keyClicks(editor, c.typed);
    if (!c.pasted.isEmpty()) {
        QApplication::clipboard()->setText(c.pasted);
        editor->paste();
    }
    EXPECT_EQ(editor->toPlainText(), c.expected);
    EXPECT_EQ(editor->textCursor().position(), c.expectedCaret < 0 ? int(c.expected.size()) : c.expectedCaret);
    for (QTextBlock block = editor->document()->begin(); block.isValid(); block = block.next())
        EXPECT_LT(characters(block.text()), 80) << "line " << block.blockNumber();
}

const QString A79 = repeated("a", 79);
const QString A78 = repeated("a", 78);
const QString Emoji = QString::fromUtf8("😀");
const QString Flag = QString::fromUtf8("🇩🇪");
const QString AcuteE = QStringLiteral("e\u0301");

// The middle-of-paragraph cases start with a line of 10 + 1 + 60 + 1 = 72 characters: seven more
// make 79 and fit, eight make 80 and break it. The overflow then runs into the following line
// until a blank line ends the paragraph, which is why the 11 left-over "q" join "first paragraph
// end". In the last case the caret is at 6 + 1 + 79 + 1 + 2 = 89, behind the pasted blank.
INSTANTIATE_TEST_SUITE_P(Typing, BodyBreaking,
    ::testing::Values(BreakCase { .name = "EightiethCharacterWithoutBlanksStartsTheNextLine",
                          .typed = repeated("a", 80),
                          .expected = A79 + "\na" },
        BreakCase { .name = "BreaksAtTheLastBlankWhichStaysOnTheFirstPart",
            .typed = repeated("word ", 16) + "next",
            .expected = repeated("word ", 15) + "\nword next" },
        BreakCase { .name = "ABreakBeforeTheCaretKeepsItBehindTheTypedCharacter",
            .initial = repeated("a", 70) + " " + repeated("b", 8),
            .typed = "cd",
            .expected = repeated("a", 70) + " \nbbbbbbbbcd" },
        BreakCase { .name = "TypingMidParagraphPullsTheNextLineUpToTheParagraphEnd",
            .initial = repeated("a", 10) + " " + repeated("b", 60) + " \ncccc dddd\n\neeee",
            .caret = 5,
            .typed = "XXXXXXXX",
            .expected = "aaaaaXXXXXXXXaaaaa \n" + repeated("b", 60) + " cccc dddd\n\neeee",
            .expectedCaret = 13 },
        BreakCase { .name = "SevenCharactersMidParagraphBreakNothing",
            .initial = repeated("a", 10) + " " + repeated("b", 60) + " \ncccc",
            .caret = 5,
            .typed = "XXXXXXX",
            .expected = "aaaaaXXXXXXXaaaaa " + repeated("b", 60) + " \ncccc",
            .expectedCaret = 12 },
        BreakCase { .name = "AWordLongerThanEightyIsCutAfterItsSeventyNinthCharacter",
            .typed = "ab " + repeated("x", 100),
            .expected = "ab \n" + repeated("x", 79) + "\n" + repeated("x", 21) },
        BreakCase { .name = "APastedLineOfTwoHundredGivesThreeLines",
            .pasted = repeated("p", 200),
            .expected = repeated("p", 79) + "\n" + repeated("p", 79) + "\n" + repeated("p", 42) },
        BreakCase { .name = "APasteOfSeveralLinesBreaksEachLongLine",
            .pasted = repeated("q", 90) + "\nfirst paragraph end\n\n" + repeated("y", 100) + "\nlast",
            .expected = repeated("q", 79) + "\n" + repeated("q", 11) + "first paragraph end\n\n" + repeated("y", 79)
                + "\n" + repeated("y", 21) + "last" },
        BreakCase { .name = "APasteInTheMiddleKeepsTheTextAfterTheCaret",
            .initial = "start end",
            .caret = 6,
            .pasted = repeated("m", 80) + " ",
            .expected = "start \n" + repeated("m", 80).left(79) + "\nm end",
            .expectedCaret = 89 }),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// A character is what the reader sees as one: two UTF-16 units for an emoji,
// a letter and its combining mark, a flag's two letters. A break never falls
// inside one, and each counts once towards the 80.
INSTANTIATE_TEST_SUITE_P(WholeCharacters, BodyBreaking,
    ::testing::Values(BreakCase { .name = "AnEmojiAtTheSeventyNinthColumnStaysWhole",
                          .initial = A78,
                          .pasted = Emoji + "b",
                          .expected = A78 + Emoji + "\nb" },
        BreakCase { .name = "AnEmojiAtTheEightiethColumnStartsTheNextLine",
            .initial = A79,
            .pasted = Emoji,
            .expected = A79 + "\n" + Emoji },
        BreakCase { .name = "EightyEmojiBreakAfterTheSeventyNinth",
            .pasted = repeated(Emoji, 80),
            .expected = repeated(Emoji, 79) + "\n" + Emoji },
        BreakCase { .name = "ACombiningMarkStaysWithItsLetter",
            .initial = A78,
            .pasted = AcuteE + "b",
            .expected = A78 + AcuteE + "\nb" },
        BreakCase { .name = "LettersWithCombiningMarksCountOnceEach",
            .pasted = repeated(AcuteE, 80),
            .expected = repeated(AcuteE, 79) + "\n" + AcuteE },
        BreakCase { .name = "AFlagStaysWhole", .initial = A78, .pasted = Flag + "b", .expected = A78 + Flag + "\nb" },
        // A blank that carries a combining mark is no blank to break at.
        BreakCase { .name = "ABlankWithACombiningMarkIsNoBreakPoint",
            .pasted = "ab \u0303" + repeated("x", 80),
            .expected = "ab \u0303" + repeated("x", 76) + "\nxxxx" },
        BreakCase { .name = "ThreeByteCharactersBreakAfterTheSeventyNinth",
            .pasted = repeated(QString::fromUtf8("語"), 100),
            .expected = repeated(QString::fromUtf8("語"), 79) + "\n" + repeated(QString::fromUtf8("語"), 21) }),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

// There are no blanks, so each break falls after 79 characters: twelve full lines make 948 and the
// thirteenth holds the other 52. The running alphabet would show a character lost, doubled or
// moved.
TEST(ComposeDialog, AThousandCharacterPasteKeepsEveryCharacter)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    QString pasted;
    for (int i = 0; i < 1000; ++i)
        pasted += QChar('a' + i % 26);
    QApplication::clipboard()->setText(pasted);
    dialog.bodyEditor()->paste();
    const std::vector<std::string> lines = dialog.bodyLines();
    ASSERT_EQ(lines.size(), 13u);
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].size(), i + 1 < lines.size() ? 79u : 1000u - 12 * 79) << "line " << i;
        joined += lines[i];
    }
    EXPECT_EQ(joined, pasted.toStdString());
}

// What the editor broke goes out flowed and reads back as the paragraphs
// pasted, words of any length and letters beyond ASCII included; the lines
// the user ended stay ended.
TEST(ComposeDialog, BrokenParagraphsGoOutFlowedAndReadBackWhole)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    const std::string first = "Gr\xc3\xbc\xc3\x9f"
                              "e aus K\xc3\xb6ln: a paragraph with words short and "
                              "extraordinarily long, pasted whole, that the editor breaks into lines "
                              "shorter than eighty characters at its blanks, three times or more, "
                              "before it ends here.";
    const std::string second = "An unbroken line.";
    QApplication::clipboard()->setText(QString::fromStdString(first + "\n\n" + second + "\nHer line"));
    dialog.bodyEditor()->paste();
    const std::vector<std::string> lines = dialog.bodyLines();
    ASSERT_GE(lines.size(), 6u) << "the paragraph was broken into three lines or more";
    const std::optional<std::vector<std::string>> flowed = flowedLines(lines);
    ASSERT_TRUE(flowed.has_value());
    EXPECT_EQ(joinFlowedLines(*flowed, false), (std::vector<std::string> { first, "", second, "Her line" }));
}

std::string times(const std::string& text, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += text;
    return result;
}

struct FieldCase {
    const char* name;
    std::string set;
    std::string got;
};

class Fields : public ::testing::TestWithParam<FieldCase> { };

// A field takes 255 characters, and all it took comes back: bytes are no
// unit of it.
TEST_P(Fields, AFieldTakes255CharactersAndGivesBackAllOfThem)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.SetField(PostControl::Subject, GetParam().set, false);
    EXPECT_EQ(dialog.GetField(PostControl::Subject), GetParam().got);
}

INSTANTIATE_TEST_SUITE_P(Rows, Fields,
    ::testing::Values(FieldCase { "Ascii", "Grüße", "Grüße" },
        FieldCase { "LongerIsCutTo255", std::string(300, 's'), std::string(255, 's') },
        FieldCase { "TwoByteCharactersAtTheEnd", std::string(254, 'n') + "é", std::string(254, 'n') + "é" },
        FieldCase { "TwoHundredFiftyFiveTwoByteCharacters", times("é", 300), times("é", 255) },
        FieldCase { "ThreeByteCharacters", times("語", 255), times("語", 255) },
        // An emoji counts two: one that would be cut in half stays out.
        FieldCase { "NoHalfEmoji", std::string(254, 'n') + "😀", std::string(254, 'n') }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ComposeDialog, FieldsTakeTheirReadOnlyState)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.SetField(PostControl::Subject, "subject", true);
    EXPECT_TRUE(dialog.edit(PostControl::Subject)->isReadOnly());
    dialog.SetField(PostControl::Subject, "subject", false);
    EXPECT_FALSE(dialog.edit(PostControl::Subject)->isReadOnly());
    EXPECT_EQ(dialog.GetField(999), "") << "no such control";
}

// What the user types counts as the field counts it: five recipients with
// accented names fill 255 characters and come back whole.
TEST(ComposeDialog, TypedTextComesBackWhole)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Mail_dlg");
    dialog.create();
    std::string to;
    for (int i = 1; i <= 5; ++i)
        to += (i > 1 ? ", " : "") + std::string("Jörg Müller-Lüdenscheidt-Ødeg ") + std::to_string(i) + " <user"
            + std::to_string(i) + "@site.test>";
    ASSERT_LE(QString::fromStdString(to).size(), 255);
    ASSERT_GT(to.size(), 255u);
    auto* field = dialog.edit(MailControl::To)->findChild<QLineEdit*>();
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Key by key, with the typed text (QTest's clicks take ASCII only).
    for (const QChar c : QString::fromStdString(to)) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    ASSERT_EQ(field->text().size(), QString::fromStdString(to).size());
    EXPECT_EQ(dialog.GetField(MailControl::To), to);
}

TEST(ComposeDialog, StatusReportsShowInTheStatusText)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Mail_dlg");
    dialog.showStatusText("Mailing 12");
    EXPECT_EQ(dialog.statusText(), "Mailing 12");
}

TEST(ComposeDialog, TheBodyIsInTheViewerFont)
{
    guiApp();
    // Set before the dialog is created, as the editor gets its font from these globals. EXPECT
    // rather than ASSERT is used below, so the settings are restored even when the check fails.
    ViewerLogFont().height = -17;
    makeViewerFont();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    EXPECT_EQ(dialog.bodyEditor()->font().pixelSize(), 17);
    resetSettings(settings());
    makeViewerFont();
}

TEST(ComposeDialog, ResizingMovesOnlyTheBody)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    const QRect subject = dialog.control(PostControl::Subject)->geometry();
    const QRect post = dialog.control(PostControl::Post)->geometry();
    const int top = dialog.control(ComposeControl::Body)->geometry().top();
    dialog.resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.control(ComposeControl::Body)->geometry(), QRect(0, top, 900, 700 - top));
    EXPECT_EQ(dialog.control(PostControl::Subject)->geometry(), subject);
    EXPECT_EQ(dialog.control(PostControl::Post)->geometry(), post);
    dialog.resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.control(ComposeControl::Body)->geometry(), QRect(0, top, 300, 200 - top))
        << "smaller than its template, too";
}

TEST(ComposeDialog, FocusBackIntoTheBodyPutsTheCaretWhereItWas)
{
    guiApp();
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    QApplication::setActiveWindow(&dialog);
    QPlainTextEdit* editor = dialog.bodyEditor();
    dialog.setBody("first line\r\nsecond line");
    editor->setFocus();
    QTextCursor cursor = editor->textCursor();
    cursor.setPosition(14);
    editor->setTextCursor(cursor);
    dialog.edit(PostControl::Subject)->setFocus();
    EXPECT_EQ(dialog.savedSelStart, 14);
    EXPECT_EQ(dialog.savedSelLength, 0);
    // As a dialog manager does when tabbing in: the whole text selected.
    editor->selectAll();
    editor->setFocus();
    EXPECT_EQ(editor->textCursor().selectionStart(), 14);
    EXPECT_FALSE(editor->textCursor().hasSelection());
}

TEST(ComposeDialog, TheBodyFileHasEachEditorLineWhole)
{
    guiApp();
    TempDir dir;
    ComposeDialog dialog(nullptr, "Post_dlg");
    // A text set by the program is not broken, so a long line gets here; a
    // line of 79 emoji is broken by no one and is 316 bytes long.
    const std::string emoji = times("😀", 79);
    dialog.setBody("one\r\n" + std::string(300, 'L') + "\r\n\r\n" + emoji + "\r\nlast");
    ASSERT_TRUE(dialog.writeBodyFile(dir.file("post.msg")));
    EXPECT_EQ(dir.read("post.msg"), "one\r\n" + std::string(300, 'L') + "\r\n\r\n" + emoji + "\r\nlast\r\n");
    struct stat info { };
    ASSERT_EQ(stat(dir.file("post.msg").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::string reason;
    EXPECT_FALSE(dialog.writeBodyFile(dir.file("no-such-directory/post.msg"), &reason));
    EXPECT_EQ(reason, "No such file or directory");
}

// A link planted at post.msg is not written through: the file it points at
// keeps its bytes and the body file is not written.
TEST(ComposeDialog, TheBodyFileIsNeverWrittenThroughALink)
{
    guiApp();
    TempDir dir, elsewhere;
    elsewhere.write("target", "the user's own file\n");
    ASSERT_EQ(::symlink(elsewhere.file("target").c_str(), dir.file("post.msg").c_str()), 0);
    ComposeDialog dialog(nullptr, "Post_dlg");
    dialog.setBody("body");
    EXPECT_FALSE(dialog.writeBodyFile(dir.file("post.msg")));
    EXPECT_EQ(elsewhere.read("target"), "the user's own file\n");
}

// The close path asks the may-close query; a refusal keeps everything.
class RefusingDialog : public ComposeDialog {
public:
    using ComposeDialog::ComposeDialog;
    // Counts the queries, so a test can tell a refused close from one that never asked.
    int asked = 0;
    bool allow = false;

protected:
    bool canClose() override
    {
        ++asked;
        return allow;
    }
};

TEST(ComposeDialog, EscapeAndTheCloseButtonAskTheMayCloseQuery)
{
    guiApp();
    RefusingDialog dialog(nullptr, "Post_dlg");
    dialog.create();
    dialog.setBody("typed text");
    // Escape and close() must both go through canClose(), hence two queries. While it refuses, the
    // dialog stays visible with its text; once it allows, closing ends with IDCANCEL.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.close();
    EXPECT_EQ(dialog.asked, 2);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.bodyLines(), (std::vector<std::string> { "typed text" }));
    dialog.allow = true;
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), IDCANCEL);
}

} // namespace
