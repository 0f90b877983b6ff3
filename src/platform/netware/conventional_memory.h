#pragma once
// Conventional memory below 640 KB as KERNEL hands it out to a protected-mode
// program: GlobalDosAlloc gives a block that the program reaches through a
// selector and real-mode code through a segment.
#include <cstddef>
#include <cstdint>

// Allocates `bytes` (1 to 65,536) of conventional memory. Returns the
// real-mode segment in the high word and the selector in the low word, or 0
// when no block that large is free.
uint32_t GlobalDosAlloc(uint32_t bytes);
// Returns 0 on success, the selector when it names no block.
uint16_t GlobalDosFree(uint16_t selector);

// The program's view of a block: its first byte, or null for an unknown
// selector. The block holds as many bytes as were asked for, rounded up to
// 16.
uint8_t* selectorPointer(uint16_t selector);
size_t selectorSize(uint16_t selector);

// Real-mode code's view: `length` bytes at segment:offset, or null when they
// do not lie inside conventional memory.
uint8_t* realModePointer(uint16_t segment, uint16_t offset, size_t length);
