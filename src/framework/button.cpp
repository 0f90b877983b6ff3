/*
 * Turns Qt's clicks on buttons and check boxes into owner notifications.
 */
#include "framework/button.h"

#include "framework/message_table.h"
#include "framework/text_codec.h"

PushButton::PushButton(QWidget* parent, MessageTable* owner, int id, std::string_view text, bool isDefault)
    : QPushButton(displayText(text), parent)
    , Control(owner, id)
{
    setDefault(isDefault);
    // Qt makes buttons in a dialog auto-default, so a focused one would otherwise take Enter from
    // the default button.
    setAutoDefault(isDefault);
    connect(this, &QPushButton::clicked, this, [this] { notifyOwner(Notify::Clicked); });
}

CheckBox::CheckBox(QWidget* parent, MessageTable* owner, int id, std::string_view text)
    : QCheckBox(displayText(text), parent)
    , Control(owner, id)
{
    connect(this, &QCheckBox::clicked, this, [this] { notifyOwner(Notify::Clicked); });
}
