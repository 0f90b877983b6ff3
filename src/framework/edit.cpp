/*
 * Wraps one Qt text field in a widget that reports changes to its owner. The constructor creates
 * either a QLineEdit or a QPlainTextEdit according to the kind and leaves the other pointer null,
 * and the later methods pick their branch by testing those pointers. Text goes in through
 * displayText and comes out through bytesFromDisplay.
 */
#include "framework/edit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QVBoxLayout>

#include "framework/message_table.h"
#include "framework/text_codec.h"

namespace {

// Qt's line edit takes its mask character from the style.
class MaskStyle : public QProxyStyle {
public:
    explicit MaskStyle(char mask)
        : m_mask(mask)
    {
    }
    int styleHint(
        StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returnData) const override
    {
        // Only the mask character is answered here; other hints go on to the base style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return m_mask;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    char m_mask;
};

} // namespace

Edit::Edit(QWidget* parent, MessageTable* owner, int id, Kind kind, int textLimit)
    : QWidget(parent)
    , Control(owner, id)
    , m_kind(kind)
    , m_textLimit(textLimit > 0 ? textLimit : 255)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (kind == MultiLine) {
        m_multi = new QPlainTextEdit(this);
        layout->addWidget(m_multi);
        setFocusProxy(m_multi);
        connect(m_multi, &QPlainTextEdit::textChanged, this, [this] { notifyOwner(Notify::Change); });
    } else {
        m_line = new QLineEdit(this);
        m_line->setMaxLength(m_textLimit);
        if (kind == Password)
            m_line->setEchoMode(QLineEdit::Password);
        layout->addWidget(m_line);
        setFocusProxy(m_line);
        // textEdited fires only for the user's edits, so setText on a one-line field sends no
        // Change; textChanged, used for the multi-line editor, also fires when the program sets
        // the text.
        connect(m_line, &QLineEdit::textEdited, this, [this] { notifyOwner(Notify::Change); });
    }
    setFocusPolicy(Qt::StrongFocus);
}

void Edit::setText(std::string_view text)
{
    if (m_multi) {
        m_multi->setPlainText(displayText(text));
        return;
    }
    QString shown = displayText(text);
    if (shown.size() > m_textLimit) {
        // The field would cut between the two halves of a surrogate pair.
        qsizetype end = m_textLimit;
        // With limit 5 and four letters followed by an emoji there are 6 units, and the last one
        // kept would be a high surrogate, so end drops to 4.
        if (shown.at(end - 1).isHighSurrogate())
            --end;
        shown.truncate(end);
    }
    m_line->setText(shown);
}

std::string Edit::text() const
{
    return bytesFromDisplay(m_multi ? m_multi->toPlainText() : m_line->text());
}

void Edit::setReadOnly(bool readOnly)
{
    if (m_multi)
        m_multi->setReadOnly(readOnly);
    else
        m_line->setReadOnly(readOnly);
}

bool Edit::isReadOnly() const
{
    return m_multi ? m_multi->isReadOnly() : m_line->isReadOnly();
}

void Edit::setPasswordChar(char mask)
{
    if (!m_line)
        return;
    // The style is the control's child, so it goes with it.
    auto* style = new MaskStyle(mask);
    style->setParent(m_line);
    m_line->setStyle(style);
    m_line->setEchoMode(QLineEdit::Password);
}

bool Edit::isMasked() const
{
    // Goes by the echo mode, so a OneLine field counts as masked after setPasswordChar, while
    // isPassword stays false.
    return m_line && m_line->echoMode() == QLineEdit::Password;
}
