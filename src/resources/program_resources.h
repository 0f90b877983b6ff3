#pragma once
// The program's resource tables; found through the lookups of
// framework/resource.h once installed.
#include <vector>

#include "framework/resource.h"

MenuResource newsMenu();
AcceleratorTable frameAccelerators();
std::vector<DialogTemplate> dialogTemplates();
QIcon corvaneIcon();

// Hands the tables above to the framework's lookups; the program entry and
// the GUI tests call it before the first window is made. Once only.
void installProgramResources();
