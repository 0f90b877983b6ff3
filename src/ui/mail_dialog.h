#pragma once
// The dialog in which the user writes one mail message about the loaded
// article or message: a new one (Mail), a reply that quotes it, or a
// forwarded copy. Send hands it to SendMail; the dialog closes by itself
// once the mail went out and otherwise stays open with everything typed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/attachment_list.h"
#include "ui/compose_dialog.h"

class ArticleText;

// The fields of a new message given from outside (a mailto: link); they take
// the place of those the Mail mode makes from the article.
struct MailFields {
    std::string to;
    std::string cc;
    std::string subject;
    std::string body;
};

class MailDialog : public ComposeDialog {
    Q_OBJECT
public:
    enum Mode : uint8_t { Mail = 0, Reply = 1, Forward = 2 };

    // `article` belongs to the window that opens the dialog and outlives it;
    // its lines may be empty.
    MailDialog(QWidget* parent, std::string_view templateName, uint8_t mode, const ArticleText& article);
    // Mode Mail with the given fields.
    MailDialog(QWidget* parent, std::string_view templateName, const MailFields& fields, const ArticleText& article);

    // The draft field that names an attached file, one for each.
    static constexpr const char* AttachmentField = "Attachment";

    void sendClicked();
    // The Attach button's file dialog, and what it does with the file
    // chosen: attached, or the reason it cannot be shown.
    void attachClicked();
    bool attachFile(const std::string& path);
    std::vector<DraftField> draftFields() const override;

    uint8_t mode;
    bool done = false;
    const ArticleText& article;
    std::optional<MailFields> given;
    AttachmentList attachments;

protected:
    void setupWindow() override;
    bool canClose() override;

private:
    // The forwarded message as it came when it goes along whole.
    std::string m_forwardedWhole;
};

// The Subject of a forwarded copy: "Fwd: " in front unless it begins with
// "Fwd:" (any case).
std::string forwardSubject(const std::string& subject);

// Why the To or Cc text cannot be sent (one of its addresses is none, see
// envelopeAddresses, or neither names anyone), naming the field; empty when
// both can.
std::string addressFieldProblem(const std::string& to, const std::string& cc);

// The Subject of a reply: "Re: " in front of a subject that is not empty and
// does not begin with "Re:" (exact case).
std::string replySubject(const std::string& subject);
