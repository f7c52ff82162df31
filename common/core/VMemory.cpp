#include "VMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void VMemory::giveBackFreed()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
