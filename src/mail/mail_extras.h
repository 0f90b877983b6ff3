#pragma once
// What a mail carries beyond the fields and the text the user typed: the
// header lines that thread a reply under its parent, a message forwarded
// whole and the files attached.
#include <string>
#include <vector>

struct MailExtras {
    // Whole header lines ("In-Reply-To: <id>"), sent after the Message-ID
    // and folded where long; each must be one line.
    std::vector<std::string> headerLines;
    // The forwarded message's bytes as they came; the mail then goes out as
    // multipart/mixed with the typed text and this message as a
    // message/rfc822 part. Empty: the mail is the typed text alone.
    std::string forwardedMessage;
    // Files to attach (paths), read whole before the mail is sent and sent
    // as parts of a multipart/mixed mail, each with its media type and name.
    std::vector<std::string> attachments;
};
