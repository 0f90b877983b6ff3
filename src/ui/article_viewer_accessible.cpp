/*
 * Presents the article pane to assistive technology as one text document. The factory installed
 * with Qt makes the interface for a pane, and the text, selection and cursor queries are then
 * answered from the pane's current lines. The pane counts positions as a line and a byte column,
 * while the text interface counts UTF-16 units in the joined text, and offsetOf translates from
 * the first to the second. Nothing is cached here, so each answer matches the lines shown at that
 * moment.
 */
#include "ui/article_viewer_accessible.h"

#include <QAccessible>
#include <algorithm>
#include <string>

#include "framework/text_codec.h"
#include "message/article_text.h"
#include "ui/article_viewer.h"

namespace {

QAccessibleInterface* accessibleFor(const QString& className, QObject* object)
{
    if (className == QLatin1String("ArticleViewer")) {
        if (auto* viewer = qobject_cast<ArticleViewer*>(object))
            return new ArticleViewerAccessible(viewer);
    }
    // Null lets Qt go on to other factories for the classes not handled here.
    return nullptr;
}

} // namespace

ArticleViewerAccessible::ArticleViewerAccessible(ArticleViewer* viewer)
    : QAccessibleWidget(viewer, QAccessible::Document)
{
}

void ArticleViewerAccessible::install()
{
    QAccessible::installFactory(accessibleFor);
}

ArticleViewer* ArticleViewerAccessible::viewer() const
{
    return static_cast<ArticleViewer*>(widget());
}

void* ArticleViewerAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The text interface is a second base class with its own address inside the object, so the
    // cast must come before the conversion to void*.
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString ArticleViewerAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return wholeText();
    if (kind == QAccessible::Name)
        return QStringLiteral("Article");
    return QAccessibleWidget::text(kind);
}

QString ArticleViewerAccessible::wholeText() const
{
    const ArticleText* lines = viewer()->shownLines();
    QString text;
    if (!lines)
        return text;
    for (int i = 0; i < lines->count(); ++i) {
        if (i > 0)
            text += QLatin1Char('\n');
        text += displayText(lines->line(i));
    }
    return text;
}

int ArticleViewerAccessible::offsetOf(int line, int byteColumn) const
{
    const ArticleText* lines = viewer()->shownLines();
    if (!lines || lines->count() == 0)
        return 0;
    line = std::clamp(line, 0, lines->count() - 1);
    int offset = 0;
    for (int i = 0; i < line; ++i)
        offset += int(displayText(lines->line(i)).size()) + 1;
    const std::string& shown = lines->line(line);
    // Only the bytes before the column are converted, because a multi-byte character takes fewer
    // units once displayed.
    const size_t bytes = size_t(std::clamp(byteColumn, 0, int(shown.size())));
    return offset + int(displayText(std::string_view(shown).substr(0, bytes)).size());
}

void ArticleViewerAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    const ArticleViewer* v = viewer();
    // A selection dragged backwards has its anchor behind its end, so the two are put in order
    // below.
    const int anchor = offsetOf(v->anchorLine(), v->anchorColumn());
    const int end = offsetOf(v->endLine(), v->endColumn());
    *startOffset = std::min(anchor, end);
    *endOffset = std::max(anchor, end);
}

int ArticleViewerAccessible::selectionCount() const
{
    const ArticleViewer* v = viewer();
    return v->anchorLine() == v->endLine() && v->anchorColumn() == v->endColumn() ? 0 : 1;
}

// The viewer is read-only to assistive technology: its selection is the
// user's, made with the mouse.
void ArticleViewerAccessible::addSelection(int, int) { }
void ArticleViewerAccessible::removeSelection(int) { }
void ArticleViewerAccessible::setSelection(int, int, int) { }
void ArticleViewerAccessible::setCursorPosition(int) { }
void ArticleViewerAccessible::scrollToSubstring(int, int) { }

int ArticleViewerAccessible::cursorPosition() const
{
    const ArticleViewer* v = viewer();
    return offsetOf(v->endLine(), v->endColumn());
}

QString ArticleViewerAccessible::text(int startOffset, int endOffset) const
{
    const QString whole = wholeText();
    startOffset = std::clamp(startOffset, 0, int(whole.size()));
    // A negative end means the end of the text, and an end before the start is raised to the
    // start. In the six characters of "ab" and "cde" joined, 4 to -1 gives "de" and 5 to 2 gives
    // an empty string.
    endOffset = endOffset < 0 ? int(whole.size()) : std::clamp(endOffset, startOffset, int(whole.size()));
    return whole.mid(startOffset, endOffset - startOffset);
}

int ArticleViewerAccessible::characterCount() const
{
    return int(wholeText().size());
}

QRect ArticleViewerAccessible::characterRect(int) const
{
    return QRect();
}

int ArticleViewerAccessible::offsetAtPoint(const QPoint&) const
{
    return -1;
}

QString ArticleViewerAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return QString();
}
