#pragma once
// A frozen copy of the NEWS.INI line reader that takes lines piece by piece.
#include <memory>
#include <string>
#include <vector>

#include "news/read_state_file.h"

std::unique_ptr<GroupEntry> referenceReadGroupLine(
    LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports);
