/*
 * Draws the lines of an ArticleText in a scrolling pane and lets the user select and copy parts of
 * them. Scroll positions count columns and lines, not pixels; UpdateMetrics works out the size of
 * both units and the page, and applyRanges turns these into scroll bar limits. A selection is an
 * anchor and an end, each a line number and a byte offset. Mouse events and the auto-scroll timer
 * change it through MoveSelection, which marks the affected areas for repainting; painting and
 * copying read it through orderedSelection.
 */
#include "ui/article_viewer.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <string>
#include <vector>

#include "framework/clipboard.h"
#include "framework/text_codec.h"
#include "message/article_text.h"
#include "ui/article_viewer_accessible.h"
#include "ui/viewer_display.h"

namespace {

// Larger clipboard selections are cut after the line that passes this size.
constexpr int ClipboardLimit = 65280;
// Columns covered when a whole line's highlighting may change.
constexpr int FullLineColumns = 255;
// In milliseconds: about 20 steps a second while a button is held.
constexpr int AutoScrollInterval = 50;

// The sequence length a lead byte announces, or 0 for ASCII, continuation bytes and values that
// can start no valid sequence.
size_t utf8Length(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// Offsets are bytes, with from <= to <= the line's size. A cut inside a character would spoil the
// decoding of both halves, so callers pass offsets through characterStart first.
QString decoded(std::string_view line, int from, int to)
{
    return displayText(line.substr(size_t(from), size_t(to - from)));
}

} // namespace

// Moves a byte offset back to the start of the character it falls in. In 61 C3 A9 62, offset 2
// lies on A9 and gives 1, while 3 stays 3. Offsets outside the line give 0 or its size.
int characterStart(std::string_view line, int n)
{
    if (n <= 0)
        return 0;
    if (size_t(n) >= line.size())
        return int(line.size());
    auto byte = [&](int i) { return static_cast<unsigned char>(line[size_t(i)]); };
    if ((byte(n) & 0xC0) != 0x80)
        return n;
    // A sequence has at most four bytes, so its lead byte is at most three back. The first byte
    // found that is no continuation byte settles the matter.
    for (int k = 1; k <= 3 && n - k >= 0; ++k) {
        int start = n - k;
        if ((byte(start) & 0xC0) == 0x80)
            continue;
        size_t length = utf8Length(byte(start));
        // The codec decides what a valid sequence is: one code point back.
        if (length > size_t(k) && size_t(start) + length <= line.size()
            && displayText(line.substr(size_t(start), length)).toUcs4().size() == 1)
            return start;
        break;
    }
    // A stray continuation byte counts as a character of its own: in C3 A9 A9, offset 2 finds C3,
    // whose two bytes do not reach it, and stays 2.
    return n;
}

int widestLine(const ArticleText& lines, const QFont& font)
{
    // Laying out every line of a long article is slow. Each line is first
    // estimated from the advances of its characters one by one; then lines are
    // laid out from the widest estimate down until the estimates fall clearly
    // below the widest width found (kerning and shaping change a line's width
    // by far less than the margin).
    QFontMetrics metrics(font);
    // ASCII advances are measured once, so estimating an ASCII line takes only additions.
    int advance[128];
    for (int c = 0; c < 128; ++c)
        advance[c] = metrics.horizontalAdvance(QChar(c));
    auto estimate = [&](const std::string& line) {
        int width = 0;
        for (unsigned char c : line) {
            // One high byte is enough to have the whole line laid out, as the table covers ASCII
            // only.
            if (c >= 0x80)
                return metrics.horizontalAdvance(displayText(line));
            width += advance[c];
        }
        return width;
    };
    std::vector<std::pair<int, int>> estimates; // estimate, line index
    estimates.reserve(size_t(lines.count()));
    for (int i = 0; i < lines.count(); ++i) {
        const std::string& line = lines.line(i);
        if (!line.empty())
            estimates.emplace_back(estimate(line), i);
    }
    // Widest estimate first: the early exit below relies on this order, since no later line can
    // have a larger estimate.
    std::sort(estimates.begin(), estimates.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    int widest = 0;
    for (const auto& [guess, index] : estimates) {
        // With widest at 1000, an estimate of 979 is still laid out (979 + 19 + 2 = 1000), and 978
        // ends the loop.
        if (guess + guess / 50 + 2 < widest)
            break;
        widest = std::max(widest, metrics.horizontalAdvance(displayText(lines.line(index))));
    }
    return widest;
}

// The static initialiser runs the accessibility install once, with the first viewer, however many
// are created.
ArticleViewer::ArticleViewer(QWidget* parent, MessageTable* owner, int controlId)
    : QAbstractScrollArea(parent)
    , Control(owner, controlId)
{
    // The viewer draws its text itself; assistive technology gets it from
    // an interface of its own.
    static const bool accessible = (ArticleViewerAccessible::install(), true);
    (void)accessible;
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    m_autoScroll.setInterval(AutoScrollInterval);
    connect(&m_autoScroll, &QTimer::timeout, this, &ArticleViewer::AutoScroll);
    applyRanges();
}

int ArticleViewer::xPos() const
{
    return horizontalScrollBar()->value();
}

int ArticleViewer::yPos() const
{
    return verticalScrollBar()->value();
}

// Clamps to the current ranges, so callers may ask for more than there is. A changed bar value
// makes Qt call scrollContentsBy, which moves the picture.
void ArticleViewer::scrollTo(int x, int y)
{
    horizontalScrollBar()->setValue(std::clamp(x, 0, m_xRange));
    verticalScrollBar()->setValue(std::clamp(y, 0, m_yRange));
}

void ArticleViewer::scrollBy(int dx, int dy)
{
    scrollTo(xPos() + dx, yPos() + dy);
}

// Qt gives the distances in scroll bar steps, here columns and lines, so they are multiplied up to
// pixels.
void ArticleViewer::scrollContentsBy(int dx, int dy)
{
    // Only the strip that comes into view is painted again.
    viewport()->scroll(dx * m_xUnit, dy * m_yUnit);
}

void ArticleViewer::invalidateRect(const QRect& rect)
{
    viewport()->update(rect);
}

// Keeps the pointer without copying the text, so the object must live as long as it is shown here;
// null leaves the pane blank. The selection is reset directly, since its offsets belong to the
// former text and the whole pane is repainted anyway.
void ArticleViewer::SetLines(ArticleText* lines)
{
    m_lines = lines;
    scrollTo(0, 0);
    Invalidate();
    UpdateMetrics(true);
    m_anchorColumn = m_anchorLine = m_endColumn = m_endLine = 0;
}

// Empties the text object itself, so anyone else holding it sees it empty too.
void ArticleViewer::Clear()
{
    if (m_lines)
        m_lines->clear();
    Invalidate();
}

int ArticleViewer::LineCount() const
{
    return m_lines ? m_lines->count() : 0;
}

void ArticleViewer::Invalidate()
{
    viewport()->update();
}

// Null for no text or an index outside it, so TextWidth and ColumnAt can take line numbers that
// match no line.
const std::string* ArticleViewer::lineAt(int index) const
{
    if (!m_lines || index < 0 || index >= m_lines->count())
        return nullptr;
    return &m_lines->line(index);
}

void ArticleViewer::UpdateMetrics(bool measure)
{
    // The units always come from the viewer font, so switching to the fixed
    // font keeps the line spacing.
    QFontMetrics viewerMetrics(ViewerFont());
    // At least 1, because both units are used as divisors.
    m_xUnit = std::max(1, viewerMetrics.averageCharWidth());
    m_yUnit = std::max(1, viewerMetrics.height());
    // One less than the columns that fit: 799 pixels at 8 per column give 800 / 8 - 1 = 99.
    m_xPage = (viewport()->width() + 1) / m_xUnit - 1;
    m_yPage = (viewport()->height() + 1) / m_yUnit - 1;
    // Measuring lays out text and is slow, so it is done only on request; a resize changes the
    // page but not the width of the lines.
    if (measure && m_lines) {
        const int widest = widestLine(*m_lines, drawingFont());
        // Rounded up to whole columns, so 805 pixels at 8 make 101, and capped to what 16 bits
        // hold.
        m_widthInColumns = int16_t(std::min(32767, (widest + m_xUnit - 1) / m_xUnit));
        m_lineCount = int16_t(m_lines->count());
    }
    applyRanges();
}

void ArticleViewer::applyRanges()
{
    // The last position that still fills the pane: 120 columns with a page value of 99 give 20,
    // showing columns 20 to 119. Text that fits gives 0.
    m_xRange = std::max(0, m_widthInColumns - m_xPage - 1);
    m_yRange = std::max(0, m_lineCount - m_yPage - 1);
    // A page step of at least one, so that Page Down always reaches the end.
    horizontalScrollBar()->setSingleStep(1);
    horizontalScrollBar()->setPageStep(std::max(1, m_xPage));
    horizontalScrollBar()->setRange(0, m_xRange);
    verticalScrollBar()->setSingleStep(1);
    verticalScrollBar()->setPageStep(std::max(1, m_yPage));
    verticalScrollBar()->setRange(0, m_yRange);
}

// Pixel width of the first `count` bytes, laid out as one piece. A count inside a character is
// moved back to its start, and one past the end takes the whole line.
int ArticleViewer::TextWidth(int line, int count) const
{
    const std::string* text = lineAt(line);
    if (!text || count <= 0)
        return 0;
    int end = characterStart(*text, std::min(count, int(text->size())));
    return QFontMetrics(drawingFont()).horizontalAdvance(decoded(*text, 0, end));
}

// The result is a byte offset, rounded up to the next boundary: with characters 10 pixels wide, x
// = 15 gives 2 and x = 10 gives 1. An x beyond the text gives the line's size.
int ArticleViewer::ColumnAt(int line, int x) const
{
    const std::string* text = lineAt(line);
    if (!text || x < 0)
        return 0;
    // TextWidth grows with n, so the smallest n whose width reaches x is
    // found by halving.
    int low = 0, high = int(text->size());
    while (low < high) {
        int middle = (low + high) / 2;
        if (TextWidth(line, middle) >= x)
            high = middle;
        else
            low = middle + 1;
    }
    return characterStart(*text, low);
}

// Dragging up or to the left puts the end before the anchor; painting and copying need the earlier
// position first.
ArticleViewer::Ordered ArticleViewer::orderedSelection() const
{
    if (m_anchorLine < m_endLine || (m_anchorLine == m_endLine && m_anchorColumn <= m_endColumn))
        return { m_anchorLine, m_anchorColumn, m_endLine, m_endColumn };
    return { m_endLine, m_endColumn, m_anchorLine, m_anchorColumn };
}

void ArticleViewer::paintEvent(QPaintEvent* event)
{
    if (!m_lines)
        return;
    const QFont& font = drawingFont();
    QFontMetrics metrics(font);
    QPainter painter(viewport());
    painter.setFont(font);

    const int U = m_xUnit, V = m_yUnit, X = xPos(), Y = yPos();
    const QRect area = event->rect();
    // Turns the exposed pixels into line numbers. The last one is rounded up, so a line showing
    // only in part is painted too.
    int first = std::max(0, area.top() / V + Y);
    int last = std::min(m_lines->count() - 1, (area.top() + area.height() + V - 1) / V + Y);
    const Ordered sel = orderedSelection();
    const QColor text = colourFromValue(ViewerColour());
    const QColor background = windowBackgroundColour();

    for (int i = first; i <= last; ++i) {
        const std::string& line = m_lines->line(i);
        const int L = int(line.size());
        if (L == 0)
            continue;
        // p is the byte offset where the selected part starts and s its length. Both are clamped
        // to the line, as the stored columns may exceed it.
        int p, s;
        if (i > sel.startLine && i < sel.endLine) {
            p = 0, s = L;
        } else if (i == sel.startLine && i == sel.endLine) {
            p = std::clamp(sel.startColumn, 0, L);
            s = std::clamp(sel.endColumn - sel.startColumn, 0, L - p);
        } else if (i == sel.startLine) {
            p = std::clamp(sel.startColumn, 0, L);
            s = L - p;
        } else if (i == sel.endLine) {
            p = 0, s = std::clamp(sel.endColumn, 0, L);
        } else {
            // An empty selection at the end makes the whole line the first, unselected run.
            p = L, s = 0;
        }
        const int cut1 = characterStart(line, p), cut2 = characterStart(line, p + s);
        const int y = V * (i - Y);
        // Half a column of margin, moved left by the columns scrolled away.
        int x = U / 2 - U * X;
        // The parts before, in and after the selection. For "hello world" with bytes 6 to 11
        // selected the bounds are 0, 6, 11, 11, and the empty third run is skipped.
        const int bounds[4] = { 0, cut1, cut2, L };
        for (int run = 0; run < 3; ++run) {
            if (bounds[run + 1] <= bounds[run])
                continue;
            QString part = decoded(line, bounds[run], bounds[run + 1]);
            // Measured over the whole front part of the line, as TextWidth does, so the drawn
            // position agrees with the widths used for mouse positions.
            int runX = x + metrics.horizontalAdvance(decoded(line, 0, bounds[run]));
            int width = metrics.horizontalAdvance(part);
            bool selected = run == 1;
            // Selected text swaps the two colours. Only the width of the text is filled, so empty
            // lines and the space after a line show no highlight.
            painter.fillRect(QRect(runX, y, width, metrics.height()), selected ? text : background);
            painter.setPen(selected ? background : text);
            painter.drawText(runX, y + metrics.ascent(), part);
        }
    }
}

void ArticleViewer::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateMetrics(false);
}

void ArticleViewer::keyPressEvent(QKeyEvent* event)
{
    const bool control = event->modifiers() & Qt::ControlModifier;
    switch (event->key()) {
    case Qt::Key_PageUp:
        // At the top there is nothing left to scroll, so the owner is told and can act on the key.
        if (yPos() > 0)
            scrollBy(0, -std::max(1, m_yPage));
        else
            notifyOwner(PageUpAtTop);
        break;
    case Qt::Key_PageDown:
        // Text that fits the pane has a range of 0, so the first Page Down already goes to the
        // owner.
        if (yPos() < m_yRange)
            scrollBy(0, std::max(1, m_yPage));
        else
            notifyOwner(PageDownAtEnd);
        break;
    case Qt::Key_Home:
        if (control)
            scrollTo(xPos(), 0);
        else
            scrollTo(0, yPos());
        break;
    case Qt::Key_End:
        if (control)
            scrollTo(xPos(), m_yRange);
        else
            scrollTo(m_xRange, yPos());
        break;
    case Qt::Key_Left:
        scrollBy(-1, 0);
        break;
    case Qt::Key_Right:
        scrollBy(1, 0);
        break;
    case Qt::Key_Up:
        scrollBy(0, -1);
        break;
    case Qt::Key_Down:
        scrollBy(0, 1);
        break;
    default:
        // Leaves before the accept below, so the base class decides what becomes of the key.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Starts a drag with the left or right button. Further presses are ignored until that button is
// released. The left button starts a new, empty selection; the right one leaves the selection
// alone and only scrolls.
void ArticleViewer::mousePressEvent(QMouseEvent* event)
{
    if (m_heldButton != Qt::NoButton)
        return;
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        int line = lineUnder(point.y());
        // ColumnAt rounds up, so half an average column is taken off to bring the press to the
        // nearer boundary.
        int column = ColumnAt(line, point.x() - drawOrigin() - m_xUnit / 2);
        MoveSelection(column, line, column, line);
    } else if (event->button() != Qt::RightButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Qt holds the pointer grab for the pane until the button is released.
    m_heldButton = event->button();
    // Stored before the timer starts, because AutoScroll works from this position without a mouse
    // event of its own.
    m_pointer = point;
    m_autoScroll.start();
    event->accept();
}

void ArticleViewer::mouseMoveEvent(QMouseEvent* event)
{
    if (m_heldButton == Qt::NoButton) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    m_pointer = event->position().toPoint();
    if (m_heldButton == Qt::LeftButton)
        dragTo(m_pointer);
    event->accept();
}

void ArticleViewer::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button does not end the drag.
    if (event->button() != m_heldButton || m_heldButton == Qt::NoButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_pointer = event->position().toPoint();
    // Brings the selection's end to the point of release, which may differ from the last move.
    if (m_heldButton == Qt::LeftButton)
        dragTo(m_pointer);
    m_heldButton = Qt::NoButton;
    m_autoScroll.stop();
    event->accept();
}

// The anchor stays where the press put it; only the end follows the pointer.
void ArticleViewer::dragTo(const QPoint& point)
{
    int line = lineUnder(point.y());
    int column = ColumnAt(line, point.x() - drawOrigin());
    MoveSelection(m_anchorColumn, m_anchorLine, column, line);
}

void ArticleViewer::AutoScroll()
{
    if (m_heldButton == Qt::NoButton)
        return;
    const QRect client = viewport()->rect();
    int dx = 0, dy = 0;
    // Faster the further the pointer is outside, at most a page per step.
    if (m_pointer.x() < client.left())
        dx = -std::clamp((client.left() - m_pointer.x()) / m_xUnit, 1, std::max(1, m_xPage));
    else if (m_pointer.x() > client.right())
        dx = std::clamp((m_pointer.x() - client.right()) / m_xUnit, 1, std::max(1, m_xPage));
    if (m_pointer.y() < client.top())
        dy = -std::clamp((client.top() - m_pointer.y()) / m_yUnit, 1, std::max(1, m_yPage));
    else if (m_pointer.y() > client.bottom())
        dy = std::clamp((m_pointer.y() - client.bottom()) / m_yUnit, 1, std::max(1, m_yPage));
    // The pointer is inside the pane: nothing to scroll.
    if (dx == 0 && dy == 0)
        return;
    scrollBy(dx, dy);
    // The pointer may be still while the text moves under it, so the end is worked out again from
    // the same point. This lets a selection grow beyond the pane.
    if (m_heldButton == Qt::LeftButton)
        dragTo(m_pointer);
}

// Either end may move. The old values are kept first, because the areas to repaint lie between the
// old and the new position of each end.
void ArticleViewer::MoveSelection(int anchorColumn, int anchorLine, int endColumn, int endLine)
{
    const int oldAnchorColumn = m_anchorColumn, oldAnchorLine = m_anchorLine;
    const int oldEndColumn = m_endColumn, oldEndLine = m_endLine;
    m_anchorColumn = int16_t(anchorColumn);
    m_anchorLine = int16_t(anchorLine);
    m_endColumn = int16_t(endColumn);
    m_endLine = int16_t(endLine);

    invalidateLineSpan(oldAnchorLine, m_anchorLine, m_anchorColumn);
    invalidateLineSpan(oldEndLine, m_endLine, m_endColumn);
    if (oldAnchorColumn != m_anchorColumn)
        invalidateColumnStrip(m_anchorLine, oldAnchorColumn, m_anchorColumn);
    if (oldEndColumn != m_endColumn)
        invalidateColumnStrip(m_endLine, oldEndColumn, m_endColumn);
}

void ArticleViewer::invalidateLineSpan(int oldLine, int newLine, int column)
{
    if (oldLine == newLine)
        return;
    const int height = column != 0 ? 2 * m_yUnit : m_yUnit;
    const int Y = yPos();
    const int visibleFirst = Y - 2, visibleLast = Y + m_yPage + 2;
    // Limited to the visible lines and two on each side, so a jump across a long article costs no
    // more than a short one.
    for (int line = std::max(std::min(oldLine, newLine), visibleFirst);
         line <= std::min(std::max(oldLine, newLine), visibleLast); ++line)
        invalidateRect(QRect(0, m_yUnit * (line - Y), FullLineColumns * m_xUnit, height));
}

void ArticleViewer::invalidateColumnStrip(int line, int oldColumn, int newColumn)
{
    // Reaches one offset past the old end: going from 5 to 9 covers 4 to 9, and from 9 to 5 covers
    // 5 to 10.
    int from, to;
    if (oldColumn < newColumn)
        from = std::max(0, oldColumn - 1), to = newColumn;
    else
        from = newColumn, to = oldColumn + 1;
    const int origin = drawOrigin();
    const int left = origin + TextWidth(line, from);
    const int right = origin + TextWidth(line, to);
    // At least one character wide, so a change past the line's end is seen.
    invalidateRect(QRect(left, m_yUnit * (line - yPos()), std::max(right - left, m_xUnit), m_yUnit));
}

void ArticleViewer::CopySelection()
{
    if (!m_lines)
        return;
    const Ordered sel = orderedSelection();
    const int startLine = std::max(0, sel.startLine);
    const int endLine = std::min(m_lines->count() - 1, sel.endLine);
    // The selected byte range of line i: lines between the two ends are taken whole, the first
    // from its start column and the last up to its end column.
    auto span = [&](int i, const std::string& line, int& from, int& to) {
        const int L = int(line.size());
        // A selection end beyond the lines takes its line whole.
        from = (i == sel.startLine) ? std::clamp(sel.startColumn, 0, L) : 0;
        to = (i == sel.endLine) ? std::clamp(sel.endColumn, 0, L) : L;
        // Keeps the length from going negative, which would become a huge size_t in append.
        to = std::max(to, from);
    };

    // One pass measures, the same pass again fills: the tests come before
    // each addition, so the total may pass the limit by one line and its end.
    auto pass = [&](std::string* out) {
        int total = 0;
        for (int i = startLine; i <= endLine && total < ClipboardLimit; ++i) {
            const std::string& line = m_lines->line(i);
            int from, to;
            span(i, line, from, to);
            total += to - from;
            if (out)
                out->append(line, size_t(from), size_t(to - from));
            // The line end counts as two bytes and follows the last line too, so selecting "abc"
            // within one line copies five bytes.
            if (total < ClipboardLimit) {
                total += 2;
                if (out)
                    *out += "\r\n";
            }
        }
        return total;
    };
    const int total = pass(nullptr);
    // Zero means no line was taken, as with an empty text; the clipboard then keeps what it had.
    if (total == 0)
        return;
    std::string block;
    // The measured size lets the second pass fill the block without reallocating.
    block.reserve(size_t(total) + 1);
    pass(&block);
    setClipboardText(block);
}
