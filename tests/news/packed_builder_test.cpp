// The packed builder's batch append against one append after another: the
// same ranges taken, the same set finished, whatever mix of gaps, widths,
// joins, refusals and block limit the ranges bring, and wherever a batch
// starts or stops.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <string>
#include <vector>

#include "news/article_set.h"
#include "news/article_set_runs.h"

namespace {

constexpr int32_t Widest = 32000;

// What appendEach promises: the ranges in turn, while each is one append
// takes and accepts.
size_t appendOneByOne(
    ArticleSet::PackedBuilder& builder, const int32_t* firsts, const int32_t* lasts, size_t count, int32_t widest)
{
    size_t taken = 0;
    for (; taken < count; ++taken) {
        const int32_t first = firsts[taken], last = lasts[taken];
        if (first <= 0 || last < first || int64_t(last) - first > widest || !builder.follows(first))
            break;
        if (!builder.append(first, last))
            break;
    }
    return taken;
}

struct Outcome {
    std::vector<size_t> taken; // per batch
    std::string runs;
    int blocks = 0;
};

// Feeds `firsts`/`lasts` in batches of the given sizes; after a batch that
// stops early the rest of that batch is dropped, as the reader drops to its
// own path.
Outcome build(const std::vector<int32_t>& firsts, const std::vector<int32_t>& lasts, const std::vector<size_t>& batches,
    bool batch, int32_t widest = Widest)
{
    Outcome outcome;
    ArticleSet::PackedBuilder builder;
    builder.clear();
    size_t at = 0;
    for (size_t size : batches) {
        size = std::min(size, firsts.size() - at);
        outcome.taken.push_back(batch ? builder.appendEach(firsts.data() + at, lasts.data() + at, size, widest)
                                      : appendOneByOne(builder, firsts.data() + at, lasts.data() + at, size, widest));
        at += size;
    }
    ArticleSet set;
    builder.finishInto(set);
    outcome.runs = runs(set);
    outcome.blocks = set.blockCount();
    return outcome;
}

void expectSame(const std::vector<int32_t>& firsts, const std::vector<int32_t>& lasts,
    const std::vector<size_t>& batches, const std::string& label, int32_t widest = Widest)
{
    SCOPED_TRACE(label);
    const Outcome batch = build(firsts, lasts, batches, true, widest);
    const Outcome single = build(firsts, lasts, batches, false, widest);
    EXPECT_EQ(batch.taken, single.taken);
    EXPECT_EQ(batch.runs, single.runs);
    EXPECT_EQ(batch.blocks, single.blocks);
}

// The gap to the range before and the width of each range, so that a batch
// of four meets every reason to leave it to one append after another.
struct Shape {
    const char* name;
    std::vector<int32_t> gaps; // first minus the last before
    std::vector<int32_t> widths;
};

std::vector<Shape> shapes()
{
    return {
        { "one byte each", { 5, 3, 129, 2, 100, 7, 2, 9, 40 }, { 0, 4, 127, 1, 0, 0, 3, 2, 1 } },
        { "gap of one joins the run before", { 5, 3, 1, 4, 1, 1, 6, 1, 3 }, { 0, 1, 0, 2, 0, 0, 1, 0, 0 } },
        { "gap of 129 and 130 packs in two bytes", { 2, 128, 129, 130, 131, 2, 3, 4, 5 },
            { 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "width of 127 and 128", { 2, 2, 2, 2, 2, 2, 2, 2, 2 }, { 126, 127, 128, 127, 129, 0, 255, 256, 0 } },
        { "overlap and repeat stop the batch", { 5, 3, 0, 4, 2, 2, 2, 2, 2 }, { 0, 1, 0, 2, 0, 0, 1, 0, 0 } },
        { "going back stops the batch", { 5, 3, 4, -10, 2, 2, 2, 2, 2 }, { 0, 1, 0, 2, 0, 0, 1, 0, 0 } },
        { "a range ending below its start", { 5, 3, 4, 4, 2, 2, 2, 2, 2 }, { 0, 1, -1, 2, 0, 0, 1, 0, 0 } },
        { "wider than the widest", { 5, 3, 4, 4, 2, 2, 2, 2, 2 }, { 0, 1, 0, Widest + 1, 0, 0, 1, 0, 0 } },
        { "block edges", { 250, 6, 250, 6, 250, 6, 1, 255, 256 }, { 5, 0, 10, 0, 300, 0, 0, 0, 0 } },
    };
}

TEST(PackedBuilderBatch, ShapesAtEveryStartAndBatchSize)
{
    for (const Shape& shape : shapes()) {
        for (int32_t start : { 1, 200, 255, 256, 90000, 99999990 }) {
            std::vector<int32_t> firsts, lasts;
            int64_t last = start - 2;
            for (int round = 0; round < 3; ++round)
                for (size_t i = 0; i < shape.gaps.size(); ++i) {
                    const int64_t first = last + shape.gaps[i];
                    firsts.push_back(int32_t(first));
                    lasts.push_back(int32_t(first + shape.widths[i]));
                    last = std::max<int64_t>(last, first + shape.widths[i]);
                }
            for (int32_t widest : { Widest, 3 })
                for (size_t size : { 1, 2, 3, 4, 5, 7, 8, 9, 27 }) {
                    std::vector<size_t> batches(27 / size + 1, size);
                    expectSame(firsts, lasts, batches,
                        std::string(shape.name) + ", from " + std::to_string(start) + ", widest "
                            + std::to_string(widest) + ", batches of " + std::to_string(size),
                        widest);
                }
        }
    }
}

// Numbers below 1 and near the top of the 32-bit range: no difference may
// wrap into a small one.
TEST(PackedBuilderBatch, ExtremeNumbers)
{
    const std::vector<std::pair<std::vector<int32_t>, std::vector<int32_t>>> rows = {
        { { 1, 3, 5, 7, 0, 11 }, { 1, 3, 5, 7, 9, 11 } },
        { { 1, 3, 5, 7, -5, 11 }, { 1, 3, 5, 7, -3, 11 } },
        { { 1, 3, 5, 7, INT_MIN, 11 }, { 1, 3, 5, 7, INT_MIN + 3, 11 } },
        { { 1, 3, 5, 7, 9, 11 }, { 1, 3, 5, 7, INT_MIN, 11 } },
        { { INT_MAX - 140, INT_MAX - 100, INT_MAX - 50, INT_MAX - 20, INT_MAX - 5, INT_MIN },
            { INT_MAX - 139, INT_MAX - 90, INT_MAX - 40, INT_MAX - 10, INT_MAX, INT_MIN + 1 } },
        // The gap from INT_MAX - 5 to INT_MIN + 1 wraps round to 5.
        { { INT_MAX - 140, INT_MAX - 100, INT_MAX - 50, INT_MAX - 20, INT_MIN + 1, 3 },
            { INT_MAX - 139, INT_MAX - 90, INT_MAX - 40, INT_MAX - 5, INT_MIN + 3, 5 } },
        { { INT_MAX - 140, INT_MAX - 100, INT_MAX - 50, INT_MAX - 20, INT_MAX - 5, 3 },
            { INT_MAX - 139, INT_MAX - 90, INT_MAX - 40, INT_MAX - 10, INT_MAX - 1, INT_MIN } },
    };
    for (size_t row = 0; row < rows.size(); ++row)
        for (size_t size : { 1, 2, 5, 6 })
            expectSame(rows[row].first, rows[row].second, std::vector<size_t>(6, size),
                "row " + std::to_string(row) + ", batches of " + std::to_string(size));
}

// Ranges every `step` numbers, past the block limit: the batch that would
// pass it must stop where one append after another stops.
TEST(PackedBuilderBatch, StopsAtTheBlockLimit)
{
    for (int32_t step : { 60, 100, 256, 300 }) {
        std::vector<int32_t> firsts, lasts;
        for (int64_t first = 7; first < int64_t(DefaultCollectionLimit + 8) * 256; first += step) {
            firsts.push_back(int32_t(first));
            lasts.push_back(int32_t(first + 3));
        }
        for (size_t size : { 4, 5, 64 })
            expectSame(firsts, lasts, std::vector<size_t>(firsts.size() / size + 1, size),
                "every " + std::to_string(step) + ", batches of " + std::to_string(size));
    }
}

// Mostly the plain ascending ranges a save writes, with every kind of
// exception mixed in at random.
TEST(PackedBuilderBatch, RandomRanges)
{
    std::mt19937 random(2112);
    for (int round = 0; round < 3000 && !::testing::Test::HasFailure(); ++round) {
        std::vector<int32_t> firsts, lasts;
        int64_t last = int64_t(random() % 3 == 0 ? 99990000 : random() % 300);
        const int count = int(random() % 90);
        for (int i = 0; i < count; ++i) {
            const unsigned pick = random() % 40;
            int64_t gap = 2 + random() % 120, width = random() % 6;
            if (pick == 0)
                gap = 1;
            else if (pick == 1)
                gap = 0;
            else if (pick == 2)
                gap = -int64_t(random() % 50);
            else if (pick == 3)
                gap = 126 + random() % 6;
            else if (pick == 4)
                width = 125 + random() % 6;
            else if (pick == 5)
                width = -1;
            else if (pick == 6)
                width = Widest - 1 + random() % 3;
            else if (pick == 7)
                gap = 200 + random() % 2000;
            const int64_t first = last + gap;
            firsts.push_back(int32_t(first));
            lasts.push_back(int32_t(first + width));
            if (width >= 0)
                last = std::max(last, first + width);
        }
        std::vector<size_t> batches;
        for (size_t total = 0; total < firsts.size();) {
            batches.push_back(1 + random() % 70);
            total += batches.back();
        }
        if (batches.empty())
            batches.push_back(1);
        expectSame(firsts, lasts, batches, "round " + std::to_string(round));
    }
}

} // namespace
