#pragma once

// The growth of the test process while a piece of work runs: what a bound on
// memory is checked with.

#include <QFile>

namespace MwTest
{
// A field of /proc/self/status in bytes; -1 when it cannot be read.
inline qint64 statusBytes(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// The largest growth of the resident size from its construction on: the
// peak mark of the process is reset when it is made.
class PeakGrowth
{
public:
    PeakGrowth()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        mStart = statusBytes("VmRSS:");
    }
    qint64 bytes() const { return statusBytes("VmHWM:") - mStart; }

private:
    qint64 mStart = 0;
};
} // namespace MwTest
