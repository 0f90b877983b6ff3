/*
 * Moves text between the program's byte strings and the system clipboard, converting in both
 * directions.
 */
#include "framework/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "framework/text_codec.h"

void setClipboardText(std::string_view text)
{
    QGuiApplication::clipboard()->setText(displayText(text));
}

std::string clipboardText()
{
    return bytesFromDisplay(QGuiApplication::clipboard()->text());
}
