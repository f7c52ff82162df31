#pragma once

// The memory of the process as a whole.
namespace VMemory
{
// Hands back to the system the memory that was freed but that the C library
// still keeps for later allocations: in the heaps it made for each thread
// (also after the thread has ended) and at the top of the main heap. Called
// when a piece of work that needed much memory has ended (a player or an
// editor closed, an import finished), so that the process holds about what
// it held before. Any thread; costs a few milliseconds.
void giveBackFreed();
} // namespace VMemory
