#pragma once
// The program's clock: a tick counter at the PC timer's rate (about 18.2065
// ticks per second) and deadlines measured in it.
//
// The counter is monotonic and 64 bits wide, so a deadline survives midnight
// and any change of the wall clock; a wait never lasts longer than asked.
#include <cstdint>
#include <functional>

using Ticks = int64_t;

inline constexpr double TicksPerSecond = 18.20648193359375;

// Ticks since an arbitrary fixed point (monotonic).
Ticks tickCount();

// tickCount from the kernel's coarse clock: as monotonic, a few milliseconds
// behind at most (far less than a tick), and several times cheaper to read.
// For loops that look at the time on every step, such as progress counts.
Ticks coarseTickCount();

// now + round(seconds * TicksPerSecond).
Ticks deadlineAfterSeconds(int32_t seconds);
// now + ticks.
Ticks deadlineAfterTicks(int32_t ticks);
// deadline - now; 0 or less once the deadline has passed.
Ticks ticksLeft(Ticks deadline);
bool expired(Ticks deadline);

// Tests replace the counter to step time by hand; an empty function restores
// the monotonic clock.
void setTickSource(std::function<Ticks()> source);
