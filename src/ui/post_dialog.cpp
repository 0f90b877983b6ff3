/*
 * Fills the compose form for a new article or a follow-up, and hands the finished text to the news
 * session. Set-up reads the session's current group or article into the fields; Post writes the
 * body to a file, collects the headers from the fields and passes both on. The done flag links
 * posting and closing: it is set by a successful post or by the user's agreement to drop the text,
 * and until then closing asks first.
 */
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
    // The test is exact and looks only at the start: "Re: tea" stays, "tea" becomes "Re: tea", and
    // "re: tea" becomes "Re: re: tea".
    return shown.rfind("Re:", 0) == 0 ? shown : "Re: " + shown;
}

PostDialog::PostDialog(QWidget* parent, std::string_view templateName, NewsSession& session, uint8_t mode)
    : ComposeDialog(parent, templateName)
    , mode(mode)
    , m_session(session)
{
    onNotify(PostControl::Post, Notify::Clicked, [this] { postClicked(); });
    onNotify(PostControl::Cancel, Notify::Clicked, [this] { closeWindow(); });
}

void PostDialog::setupWindow()
{
    ComposeDialog::setupWindow();
    if (mode == NewArticle) {
        // With no current group the Newsgroups field is not filled in here, and the dialog still
        // opens.
        if (GroupEntry* group = m_session.currentGroup())
            SetField(PostControl::Newsgroups, group->name(), false);
        return;
    }
    const ArticleText& article = m_session.articleText();
    const ArticleHeaders& h = article.headers;
    // The news window offers a mail reply instead when Followup-To says
    // "poster"; taken here anyway, the follow-up keeps the article's groups.
    const FollowUpTarget target = followUpTarget(h);
    SetField(PostControl::Newsgroups, target.to == FollowUpTo::Groups ? target.newsgroups : h.newsgroups, false);
    SetField(PostControl::Subject, followUpSubject(h.subject), false);
    SetField(PostControl::Keywords, h.keywords, false);
    SetField(PostControl::Summary, h.summary, false);
    SetField(PostControl::Distribution, h.distribution, false);
    setBody(quotedBody(article, QuoteStyle::Quoted));
}

PostHeaders PostDialog::postHeaders() const
{
    PostHeaders headers;
    headers.newsgroups = GetField(PostControl::Newsgroups);
    headers.subject = GetField(PostControl::Subject);
    headers.keywords = GetField(PostControl::Keywords);
    headers.summary = GetField(PostControl::Summary);
    headers.distribution = GetField(PostControl::Distribution);
    // References has no field in the form, so it is worked out again on every call from the
    // session's article. That article must still be the one being answered when Post or
    // draftFields runs.
    if (mode == FollowUp) {
        const ArticleHeaders& h = m_session.articleText().headers;
        headers.references = followUpReferences(h.references, h.messageId);
    }
    return headers;
}

void PostDialog::postClicked()
{
    // The name is joined on without a separator, so maildir has to end in one.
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
    if (!posted) {
        // The server's reply says why: "441 Unknown newsgroup", "440 Posting not allowed".
        const std::string& reply = m_session.lastPostReply();
        messageBox(this, reply.empty() ? "Posting failed" : "Posting failed - the news server answered: " + reply,
            "Post Article", MB::Ok | MB::IconExclamation);
    }
    // A failed post leaves done false and the dialog open, so the text can be corrected and posted
    // again, and closing still asks.
    done = posted;
    if (done)
        endDialog(IDOK);
}

std::vector<DraftField> PostDialog::draftFields() const
{
    const PostHeaders headers = postHeaders();
    std::vector<DraftField> fields { { "Newsgroups", headers.newsgroups }, { "Subject", headers.subject },
        { "Keywords", headers.keywords }, { "Summary", headers.summary }, { "Distribution", headers.distribution } };
    // Empty for a new article, since postHeaders sets it only for a follow-up; the draft then has
    // just the five form fields.
    if (!headers.references.empty())
        fields.push_back({ "References", headers.references });
    return fields;
}

// Only Yes sets done; No and Cancel both keep the dialog open, and the next attempt asks again.
// After a successful post the question is skipped.
bool PostDialog::canClose()
{
    if (!done) {
        done = messageBox(this, "Do you wish to cancel this posting", "Post Article", MB::YesNoCancel) == ID::Yes;
    }
    return ComposeDialog::canClose() && done;
}
