#pragma once
// The framework's low-memory test: true while the memory-safety reserve is in
// use. Real allocation failure is not observable here, so this is a hook with
// a default of "never"; tests switch it on to drive the low-memory paths.
#include <functional>

bool reserveInUse();
void setReserveInUseHook(std::function<bool()> hook); // empty restores the default
