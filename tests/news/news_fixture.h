#pragma once
// Common set-up of the news tests: settings back to defaults with the mail
// directory in a fresh temporary directory, the socket layer ready, hooks that
// collect status texts and error reports, a trace sink, and EXCELAN pointing
// at the test directory so nothing ever asks the machine's own resolver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "net/connection.h"
#include "net/protocol_trace.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "news/news_session.h"
#include "platform/collections/low_memory.h"
#include "settings/settings.h"
#include "support/temp_dir.h"

class NewsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSettings(settings());
        settings().maildir = dir.path();
        settings().user = "tester";
        settings().site = "test.lan";
        settings().newsreaderId = NewsreaderId;
        setenv("EXCELAN", dir.path().c_str(), 1);
        setSocketLayerReady(true);
        setStatusHook([this](const std::string& t) { statuses.push_back(t); });
        setErrorHook([this](const std::string& t) { errors.push_back(t); });
        setTraceSink([this](const std::string& l) { trace.push_back(l); });
        resetResolverState();
        resetTimeClientState();
    }
    void TearDown() override
    {
        setStatusHook({});
        setErrorHook({});
        setAbortHook({});
        setBusyHooks({}, {});
        setTraceSink({});
        setReserveInUseHook({});
        setSocketLayerReady(false);
        resetResolverState();
        resetTimeClientState();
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
    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::string> trace;
};
