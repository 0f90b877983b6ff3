#pragma once
// The eleven headers whose values an ArticleText keeps, for news articles and
// mail messages alike.
#include <string>
#include <string_view>

#include "message/article_text.h"

struct ArticleHeaderName {
    std::string_view name;
    std::string ArticleHeaders::*value;
    // Shown in the short header view: of an article, of a mail message (a
    // message also shows its Reply-To).
    bool shownInArticle;
    bool shownInMessage;
};

// The header a line begins with, the name matched exactly and with its case
// (no name begins another); nothing for any other line.
const ArticleHeaderName* matchArticleHeader(std::string_view line);
