#pragma once
// The media type of a file the user attaches, judged from its content by
// libmagic, as "type/subtype".
#include <string>
#include <string_view>

// "application/octet-stream" when libmagic cannot tell.
std::string mediaTypeOf(std::string_view content);
