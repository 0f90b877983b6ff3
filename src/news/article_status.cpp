/*
 * Decodes subject and author for display; the date goes in as stored.
 */
#include "news/article_status.h"

#include "mime/encoded_words.h"

std::string articleStatusText(const ArticleItem& item)
{
    return "  " + decodeHeaderText(item.subject) + ", by " + decodeHeaderText(item.author) + ",  " + item.date;
}
