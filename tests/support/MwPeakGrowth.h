#pragma once

// The growth of the test process while a piece of work runs: what a bound on
// memory is checked with.

#include <QFile>
#include <QThread>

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

// What a refused answer may add to the process at most. AddressSanitizer pads
// every block and keeps freed ones aside for a while, so there the bound is
// twice as high: still far below the hundreds of megabytes an unbounded
// answer reaches.
#ifdef __SANITIZE_ADDRESS__
const qint64 kMaxRefusedGrowthBytes = 80 * 1024 * 1024;
#else
const qint64 kMaxRefusedGrowthBytes = 40 * 1024 * 1024;
#endif

// The calling thread looks at none of its events for ms, as the GUI thread
// while it runs a long piece of work: what the network layer's thread
// receives meanwhile is handed over only afterwards.
inline void keepThreadBusy(int ms)
{
    QThread::msleep(static_cast<unsigned long>(ms));
}
} // namespace MwTest
