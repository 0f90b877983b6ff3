#pragma once
// A window or dialog that shows the program's status text (the last
// command, reply or progress report) on a status line of its own. The frame
// hands each report to its children and to the dialogs it owns that show one.
#include <string_view>

class StatusDisplay {
public:
    // Named apart from the core's showStatus, which reports a text to the
    // whole program: a window's method of that name would hide it there.
    virtual void showStatusText(std::string_view text) = 0;

protected:
    ~StatusDisplay() = default;
};
