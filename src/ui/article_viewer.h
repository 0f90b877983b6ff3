#pragma once
// The read-only text pane of the reader windows. It shows the lines it is
// handed (an article or a mail message), scrolls them by character columns
// and lines, lets the user select text with the mouse and copies the
// selection to the clipboard. It never changes the lines, except that Clear
// empties them.
#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>
#include <QTimer>
#include <cstdint>
#include <string_view>

#include "framework/control.h"

class ArticleText;

class ArticleViewer : public QAbstractScrollArea, public Control {
    Q_OBJECT
public:
    // Codes sent to the parent with the pane's control id.
    static constexpr int PageDownAtEnd = 1001;
    static constexpr int PageUpAtTop = 1002;

    // Notifications go to `owner` (the reader window) with `controlId`.
    ArticleViewer(QWidget* parent, MessageTable* owner, int controlId);
    // The shown lines are not destroyed: they belong to the session or the
    // mail window.
    ~ArticleViewer() override = default;

    // `lines` must outlive its use here, until the next SetLines.
    void SetLines(ArticleText* lines);
    // The lines shown, or none.
    const ArticleText* shownLines() const { return m_lines; }
    void Clear();
    int LineCount() const;
    void Invalidate();
    void UpdateMetrics(bool measure);
    void CopySelection();
    int TextWidth(int line, int count) const;
    int ColumnAt(int line, int x) const;
    void MoveSelection(int anchorColumn, int anchorLine, int endColumn, int endLine);

    // The scroller, in units of the viewer font's average character width and
    // height.
    int xUnit() const { return m_xUnit; }
    int yUnit() const { return m_yUnit; }
    int xPage() const { return m_xPage; }
    int yPage() const { return m_yPage; }
    int xRange() const { return m_xRange; }
    int yRange() const { return m_yRange; }
    int xPos() const;
    int yPos() const;
    void scrollTo(int x, int y);
    void scrollBy(int dx, int dy);
    int widthInColumns() const { return m_widthInColumns; }
    int measuredLineCount() const { return m_lineCount; }

    int anchorColumn() const { return m_anchorColumn; }
    int anchorLine() const { return m_anchorLine; }
    int endColumn() const { return m_endColumn; }
    int endLine() const { return m_endLine; }

    // One step of automatic scrolling towards the pointer while a button is
    // held outside the pane; the held-button timer calls it.
    void AutoScroll();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Every partial repaint request goes through here.
    virtual void invalidateRect(const QRect& rect);

private:
    struct Ordered {
        int startLine, startColumn, endLine, endColumn;
    };
    Ordered orderedSelection() const;
    const std::string* lineAt(int index) const;
    int drawOrigin() const { return m_xUnit / 2 - m_xUnit * xPos(); }
    int lineUnder(int y) const { return y / m_yUnit + yPos(); }
    void dragTo(const QPoint& point);
    void invalidateLineSpan(int oldLine, int newLine, int column);
    void invalidateColumnStrip(int line, int oldColumn, int newColumn);
    void applyRanges();

    ArticleText* m_lines = nullptr; // not owned
    int16_t m_widthInColumns = 0;
    int16_t m_lineCount = 0;
    int16_t m_anchorColumn = 0;
    int16_t m_anchorLine = 0;
    int16_t m_endColumn = 0;
    int16_t m_endLine = 0;

    int m_xUnit = 8;
    int m_yUnit = 16;
    int m_xPage = 0;
    int m_yPage = 0;
    int m_xRange = 0;
    int m_yRange = 0;

    Qt::MouseButton m_heldButton = Qt::NoButton;
    QPoint m_pointer; // last pointer position while a button is held
    QTimer m_autoScroll;
};

// The width in pixels of the widest of the lines in `font` (empty lines
// skipped).
int widestLine(const ArticleText& lines, const QFont& font);

// Byte position n of a line moved back to the start of the character it falls
// in (a UTF-8 sequence counts as one character, as it is displayed).
int characterStart(std::string_view line, int n);
