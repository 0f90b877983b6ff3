/*
 * Gives the local wall-clock time from a replaceable source when one is set, otherwise from the
 * system clock. The tick count is computed from that same reading, so a replaced clock governs
 * both.
 */
#include "platform/clock/dos_clock.h"

#include <chrono>
#include <ctime>

#include "platform/clock/tick_clock.h"

namespace {

std::function<DosDateTime()>& clockSource()
{
    static std::function<DosDateTime()> source;
    return source;
}

DosDateTime systemDateTime()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // Milliseconds within the second; dividing by ten later cuts rather than rounds, so 987 gives
    // 98 hundredths.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local {};
    localtime_r(&t, &local);
    DosDateTime d;
    d.year = local.tm_year + 1900;
    d.month = local.tm_mon + 1;
    d.day = local.tm_mday;
    d.dayOfWeek = local.tm_wday;
    d.hour = local.tm_hour;
    d.minute = local.tm_min;
    d.second = local.tm_sec;
    d.hundredths = static_cast<int>(ms / 10);
    d.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return d;
}

} // namespace

DosDateTime dosDateTime()
{
    if (clockSource())
        return clockSource()();
    return systemDateTime();
}

uint32_t ticksSinceMidnight()
{
    // One reading supplies all the fields, so they belong to the same instant. Noon is 43200
    // seconds, which gives 786520 ticks after the fraction is cut.
    const DosDateTime d = dosDateTime();
    const double seconds = d.hour * 3600.0 + d.minute * 60.0 + d.second + d.hundredths / 100.0;
    return static_cast<uint32_t>(seconds * TicksPerSecond);
}

void setDosClockSource(std::function<DosDateTime()> source)
{
    clockSource() = std::move(source);
}
