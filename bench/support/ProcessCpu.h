#pragma once

#include <QByteArray>
#include <QFile>

#include <ctime>

// What the waiting benchmarks report: the process's CPU time and the
// machine's load.
namespace BenchCpu
{
// The CPU time the process has used so far, in seconds.
inline double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

// The first line of /proc/loadavg, or "?".
inline QByteArray loadAverage()
{
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray("?");
}
} // namespace BenchCpu
