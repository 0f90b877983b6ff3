#include "platform/clock/tick_clock.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace {

std::function<Ticks()>& tickSource()
{
    static std::function<Ticks()> source;
    return source;
}

Ticks ticksFromNanoseconds(int64_t ns)
{
    // Split to keep the product inside 64 bits for any uptime.
    const int64_t whole = ns / 1000000000;
    const int64_t part = ns % 1000000000;
    return static_cast<Ticks>(
        static_cast<double>(whole) * TicksPerSecond + static_cast<double>(part) * TicksPerSecond / 1e9);
}

Ticks monotonicTicks()
{
    using namespace std::chrono;
    return ticksFromNanoseconds(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

Ticks tickCount()
{
    if (tickSource())
        return tickSource()();
    return monotonicTicks();
}

Ticks coarseTickCount()
{
    if (tickSource())
        return tickSource()();
    // The same clock as steady_clock's, as of its last update. It changes
    // a few hundred times a second: most calls find the value converted last.
    timespec now {};
    if (clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0)
        return monotonicTicks();
    thread_local timespec last {};
    thread_local Ticks lastTicks = 0;
    if (now.tv_sec != last.tv_sec || now.tv_nsec != last.tv_nsec) {
        last = now;
        lastTicks = ticksFromNanoseconds(int64_t(now.tv_sec) * 1000000000 + now.tv_nsec);
    }
    return lastTicks;
}

Ticks deadlineAfterSeconds(int32_t seconds)
{
    return tickCount() + static_cast<Ticks>(std::llround(static_cast<double>(seconds) * TicksPerSecond));
}

Ticks deadlineAfterTicks(int32_t ticks)
{
    return tickCount() + ticks;
}

Ticks ticksLeft(Ticks deadline)
{
    return deadline - tickCount();
}

bool expired(Ticks deadline)
{
    return ticksLeft(deadline) <= 0;
}

void setTickSource(std::function<Ticks()> source)
{
    tickSource() = std::move(source);
}
