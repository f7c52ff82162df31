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
// Each buffer of 4 MB and more gets a mapping of its own, returned to the
// system when freed, and every heap gives back a free top past 1 MB. Left to
// itself, the C library raises both bounds once a large buffer is freed (up
// to 32 and 64 MB), and the heaps it made for the decoder and worker threads
// then keep tens of MB each, also after those threads have ended. A movie's
// pictures live in the engine's own mappings, so the bounds cost the program
// little time.
void setProgramPolicy();
} // namespace VMemory
