#include "VMemoryPolicy.h"

// Included on any Linux: the C library's own headers tell whether it is the
// GNU one (__GLIBC__), which no header before them has told yet.
#if defined(__linux__)
#include <malloc.h>
#endif

void VMemory::setProgramPolicy()
{
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}
