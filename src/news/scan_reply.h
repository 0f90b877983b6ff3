#pragma once
// How the group scan judges what the server answered; shared by the header
// batches and the overview steps, so both treat a reply alike.
#include <string>

#include "net/command_exchange.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "text/textutil.h"

// A LINES, DATE or XREF value: "(none)" stands for no value.
inline std::string headerValue(const std::string& rest)
{
    return rest == "(none)" ? std::string() : rest;
}

// OVER (and on some servers XHDR) answers a range that holds no articles,
// expired or cancelled ones, with 423 and no block: nothing to list there,
// and the scan goes on with the next range.
inline constexpr int32_t NoArticlesInRange = 423;

inline bool noArticlesInRange(const Reply& reply)
{
    return replyIs(reply, NoArticlesInRange);
}

// A reply that never came: the connection is gone or out of step (and could
// not be made again, or the user cancelled the wait), so no later command of
// the scan can be answered.
inline bool replyNeverCame(const Reply& reply)
{
    return replyLost(reply) || reply.failure() == ReplyFailure::GivenUp || reply.failure() == ReplyFailure::Cancelled;
}

// A line of a block that did not come is a reply that never came too: one
// report, and the scan stops.
inline bool blockLineLost()
{
    reportError(ReplyTimeOut);
    return false;
}
