/*
 * Ends the program on a bad collection index, after passing the message to the hook, if set, and
 * then to standard error.
 */
#include "platform/collections/collection.h"

#include <cstdio>
#include <cstdlib>

namespace {

std::function<void(const std::string&)>& fatalHook()
{
    static std::function<void(const std::string&)> hook;
    return hook;
}

} // namespace

void setFatalErrorHook(std::function<void(const std::string&)> hook)
{
    fatalHook() = std::move(hook);
}

void collectionIndexError(long index)
{
    std::string text = "Collection out of range (" + std::to_string(index) + ") - Please report";
    if (fatalHook())
        fatalHook()(text);
    std::fprintf(stderr, "%s\nRuntime error 212\n", text.c_str());
    std::fflush(stderr);
    // Runs no destructors or exit handlers, so the message is flushed beforehand.
    std::_Exit(212);
}
