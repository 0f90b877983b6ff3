/*
 * Converts between seconds since 1970, calendar dates and Date header texts, with the Julian day
 * number as the step in between. Writing splits the seconds into days and time of day, turns the
 * days into a date with calendarDate and hands the parts to headerText; a local clock reading
 * already has those parts and gains only its zone. Reading runs the other way: parseDateText takes
 * the text apart from the front, and dayNumber gives the days to which the time of day is added.
 */
#include "net/date_text.h"

#include <cmath>
#include <cstdlib>

#include "net/time_client.h"
#include "text/textutil.h"

namespace {

constexpr int32_t Day1970 = 2440588;

const char* const MonthNames[12]
    = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
// Index 0 is Sunday; the day-of-week arithmetic below counts from there.
const char* const DayNames[7] = { "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat" };

// trunc() of a real value into a 64-bit integer; inputs from date texts stay
// far inside its range, so the conversion is always defined.
int64_t truncate(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also gives 0.
    if (!(value > -9.0e18 && value < 9.0e18))
        return 0;
    return static_cast<int64_t>(value);
}

std::string twoDigits(int value)
{
    return zeroPadded(value, 2);
}

std::string headerText(int dayOfWeek, int day, int month, int year, int hour, int minute, int second)
{
    // The double remainder keeps the index within 0 to 6 for negative input too: -1 gives 6,
    // Saturday. A month outside 1 to 12 shows as Jan for the same reason, to stay inside the
    // table.
    std::string text = DayNames[((dayOfWeek % 7) + 7) % 7];
    text += ", ";
    text += numberText(day);
    text += ' ';
    text += MonthNames[month >= 1 && month <= 12 ? month - 1 : 0];
    text += ' ';
    text += zeroPadded(year, 4);
    text += ' ';
    text += twoDigits(hour) + ":" + twoDigits(minute) + ":" + twoDigits(second);
    return text;
}

} // namespace

int32_t dayNumber(int month, int day, int year)
{
    int64_t y = year;
    const int64_t mo = month;
    // The calendar has no year 0, so years before 1 move up by one to make the count continuous:
    // -1 becomes 0.
    if (y < 0)
        ++y;
    int64_t m;
    // January and February count as the last months of the year before, which puts the leap day at
    // the end of the counted year. 1 January 1970 becomes y 1969 and m 14, and the sum below gives
    // 2440601.
    if (mo > 2) {
        m = mo + 1;
    } else {
        y = y - 1;
        m = mo + 13;
    }
    int64_t n = truncate(365.25 * static_cast<double>(y)) + truncate(30.6001 * static_cast<double>(m)) + day + 1720995;
    // 588829 is 15 + 31 * (10 + 12 * 1582), the first Gregorian day in this packing. From then on
    // the dropped century leap days are corrected: for 1 January 1970 a is 19, and 2 - 19 + 4
    // takes 13 days off, leaving 2440588.
    if (day + 31 * (mo + 12 * static_cast<int64_t>(year < 0 ? year + 1 : year)) >= 588829) {
        const int64_t a = truncate(0.01 * static_cast<double>(y));
        n = n + 2 - a + truncate(0.25 * static_cast<double>(a));
    }
    return static_cast<int32_t>(static_cast<uint32_t>(n));
}

void calendarDate(int32_t dayNumber, int& month, int& day, int& year)
{
    const int64_t n = dayNumber;
    int64_t a = n;
    // 2299161 is 15 October 1582. Later days get the dropped leap days back, so the steps below
    // can work in the Julian calendar: 2440588 has alpha 15 and becomes 2440601.
    if (n >= 2299161) {
        const int64_t alpha = truncate((static_cast<double>(n - 1867216) - 0.25) / 36524.25);
        a = n + 1 + alpha - truncate(0.25 * static_cast<double>(alpha));
    }
    const int64_t b = a + 1524;
    const int64_t k = truncate(6680.0 + (static_cast<double>(b - 2439870) - 122.1) / 365.25);
    const int64_t d = 365 * k + truncate(0.25 * static_cast<double>(k));
    // Continuing with 2440588: k is 6685, b - d is 429, e is 14 and the day is 1. Month 13 folds
    // back to 1, and the year is 6685 - 4715 = 1970.
    const int64_t e = truncate(static_cast<double>(b - d) / 30.6001);
    day = static_cast<int>(b - d - truncate(30.6001 * static_cast<double>(e)));
    month = static_cast<int>(e - 1);
    if (month > 12)
        month = static_cast<int>(e - 13);
    year = static_cast<int>(k - 4715);
    if (month > 2)
        year = static_cast<int>(k - 4716);
    if (year == 0)
        year = -1;
}

