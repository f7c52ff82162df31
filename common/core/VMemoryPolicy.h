#pragma once

// The C library allocator's policy for the program's process. In a file of
// its own, without Qt: the benchmark that decodes as the program does builds
// it alone.
namespace VMemory
{
// Sets the policy for the whole process: called once by the program's main()
// before any thread starts (and the same way by the drivers that measure the
// program). A library the program loads sets none of its own.
//
// Every thread allocates from the one heap of the process. Left to itself,
// the C library makes a heap for each thread that allocates while others do
// (up to eight for each core), keeps each such heap after its thread has
// ended, and never gives back the free top of one: after a movie played or a
// piece of work ended, the heaps of the decoder and worker threads held tens
// of MB each. The one heap gives back all it holds free whenever the program
// hands freed memory back (VMemory::giveBackFreed, at the end of a piece of
// work), and keeps its own bounds for large buffers, so that a buffer freed
// is taken again without being mapped and faulted in afresh. A movie's
// pictures live in the engine's own mappings, and most small buffers in each
// thread's own cache, so the threads seldom wait for each other on the heap.
void setProgramPolicy();
} // namespace VMemory
