#pragma once
// Common set-up of the transport tests: the socket layer ready, default
// hooks, a trace sink that collects lines, and settings back to defaults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/protocol_trace.h"
#include "net/resolver.h"
#include "net/socket_endpoint.h"
#include "net/time_client.h"
#include "net/user_feedback.h"
#include "settings/settings.h"

class NetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetSettings(settings());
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
        setPumpHook({});
        setBusyHooks({}, {});
        setTraceSink({});
        setSocketLayerReady(false);
        resetResolverState();
        resetTimeClientState();
    }

    std::vector<std::string> statuses;
    std::vector<std::string> errors;
    std::vector<std::string> trace;
};
