/*
 * Keeps one hook in a function-local static, built at first use, and asks it; while it is empty,
 * the question's own suggestion is the answer.
 */
#include "news/scan_question.h"

#include <utility>

namespace {

ScanQuestionHook& hook()
{
    static ScanQuestionHook installed;
    return installed;
}

} // namespace

void setScanQuestionHook(ScanQuestionHook installed)
{
    hook() = std::move(installed);
}

std::optional<ScanChoice> askScanQuestion(const ScanQuestion& question)
{
    if (hook())
        return hook()(question);
    return ScanChoice { question.suggested, OlderArticles::KeepUnread };
}
