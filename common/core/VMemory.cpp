#include "VMemory.h"

// Included on any Linux: the C library's own headers tell whether it is the
// GNU one (__GLIBC__), which no header before them has told yet.
#if defined(__linux__)
#include <malloc.h>
#endif

void VMemory::giveBackFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
