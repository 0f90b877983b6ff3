#include "resources/program_resources.h"

#include "resources/command_ids.h"

// The keys the main frame loads: F1 opens the help index; F2 to F10, Insert,
// Delete and the control keys arrive as commands of their own, which each
// reader window maps to its commands.
AcceleratorTable frameAccelerators()
{
    return {
        "frame_accelerators",
        {
            { QKeySequence(Qt::Key_F1), Command::HelpIndex },
            { QKeySequence(Qt::Key_F2), Command::KeyF2 },
            { QKeySequence(Qt::Key_F3), Command::KeyF3 },
            { QKeySequence(Qt::Key_F4), Command::KeyF4 },
            { QKeySequence(Qt::Key_F5), Command::KeyF5 },
            { QKeySequence(Qt::Key_F6), Command::KeyF6 },
            { QKeySequence(Qt::Key_F7), Command::KeyF7 },
            { QKeySequence(Qt::Key_F8), Command::KeyF8 },
            { QKeySequence(Qt::Key_F9), Command::KeyF9 },
            { QKeySequence(Qt::Key_F10), Command::KeyF10 },
            { QKeySequence(Qt::Key_Insert), Command::KeyInsert },
            { QKeySequence(Qt::Key_Delete), Command::KeyDelete },
            { QKeySequence(Qt::CTRL | Qt::Key_U), Command::KeyCtrlU },
            { QKeySequence(Qt::CTRL | Qt::Key_S), Command::KeyCtrlS },
            { QKeySequence(Qt::CTRL | Qt::Key_T), Command::KeyCtrlT },
            { QKeySequence(Qt::CTRL | Qt::Key_P), Command::KeyCtrlP },
            { QKeySequence(Qt::CTRL | Qt::Key_F), Command::KeyCtrlF },
            { QKeySequence(Qt::CTRL | Qt::Key_M), Command::KeyCtrlM },
            { QKeySequence(Qt::CTRL | Qt::Key_R), Command::KeyCtrlR },
            { QKeySequence(Qt::CTRL | Qt::Key_D), Command::KeyCtrlD },
            { QKeySequence(Qt::CTRL | Qt::Key_V), Command::KeyCtrlV },
        },
    };
}
