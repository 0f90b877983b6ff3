#pragma once
// An ArticleSet as text ("1-5 7 9-12"), so tests compare sets in one line.
#include <string>

#include "news/article_set.h"

inline std::string runs(const ArticleSet& set)
{
    std::string out;
    set.forEachRun([&out](int32_t first, int32_t last) {
        out += (out.empty() ? "" : " ") + std::to_string(first);
        if (last != first)
            out += "-" + std::to_string(last);
    });
    return out;
}
