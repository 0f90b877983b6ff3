/*
 * Runs a composition window: it fills and reads the fields, has drafts kept on a timer, breaks
 * long body lines as the user types and writes the body to a file. The body editor reports each
 * change to bodyChanged, which has the breaks worked out on a copy of the text and replays the
 * resulting edits on the document. m_editingBody is set while the code itself changes the body, so
 * that those changes are not broken again. Controls are looked up by id, and a missing one is
 * skipped or read as empty.
 */
#include "ui/compose_dialog.h"

#include <QFocusEvent>
#include <QHideEvent>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "framework/edit.h"
#include "framework/static_text.h"
#include "framework/text_codec.h"
#include "platform/files/host_path.h"
#include "ui/body_line_break.h"
#include "ui/kept_drafts.h"
#include "ui/viewer_display.h"

ComposeDialog::ComposeDialog(QWidget* parent, std::string_view templateName)
    : Dialog(parent, templateName)
{
    // The templates are resizable: thick frame and maximize box.
    const QSize size = this->size();
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(size);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    if (Edit* body = edit(ComposeControl::Body))
        m_body = body->multiLineEditor();
    if (m_body) {
        // Tab leaves the body, as in any dialog; long lines wrap on screen.
        m_body->setTabChangesFocus(true);
        m_body->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        m_body->installEventFilter(this);
        connect(m_body->document(), &QTextDocument::contentsChange, this,
            [this](int position, int removed, int added) { bodyChanged(position, removed, added); });
    }
    // What is typed is kept every few seconds, so a crash loses no more.
    m_draftTimer = new QTimer(this);
    connect(m_draftTimer, &QTimer::timeout, this, [this] {
        if (isVisible())
            keepOpenDraftsNow();
    });
    m_draftTimer->start(draftKeepInterval());
}

void ComposeDialog::hideEvent(QHideEvent* event)
{
    Dialog::hideEvent(event);
    // A hide that comes from the window system, such as minimizing, is spontaneous and does not
    // count as the end of the dialog.
    if (!event->spontaneous() && !m_keepDraftAtEnd)
        keepOpenDraftsNow(this);
}

void ComposeDialog::showStatusText(std::string_view text)
{
    if (StaticText* status = staticText(ComposeControl::Status))
        status->setText(text);
}

void ComposeDialog::setupWindow()
{
    if (m_body)
        m_body->setFont(ViewerFont());
}

void ComposeDialog::SetField(int id, std::string_view text, bool readOnly)
{
    Edit* field = edit(id);
    if (!field)
        return;
    field->setText(text);
    field->setReadOnly(readOnly);
}

std::string ComposeDialog::GetField(int id) const
{
    Edit* field = edit(id);
    return field ? field->text() : std::string();
}

void ComposeDialog::setBody(std::string_view text)
{
    if (!m_body)
        return;
    QString plain = displayText(text);
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // Without the flag, loading the text would run bodyChanged and break the long lines it came
    // with.
    m_editingBody = true;
    m_body->setPlainText(plain);
    m_editingBody = false;
    m_body->moveCursor(QTextCursor::Start);
}

std::vector<std::string> ComposeDialog::bodyLines() const
{
    std::vector<std::string> lines;
    if (!m_body)
        return lines;
    // One block is one hard line; a line wrapped only on screen comes out whole.
    for (QTextBlock block = m_body->document()->begin(); block.isValid(); block = block.next())
        lines.push_back(bytesFromDisplay(block.text()));
    return lines;
}

bool ComposeDialog::writeBodyFile(const std::string& path, std::string* reason) const
{
    // The first failure's reason; a failure that leaves none is still one.
    int error = 0;
    auto failed = [&error] { error = errno != 0 ? errno : EIO; };
    // Cleared so that a value left by earlier calls is not taken for the reason of a failure here.
    errno = 0;
    FILE* file = openPrivateFile(path, "wb");
    if (!file) {
        failed();
    } else {
        for (const std::string& line : bodyLines()) {
            // Every line gets its own CR LF, the last one too, so the body "Hi" becomes 4 bytes.
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size() || std::fwrite("\r\n", 1, 2, file) != 2) {
                failed();
                break;
            }
        }
        // Buffered data may be written only at the close, so the close can be the first step to
        // fail; an earlier error is kept.
        if (std::fclose(file) != 0 && error == 0)
            failed();
    }
    if (error != 0 && reason)
        *reason = std::strerror(error);
    return error == 0;
}

