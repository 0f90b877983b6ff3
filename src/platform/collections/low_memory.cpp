/*
 * Answers false until a hook is set; an empty hook brings that answer back.
 */
#include "platform/collections/low_memory.h"

namespace {

std::function<bool()>& hook()
{
    static std::function<bool()> instance;
    return instance;
}

} // namespace

bool reserveInUse()
{
    return hook() ? hook()() : false;
}

void setReserveInUseHook(std::function<bool()> h)
{
    hook() = std::move(h);
}
