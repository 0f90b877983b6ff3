#pragma once
// Common set-up of the news tests: the transport tests' set-up (socket layer
// ready, hooks that collect status texts, errors and trace lines), with the
// mail directory in a fresh temporary directory and EXCELAN pointing at it so
// nothing ever asks the machine's own resolver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/connection.h"
#include "news/news_session.h"
#include "platform/collections/low_memory.h"
#include "settings/settings.h"
#include "support/net_fixture.h"
#include "support/temp_dir.h"

class NewsTest : public NetTest {
protected:
    void SetUp() override
    {
        NetTest::SetUp();
        settings().maildir = dir.path();
        settings().user = "tester";
        settings().site = "test.lan";
        settings().newsreaderId = NewsreaderId;
        setenv("EXCELAN", dir.path().c_str(), 1);
    }
    void TearDown() override
    {
        setReserveInUseHook({});
        NetTest::TearDown();
    }

    // Adds a group to allGroups (and to subscribedGroups when subscribed).
    GroupEntry& addGroup(NewsSession& session, const std::string& name, bool subscribed, int32_t readTo = -1)
    {
        auto entry = std::make_unique<GroupEntry>(name);
        entry->setSubscribed(subscribed);
        if (readTo >= 0)
            entry->ensureReadState().readTo = readTo;
        GroupEntry* raw = entry.get();
        EXPECT_TRUE(session.allGroups().insert(entry));
        if (subscribed) {
            EXPECT_TRUE(session.subscribedGroups().insert(raw));
        }
        return *raw;
    }

    TempDir dir;
    Connection connection;
};
