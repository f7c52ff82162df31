#pragma once

// The slow reads (slow_reads.c) of a test program that links them: set up
// for a test, and what they record while it runs.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace MwTest
{
// How far into a marked file the last slow read asked to read, as the slow
// reads record it in their progress file (MW_SLOW_READS_PROGRESS); 0 before
// any.
inline qint64 slowReadAskedUpTo(const QString& progress)
{
    QFile file(progress);
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').first().toLongLong() : 0;
}

// From now on the files whose path holds marker read their first fastBytes
// at once and bytesPerSecond after that, and progress records how far the
// last slow read asked. fast(), or the end of the object, makes every read
// fast again: a wait under way ends within a tenth of a second.
class SlowReads
{
public:
    SlowReads(const QByteArray& marker, qint64 fastBytes, qint64 bytesPerSecond, const QString& progress)
        : mProgress(progress)
    {
        QFile::remove(progress);
        qputenv("MW_SLOW_READS_FAST", QByteArray::number(fastBytes));
        qputenv("MW_SLOW_READS_RATE", QByteArray::number(bytesPerSecond));
        qputenv("MW_SLOW_READS_PROGRESS", QFile::encodeName(progress));
        qputenv("MW_SLOW_READS_MARKER", marker);
    }
    ~SlowReads() { fast(); }
    SlowReads(const SlowReads&) = delete;
    SlowReads& operator=(const SlowReads&) = delete;

    void fast() { qputenv("MW_SLOW_READS_MARKER", ""); }
    qint64 askedUpTo() const { return slowReadAskedUpTo(mProgress); }

private:
    QString mProgress;
};
} // namespace MwTest
