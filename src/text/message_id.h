#pragma once
// The shape of a message identifier, for every place that takes one from
// outside (a link, an article being answered) and puts it into a command or
// a header line.
#include <string_view>

// "<left@right>": both parts non-empty, one '@' at least, and no blank,
// control character or further angle bracket anywhere, so the identifier
// can never end a command line or start another.
bool isMessageId(std::string_view text);
