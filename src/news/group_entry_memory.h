#pragma once
// Where group entries are made. A large server's list or NEWS.INI makes tens
// of thousands of entries at once; from the heap each fresh 4 KB page costs a
// page fault, which in a new process is most of a load's time. Entries are
// therefore cut from 2 MB blocks mapped for huge pages, one block per thread
// at a time, one fault per block where the kernel grants the huge page.
//
// A block is unmapped once every entry cut from it is released (from any
// thread) and its thread has moved on to a new block or ended. Entries are
// never moved, and the memory of a released entry is not reused before its
// whole block goes.
#include <cstddef>

namespace GroupEntryMemory {

// The largest room a block hands out; larger requests go to the heap.
constexpr size_t MaxBytes = 64 * 1024;

struct Room {
    void* memory;
    // False: the room is the heap's (no block could be mapped, the request
    // was too large, or the build has AddressSanitizer, whose checks should
    // see every entry).
    bool inBlock;
};

// Room for `bytes`, aligned for any entry field (16 bytes); as operator new,
// throws std::bad_alloc when there is none.
Room allocate(size_t bytes);
// Gives back room from allocate, with the Room's own inBlock; any thread may
// call it.
void release(void* memory, bool inBlock);

// False in builds whose entries all come from the heap (AddressSanitizer).
bool usesBlocks();
// Blocks mapped now, for the tests of the block accounting.
size_t mappedBlocks();

} // namespace GroupEntryMemory
