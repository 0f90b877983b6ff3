#include "framework/combo_box.h"

#include <QSignalBlocker>

#include "framework/message_table.h"
#include "framework/text_codec.h"

ComboBox::ComboBox(QWidget* parent, MessageTable* owner, int id)
    : QComboBox(parent)
    , Control(owner, id)
{
    setEditable(false);
    // Only the user's choice notifies; setSelIndex stays quiet.
    connect(this, &QComboBox::activated, this, [this] { notifyOwner(Notify::SelChange); });
}

int ComboBox::addString(std::string_view text)
{
    // The item's data keeps the bytes; the shown text is only their display.
    addItem(displayText(text), QByteArray(text.data(), qsizetype(text.size())));
    return count() - 1;
}

std::string ComboBox::stringAt(int index) const
{
    if (index < 0 || index >= count())
        return {};
    const QByteArray bytes = itemData(index).toByteArray();
    return std::string(bytes.constData(), size_t(bytes.size()));
}

int ComboBox::selIndex() const
{
    const int index = currentIndex();
    return index < 0 ? Error : index;
}

void ComboBox::setSelIndex(int index)
{
    QSignalBlocker quiet(this);
    setCurrentIndex(index >= 0 && index < count() ? index : -1);
}
