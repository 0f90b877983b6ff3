#pragma once
// The question a scan asks before it lists a group with many unread
// articles: how many of the newest to list, and whether the older ones
// become read. The news window installs a hook that asks the user; without
// one the suggested answer applies.
//
// Called on the program's one thread, from inside the scan; the hook may
// pump messages but must not start another network operation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "news/scan_range.h"

struct ScanQuestion {
    std::string group;
    int64_t unread = 0; // the server's count, at most the unread numbers
    int32_t suggested = 0; // the newest to list unless the user says otherwise
};

// No answer (the user cancelled): the scan lists nothing and the read state
// stays as it was.
using ScanQuestionHook = std::function<std::optional<ScanChoice>(const ScanQuestion& question)>;
// An empty hook restores the default: the suggested newest, the older ones
// kept unread.
void setScanQuestionHook(ScanQuestionHook hook);
std::optional<ScanChoice> askScanQuestion(const ScanQuestion& question);
