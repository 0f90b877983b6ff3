#pragma once
// The lines of an entity GMime wrote out, as the mail and post writers send
// them: cut at LF, with a CR before it dropped.
#include <string>
#include <string_view>
#include <vector>

std::vector<std::string> outputLines(std::string_view text);
