/*
 * Builds the table that turns key presses into command numbers; installProgramResources registers
 * it beside the menu, whose entries show some of the same keys as hints.
 */
#include "resources/program_resources.h"

// F2 to F10 and the control keys arrive as commands of their own; each reader
// window maps them to its commands.
AcceleratorTable accelerators1()
{
    // F1 carries 901, the same number as Index in the Help pop-up, so key and menu item give one
    // command. The other numbers appear in no menu: Ctrl+U gives 1100 while its menu entry is 403,
    // so a window must handle both.
    return {
        "accelerators_1",
        {
            { QKeySequence(Qt::Key_F1), 901 },
            { QKeySequence(Qt::Key_F2), 1001 },
            { QKeySequence(Qt::Key_F3), 1002 },
            { QKeySequence(Qt::Key_F4), 1003 },
            { QKeySequence(Qt::Key_F5), 1004 },
            { QKeySequence(Qt::Key_F6), 1005 },
            { QKeySequence(Qt::Key_F7), 1006 },
            { QKeySequence(Qt::Key_F8), 1007 },
            { QKeySequence(Qt::Key_F9), 1008 },
            { QKeySequence(Qt::Key_F10), 1009 },
            { QKeySequence(Qt::Key_Insert), 1020 },
            { QKeySequence(Qt::Key_Delete), 1021 },
            { QKeySequence(Qt::CTRL | Qt::Key_U), 1100 },
            { QKeySequence(Qt::CTRL | Qt::Key_S), 1101 },
            { QKeySequence(Qt::CTRL | Qt::Key_T), 1102 },
            { QKeySequence(Qt::CTRL | Qt::Key_P), 1103 },
            { QKeySequence(Qt::CTRL | Qt::Key_F), 1104 },
            { QKeySequence(Qt::CTRL | Qt::Key_M), 1105 },
            { QKeySequence(Qt::CTRL | Qt::Key_R), 1106 },
            { QKeySequence(Qt::CTRL | Qt::Key_D), 1107 },
            { QKeySequence(Qt::CTRL | Qt::Key_V), 1108 },
        },
    };
}
