#pragma once
// What assistive technology (a screen reader over AT-SPI) is told of the
// article viewer, which draws its lines itself: a read-only document whose
// text is the shown lines, one per line, with the user's selection.
#include <QAccessibleWidget>
#include <QString>

class ArticleViewer;

class ArticleViewerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ArticleViewerAccessible(ArticleViewer* viewer);

    // Makes Qt give this interface for every article viewer.
    static void install();

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text kind) const override;

    // QAccessibleTextInterface; offsets count the characters of text().
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ArticleViewer* viewer() const;
    // The shown lines joined by line breaks.
    QString wholeText() const;
    // The offset in wholeText of a byte position of a shown line.
    int offsetOf(int line, int byteColumn) const;
};
