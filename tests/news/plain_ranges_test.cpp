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
    // Many batches, on a line of more than 4,096 bytes.
    { "ManyRounds", manyRanges(700, 1000000), true, manyRangesValues(700, 1000000), 700 * 16 - 1 },
    // A batch that ends with the line, and one range past it.
    { "BatchEndsWithLine", manyRanges(64, 1000000), true, manyRangesValues(64, 1000000), 64 * 16 - 1 },
    { "OnePastBatch", manyRanges(65, 1000000), true, manyRangesValues(65, 1000000), 65 * 16 - 1 },
    { "EightDigitsAtLineEnd", "1 12345678", true, { { 1, 1 }, { 12345678, 12345678 } }, 10 },
    { "OnlyEightDigits", "99999999", true, { { 99999999, 99999999 } }, 8 },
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

// A line whose range `big` starts `offset` bytes in, after ranges "1" (and
// one "22" for an odd offset), with a few more after it, and its ranges.
struct PlacedLine {
    std::string line;
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::vector<size_t> starts;
};

PlacedLine placeRange(size_t offset, const std::string& big, std::pair<int32_t, int32_t> bigValues)
{
    PlacedLine placed;
    auto add = [&placed](const std::string& text, std::pair<int32_t, int32_t> values) {
        if (!placed.line.empty())
            placed.line += ' ';
        placed.starts.push_back(placed.line.size());
        placed.line += text;
        placed.ranges.push_back(values);
    };
    if (offset % 2)
        add("22", { 22, 22 });
    while (placed.line.size() + 1 < offset)
        add("1", { 1, 1 });
    add(big, bigValues);
    add("5-6", { 5, 6 });
    add("7", { 7, 7 });
    add("8-9", { 8, 9 });
    return placed;
}

// Ranges of each shape starting at every offset around where a scan without
// room must stop, and around the end of a batch (among the ranges "1" one
// ends after the 2,048th, about 4,096 bytes in): with room the scan takes the whole line; without, a run of
// the ranges from the start, up to where the last 64 bytes begin at most, and
// where it stopped.
TEST(PlainRangesScan, RangesAroundWhereAScanStops)
{
    const std::pair<std::string, std::pair<int32_t, int32_t>> shapes[] = {
        { "12345678-87654321", { 12345678, 87654321 } },
        { "12345678", { 12345678, 12345678 } },
        { "1-12345678", { 1, 12345678 } },
        { "4", { 4, 4 } },
    };
    std::vector<size_t> offsets;
    for (size_t offset = 4096 - 48; offset <= 4096 + 8; ++offset)
        offsets.push_back(offset);
    for (size_t offset = 20; offset <= 80; ++offset)
        offsets.push_back(offset);
    for (PlainRangesKind kind : availableKinds())
        for (const auto& [big, values] : shapes)
            for (size_t offset : offsets) {
                const PlacedLine placed = placeRange(offset, big, values);
                const Scanned withRoom = scanAll(kind, placed.line, true);
                EXPECT_EQ(withRoom.ranges, placed.ranges) << kindName(kind) << " " << big << " at " << offset;
                EXPECT_EQ(withRoom.taken, placed.line.size()) << kindName(kind) << " " << big << " at " << offset;

                const Scanned without = scanAll(kind, placed.line, false);
                const size_t count = without.ranges.size();
                ASSERT_LE(count, placed.ranges.size());
                EXPECT_EQ(without.ranges, decltype(placed.ranges)(placed.ranges.begin(), placed.ranges.begin() + count))
                    << kindName(kind) << " " << big << " at " << offset;
                EXPECT_EQ(without.taken, count == placed.ranges.size() ? placed.line.size() : placed.starts[count])
                    << kindName(kind) << " " << big << " at " << offset;
                if (placed.line.size() >= 2 * PlainRangesReadAhead) {
                    EXPECT_GE(without.taken + 64, placed.line.size())
                        << kindName(kind) << " " << big << " at " << offset;
                }
            }
}

// The line end search, each way, with the line end at every place of lines up
// to beyond two 64-byte steps, among bytes that are close to CR and LF (the
// same low bits, the top bit set), and CR or LF in the room after the bytes
// looked at, which must not be taken. Each buffer is just the bytes with
// their room, for a sanitizer build to see any load beyond.
TEST(PlainRangesLineEnd, FirstCrOrLf)
{
    const unsigned char fillers[]
        = { 0x8A, 0x8D, 0x1A, 0x1D, 0xFA, 0xFD, 0xFF, 0x00, 0x0B, 0x0C, 0x09, 0x0E, 'a', ' ' };
    std::mt19937 random(10);
    for (size_t length = 0; length <= 200; ++length)
        for (size_t end = 0; end <= length; ++end)
            for (const char lineEnd : { '\r', '\n' }) {
                const size_t size = length + PlainRangesReadAhead;
                std::unique_ptr<char[]> buffer(new char[size]);
                for (size_t i = 0; i < size; ++i)
                    buffer[i] = char(fillers[random() % sizeof fillers]);
                // The room holds line ends, not always from its first byte
                // on; so does the line after `end`.
                for (size_t i = length + random() % 4; i < size; i += 1 + random() % 3)
                    buffer[i] = random() % 2 ? '\r' : '\n';
                if (end < length) {
                    buffer[end] = lineEnd;
                    if (end + 1 < length)
                        buffer[end + 1 + random() % (length - end - 1)] = random() % 2 ? '\r' : '\n';
                }
                for (PlainRangesKind kind : availableKinds())
                    ASSERT_EQ(findLineEndWithRoomWith(kind, buffer.get(), length), end)
                        << kindName(kind) << ": length " << length << ", end " << end;
            }
}

// Plain ranges of every length with now and then a piece of another form,
// lines of a few bytes to beyond 4,096.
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
