#pragma once
// What an answer to an article or a message says it answers, so that the
// reader's program threads it under its parent: the References a follow-up
// or a mail reply gets, and a mail reply's In-Reply-To.
#include <string>
#include <string_view>
#include <vector>

#include "message/article_text.h"

// The longest References an answer gets: the limit of the program's files
// and fields, which hold header values of at most 255 characters.
inline constexpr size_t MaxFollowUpReferences = 254;

// The article's References (its whole identifiers: one cut off at the end of
// a kept value, and anything that is no "<...>", is left out) and then its
// Message-ID, one blank between them. When that passes
// MaxFollowUpReferences, identifiers are dropped from the middle, the oldest
// first: the first (the thread's start) and the last (the parent, under which
// the follow-up threads) stay. With no room for both, the parent stays.
std::string followUpReferences(std::string_view references, std::string_view messageId);

// The header lines of a mail reply to the message with `parent`'s headers:
// "In-Reply-To: " and its Message-ID, and "References: " as
// followUpReferences makes it. A Message-ID that is no identifier
// (isMessageId) is left out of both, and so is an identifier of References
// with a control character in it; a line with nothing to say is left out.
std::vector<std::string> replyThreadHeaders(const ArticleHeaders& parent);
