#pragma once
// The program's resource tables; found through the lookups of
// platform/framework/resource.h.
#include <vector>

#include "platform/framework/resource.h"

MenuResource newsMenu();
AcceleratorTable accelerators1();
std::vector<DialogTemplate> dialogTemplates();
QIcon corvaneIcon();
