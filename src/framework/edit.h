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
    // textLimit: the most bytes the control takes (0: 255).
    Edit(QWidget* parent, MessageTable* owner, int id, Kind kind = OneLine, int textLimit = 0);

    void setText(std::string_view text);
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
