#pragma once
// The edit control: one-line, multi-line, password (masked) or read-only.
#include <QWidget>
#include <string>
#include <string_view>

#include "framework/control.h"

class QLineEdit;
class QPlainTextEdit;

class Edit : public QWidget, public Control {
    Q_OBJECT
public:
    enum Kind { OneLine, MultiLine, Password };
    // textLimit: the most characters a one-line control takes (0: 255), as
    // the field counts them (a character outside the Basic Multilingual Plane
    // counts two). The text is bytes only on the way in and out, so the limit
    // holds for what is typed and text() gives all of it.
    Edit(QWidget* parent, MessageTable* owner, int id, Kind kind = OneLine, int textLimit = 0);

    // A one-line control keeps the first textLimit characters, never half of one.
    void setText(std::string_view text);
    // The whole text as UTF-8, never cut.
    std::string text() const;
    void setReadOnly(bool readOnly);
    bool isReadOnly() const;
    bool isPassword() const { return m_kind == Password; }
    // A one-line control from here on shows every character as `mask`
    // (EM_SETPASSWORDCHAR); the text itself is unchanged.
    void setPasswordChar(char mask);
    bool isMasked() const;
    // The editor of a multi-line control (nullptr for one line), for owners
    // that work on its lines and caret.
    QPlainTextEdit* multiLineEditor() const { return m_multi; }

private:
    Kind m_kind;
    int m_textLimit;
    QLineEdit* m_line = nullptr; // child, owned by Qt
    QPlainTextEdit* m_multi = nullptr; // child, owned by Qt
};
