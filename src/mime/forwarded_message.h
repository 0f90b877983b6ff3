#pragma once
// A mail that forwards a message whole: the user's text first, then the
// message exactly as it came, as a message/rfc822 part, so its attachments
// and its structure go along and the recipient's program shows it as a
// forwarded message.
#include <string>
#include <string_view>
#include <vector>

struct MimeEntity {
    // "MIME-Version: 1.0" and the entity's own header lines, continuation
    // lines as GMime folds them; no empty line after them.
    std::vector<std::string> headerLines;
    // The body after the header's empty line, without line ends.
    std::vector<std::string> bodyLines;
};

// `text` is the user's text, UTF-8 (see makeOutgoingText); `message` the
// forwarded message's bytes as they came (header lines, an empty line, the
// body). Its parts are not decoded or encoded again.
MimeEntity forwardingEntity(const std::vector<std::string>& text, std::string_view message);
