#pragma once
// The PC's wall clock in local time, as the DOS date and time calls and the
// BIOS time-of-day count give it.
#include <cstdint>
#include <functional>

struct DosDateTime {
    int year = 1980; // four digits
    int month = 1; // 1 to 12
    int day = 1; // 1 to 31
    int dayOfWeek = 0; // 0 = Sunday
    int hour = 0;
    int minute = 0;
    int second = 0;
    int hundredths = 0;
    // Local time minus UTC in minutes (east of Greenwich positive). DOS had no
    // such value; this platform knows it, and the Date header uses it.
    int utcOffsetMinutes = 0;
};

// The current local date and time.
DosDateTime dosDateTime();

// BIOS-style ticks since local midnight (0 to about 1573040).
uint32_t ticksSinceMidnight();

// Tests fix the wall clock; an empty function restores the system clock.
void setDosClockSource(std::function<DosDateTime()> source);
