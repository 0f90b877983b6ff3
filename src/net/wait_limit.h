#pragma once
// One wait of the network code (a reply line, a write the peer does not
// take, a connect): it ends at its deadline, or when the user cancels while
// it lasts (the abort hook, net/user_feedback.h).
//
// A Cancel given before the wait began does not end it: the loop that
// started the wait has seen that Cancel already and is finishing its step
// on purpose (reading the reply to a request already sent keeps the session
// in step). A wait that begins with Cancel given can still end at its
// deadline.
#include <cstdint>

#include "platform/clock/tick_clock.h"

class WaitLimit {
public:
    explicit WaitLimit(int32_t seconds);

    bool expired() const;
    bool cancelled() const;

private:
    Ticks m_deadline;
    bool m_cancellable;
};
