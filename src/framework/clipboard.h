#pragma once
// The clipboard's text.
#include <string>
#include <string_view>

void setClipboardText(std::string_view text);
std::string clipboardText();
