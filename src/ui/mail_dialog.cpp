#include "ui/mail_dialog.h"

#include "framework/file_dialog.h"
#include "framework/list_box.h"
#include "framework/message_box.h"
#include "mail/send_mail.h"
#include "message/article_text.h"
#include "mime/encoded_words.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "ui/quoted_body.h"

std::string replySubject(const std::string& subject)
{
    // Shown as the reader sees it; sending encodes what needs it again.
    const std::string shown = decodeHeaderText(subject);
    if (shown.empty() || shown.rfind("Re:", 0) == 0)
        return shown;
    return "Re: " + shown;
}

MailDialog::MailDialog(QWidget* parent, std::string_view templateName, uint8_t mode, const ArticleText& article)
    : ComposeDialog(parent, templateName)
    , mode(mode)
    , article(article)
    , attachments(listBox(MailControl::Attachments))
{
    onNotify(MailControl::Send, Notify::Clicked, [this] { sendClicked(); });
    onNotify(MailControl::Cancel, Notify::Clicked, [this] { closeWindow(); });
    onNotify(MailControl::Attach, Notify::Clicked, [this] { attachClicked(); });
    onNotify(MailControl::Remove, Notify::Clicked, [this] { attachments.remove(attachments.selected()); });
}

void MailDialog::attachClicked()
{
    if (const std::optional<std::string> path = chooseFileName(this, FileDialogMode::Open, "Attach File", ""))
        attachFile(*path);
}

bool MailDialog::attachFile(const std::string& path)
{
    std::string reason;
    if (attachments.add(path, reason))
        return true;
    messageBox(this, "Unable to attach " + path + ": " + reason, "Mail Article", MB::Ok | MB::IconExclamation);
    return false;
}

MailDialog::MailDialog(
    QWidget* parent, std::string_view templateName, const MailFields& fields, const ArticleText& article)
    : MailDialog(parent, templateName, Mail, article)
{
    given = fields;
}

void MailDialog::setupWindow()
{
    ComposeDialog::setupWindow();
    if (given) {
        SetField(MailControl::To, given->to, false);
        SetField(MailControl::Subject, given->subject, false);
        SetField(MailControl::Cc, given->cc, false);
        setBody(given->body);
        return;
    }
    const ArticleHeaders& h = article.headers;
    const std::string own = settings().user + "@" + settings().site;
    if (mode == Forward) {
        SetField(MailControl::To, own, false);
        SetField(MailControl::Subject, decodeHeaderText(h.subject), false);
        SetField(MailControl::Cc, "", false);
        setBody(quotedBody(article, QuoteStyle::Forwarded));
        return;
    }
    SetField(MailControl::To, h.replyTo.empty() ? h.from : h.replyTo, false);
    SetField(MailControl::Subject, replySubject(h.subject), false);
    SetField(MailControl::Cc, own, false);
    if (mode == Reply)
        setBody(quotedBody(article, QuoteStyle::Quoted));
}

void MailDialog::sendClicked()
{
    const std::string body = settings().maildir + "post.msg";
    bool sent = false;
    std::string reason;
    if (!writeBodyFile(body, &reason)) {
        messageBox(this, "Unable to save mail to temporary file " + body + ": " + reason + " - nothing was sent",
            "mail Article", MB::Ok | MB::IconExclamation);
    } else {
        const std::string to = GetField(MailControl::To), subject = GetField(MailControl::Subject),
                          cc = GetField(MailControl::Cc);
        // Files take a while to send: the busy dialog offers Cancel.
        showBusy("Mailing article", !attachments.paths().empty());
        sent = SendMail(to, subject, cc, body, mode != Forward, attachments.paths());
        hideBusy();
        // A Cancel is not reported: the user knows.
        if (!sent && !AbortRequested)
            messageBox(this, "Mail failed to be transmitted", "mail Article", MB::Ok | MB::IconExclamation);
    }
    done = sent;
    if (done)
        endDialog(IDOK);
}

std::vector<DraftField> MailDialog::draftFields() const
{
    std::vector<DraftField> fields { { "To", GetField(MailControl::To) }, { "Cc", GetField(MailControl::Cc) },
        { "Subject", GetField(MailControl::Subject) } };
    for (const std::string& path : attachments.paths())
        fields.push_back({ AttachmentField, path });
    return fields;
}

bool MailDialog::canClose()
{
    if (!done) {
        done = messageBox(this, "Do you wish to cancel this electronic mail", "Mail Article", MB::YesNoCancel)
            == ID::Yes;
    }
    return ComposeDialog::canClose() && done;
}
