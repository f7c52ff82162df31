/*
 * Gathers QsLog output in memory and, for a while, in a file too. LogCapture adds itself to the
 * logger singleton at trace level and guards its lines with one mutex, so writes from any thread
 * and reads do not interleave. LogFileCopy adds a file destination, and its end removes every
 * destination and re-adds the capture, so it must end before that capture does.
 */
#include "MwLogCapture.h"

#include <QsLog.h>

#include <QFile>

namespace MwTest
{
LogCapture::LogCapture()
{
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
    QsLogging::Logger::instance().addDestination(this);
}

LogCapture::~LogCapture()
{
    QsLogging::Logger::instance().removeAllDestinations();
}

void LogCapture::write(const QString& message)
{
    QMutexLocker lock(&mMutex);
    mLines << message;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mMutex);
    return mLines;
}

int LogCapture::count(const QString& text) const
{
    QMutexLocker lock(&mMutex);
    int n = 0;
    for (const QString& line : mLines)
        n += line.contains(text) ? 1 : 0;
    return n;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mMutex);
    mLines.clear();
}

LogFileCopy::LogFileCopy(LogCapture* capture, const QString& path) : mCapture(capture), mPath(path), mFile(path)
{
    QsLogging::Logger::instance().addDestination(&mFile);
}

LogFileCopy::~LogFileCopy()
{
    QsLogging::Logger::instance().removeAllDestinations();
    if (mCapture)
        QsLogging::Logger::instance().addDestination(mCapture);
}

QString LogFileCopy::text() const
{
    QFile file(mPath);
    // A file that cannot be opened gives an empty string.
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}
} // namespace MwTest
