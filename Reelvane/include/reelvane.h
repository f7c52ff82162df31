#ifndef REELVANE_H
#define REELVANE_H

/* The movie engine's C interface: movies addressed by integer handles. */

#include <stdint.h>

#if defined(REELVANE_BUILDING)
#define REELVANE_API __attribute__((visibility("default")))
#else
#define REELVANE_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifdef __cplusplus
}
#endif

#endif /* REELVANE_H */
