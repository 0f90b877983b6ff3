/*
 * Gathers written text in m_partial and shows it by finished lines in one window. Closing deletes
 * that window, which nulls the QPointer g_window, so the next write opens a new one.
 */
#include "framework/text_window.h"

#include <QFontDatabase>
#include <QPointer>

#include "framework/screen_area.h"
#include "framework/text_codec.h"

namespace {
QPointer<TextWindow> g_window;
std::string g_caption = "corvane";
} // namespace

TextWindow::TextWindow()
{
    setReadOnly(true);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Beyond this many lines the oldest are dropped.
    setMaximumBlockCount(10000);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setWindowTitle(displayText(g_caption));
    resize(640, 400);
}

void TextWindow::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    keepOnScreen(*this);
}

// An open window keeps its title until markInactive builds a new one from this caption.
void TextWindow::setCaption(std::string caption)
{
    g_caption = std::move(caption);
}

void TextWindow::write(std::string_view text)
{
    if (!g_window) {
        g_window = new TextWindow;
        g_window->setAttribute(Qt::WA_DeleteOnClose);
        g_window->show();
    }
    TextWindow& window = *g_window;
    window.m_partial.append(text);
    size_t end;
    // A line may come in parts: "ab" shows nothing yet, then "c\r\n" shows "abc".
    while ((end = window.m_partial.find('\n')) != std::string::npos) {
        std::string line = window.m_partial.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        window.appendPlainText(displayText(line));
        window.m_partial.erase(0, end + 1);
    }
}

TextWindow* TextWindow::opened()
{
    return g_window;
}

void TextWindow::markInactive()
{
    // Last output without a closing newline would otherwise never show.
    if (!m_partial.empty()) {
        appendPlainText(displayText(m_partial));
        m_partial.clear();
    }
    setWindowTitle(displayText("(Inactive " + g_caption + ")"));
}
