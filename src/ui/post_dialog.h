#pragma once
// The dialog in which the user writes a news article: a new one for the
// current group (mode 0) or a follow-up to the current article (mode 1),
// handed to the news session's post.
#include <cstdint>
#include <string_view>

#include "news/news_session.h"
#include "ui/compose_dialog.h"

class NewsSession;

class PostDialog : public ComposeDialog {
    Q_OBJECT
public:
    enum Mode : uint8_t { NewArticle = 0, FollowUp = 1 };

    // The session's current group and article are read at set-up and at
    // Post; the session outlives the dialog.
    PostDialog(QWidget* parent, std::string_view templateName, NewsSession& session, uint8_t mode);

    // The header values a Post hands over, from the fields and (follow-up)
    // the article followed up.
    PostHeaders postHeaders() const;
    void postClicked();
    std::vector<DraftField> draftFields() const override;

    uint8_t mode;
    bool done = false;

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    NewsSession& m_session;
};

// "Re: " in front unless the subject begins with "Re:" (exact case).
std::string followUpSubject(const std::string& subject);
