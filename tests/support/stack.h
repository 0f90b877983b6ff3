#pragma once
// The local server stack that scripts/stack/start.sh runs for the integration
// tests: whether it is up, and the values it wrote to stack.env (test.sh
// exports them before ctest runs).
#include <gtest/gtest.h>

#include <string>

// True when CORVANE_STACK is set: the servers are meant to be running, so a
// server that does not answer is a failure, not a reason to skip.
bool stackRequired();

// The stack variable `name` ("CORVANE_NNTP_HOST", "CORVANE_SEED_MISC_COUNT", ...);
// empty when it is not set.
std::string stackValue(const char* name);

// The articles of `group` numbered above `above` that the stack's news server
// lists now, counted over a plain connection of its own (XHDR SUBJECT), so a
// test does not depend on what other tests posted or cancelled. -1 when the
// server did not answer in full.
int stackArticlesAbove(const std::string& group, int above);

// First statement of an integration test: skips it when the stack is not up.
#define CORVANE_REQUIRE_STACK()                                                                                        \
    do {                                                                                                               \
        if (!stackRequired())                                                                                          \
            GTEST_SKIP() << "the local server stack is not running (scripts/stack/start.sh)";                          \
    } while (0)
