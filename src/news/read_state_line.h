#pragma once
// The line grammar of NEWS.INI (also used for the group names of NEWS.GRP):
//   name [Y|N] [readTo [n[-m]]...]
// The reader takes it back and the writer writes it; what both must agree on
// is here.
#include <cstdint>

// The widest range a line may carry: m - n at most 32000. A wider run of
// unread articles is written as several ranges.
inline constexpr int64_t MaxRangeSpan = 32000;
