#pragma once
// Printing an article or message: the lines with a heading above them, in the
// viewer font scaled to the printer, half an inch of margin on every side,
// lines too wide for the page broken onto the next printed line, so nothing
// is lost at the right margin.
#include <QFont>
#include <QString>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/printer.h"
#include "platform/collections/collection.h"
#include "settings/viewer_font.h"

class QWidget;

class ArticlePrintout : public Printout {
public:
    // `lines` are not owned and must outlive the printout. The heading is
    // printed as the first line; an empty heading prints nothing of its own.
    // screenPixelsY: the screen's dots per inch, against which the viewer
    // font's pixel height is scaled to the printer.
    ArticlePrintout(std::string title, std::string heading, const Collection<std::string>& lines,
        const LogFont& viewerLogFont, int screenPixelsY);
    ~ArticlePrintout() override;

    void setPrintParams(QPaintDevice& device, QSize pageSize) override;
    int pageCount() const override;
    bool hasPage(int page) const override;
    void printPage(int page, QPainter& painter) override;

    // What the last print-parameter setting worked out, in device units.
    int lineHeight() const { return m_lineHeight; }
    int linesPerPage() const { return m_linesPerPage; }
    const QFont& printFont() const { return *m_printFont; }
    // The printed lines once broken to the page width, heading first.
    const std::vector<QString>& printedPieces() const { return m_pieces; }

private:
    void breakLines(QPaintDevice& device, qreal width);

    std::string m_heading;
    const Collection<std::string>& printedLines; // not owned
    int firstLine = 0, lastLine = 0;
    std::optional<QFont> m_printFont;
    LogFont printLogFont;
    int screenPixelsY;
    int m_fontPixelsY = 0; // the resolution printFont was made for
    int leftMargin = 0, topMargin = 0;
    int m_lineHeight = 0, m_linesPerPage = 0;
    std::vector<QString> m_pieces;
};

// Prints the heading and the lines with the job title on the program's
// printer (a printer of its own for this job when the program has none),
// in the viewer font; `pane` is the parent of the dialogs and gives the
// screen resolution. Failures are reported by the printer. False when
// nothing was printed (cancelled, aborted or failed).
bool PrintLines(std::string_view title, std::string_view heading, const Collection<std::string>& lines, QWidget* pane);
