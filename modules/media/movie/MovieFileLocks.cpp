/*
 * Keeps a process-wide table from file key to reader count and writer flag, guarded by one mutex
 * and one wait condition. acquire waits on the condition until the file is free or the deadline
 * passes. release updates the entry and wakes every waiter. An entry exists only while a lock is
 * held, which is why isLocked is a plain lookup. MovieFileLock holds one key and gives it back on
 * release or destruction.
 */
#include "MovieFileLocks.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QWaitCondition>

namespace
{
struct LockState
{
    int readers = 0;
    bool writer = false;
};

struct Registry
{
    QMutex mutex;
    QWaitCondition changed;
    QHash<QString, LockState> files;
};

Registry& registry()
{
    // A function-local static is built once, on first use, and C++ makes that initialisation
    // thread-safe.
    static Registry r;
    return r;
}
} // namespace

QString MovieFileLocks::keyForPath(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    // canonicalFilePath is empty for a missing file, so the cleaned absolute path is used instead;
    // two spellings of one existing file share a key.
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

bool MovieFileLocks::acquire(const QString& key, bool write, int timeoutMs)
{
    Registry& r = registry();
    // The deadline starts before the mutex is taken, so time spent waiting for the mutex counts
    // against timeoutMs.
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker locker(&r.mutex);
    for (;;) {
        // operator[] inserts an empty entry for a new key. The reference is fetched again each
        // loop because the hash may change while wait() has the mutex released.
        LockState& s = r.files[key];
        // A writer needs no writer and no readers; a reader needs only no writer, so any number of
        // readers share a file.
        const bool free = write ? (!s.writer && s.readers == 0) : !s.writer;
        if (free) {
            if (write)
                s.writer = true;
            else
                ++s.readers;
            return true;
        }
        // On timeout the entry is removed if nothing holds it, so the entry operator[] inserted
        // does not make isLocked report a lock.
        if (!r.changed.wait(&r.mutex, deadline)) {
            const LockState& now = r.files.value(key);
            if (!now.writer && now.readers == 0)
                r.files.remove(key);
            return false;
        }
    }
}

void MovieFileLocks::release(const QString& key, bool write)
{
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    auto it = r.files.find(key);
    if (it == r.files.end())
        return;
    // Releasing a read lock when the count is already 0 leaves it at 0.
    if (write)
        it->writer = false;
    else if (it->readers > 0)
        --it->readers;
    if (!it->writer && it->readers == 0)
        r.files.erase(it);
    // Every waiter is woken, since both readers and a writer may now be able to proceed.
    r.changed.wakeAll();
}

bool MovieFileLocks::isLocked(const QString& key)
{
    Registry& r = registry();
    QMutexLocker locker(&r.mutex);
    return r.files.contains(key);
}

bool MovieFileLock::acquire(const QString& path, bool write, int timeoutMs)
{
    // Any lock already held is given up first, so a failed acquire leaves none held.
    release();
    const QString key = MovieFileLocks::keyForPath(path);
    if (!MovieFileLocks::acquire(key, write, timeoutMs))
        return false;
    mKey = key;
    mWrite = write;
    return true;
}

void MovieFileLock::release()
{
    if (mKey.isEmpty())
        return;
    MovieFileLocks::release(mKey, mWrite);
    // Clearing the key makes a second release, such as the destructor's, do nothing.
    mKey.clear();
}
