/*
 * Lays an article out for paper and draws it page by page. setPrintParams has to run first: it
 * makes the printer font, works out margins and lines per page, and has breakLines cut heading and
 * lines into m_pieces, one per printed line. Page counting and drawing then only index into
 * m_pieces, so they hold for the device and page size last set.
 */
#include "ui/article_printout.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>

#include "framework/text_codec.h"
#include "text/textutil.h"
#include "ui/viewer_display.h"

namespace {

// MulDiv: the product divided with rounding, as the window system does it.
int mulDiv(int value, int numerator, int denominator)
{
    if (denominator == 0)
        return value;
    const long long product = (long long)value * numerator;
    // Integer division cuts toward zero, so half the divisor is first added away from zero: 13 *
    // 600 / 96 becomes (7800 + 48) / 96 = 81, and -13 gives -81.
    const long long half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

} // namespace

ArticlePrintout::ArticlePrintout(std::string title, std::string heading, const Collection<std::string>& lines,
    const LogFont& viewerLogFont, int screenPixelsY)
    : Printout(std::move(title))
    , m_heading(std::move(heading))
    , printedLines(lines)
    , printLogFont(viewerLogFont)
    , screenPixelsY(screenPixelsY > 0 ? screenPixelsY : DefaultLogPixelsY)
{
}

ArticlePrintout::~ArticlePrintout() = default;

void ArticlePrintout::setPrintParams(QPaintDevice& device, QSize pageSize)
{
    const int pixelsY = device.logicalDpiY(), pixelsX = device.logicalDpiX();
    // Made once per resolution: a printer chosen in the print dialog may have
    // another one.
    if (!m_printFont || m_fontPixelsY != pixelsY) {
        m_fontPixelsY = pixelsY;
        // A copy is scaled, so printLogFont keeps the screen height from which another resolution
        // starts afresh.
        LogFont scaled = printLogFont;
        scaled.height = int16_t(mulDiv(scaled.height, pixelsY, screenPixelsY));
        m_printFont = fontFromLogFont(scaled);
    }
    topMargin = pixelsY / 2;
    leftMargin = pixelsX / 2;
    const QFontMetricsF metrics(*m_printFont, &device);
    // At least 1, because the next line divides by it.
    m_lineHeight = std::max(1, int(metrics.height() + 0.5));
    m_linesPerPage = std::max(1, (pageSize.height() - 2 * topMargin) / m_lineHeight);
    breakLines(device, std::max(1, pageSize.width() - 2 * leftMargin));
}

void ArticlePrintout::breakLines(QPaintDevice& device, qreal width)
{
    // The setup may run again for another page size, which would otherwise append the text a
    // second time.
    m_pieces.clear();
    const auto add = [&](std::string_view bytes) {
        const QString text = displayText(expandTabs(bytes));
        if (text.isEmpty()) {
            // An empty line keeps its place as an empty piece.
            m_pieces.emplace_back();
            return;
        }
        // Qt's own line breaking, measured in the printer font on the
        // printer: at a blank where one fits, inside a word too long for a
        // line, and never inside a character.
        QTextLayout layout(text, *m_printFont, &device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // The width decides how much text the line takes, so it is set before start and length
            // are read.
            line.setLineWidth(width);
            QString piece = text.mid(line.textStart(), line.textLength());
            // Blanks at the break belong to neither line on paper.
            while (!piece.isEmpty() && piece.back() == u' ')
                piece.chop(1);
            m_pieces.push_back(piece);
        }
        layout.endLayout();
    };
    if (!m_heading.empty())
        add(m_heading);
    for (int i = 0; i < printedLines.count(); ++i)
        add(printedLines.at(i));
}

int ArticlePrintout::pageCount() const
{
    if (m_linesPerPage <= 0)
        return 0;
    // Rounded up: 61 pieces at 60 a page make (61 + 59) / 60 = 2 pages.
    return int((m_pieces.size() + size_t(m_linesPerPage) - 1) / size_t(m_linesPerPage));
}

bool ArticlePrintout::hasPage(int page) const
{
    return page >= 1 && page <= pageCount();
}

void ArticlePrintout::printPage(int page, QPainter& painter)
{
    // Before any setup pageCount is 0, so this test also keeps the unset m_printFont from being
    // read.
    if (!hasPage(page))
        return;
    painter.setFont(*m_printFont);
    painter.setPen(Qt::black);
    firstLine = m_linesPerPage * (page - 1);
    lastLine = std::min(page * m_linesPerPage - 1, int(m_pieces.size()) - 1);
    // drawText places the baseline, so the ascent is added to the top of the row.
    const int ascent = int(QFontMetricsF(*m_printFont, painter.device()).ascent() + 0.5);
    for (int i = firstLine; i <= lastLine; ++i)
        painter.drawText(leftMargin, (i - firstLine) * m_lineHeight + topMargin + ascent, m_pieces[size_t(i)]);
}

bool PrintLines(std::string_view title, std::string_view heading, const Collection<std::string>& lines, QWidget* pane)
{
    ArticlePrintout printout(std::string(title), std::string(heading), lines, ViewerLogFont(),
        pane ? pane->logicalDpiY() : DefaultLogPixelsY);
    if (Printer* printer = programPrinter())
        return printer->print(pane, printout);
    Printer ownPrinter;
    return ownPrinter.print(pane, printout);
}
