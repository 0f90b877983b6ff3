#include "ui/body_line_break.h"

namespace {

int lineStart(const QString& text, int position)
{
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
        while (lineLength(m_text, current) >= BodyBreakLength) {
            const int length = lineLength(m_text, current);
            // The last blank from the 79th character back, never the first
            // one: it stays at the end of the first part.
            int breakAt = BodyBreakLength - 1;
            for (int k = BodyBreakLength - 2; k > 0 && k < length; --k) {
                if (m_text.at(current + k) == QChar(' ')) {
                    breakAt = k + 1;
                    break;
                }
            }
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
    while (start <= rangeEnd && start <= text.size()) {
        breaker.breakLine(start);
        const int length = lineLength(text, start);
        if (start + length >= text.size())
            break;
        start += length + 1;
    }
    return std::move(breaker.edits);
}
