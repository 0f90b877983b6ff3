// Articles printed to PDF and read back with poppler: the heading line, the
// page breaks, every line once and in order, long lines broken inside the
// right margin, the font's size kept at any printer resolution, and a file
// that cannot be written named with the reason.
#include <QMessageBox>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "framework/printer.h"
#include "framework/text_codec.h"
#include "gui_app.h"
#include "pdf_text.h"
#include "support/dialog_answerer.h"
#include "support/temp_dir.h"
#include "text/textutil.h"
#include "ui/article_printout.h"

namespace {

// Half an inch, in points; a word may touch the margin by rounding.
constexpr double Margin = 36.0;
constexpr double Slack = 1.0;

LogFont testFont(const char* face, int16_t height)
{
    LogFont font;
    font.faceName = face;
    font.height = height;
    font.weight = 400;
    return font;
}

Collection<std::string> collectionOf(const std::vector<std::string>& texts)
{
    Collection<std::string> lines;
    for (const std::string& text : texts)
        lines.add(std::string(text));
    return lines;
}

std::string numbered(int i)
{
    std::string n = std::to_string(i);
    return "Line " + std::string(4 - std::min<size_t>(4, n.size()), '0') + n + " of the article";
}

std::string withoutBlanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

class ArticlePrintoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        guiApp();
        printer.setOutputFile(pdf);
    }
    // How many lines a page of the test printer holds in `font`.
    int linesPerPage(const LogFont& font)
    {
        Collection<std::string> none;
        ArticlePrintout probe("probe", "", none, font, 96);
        probe.setPrintParams(printer.device(), printer.device().pageRect(QPrinter::DevicePixel).size().toSize());
        return probe.linesPerPage();
    }
    bool print(const std::string& heading, const Collection<std::string>& lines, const LogFont& font)
    {
        ArticlePrintout printout("Corvane - (News)", heading, lines, font, 96);
        return printer.print(nullptr, printout);
    }

    TempDir dir;
    std::string pdf = dir.file("article.pdf");
    Printer printer;
};

// The page breaks around a full page: the heading counts as a line.
TEST_F(ArticlePrintoutTest, BreaksPagesAfterAFullPageWithTheHeadingFirst)
{
    const LogFont font = testFont("DejaVu Sans Mono", -16);
    const int perPage = linesPerPage(font);
    ASSERT_GT(perPage, 10);
    struct Row {
        int articleLines;
        int pages;
        int lastPageLines;
    };
    for (Row row : { Row { perPage - 1, 1, perPage }, Row { perPage, 2, 1 }, Row { 2 * perPage - 1, 2, perPage },
             Row { 2 * perPage, 3, 1 }, Row { 1, 1, 2 } }) {
        SCOPED_TRACE("article lines " + std::to_string(row.articleLines));
        std::vector<std::string> texts;
        for (int i = 1; i <= row.articleLines; ++i)
            texts.push_back(numbered(i));
        const Collection<std::string> lines = collectionOf(texts);
        // The page range the print dialog offers.
        ArticlePrintout offered("Corvane - (News)", "Newsgroup: misc.test Article: 17", lines, font, 96);
        offered.setPrintParams(printer.device(), printer.device().pageRect(QPrinter::DevicePixel).size().toSize());
        EXPECT_EQ(offered.pageCount(), row.pages);
        ASSERT_TRUE(print("Newsgroup: misc.test Article: 17", lines, font));

        EXPECT_EQ(pdfPageCount(pdf), row.pages);
        const std::vector<std::vector<std::string>> pages = pdfPageLines(pdf);
        ASSERT_EQ(int(pages.size()), row.pages);
        texts.insert(texts.begin(), "Newsgroup: misc.test Article: 17");
        for (int p = 0; p < row.pages; ++p) {
            const auto from = texts.begin() + p * perPage;
            const auto to = texts.begin() + std::min<int>(int(texts.size()), (p + 1) * perPage);
            EXPECT_EQ(pages[size_t(p)], std::vector<std::string>(from, to)) << "page " << p + 1;
        }
        EXPECT_EQ(int(pages.back().size()), row.lastPageLines);
    }

    // A full page is full: one more line would not have fitted between the
    // margins, and the last one printed is inside the bottom margin.
    std::vector<std::string> texts;
    for (int i = 1; i < perPage; ++i)
        texts.push_back(numbered(i));
    ASSERT_TRUE(print("Heading", collectionOf(texts), font));
    const std::vector<PdfPage> pages = pdfWords(pdf);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<double> tops;
    for (const PdfWord& word : pages[0].words)
        if (word.text == "Line")
            tops.push_back(word.yMin);
    ASSERT_EQ(int(tops.size()), perPage - 1);
    const double pitch = (tops.back() - tops.front()) / double(tops.size() - 1);
    EXPECT_GT(pitch * (perPage + 1), pages[0].height - 2 * Margin);
    for (const PdfWord& word : pages[0].words) {
        EXPECT_GE(word.yMin, Margin - Slack) << word.text;
        EXPECT_LE(word.yMax, pages[0].height - Margin + Slack) << word.text;
    }
}

