#pragma once
// Push buttons and check boxes; a click notifies the owner with Notify::Clicked.
#include <QCheckBox>
#include <QPushButton>
#include <string_view>

#include "framework/control.h"

class PushButton : public QPushButton, public Control {
    Q_OBJECT
public:
    PushButton(QWidget* parent, MessageTable* owner, int id, std::string_view text, bool isDefault = false);
};

class CheckBox : public QCheckBox, public Control {
    Q_OBJECT
public:
    CheckBox(QWidget* parent, MessageTable* owner, int id, std::string_view text);
};
