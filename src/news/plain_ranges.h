#pragma once
// The quick way through the ranges of a NEWS.INI line that a save wrote:
// "n" or "n-m" of at most eight digits each, one blank between ranges. The
// line is classified many bytes at a time (digit or not) and each number is
// converted from where its digits start and end, with no walk from byte to
// byte. Anything of any other form is left to the reader's walk.
#include <cstddef>
#include <cstdint>

// Bytes after the end of a line that a scan may load when the source says
// they are there (their values are not used).
constexpr size_t PlainRangesReadAhead = 32;
// The most ranges one scan hands back.
constexpr size_t PlainRangesBatch = 64;

struct PlainRangesScan {
    size_t count = 0; // ranges put into firsts and lasts
    size_t taken = 0; // bytes taken, with the blank after each range
    bool more = false; // stopped at its batch's end: scan again from `taken`
};

// Takes plain ranges from `p`, `left` bytes before the line's end (whose
// character is no digit and may be read). With `roomAfter`, the
// PlainRangesReadAhead bytes from the line's end on may be loaded too;
// without, the scan stops at least that far before the end. Every range
// taken is one the character walk would take in the same way; the walk
// goes on from `taken` once `more` is false.
PlainRangesScan scanPlainRanges(const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts);

// The ways a scan can be done, for the tests to hold each against the
// others; scanPlainRanges takes the fastest the processor has.
enum class PlainRangesKind { Portable, Sse2, Avx2 };
bool plainRangesKindAvailable(PlainRangesKind kind);
PlainRangesScan scanPlainRangesWith(
    PlainRangesKind kind, const char* p, size_t left, bool roomAfter, int32_t* firsts, int32_t* lasts);

// The first CR or LF of the `length` bytes at `p`, or `length`, for bytes
// with the PlainRangesReadAhead bytes after them readable. Lines are a few
// hundred bytes: too short for two library scans to pay for their calls.
size_t findLineEndWithRoom(const char* p, size_t length);
size_t findLineEndWithRoomWith(PlainRangesKind kind, const char* p, size_t length);