// Lines wider than the page: every character printed, in order, and every
// word inside the left and right margins.
TEST_F(ArticlePrintoutTest, BreaksWideLinesInsideTheMargins)
{
    std::string words, longWord, blanks = "x" + std::string(150, ' '), tabs, umlauts;
    for (int i = 1; i <= 120; ++i)
        words += "w" + std::to_string(1000 + i) + " ";
    for (int i = 0; i < 250; ++i)
        longWord += char('a' + i % 26);
    for (int i = 0; i < 40; ++i)
        blanks += "word" + std::to_string(i) + " ";
    for (int i = 0; i < 30; ++i)
        tabs += "col" + std::to_string(i) + "\t";
    for (int i = 0; i < 50; ++i)
        umlauts += "Grüße\xBB ";
    struct Row {
        const char* name;
        LogFont font;
        std::string line;
    };
    const LogFont mono = testFont("DejaVu Sans Mono", -16), sans = testFont("DejaVu Sans", -21);
    for (const Row& row : { Row { "words", sans, words }, Row { "one long word", mono, longWord },
             Row { "one long word, wider font", sans, longWord }, Row { "a run of blanks", mono, blanks },
             Row { "tabs", mono, tabs }, Row { "UTF-8 and Windows-1252", sans, umlauts } }) {
        SCOPED_TRACE(row.name);
        const Collection<std::string> lines = collectionOf({ "Before", row.line, "After" });
        ASSERT_TRUE(print("Heading", lines, row.font));
        const std::vector<PdfPage> pages = pdfWords(pdf);
        ASSERT_FALSE(pages.empty());
        std::string printed;
        for (const PdfPage& page : pages) {
            for (const PdfWord& word : page.words) {
                EXPECT_GE(word.xMin, Margin - Slack) << word.text;
                EXPECT_LE(word.xMax, page.width - Margin + Slack) << word.text;
                printed += word.text;
            }
        }
        const std::string expected = bytesFromDisplay(displayText(expandTabs(row.line)));
        EXPECT_EQ(printed, "Heading" + std::string("Before") + withoutBlanks(expected) + "After");
        // The wide line took more than one printed line.
        EXPECT_GT(pdfPageLines(pdf).front().size(), 4u);
    }
}

// The viewer font's size is kept on paper: 16 pixels on a 96-dpi screen
// print as 12-point text whatever the printer's resolution.
TEST_F(ArticlePrintoutTest, KeepsTheFontSizeAtEveryPrinterResolution)
{
    const Collection<std::string> lines = collectionOf({ "Measured", "Measured" });
    std::vector<double> heights, pitches;
    for (int resolution : { 150, 300, 600, 1200 }) {
        SCOPED_TRACE(resolution);
        printer.device().setResolution(resolution);
        ASSERT_TRUE(print("Measured", lines, testFont("DejaVu Sans", -16)));
        const std::vector<PdfPage> pages = pdfWords(pdf);
        ASSERT_EQ(pages.size(), 1u);
        ASSERT_EQ(pages[0].words.size(), 3u);
        heights.push_back(pages[0].words[0].yMax - pages[0].words[0].yMin);
        pitches.push_back(pages[0].words[1].yMin - pages[0].words[0].yMin);
    }
    for (size_t i = 1; i < heights.size(); ++i) {
        EXPECT_NEAR(heights[i], heights[0], heights[0] * 0.03);
        EXPECT_NEAR(pitches[i], pitches[0], pitches[0] * 0.03);
    }
    // DejaVu Sans's box is about 1.16 em high: 14 points for 12-point text.
    EXPECT_NEAR(heights[0], 12 * 1.164, 1.0);
}

TEST_F(ArticlePrintoutTest, NamesTheFileAndTheReasonWhenItCannotPrint)
{
    dir.write("plain", "a file, not a directory");
    struct Row {
        std::string path;
        std::string reason;
    };
    for (const Row& row : { Row { dir.file("no/such/dir/out.pdf"), "No such file or directory" },
             Row { dir.file("plain") + "/out.pdf", "Not a directory" } }) {
        SCOPED_TRACE(row.path);
        std::vector<std::string> log;
        QString shown;
        DialogAnswerer answerer(log);
        answerer.answer("Print", [&shown](QWidget* window) {
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                shown = box->text();
                box->accept();
            }
        });
        printer.setOutputFile(row.path);
        EXPECT_FALSE(print("Heading", collectionOf({ "text" }), testFont("DejaVu Sans", -16)));
        EXPECT_EQ(log, std::vector<std::string> { "dialog:Print" });
        EXPECT_EQ(shown.toStdString(), "Unable to print to \"" + row.path + "\": " + row.reason);
    }
}

} // namespace
