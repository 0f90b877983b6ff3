#pragma once
// A parent window's message table that writes down what its controls report.
#include <utility>
#include <vector>

#include "framework/message_table.h"

class RecordingOwner : public MessageTable {
public:
    bool notify(int controlId, int code) override
    {
        received.emplace_back(controlId, code);
        return true;
    }
    std::vector<std::pair<int, int>> received;
};
