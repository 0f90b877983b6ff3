#include "ui/post_dialog.h"

#include "framework/message_box.h"
#include "mime/encoded_words.h"
#include "net/user_feedback.h"
#include "news/follow_up.h"
#include "settings/settings.h"
#include "ui/quoted_body.h"

std::string followUpSubject(const std::string& subject)
{
    // Shown as the reader sees it; sending encodes what needs it again.
    const std::string shown = decodeHeaderText(subject);
    return shown.rfind("Re:", 0) == 0 ? shown : "Re: " + shown;
}

PostDialog::PostDialog(QWidget* parent, std::string_view templateName, NewsSession& session, uint8_t mode)
    : ComposeDialog(parent, templateName)
    , mode(mode)
    , m_session(session)
{
    onNotify(PostId, Notify::Clicked, [this] { postClicked(); });
    onNotify(CancelId, Notify::Clicked, [this] { closeWindow(); });
}

void PostDialog::setupWindow()
{
    ComposeDialog::setupWindow();
    if (mode == NewArticle) {
        if (GroupEntry* group = m_session.currentGroup())
            SetField(NewsgroupsId, group->name(), false);
        return;
    }
    const ArticleText& article = m_session.articleText();
    const ArticleHeaders& h = article.headers;
    // The news window offers a mail reply instead when Followup-To says
    // "poster"; taken here anyway, the follow-up keeps the article's groups.
    const FollowUpTarget target = followUpTarget(h);
    SetField(NewsgroupsId, target.to == FollowUpTo::Groups ? target.newsgroups : h.newsgroups, false);
    SetField(SubjectId, followUpSubject(h.subject), false);
    SetField(KeywordsId, h.keywords, false);
    SetField(SummaryId, h.summary, false);
    SetField(DistributionId, h.distribution, false);
    setBody(quotedBody(article, QuoteStyle::Quoted));
}

PostHeaders PostDialog::postHeaders() const
{
    PostHeaders headers;
    headers.newsgroups = GetField(NewsgroupsId);
    headers.subject = GetField(SubjectId);
    headers.keywords = GetField(KeywordsId);
    headers.summary = GetField(SummaryId);
    headers.distribution = GetField(DistributionId);
    if (mode == FollowUp) {
        const ArticleHeaders& h = m_session.articleText().headers;
        headers.references = followUpReferences(h.references, h.messageId);
    }
    return headers;
}

void PostDialog::postClicked()
{
    const std::string body = settings().maildir + "post.msg";
    // A body file that could not be written whole would be posted cut short:
    // nothing is posted, and the dialog stays open with the text.
    std::string reason;
    if (!writeBodyFile(body, &reason)) {
        messageBox(this, "Unable to save article to temporary file " + body + ": " + reason + " - nothing was posted",
            "Post Article", MB::Ok | MB::IconExclamation);
        return;
    }
    const PostHeaders headers = postHeaders();
    showBusy("Posting article", false);
    const bool posted = m_session.post(headers, body);
    hideBusy();
    if (!posted)
        messageBox(this, "Posting failed", "Post Article", MB::Ok | MB::IconExclamation);
    done = posted;
    if (done)
        endDialog(IDOK);
}

std::vector<DraftField> PostDialog::draftFields() const
{
    const PostHeaders headers = postHeaders();
    std::vector<DraftField> fields { { "Newsgroups", headers.newsgroups }, { "Subject", headers.subject },
        { "Keywords", headers.keywords }, { "Summary", headers.summary }, { "Distribution", headers.distribution } };
    if (!headers.references.empty())
        fields.push_back({ "References", headers.references });
    return fields;
}

bool PostDialog::canClose()
{
    if (!done) {
        done = messageBox(this, "Do you wish to cancel this posting", "Post Article", MB::YesNoCancel) == ID::Yes;
    }
    return ComposeDialog::canClose() && done;
}
