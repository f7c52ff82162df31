#include "VMemoryPolicy.h"

#if defined(__GLIBC__)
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
