#include "VMemoryPolicy.h"

// Included on any Linux: the C library's own headers tell whether it is the
// GNU one (__GLIBC__), which no header before them has told yet.
#if defined(__linux__)
#include <malloc.h>
#endif

void VMemory::setProgramPolicy()
{
#if defined(__GLIBC__)
    // Setting either bound also stops the library from raising them.
    mallopt(M_MMAP_THRESHOLD, 4 << 20);
    mallopt(M_TRIM_THRESHOLD, 1 << 20);
#endif
}
