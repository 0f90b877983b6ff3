/*
 * Breaks long lines of plain text and carries each rest into the lines below. breakLongLines
 * visits the lines a change touched, and Breaker breaks each one, joins the rest with the next
 * line and goes on until what is left is short. Each insertion or removal changes the text at
 * once, shifts the caret and the range end, and is recorded in order, so a recorded position holds
 * only after the edits before it.
 */
#include "ui/body_line_break.h"

#include <QTextBoundaryFinder>

int lineBreakPosition(QStringView line, int width)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, line.data(), int(line.size()));
    int count = 0; // characters before `end`
    int end = 0;
    int afterBlank = 0;
    for (int next = int(characters.toNextBoundary()); next > 0; next = int(characters.toNextBoundary())) {
        // Getting here with `width` characters counted proves that there is one more. With width
        // 4, "ab cd" gives 3 (after the blank), "abcde" gives 4 and "abcd" gives 0.
        if (count == width)
            return afterBlank > 0 ? afterBlank : end;
        // Never the first character: a line is not broken to nothing.
        if (count > 0 && next == end + 1 && line.at(end) == QChar(' '))
            afterBlank = next;
        ++count;
        end = next;
    }
    return 0;
}

namespace {

int lineStart(const QString& text, int position)
{
    // lastIndexOf takes -1 as a search from the end of the text, so position 0 must not reach it.
    if (position <= 0)
        return 0;
    int end = int(text.lastIndexOf(QChar('\n'), position - 1));
    return end < 0 ? 0 : end + 1;
}

int lineLength(const QString& text, int start)
{
    int end = int(text.indexOf(QChar('\n'), start));
    return (end < 0 ? int(text.size()) : end) - start;
}

class Breaker {
public:
    Breaker(QString& text, int& caret, int& rangeEnd)
        : m_text(text)
        , m_caret(caret)
        , m_rangeEnd(rangeEnd)
    {
    }

    // The line that begins at `start`, broken until its rest is short.
    void breakLine(int start)
    {
        int current = start;
        // Fewer UTF-16 units than the length are fewer characters, too.
        while (lineLength(m_text, current) >= BodyBreakLength) {
            const int breakAt
                = lineBreakPosition(QStringView(m_text).mid(current, lineLength(m_text, current)), BodyBreakLength - 1);
            // 80 or more UTF-16 units can still be fewer than 80 characters, as with emoji; such a
            // line stays whole.
            if (breakAt == 0)
                break;
            insertLineEnd(current + breakAt);
            const int rest = current + breakAt + 1;
            const int restEnd = rest + lineLength(m_text, rest);
            // Not the last line, and the line below is not a paragraph end:
            // it joins the rest with nothing put between them.
            if (restEnd < m_text.size() && restEnd + 1 < m_text.size() && m_text.at(restEnd + 1) != QChar('\n'))
                removeLineEnd(restEnd);
            current = rest;
        }
    }

    std::vector<BodyLineEdit> edits;

private:
    void insertLineEnd(int position)
    {
        m_text.insert(position, QChar('\n'));
        // A caret right at the break moves to the new line with the text behind it.
        if (position <= m_caret)
            ++m_caret;
        if (position <= m_rangeEnd)
            ++m_rangeEnd;
        edits.push_back({ BodyLineEdit::InsertLineEnd, position });
    }
    void removeLineEnd(int position)
    {
        m_text.remove(position, 1);
        if (position < m_caret)
            --m_caret;
        if (position < m_rangeEnd)
            --m_rangeEnd;
        edits.push_back({ BodyLineEdit::RemoveLineEnd, position });
    }

    QString& m_text;
    int& m_caret;
    int& m_rangeEnd;
};

} // namespace

std::vector<BodyLineEdit> breakLongLines(QString& text, int from, int to, int& caret)
{
    from = qBound(0, from, int(text.size()));
    int rangeEnd = qBound(from, to, int(text.size()));
    Breaker breaker(text, caret, rangeEnd);
    int start = lineStart(text, from);
    // rangeEnd is shared with the breaker and moves with its edits, so the loop still covers the
    // changed range after the text has grown or shrunk.
    while (start <= rangeEnd && start <= text.size()) {
        breaker.breakLine(start);
        const int length = lineLength(text, start);
        if (start + length >= text.size())
            break;
        start += length + 1;
    }
    return std::move(breaker.edits);
}
