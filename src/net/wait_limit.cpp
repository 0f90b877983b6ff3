/*
 * Sets the deadline and samples the abort hook once at construction; both queries build on that.
 */
#include "net/wait_limit.h"

#include "net/user_feedback.h"

WaitLimit::WaitLimit(int32_t seconds)
    : m_deadline(deadlineAfterSeconds(seconds))
    , m_cancellable(!abortQuery())
{
}

bool WaitLimit::expired() const
{
    return ::expired(m_deadline);
}

bool WaitLimit::cancelled() const
{
    return m_cancellable && abortQuery();
}
