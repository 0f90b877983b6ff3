/*
 * A label that holds Qt text but takes and returns byte strings, converting through displayText
 * and bytesFromDisplay.
 */
#include "framework/static_text.h"

#include "framework/text_codec.h"

StaticText::StaticText(QWidget* parent, MessageTable* owner, int id, std::string_view text)
    : QLabel(parent)
    , Control(owner, id)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    // Plain format is set beforehand, so markup in the text shows literally.
    setText(text);
}

void StaticText::setText(std::string_view text)
{
    QLabel::setText(displayText(text));
}

std::string StaticText::text() const
{
    return bytesFromDisplay(QLabel::text());
}
