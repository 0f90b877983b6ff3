#pragma once
// A frozen copy of the NEWS.INI line reader that takes lines piece by piece,
// filling the frozen unread set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "news/line_source.h"
#include "reference_article_set.h"

// What the reader made of one line.
struct ReferenceEntry {
    std::string name;
    bool subscribed = false;
    bool hasState = false;
    int32_t readTo = 0;
    ReferenceArticleSet unread;
};

std::unique_ptr<ReferenceEntry> referenceReadGroupLine(
    LineSource& source, bool defaultSubscribed, std::vector<std::string>& reports);
