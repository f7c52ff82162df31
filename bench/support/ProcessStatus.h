#pragma once

// Figures of the benchmark's own process.

#include <QByteArray>
#include <QFile>

namespace BenchSupport
{
// A field of /proc/self/status in kB ("VmRSS:", "VmHWM:"); -1 when it
// cannot be read.
inline qint64 statusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}
} // namespace BenchSupport
