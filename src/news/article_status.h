#pragma once
// The news window's status line for the selected article: its subject,
// author and date, with encoded words decoded (UTF-8). The item keeps the
// bytes the server sent.
#include <string>

#include "news/article_index.h"

// "  subject, by author,  date"
std::string articleStatusText(const ArticleItem& item);
