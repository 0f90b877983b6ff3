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
    // The server's reply that ended the last post: its refusal of POST or of
    // the article ("441 ..."), or the acceptance. Empty when nothing was
    // sent (a value was refused before the first line went out).
    const std::string& lastPostReply() const { return m_postReply; }

private:
    NewsSession& m_session;
    std::string m_postReply;
};