std::string ComposeDialog::statusText() const
{
    StaticText* status = staticText(ComposeControl::Status);
    return status ? status->text() : std::string();
}

void ComposeDialog::closeWindow()
{
    if (canClose())
        endDialog(IDCANCEL);
}

// QDialog turns Escape into a reject, so Escape passes the same canClose check as closeWindow.
void ComposeDialog::reject()
{
    closeWindow();
}

void ComposeDialog::resizeEvent(QResizeEvent* event)
{
    Dialog::resizeEvent(event);
    // Only the body follows the size; the fields and buttons stay.
    if (QWidget* body = control(ComposeControl::Body)) {
        // The body runs from its present top to the bottom edge: with its top at 120, a window 500
        // high gives it 380. A window that ends above the top gives it height 0, not a negative
        // one.
        const int top = body->geometry().top();
        body->setGeometry(0, top, event->size().width(), qMax(0, event->size().height() - top));
    }
}

bool ComposeDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_body) {
        if (event->type() == QEvent::FocusOut) {
            QTextCursor cursor = m_body->textCursor();
            savedSelStart = int16_t(cursor.selectionStart());
            savedSelLength = int16_t(cursor.selectionEnd() - cursor.selectionStart());
        } else if (event->type() == QEvent::FocusIn) {
            // Tabbing in selects the whole body in some dialogs: the caret
            // goes back where it was instead.
            QTextCursor cursor = m_body->textCursor();
            // characterCount includes the final paragraph separator, which is not part of the
            // selectable text.
            const int length = m_body->document()->characterCount() - 1;
            if (cursor.selectionStart() == 0 && cursor.selectionEnd() == length) {
                // The anchor is set first and then the caret, both held within the text, which may
                // have become shorter since the focus left.
                cursor.setPosition(qMin<int>(savedSelStart, length));
                cursor.setPosition(qMin<int>(savedSelStart + savedSelLength, length), QTextCursor::KeepAnchor);
                m_body->setTextCursor(cursor);
            }
        }
    }
    return Dialog::eventFilter(watched, event);
}

void ComposeDialog::bodyChanged(int position, int, int added)
{
    if (m_editingBody || !m_body)
        return;
    QTextDocument* document = m_body->document();
    // Nothing to do unless a line the change touched is long.
    bool longLine = false;
    // The end is inclusive, so a line that begins right behind the inserted text is checked as
    // well.
    for (QTextBlock block = document->findBlock(position); block.isValid() && block.position() <= position + added;
         block = block.next()) {
        // A block's length counts its separator, hence the minus one. It is in UTF-16 units, so a
        // line can pass this test and still be left whole by breakLongLines.
        if (block.length() - 1 >= BodyBreakLength) {
            longLine = true;
            break;
        }
    }
    if (!longLine)
        return;

    // The plain text has one line end for each block separator, so positions in this copy and in
    // the document agree.
    QString text = m_body->toPlainText();
    QTextCursor caret = m_body->textCursor();
    int caretPosition = caret.selectionStart();
    const std::vector<BodyLineEdit> edits = breakLongLines(text, position, position + added, caretPosition);

    m_editingBody = true;
    m_body->setUpdatesEnabled(false);
    QTextCursor cursor(document);
    // One undo step with the change that caused the breaks.
    cursor.joinPreviousEditBlock();
    // The edits must be replayed in the order made: each position refers to the text as the edits
    // before it left it.
    for (const BodyLineEdit& change : edits) {
        cursor.setPosition(change.position);
        if (change.kind == BodyLineEdit::InsertLineEnd) {
            cursor.insertText(QStringLiteral("\n"));
        } else {
            cursor.setPosition(change.position + 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    cursor.endEditBlock();
    // The replay shifts cursors by the document's own rules, so the caret is put explicitly where
    // breakLongLines worked out that it belongs.
    caret.setPosition(caretPosition);
    m_body->setTextCursor(caret);
    m_body->setUpdatesEnabled(true);
    m_editingBody = false;
}
