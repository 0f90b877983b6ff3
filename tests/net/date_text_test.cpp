/*
 * Checks the conversions between date text, calendar days and seconds since 1970, then the client
 * that asks a time server for the current second. The first tests are plain calls, with expected
 * values written out or taken from the C library through utcSeconds. Client tests that need a
 * server start a scripted one on loopback, set the service port, put its address into a slot of
 * the settings and then ask. When no usable time arrives the date header falls back to the local
 * clock, which the tests replace with a fixed one.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "net/date_text.h"
#include "net/time_client.h"
#include "support/net_fixture.h"
#include "support/scripted_server.h"

namespace {

// Seconds since 1970 of a UTC calendar time, from the C library.
uint32_t utcSeconds(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    // The narrowing keeps the value modulo 2^32, the same wrap that parseDateText is held to: 7
    // Feb 2106 06:28:16 is exactly 2^32 and comes out as 0.
    return static_cast<uint32_t>(static_cast<int64_t>(timegm(&t)));
}

struct DateRow {
    const char* text;
    uint32_t expected;
};

// The rows fix the lenient rules too. A two-digit year below 90 lands in 20xx, from 90 on in 19xx.
// An unknown month counts as January, and time parts out of range are simply added: 25:61:61 gives
// 90000 + 3660 + 61 = 93721 seconds past midnight. Day -5 lies six days before day 1, so the
// result wraps below zero.
TEST(ParseDateText, Table)
{
    const DateRow rows[] = {
        { "", 0 },
        { "Thu, 01 Jan 1970 00:00:00 GMT", 0 },
        { "Fri, 2 Jan 1970 00:00:00 GMT", 86400 },
        { "Sat, 12 Dec 1992 10:20:30 -0500", utcSeconds(1992, 12, 12, 10, 20, 30) }, // zone not applied
        { "12 Dec 92 10:20:30", utcSeconds(1992, 12, 12, 10, 20, 30) },
        { "5 Mar 05 01:02:03 GMT", utcSeconds(2005, 3, 5, 1, 2, 3) },
        { "5 Mar 89 00:00:00", utcSeconds(2089, 3, 5) },
        { "5 Mar 90 00:00:00", utcSeconds(1990, 3, 5) },
        { "Sat Dec 12 10:20:30 1992", utcSeconds(1992, 12, 12, 10, 20, 30) },
        // Without a day name the month is taken for one and dropped.
        { "Dec 12 10:20:30 1992", utcSeconds(1992, 1, 12) },
        { "SAT, 12 DECEMBER 1992 10:20", utcSeconds(1992, 12, 12, 10, 20) },
        { "Sun, 20 Dec 2026 21:56:18 +0000", utcSeconds(2026, 12, 20, 21, 56, 18) },
        { "29 Feb 2000 23:59:59", utcSeconds(2000, 2, 29, 23, 59, 59) },
        { "2 Jan 1970 7", 86400 + 7 * 3600 },
        { "garbage", utcSeconds(1999, 12, 31) }, // month 1, day 0, year 0 -> 2000
        { "12 foo 1999 25:61:61", utcSeconds(1999, 1, 12) + 25 * 3600 + 61 * 60 + 61 },
        { "19 Jan 2038 03:14:08", 2147483648u }, // past the largest signed value
        { "7 Feb 2106 06:28:16", 0 }, // 2^32 wraps
        { "-5 Jan 1970 00:00:00", uint32_t(0) - 6u * 86400u },
        { ",,,", utcSeconds(1999, 12, 31) },
    };
    for (const DateRow& row : rows)
        EXPECT_EQ(parseDateText(row.text), row.expected) << row.text;
}

TEST(ParseDateText, HostileTextsGiveAValue)
{
    const std::string texts[] = {
        std::string("\0\0\0", 3),
        "99999999999 Jan 99999999999 99999999999:99999999999:99999999999",
        "-2147483648 Feb -2147483648 -2147483648:-1:-1",
        "a",
        "1",
        ":",
        "mon",
        "Mon ,, 1 x",
        std::string(300, '9'),
        "\xff\xfe Jan 1970",
    };
    for (const std::string& t : texts)
        (void)parseDateText(t); // defined behaviour is what UBSan checks here
    EXPECT_EQ(parseDateText("a"), parseDateText("garbage"));
}

// Day numbers run on without a gap where the calendar has one: 4 October 1582 is 2299160 and the
// next day, 2299161, is 15 October. Earlier dates follow the Julian calendar and later ones the
// Gregorian, in which 1900 has no 29 February.
TEST(Calendar, DayNumbers)
{
    struct Row {
        int month, day, year;
        int32_t number;
    } rows[] = {
        { 1, 1, 1970, 2440588 },
        { 10, 4, 1582, 2299160 },
        { 10, 15, 1582, 2299161 },
        { 1, 1, 2000, 2451545 },
        { 2, 29, 2000, 2451604 },
        { 3, 1, 1900, 2415080 },
        { 12, 31, 1999, 2451544 },
        { 1, 1, 1, 1721424 },
    };
    for (const Row& r : rows) {
        EXPECT_EQ(dayNumber(r.month, r.day, r.year), r.number) << r.year << "-" << r.month << "-" << r.day;
        int m = 0, d = 0, y = 0;
        calendarDate(r.number, m, d, y);
        EXPECT_EQ(m, r.month) << r.number;
        EXPECT_EQ(d, r.day) << r.number;
        EXPECT_EQ(y, r.year) << r.number;
    }
}

TEST(Calendar, RoundTripAndAgreementWithTheCLibrary)
{
    for (int32_t n = 2299161 - 4000; n < 2299161 + 400000; n += 13) {
        int m = 0, d = 0, y = 0;
        calendarDate(n, m, d, y);
        ASSERT_EQ(dayNumber(m, d, y), n) << n;
    }
    // Day 28 exists in each month. The last year used is 2105, because utcSeconds wraps in
    // February 2106 while the left side is computed in 64 bits and would not.
    for (int year = 1970; year < 2106; year += 3)
        for (int month = 1; month <= 12; ++month)
            ASSERT_EQ((int64_t(dayNumber(month, 28, year)) - 2440588) * 86400, int64_t(utcSeconds(year, month, 28)))
                << year << "-" << month;
}

TEST(DateHeader, FromSecondsAndFromTheLocalClock)
{
    EXPECT_EQ(dateHeaderFromSeconds(86400), "Fri, 2 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(dateHeaderFromSeconds(utcSeconds(2026, 12, 20, 21, 5, 9)), "Sun, 20 Dec 2026 21:05:09 GMT");
    // Read as a signed number this would be -1, a date in 1969.
    EXPECT_EQ(dateHeaderFromSeconds(0xFFFFFFFFu), "Sun, 7 Feb 2106 06:28:15 GMT");
    DosDateTime local {
        .year = 2026, .month = 3, .day = 1, .dayOfWeek = 0, .hour = 9, .minute = 5, .second = 3, .utcOffsetMinutes = 60
    };
    EXPECT_EQ(dateHeaderFromLocal(local), "Sun, 1 Mar 2026 09:05:03 +0100");
    // The sign covers the whole offset: 330 minutes are 5 hours and 30 minutes, printed behind one
    // minus.
    local.utcOffsetMinutes = -330;
    EXPECT_EQ(dateHeaderFromLocal(local), "Sun, 1 Mar 2026 09:05:03 -0530");
    local.utcOffsetMinutes = 0;
    EXPECT_EQ(dateHeaderFromLocal(local), "Sun, 1 Mar 2026 09:05:03 +0000");
}

std::vector<uint8_t> bigEndian(uint32_t v)
{
    return { uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v) };
}

class TimeClient : public NetTest {
protected:
    void TearDown() override
    {
        // The clock source is set through a free function and not held by the fixture, so it is
        // emptied here to keep one test's fixed time out of the next.
        setDosClockSource({});
        NetTest::TearDown();
    }
};

TEST_F(TimeClient, AnswerGivesSecondsSince1970AndAGmtHeader)
{
    // The server counts from 1900 and the client from 1970. 2208988800 is the difference in
    // seconds, so this answer means one day into 1970.
    std::vector<uint8_t> answer = bigEndian(2208988800u + 86400u);
    ScriptedUdpServer server([&](const std::vector<uint8_t>& request) {
        EXPECT_EQ(request, std::vector<uint8_t>(4, 0));
        return std::vector<std::vector<uint8_t>> { answer };
    });
    setTimeServicePort(server.port());
    settings().net.setTimeServer(1, ScriptedServer::loopback());
    EXPECT_EQ(timeServerNow(), 86400u);
    EXPECT_EQ(dateHeaderNow(), "Fri, 2 Jan 1970 00:00:00 GMT");
}

TEST_F(TimeClient, ValuesAboveTwoToThe31AreUnsigned)
{
    // This is 1797804000, so the server sends 4006792800, which is above 2^31 but still fits below
    // 2^32.
    const uint32_t now = utcSeconds(2026, 12, 20, 22, 0, 0);
    ScriptedUdpServer server([&](const std::vector<uint8_t>&) {
        return std::vector<std::vector<uint8_t>> { bigEndian(now + 2208988800u) };
    });
    setTimeServicePort(server.port());
    settings().net.setTimeServer(1, ScriptedServer::loopback());
    EXPECT_EQ(timeServerNow(), now);
}

TEST_F(TimeClient, ShortAnswerIsPaddedWithZeros)
{
    // The two bytes fill the high half. With a zero low half the count is 32384 below the 1970
    // offset, so the unsigned difference wraps.
    const uint8_t two[2] = { 0x83, 0xAA };
    EXPECT_EQ(secondsFromTimeAnswer(two, 2), 0x83AA0000u - 2208988800u);
    // After 2036 the 1900-based count wraps; the difference still comes out.
    const std::vector<uint8_t> wrapped = bigEndian(uint32_t(uint64_t(utcSeconds(2040, 1, 1)) + 2208988800u));
    // The full count is 4417977600, sent as 123010304 after the wrap. Subtracting 2208988800
    // modulo 2^32 gives the right 2208988800 seconds again.
    EXPECT_EQ(secondsFromTimeAnswer(wrapped.data(), 4), utcSeconds(2040, 1, 1));
}

TEST_F(TimeClient, EmptySlotsAreSkippedAndTheIndexRotates)
{
    ScriptedUdpServer server(
        [&](const std::vector<uint8_t>&) { return std::vector<std::vector<uint8_t>> { bigEndian(2208988800u + 5u) }; });
    setTimeServicePort(server.port());
    // Only slot 3 is filled, so the client has to pass over unset slots. The index and the current
    // server then stay with the slot that answered.
    settings().net.setTimeServer(3, ScriptedServer::loopback());
    EXPECT_EQ(timeServerNow(), 5u);
    EXPECT_EQ(timeServerIndex(), 3);
    EXPECT_EQ(settings().net.currentTimeServer, ScriptedServer::loopback());
}

TEST_F(TimeClient, WithoutAServerTheHeaderUsesTheLocalClockAndZone)
{
    DosDateTime local { .year = 2026,
        .month = 12,
        .day = 20,
        .dayOfWeek = 0,
        .hour = 23,
        .minute = 1,
        .second = 2,
        .utcOffsetMinutes = 120 };
    setDosClockSource([local] { return local; });
    EXPECT_EQ(timeServerNow(), 0u);
    EXPECT_EQ(dateHeaderNow(), "Sun, 20 Dec 2026 23:01:02 +0200");
}

// An answer equal to the offset converts to 0, which is also what timeServerNow returns on
// failure. The two cannot be told apart, so the header comes from the local clock.
TEST_F(TimeClient, AnAnswerOfZeroCountsAsNoAnswer)
{
    ScriptedUdpServer server(
        [&](const std::vector<uint8_t>&) { return std::vector<std::vector<uint8_t>> { bigEndian(2208988800u) }; });
    setTimeServicePort(server.port());
    settings().net.setTimeServer(1, ScriptedServer::loopback());
    DosDateTime local { .year = 1999, .dayOfWeek = 5 };
    setDosClockSource([local] { return local; });
    EXPECT_EQ(dateHeaderNow(), "Fri, 1 Jan 1999 00:00:00 +0000");
}

TEST_F(TimeClient, SilentServerFailsAfterItsWait)
{
    ScriptedUdpServer server([&](const std::vector<uint8_t>&) { return std::vector<std::vector<uint8_t>> {}; });
    setTimeServicePort(server.port());
    settings().net.setTimeServer(1, ScriptedServer::loopback());
    FastClock clock(2);
    EXPECT_EQ(timeServerNow(), 0u);
    // Only the filled slot costs a datagram; the empty ones are passed over without one.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(timeServerIndex(), 1); // four attempts, all around the slots
}

} // namespace
