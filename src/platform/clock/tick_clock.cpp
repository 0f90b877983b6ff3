#include "platform/clock/tick_clock.h"

#include <chrono>
#include <cmath>

namespace {

std::function<Ticks()>& tickSource()
{
    static std::function<Ticks()> source;
    return source;
}

Ticks monotonicTicks()
{
    using namespace std::chrono;
    const auto since = steady_clock::now().time_since_epoch();
    const int64_t ns = duration_cast<nanoseconds>(since).count();
    // Split to keep the product inside 64 bits for any uptime.
    const int64_t whole = ns / 1000000000;
    const int64_t part = ns % 1000000000;
    return static_cast<Ticks>(
        static_cast<double>(whole) * TicksPerSecond + static_cast<double>(part) * TicksPerSecond / 1e9);
}

} // namespace

Ticks tickCount()
{
    if (tickSource())
        return tickSource()();
    return monotonicTicks();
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
