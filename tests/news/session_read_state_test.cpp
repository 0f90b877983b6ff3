// The read state commands that ask the server.
#include <gtest/gtest.h>

#include "session_server_fixture.h"

namespace {

// The 211 reply gives count, first and last article: 90, 11, 300. Catching up moves readTo from 10
// to 300 and drops the unread mark on 5.
TEST_F(SessionServer, CatchUpTakesTheLastArticleOfTheServer)
{
    GroupEntry& group = addGroup(session, "misc.test", true, 10);
    group.readState()->unread.add(5);
    serve(lines({ Greeting, "C: GROUP misc.test", "S: 211 90 11 300 misc.test", Quit }));
    openOk();
    session.selectGroup(0);
    session.catchUp();
    finish();
    EXPECT_EQ(group.readState()->readTo, 300);
    EXPECT_TRUE(group.readState()->unread.isEmpty());
}

} // namespace
