// The plain-range scan of NEWS.INI lines, each way of doing it (portable,
// SSE2, AVX2): the ranges it takes and where it stops, and the ways against
// each other on random lines. Every line lies in a buffer of just the size
// the scan may read (the line, its end and, with room, the bytes after it,
// which are digits the scan must not take), so a sanitizer build sees any
// load that goes further.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "news/plain_ranges.h"

namespace {

struct Scanned {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    size_t taken = 0;
    bool operator==(const Scanned&) const = default;
};

// Scans `line` from its start as the reader does, again while `more`.
Scanned scanAll(PlainRangesKind kind, const std::string& line, bool roomAfter)
{
    const size_t size = line.size() + (roomAfter ? PlainRangesReadAhead : 1);
    std::unique_ptr<char[]> buffer(new char[size]);
    std::fill(buffer.get(), buffer.get() + size, '9');
    line.copy(buffer.get(), line.size());
    buffer[line.size()] = '\r';
    Scanned out;
    int32_t firsts[PlainRangesBatch], lasts[PlainRangesBatch];
    for (bool more = true; more;) {
        const PlainRangesScan scan
            = scanPlainRangesWith(kind, buffer.get() + out.taken, line.size() - out.taken, roomAfter, firsts, lasts);
        EXPECT_LE(scan.count, PlainRangesBatch);
        EXPECT_LE(scan.taken, line.size() - out.taken);
        for (size_t i = 0; i < scan.count; ++i)
            out.ranges.emplace_back(firsts[i], lasts[i]);
        out.taken += scan.taken;
        more = scan.more;
        if (more && scan.taken == 0) {
            ADD_FAILURE() << "no progress";
            break;
        }
    }
    return out;
}

std::vector<PlainRangesKind> availableKinds()
{
    std::vector<PlainRangesKind> kinds;
    for (PlainRangesKind kind : { PlainRangesKind::Portable, PlainRangesKind::Sse2, PlainRangesKind::Avx2 })
        if (plainRangesKindAvailable(kind))
            kinds.push_back(kind);
    return kinds;
}

const char* kindName(PlainRangesKind kind)
{
    return kind == PlainRangesKind::Portable ? "portable" : kind == PlainRangesKind::Sse2 ? "SSE2" : "AVX2";
}

std::string manyRanges(int count, int32_t start)
{
    std::string line;
    for (int i = 0; i < count; ++i)
        line += (i ? " " : "") + std::to_string(start + 10 * i) + "-" + std::to_string(start + 10 * i + 3);
    return line;
}

std::vector<std::pair<int32_t, int32_t>> manyRangesValues(int count, int32_t start)
{
    std::vector<std::pair<int32_t, int32_t>> ranges;
    for (int i = 0; i < count; ++i)
        ranges.emplace_back(start + 10 * i, start + 10 * i + 3);
    return ranges;
}

struct ScanCase {
    const char* name;
    std::string line;
    bool roomAfter;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    size_t taken;
};

const ScanCase scanCases[] = {
    { "EveryLengthToEight", "1 22-333 4444-55555 666666-7777777 88888888-12345678", true,
        { { 1, 1 }, { 22, 333 }, { 4444, 55555 }, { 666666, 7777777 }, { 88888888, 12345678 } }, 52 },
    { "LeadingZeros", "00000000-00000001 007", true, { { 0, 1 }, { 7, 7 } }, 21 },
    // A range is taken once the next is seen to start with a digit.
    { "TwoBlanks", "1 2  3", true, { { 1, 1 } }, 2 },
    { "BlankBeforeDash", "1 2 -3", true, { { 1, 1 } }, 2 },
    { "DashAtLineEnd", "5-", true, {}, 0 },
    { "ThirdNumber", "4 1-2-3", true, { { 4, 4 } }, 2 },
    // The range before one of another form is left to the walk too.
    { "NineDigits", "1 12345678-12345679 123456789 5", true, { { 1, 1 } }, 2 },
    { "NineDigitsAfterDash", "3 1-123456789", true, { { 3, 3 } }, 2 },
    { "NulAfterNumber", std::string("1 2\0 3", 6), true, { { 1, 1 } }, 2 },
    { "TrailingBlank", "1 2 ", true, { { 1, 1 } }, 2 },
    { "DigitLikeBytes", "1 2/ 3", true, { { 1, 1 } }, 2 },
    { "HighByte", "1 2\xb0 3", true, { { 1, 1 } }, 2 },
    // Numbers across the ends of 16- and 32-byte loads and of 64-byte masks.
    { "AcrossLoads", manyRanges(40, 1000000), true, manyRangesValues(40, 1000000), 40 * 16 - 1 },
    // More than a batch, and more than one round of 4,096 bytes.
    { "ManyRounds", manyRanges(700, 1000000), true, manyRangesValues(700, 1000000), 700 * 16 - 1 },
    // Without room the scan stops well before the end; the walk does the rest.
    { "ShortWithoutRoom", "1 2 3", false, {}, 0 },
    { "WithoutRoom", manyRanges(10, 1000000), false, manyRangesValues(7, 1000000), 7 * 16 },
};

class PlainRangesScanCases : public ::testing::TestWithParam<ScanCase> { };

TEST_P(PlainRangesScanCases, TakesTheseRanges)
{
    const ScanCase& row = GetParam();
    for (PlainRangesKind kind : availableKinds()) {
        const Scanned scanned = scanAll(kind, row.line, row.roomAfter);
        EXPECT_EQ(scanned.ranges, row.ranges) << kindName(kind);
        EXPECT_EQ(scanned.taken, row.taken) << kindName(kind);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, PlainRangesScanCases, ::testing::ValuesIn(scanCases),
    [](const ::testing::TestParamInfo<ScanCase>& info) { return std::string(info.param.name); });

// Plain ranges of every length with now and then a piece of another form,
// lines of a few bytes to beyond one round.
std::string randomLine(std::mt19937& random)
{
    static const std::string odd[]
        = { "  ", " -", "- ", "--", "-", " ", "\t", std::string(1, '\0'), "\xb9", "/", ":", "x", "123456789" };
    const size_t length = random() % 4 == 0 ? 4000 + random() % 400 : random() % 300;
    std::string line;
    while (line.size() < length) {
        if (!line.empty())
            line += ' ';
        if (random() % 30 == 0)
            line += odd[random() % (sizeof odd / sizeof odd[0])];
        for (int number = 0; number < (random() % 3 ? 2 : 1); ++number) {
            if (number)
                line += '-';
            for (unsigned digits = 1 + random() % 8; digits > 0; --digits)
                line += char('0' + random() % 10);
        }
    }
    return line;
}

TEST(PlainRangesScan, EveryWayTakesTheSame)
{
    const std::vector<PlainRangesKind> kinds = availableKinds();
    std::mt19937 random(32);
    for (int round = 0; round < 600 && !::testing::Test::HasFailure(); ++round) {
        const std::string line = randomLine(random);
        for (bool roomAfter : { true, false }) {
            const Scanned portable = scanAll(PlainRangesKind::Portable, line, roomAfter);
            for (PlainRangesKind kind : kinds)
                EXPECT_EQ(scanAll(kind, line, roomAfter), portable)
                    << kindName(kind) << (roomAfter ? " with room: " : " without room: ") << line.substr(0, 200);
        }
    }
}

} // namespace
