#pragma once
// Date header texts and the calendar arithmetic behind them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clock/dos_clock.h"

// Julian day number; 2440588 is 1 January 1970. Gregorian from 15 October
// 1582, Julian before.
int32_t dayNumber(int month, int day, int year);
void calendarDate(int32_t dayNumber, int& month, int& day, int& year);

// "Fri, 2 Jan 1970 00:00:00 GMT" from seconds since 1970 (UTC).
std::string dateHeaderFromSeconds(uint32_t seconds);
// "Fri, 2 Jan 1970 01:00:00 +0100" from a local clock reading and its offset.
std::string dateHeaderFromLocal(const DosDateTime& local);

// The current date and time for a Date header: from the time server (" GMT")
// or, when none answers, from the PC's clock with its zone (" +hhmm").
std::string dateHeaderNow();

// Seconds since 1970 from "[day,] d mon yyyy hh:mm:ss ..." or
// "[day] mon d hh:mm:ss yyyy"; the zone is not applied; 32-bit arithmetic
// (wraps). Any bytes are accepted; an empty text gives 0.
uint32_t parseDateText(std::string_view text);
