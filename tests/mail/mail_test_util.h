#pragma once
// Helpers shared by the mail tests.
#include <initializer_list>
#include <string>
#include <vector>

#include "net/user_feedback.h"

// Lines joined with CR LF, each line ended.
inline std::string crlfLines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Collects every reportError text while alive.
class ErrorLog {
public:
    ErrorLog()
    {
        setErrorHook([this](const std::string& text) { texts.push_back(text); });
    }
    ~ErrorLog() { setErrorHook({}); }
    std::vector<std::string> texts;
};
