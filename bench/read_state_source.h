#pragma once
// The NEWS.INI text the read-state benchmarks read and save: `groups` groups
// of 20 unread ranges each, every one subscribed.
#include <string>

inline std::string readStateSourceText(int groups)
{
    std::string text;
    for (int g = 0; g < groups; ++g) {
        text += "comp.bench.group" + std::to_string(100000 + g) + " Y 100000";
        for (int r = 0; r < 20; ++r) {
            int first = 90000 + r * 97 + g % 13;
            text += " " + std::to_string(first) + "-" + std::to_string(first + 1 + r % 5);
        }
        text += "\r\n";
    }
    return text;
}
