#pragma once
// Puts what was appended to a folder file on disk. A fetched message must be
// there before the server is told to delete it: after a power loss the page
// cache is gone, the server's copy too.
#include <cstdio>
#include <functional>

// fflush, then fsync of the file; false when either fails. The stream stays
// open.
bool syncFolderFile(FILE* file);

// Lets a test see every sync in order with the protocol exchange, or make one
// fail: the hook is called after each sync with its outcome and its result
// becomes the outcome. An empty hook restores the default.
using FolderSyncHook = std::function<bool(bool synced)>;
void setFolderSyncHook(FolderSyncHook hook);
