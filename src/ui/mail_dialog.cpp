/*
 * Runs the mail dialog from filling its fields to handing the message to SendMail. The mode and
 * the optional given fields, set at construction, decide in setupWindow what the dialog starts
 * with. sendClicked saves the body to a file, checks the addresses, sends, and ends the dialog
 * only on success. `done` links sending and closing: a sent mail or a Yes in canClose sets it, and
 * canClose refuses while it is false. The free functions make subjects and check addresses without
 * touching a dialog.
 */
#include "ui/mail_dialog.h"

#include "framework/file_dialog.h"
#include "framework/list_box.h"
#include "framework/message_box.h"
#include "mail/send_mail.h"
#include "message/article_text.h"
#include "message/reply_references.h"
#include "mime/attachments.h"
#include "mime/encoded_addresses.h"
#include "mime/encoded_words.h"
#include "mime/envelope_addresses.h"
#include "net/user_feedback.h"
#include "settings/settings.h"
#include "text/textutil.h"
#include "ui/quoted_body.h"

namespace {

constexpr std::string_view ForwardPrefix = "Fwd:";

} // namespace

std::string forwardSubject(const std::string& subject)
{
    const std::string shown = decodeHeaderText(subject);
    // Compares the first four characters in lower case: "FWD: x" stays as it is, while "Fw: x"
    // becomes "Fwd: Fw: x". An empty subject gives "Fwd: ".
    return lowerCase(shown.substr(0, ForwardPrefix.size())) == lowerCase(ForwardPrefix) ? shown : "Fwd: " + shown;
}

std::string addressFieldProblem(const std::string& to, const std::string& cc)
{
    // The Cc is sent without its blanks: both forms must be addresses.
    const std::pair<const char*, std::string> fields[] = { { "To", to }, { "Cc", cc }, { "Cc", removeBlanks(cc) } };
    // Matters only as zero or not, because the Cc is read in two forms and its addresses count
    // twice: an empty To with one valid Cc address gives 2 and passes.
    size_t recipients = 0;
    for (const auto& [name, text] : fields) {
        const EnvelopeAddresses addresses = envelopeAddresses(text);
        if (!addresses.ok())
            return "The " + std::string(name) + " field: " + addresses.refusal + " - nothing was sent";
        recipients += addresses.addresses.size();
    }
    // A forwarded copy starts with no recipient.
    if (recipients == 0)
        return "The To field names no one to send the mail to - nothing was sent";
    return {};
}

std::string replySubject(const std::string& subject)
{
    // Shown as the reader sees it; sending encodes what needs it again.
    const std::string shown = decodeHeaderText(subject);
    // An empty subject stays empty instead of becoming a bare "Re: ". The case has to match, so
    // "re: x" becomes "Re: re: x".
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
    // Set once the delegated constructor has finished; setupWindow reads it later, so it has to be
    // filled before the dialog is set up.
    given = fields;
}

void MailDialog::setupWindow()
{
    ComposeDialog::setupWindow();
    // Given fields take precedence over the mode, and the early return leaves the article unused
    // here.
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
        SetField(MailControl::To, "", false);
        SetField(MailControl::Subject, forwardSubject(h.subject), false);
        SetField(MailControl::Cc, "", false);
        // This count hides the member of the same name, which lists the files the user attaches.
        // It is 0 without a MIME source, and the text is then quoted into the body instead.
        const size_t attachments = article.mimeSource.empty() ? 0 : mimeAttachments(article.mimeSource).size();
        if (attachments > 0) {
            // Parts the text cannot hold: the message goes along as it came.
            m_forwardedWhole = article.mimeSource;
            // The body holds only the marker and room to write around it; the message itself
            // travels in m_forwardedWhole, which sendClicked passes to SendMail.
            setBody("\r\n" + std::string(ForwardMarker) + "\r\n");
            showStatusText("The message goes along whole, with its " + numberText(int32_t(attachments))
                + (attachments == 1 ? " attachment" : " attachments"));
        } else {
            setBody(quotedBody(article, QuoteStyle::Forwarded));
        }
        return;
    }
    // The names as the user reads them; sending encodes them again.
    SetField(MailControl::To, shownAddressHeader(h.replyTo.empty() ? h.from : h.replyTo), false);
    SetField(MailControl::Subject, replySubject(h.subject), false);
    SetField(MailControl::Cc, own, false);
    // Mode Mail gets the same To, Subject and Cc as a reply but no quoted text.
    if (mode == Reply)
        setBody(quotedBody(article, QuoteStyle::Quoted));
}

void MailDialog::sendClicked()
{
    const std::string body = settings().maildir + "post.msg";
    bool sent = false;
    std::string reason;
    // The body is saved first because SendMail is given the path of this file, not the text. A
    // failure here or in the address check leaves `sent` false, so the dialog stays open.
    if (!writeBodyFile(body, &reason)) {
        messageBox(this, "Unable to save mail to temporary file " + body + ": " + reason + " - nothing was sent",
            "mail Article", MB::Ok | MB::IconExclamation);
    } else if (const std::string problem = addressFieldProblem(GetField(MailControl::To), GetField(MailControl::Cc));
               !problem.empty()) {
        // Every address is read before anything is sent: a mistyped one
        // would go out as a recipient and come back as a bounce.
        showStatusText(problem);
        messageBox(this, problem, "mail Article", MB::Ok | MB::IconExclamation);
    } else {
        const std::string to = GetField(MailControl::To), subject = GetField(MailControl::Subject),
                          cc = GetField(MailControl::Cc);
        MailExtras extras;
        if (mode == Reply)
            extras.headerLines = replyThreadHeaders(article.headers);
        // Empty unless setupWindow chose to send the forwarded message whole.
        extras.forwardedMessage = m_forwardedWhole;
        extras.attachments = attachments.paths();
        // Files take a while to send: the busy dialog offers Cancel.
        showBusy("Mailing article", !extras.attachments.empty());
        sent = SendMail(to, subject, cc, body, mode != Forward, extras);
        hideBusy();
        // A Cancel is not reported: the user knows.
        if (!sent && !AbortRequested)
            messageBox(this, "Mail failed to be transmitted", "mail Article", MB::Ok | MB::IconExclamation);
    }
    // Set before the dialog ends, so that canClose no longer asks whether to cancel a mail that
    // has gone out. After a failure it is false, and closing asks again.
    done = sent;
    if (done)
        endDialog(IDOK);
}

std::vector<DraftField> MailDialog::draftFields() const
{
    // reopenDraft looks these names up again, so a change here has to be made there too. Attached
    // files are kept by path, one field each, not by content.
    std::vector<DraftField> fields { { "To", GetField(MailControl::To) }, { "Cc", GetField(MailControl::Cc) },
        { "Subject", GetField(MailControl::Subject) } };
    for (const std::string& path : attachments.paths())
        fields.push_back({ AttachmentField, path });
    return fields;
}

bool MailDialog::canClose()
{
    // No and Cancel both leave `done` false and so keep the dialog open. Once it is true the
    // question is skipped, but the base class still has to agree.
    if (!done) {
        done = messageBox(this, "Do you wish to cancel this electronic mail", "Mail Article", MB::YesNoCancel)
            == ID::Yes;
    }
    return ComposeDialog::canClose() && done;
}