std::string dateHeaderFromSeconds(uint32_t seconds)
{
    const int second = static_cast<int>(seconds % 60);
    const int minute = static_cast<int>((seconds / 60) % 60);
    const int hour = static_cast<int>((seconds / 3600) % 24);
    const uint32_t days = seconds / 86400;
    int month = 1, day = 1, year = 1970;
    calendarDate(static_cast<int32_t>(days + Day1970), month, day, year);
    // Day 0, 1 January 1970, was a Thursday, index 4.
    const int dayOfWeek = static_cast<int>((days + 4) % 7);
    return headerText(dayOfWeek, day, month, year, hour, minute, second) + " GMT";
}

std::string dateHeaderFromLocal(const DosDateTime& local)
{
    // RFC 5322 zone: readers take a zoneless time as UTC, which misdates
    // everything sent outside UTC by the local offset.
    const int offset = local.utcOffsetMinutes;
    // The sign is written separately, so both parts must come from the magnitude: -330 gives "
    // -0530".
    const int magnitude = std::abs(offset);
    const std::string zone
        = std::string(offset < 0 ? " -" : " +") + twoDigits(magnitude / 60) + twoDigits(magnitude % 60);
    return headerText(local.dayOfWeek, local.day, local.month, local.year, local.hour, local.minute, local.second)
        + zone;
}

std::string dateHeaderNow()
{
    const uint32_t seconds = timeServerNow();
    if (seconds != 0)
        return dateHeaderFromSeconds(seconds);
    return dateHeaderFromLocal(dosDateTime());
}

uint32_t parseDateText(std::string_view input)
{
    std::string text = lowerCase(input);
    for (char& c : text)
        if (c == ',')
            c = ' ';
    if (text.empty())
        return 0;
    // Tests the text as it stands at each call. Once the day name is gone, a letter means the
    // month comes first; otherwise the day number does.
    auto isLetter = [&text]() { return !text.empty() && text[0] >= 'a' && text[0] <= 'z'; };
    std::string word;
    if (isLetter())
        splitFirstWord(word, text); // the day name and the blanks after it

    std::string monthWord, timeWord;
    int32_t day = 0, year = 0;
    if (isLetter()) {
        splitFirstWord(monthWord, text);
        day = takeNumber(text);
        splitFirstWord(timeWord, text);
        year = takeNumber(text);
    } else {
        day = takeNumber(text);
        splitFirstWord(monthWord, text);
        year = takeNumber(text);
        splitFirstWord(timeWord, text);
    }

    // Three letters decide, so "september" matches Sep; an unknown month stays January.
    int month = 1;
    const std::string monthKey = monthWord.substr(0, 3);
    for (int i = 0; i < 12; ++i)
        if (monthKey == lowerCase(MonthNames[i]))
            month = i + 1;

    // Two-digit years: 89 becomes 2089 and 90 becomes 1990.
    if (year < 100)
        year += year < 90 ? 2000 : 1900;

    const int32_t hour = takeNumber(timeWord);
    int32_t minute = 0, second = 0;
    if (!timeWord.empty() && timeWord[0] == ':') {
        timeWord.erase(0, 1);
        minute = takeNumber(timeWord);
        if (!timeWord.empty() && timeWord[0] == ':') {
            timeWord.erase(0, 1);
            second = takeNumber(timeWord);
        }
    }

    // 32-bit arithmetic that wraps, as the value is defined.
    uint32_t value = static_cast<uint32_t>(dayNumber(month, day, year)) - uint32_t(Day1970);
    // "2 jan 1970 01:00:00" is day 1, then 25 hours, 1500 minutes and 90000 seconds. One second
    // before 1970 wraps to 4294967295.
    value = value * 24u + static_cast<uint32_t>(hour);
    value = value * 60u + static_cast<uint32_t>(minute);
    value = value * 60u + static_cast<uint32_t>(second);
    return value;
}
