#pragma once
// The one adapter between the program's byte strings and Qt's display text.
#include <QString>
#include <string>
#include <string_view>

// A valid UTF-8 sequence shows as UTF-8, any other byte as Windows-1252, so
// old 8-bit texts (the read mark 187 shows as ») and UTF-8 texts both read.
QString displayText(std::string_view bytes);
// Typed text goes back as UTF-8.
std::string bytesFromDisplay(const QString& text);
// Bytes cut to at most `limit`, never inside a UTF-8 sequence (a cut one
// would show as Windows-1252 characters).
std::string cutUtf8(std::string bytes, size_t limit);
