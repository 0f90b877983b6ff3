#pragma once
// Posting an article: its header made from the settings and the user's
// values, its body and signature from files, sent with POST and kept in the
// post log. The session that owns this part outlives it.
#include <string>

#include "news/post_headers.h"

class NewsSession;

class ArticlePoster {
public:
    explicit ArticlePoster(NewsSession& session);
    ArticlePoster(const ArticlePoster&) = delete;
    ArticlePoster& operator=(const ArticlePoster&) = delete;

    // bodyPath empty: an article without body. True when the server took it (240).
    bool post(const PostHeaders& headers, const std::string& bodyPath);

private:
    NewsSession& m_session;
};
