/*
 * Flushes and syncs a stream, then lets one process-wide hook replace the result.
 */
#include "mail/folder_sync.h"

#include <unistd.h>

namespace {

FolderSyncHook& syncHook()
{
    static FolderSyncHook hook;
    return hook;
}

} // namespace

bool syncFolderFile(FILE* file)
{
    // The flush comes first because fsync cannot reach bytes still in the stdio buffer.
    bool synced = std::fflush(file) == 0 && !std::ferror(file) && ::fsync(fileno(file)) == 0;
    if (syncHook())
        synced = syncHook()(synced);
    return synced;
}

void setFolderSyncHook(FolderSyncHook hook)
{
    syncHook() = std::move(hook);
}
