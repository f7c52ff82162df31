/* A medium that slows down after a fast start (a failing card, a share on a
 * slow line), for the files whose path holds a marker. Preloaded into a
 * program, or linked into a test program, it takes the place of the C
 * library's reads: a read of such a file that reaches past its first bytes
 * waits, before it reads, as long as the medium takes for the part past
 * them, as a read of a regular file waits for the whole piece it asks for.
 *
 *   MW_SLOW_READS_MARKER    text the file's path holds (unset: all reads fast)
 *   MW_SLOW_READS_FAST      the bytes at the file's start that read at once
 *   MW_SLOW_READS_RATE      bytes a second past them
 *   MW_SLOW_READS_PROGRESS  a file that holds, while the reads go on, where
 *                           the last slow read asked to read up to, and
 *                           through which call ("1064960 read")
 *   MW_SLOW_READS_NO_COPY_RANGE=1
 *                           copy_file_range of such a file fails with EXDEV,
 *                           as between two file systems
 *
 * Once the marker is unset or empty, a wait under way ends within a tenth
 * of a second. Nothing here allocates. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

typedef ssize_t (*read_fn)(int, void*, size_t);
typedef ssize_t (*pread_fn)(int, void*, size_t, off_t);
typedef ssize_t (*copy_file_range_fn)(int, off_t*, int, off_t*, size_t, unsigned int);
typedef ssize_t (*sendfile_fn)(int, int, off_t*, size_t);

#define REAL(name, fn_type)                                                                                \
    static fn_type real;                                                                                   \
    fn_type next = __atomic_load_n(&real, __ATOMIC_ACQUIRE);                                               \
    if (!next) {                                                                                           \
        next = (fn_type)dlsym(RTLD_NEXT, #name);                                                           \
        __atomic_store_n(&real, next, __ATOMIC_RELEASE);                                                   \
    }

static long long number(const char* text)
{
    return text ? strtoll(text, NULL, 10) : 0;
}

/* Writes value in decimal at out; returns the end. */
static char* put_number(char* out, long long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = (char)('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

/* Whether the file open as fd has the marker in its path. */
static int marked(int fd)
{
    const char* marker = getenv("MW_SLOW_READS_MARKER");
    char link[64];
    char path[4096];
    ssize_t length;
    if (!marker || !*marker || fd < 0)
        return 0;
    *put_number(stpcpy(link, "/proc/self/fd/"), fd) = '\0';
    length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return strstr(path, marker) != NULL;
}

/* Records that a slow read through call asks up to end, under a name of
 * its own first so that a reader sees the whole line or the one before. */
static void note_progress(long long end, const char* call)
{
    const char* path = getenv("MW_SLOW_READS_PROGRESS");
    char staged[4096];
    char line[96];
    char* out;
    int fd;
    if (!path || !*path || strlen(path) + 8 > sizeof staged)
        return;
    strcpy(stpcpy(staged, path), ".next");
    out = put_number(line, end);
    *out++ = ' ';
    out = stpcpy(out, call);
    *out++ = '\n';
    fd = open(staged, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    if (write(fd, line, (size_t)(out - line)) == out - line) {
        close(fd);
        rename(staged, path);
        return;
    }
    close(fd);
}

/* The position the next plain read of fd starts at; -1 where it has none
 * (a pipe). */
static long long position(int fd)
{
    return (long long)lseek(fd, 0, SEEK_CUR);
}

/* Waits as the medium does before a read of count bytes of the file open
 * as fd, at offset or, without one, at the file's position: nothing for
 * the fast bytes, count/rate seconds for the rest. A signal does not cut
 * the wait short (the read of a slow card cannot be interrupted either). */
static void wait_as_the_medium(int fd, const off_t* offset, size_t count, const char* call)
{
    long long rate;
    long long from;
    long long start;
    long long end;
    long long slow_ns;
    struct timespec now;
    struct timespec until;
    if (!marked(fd))
        return;
    rate = number(getenv("MW_SLOW_READS_RATE"));
    if (rate <= 0)
        return;
    from = offset ? (long long)*offset : position(fd);
    end = from + (long long)count;
    start = number(getenv("MW_SLOW_READS_FAST"));
    if (from > start)
        start = from;
    if (from < 0 || end <= start)
        return;
    note_progress(end, call);
    slow_ns = (long long)((double)(end - start) * 1e9 / (double)rate);
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += slow_ns / 1000000000LL;
    until.tv_nsec += slow_ns % 1000000000LL;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_nsec -= 1000000000L;
        ++until.tv_sec;
    }
    /* In slices, so that a wait ends soon once the marker is unset. */
    for (;;) {
        struct timespec slice;
        const char* marker = getenv("MW_SLOW_READS_MARKER");
        if (!marker || !*marker)
            return;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec > until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec >= until.tv_nsec))
            return;
        slice = now;
        slice.tv_nsec += 100000000L;
        if (slice.tv_nsec >= 1000000000L) {
            slice.tv_nsec -= 1000000000L;
            ++slice.tv_sec;
        }
        if (slice.tv_sec > until.tv_sec || (slice.tv_sec == until.tv_sec && slice.tv_nsec > until.tv_nsec))
            slice = until;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &slice, NULL);
    }
}

ssize_t read(int fd, void* buffer, size_t count)
{
    const int saved = errno;
    REAL(read, read_fn)
    wait_as_the_medium(fd, NULL, count, "read");
    errno = saved;
    return next(fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset)
{
    const int saved = errno;
    REAL(pread, pread_fn)
    wait_as_the_medium(fd, &offset, count, "pread");
    errno = saved;
    return next(fd, buffer, count, offset);
}

ssize_t pread64(int fd, void* buffer, size_t count, off_t offset)
{
    const int saved = errno;
    REAL(pread64, pread_fn)
    wait_as_the_medium(fd, &offset, count, "pread");
    errno = saved;
    return next(fd, buffer, count, offset);
}

ssize_t copy_file_range(int fdIn, off_t* offsetIn, int fdOut, off_t* offsetOut, size_t count, unsigned int flags)
{
    const int saved = errno;
    const char* refuse = getenv("MW_SLOW_READS_NO_COPY_RANGE");
    REAL(copy_file_range, copy_file_range_fn)
    if (refuse && strcmp(refuse, "1") == 0 && marked(fdIn)) {
        errno = EXDEV;
        return -1;
    }
    wait_as_the_medium(fdIn, offsetIn, count, "copy_file_range");
    errno = saved;
    return next(fdIn, offsetIn, fdOut, offsetOut, count, flags);
}

ssize_t sendfile(int fdOut, int fdIn, off_t* offset, size_t count)
{
    const int saved = errno;
    REAL(sendfile, sendfile_fn)
    wait_as_the_medium(fdIn, offset, count, "sendfile");
    errno = saved;
    return next(fdOut, fdIn, offset, count);
}
