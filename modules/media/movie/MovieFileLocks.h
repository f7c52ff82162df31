#pragma once

#include <QString>

// Process-wide locks by movie file: any number of readers or one writer per
// file, held from a movie-media open to its close, so two objects never act
// on the same file at once while different files stay independent. Waits are
// bounded; the lock can be released from any thread.
class MovieFileLocks
{
public:
    // The key of a file: its canonical path (the cleaned absolute path when it
    // does not exist).
    static QString keyForPath(const QString& path);
    // False when the lock could not be had within timeoutMs.
    static bool acquire(const QString& key, bool write, int timeoutMs);
    static void release(const QString& key, bool write);
    // Whether any lock is held on the file (for tests).
    static bool isLocked(const QString& key);

    static constexpr int kDefaultTimeoutMs = 5000;
};

// Holds one lock of MovieFileLocks until released or destroyed.
class MovieFileLock
{
public:
    MovieFileLock() = default;
    ~MovieFileLock() { release(); }
    MovieFileLock(const MovieFileLock&) = delete;
    MovieFileLock& operator=(const MovieFileLock&) = delete;

    bool acquire(const QString& path, bool write, int timeoutMs = MovieFileLocks::kDefaultTimeoutMs);
    void release();
    bool isHeld() const { return !mKey.isEmpty(); }

private:
    QString mKey;
    bool mWrite = false;
};
