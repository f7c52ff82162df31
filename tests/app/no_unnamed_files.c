/* Loaded before the C library into the program under test: a file system
 * without unnamed files (O_TMPFILE), as FAT, exFAT and many network shares
 * are. Every open that asks for an unnamed file fails as it does there, so
 * that writers fall back to a named temporary beside their target. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <sys/types.h>

typedef int (*open_fn)(const char*, int, ...);
typedef int (*openat_fn)(int, const char*, int, ...);

static int unnamed(int flags)
{
    return (flags & O_TMPFILE) == O_TMPFILE;
}

static mode_t mode_of(int flags, va_list args)
{
    return (flags & O_CREAT) || unnamed(flags) ? (mode_t)va_arg(args, int) : 0;
}

/* name(params...) forwarded as real(args...) unless it asks for an unnamed
 * file; mode is read the way open(2) reads it. */
#define WRAP(name, fn_type, params, args)                                                                  \
    int name params                                                                                        \
    {                                                                                                      \
        static fn_type real;                                                                               \
        va_list rest;                                                                                      \
        mode_t mode;                                                                                       \
        va_start(rest, flags);                                                                             \
        mode = mode_of(flags, rest);                                                                       \
        va_end(rest);                                                                                      \
        if (unnamed(flags)) {                                                                              \
            errno = EOPNOTSUPP;                                                                            \
            return -1;                                                                                     \
        }                                                                                                  \
        if (!real)                                                                                         \
            real = (fn_type)dlsym(RTLD_NEXT, #name);                                                       \
        return real args;                                                                                  \
    }

WRAP(open, open_fn, (const char* path, int flags, ...), (path, flags, mode))
WRAP(open64, open_fn, (const char* path, int flags, ...), (path, flags, mode))
WRAP(openat, openat_fn, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
WRAP(openat64, openat_fn, (int dir, const char* path, int flags, ...), (dir, path, flags, mode))
