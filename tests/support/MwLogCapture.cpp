#include "MwLogCapture.h"

#include <QsLog.h>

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
} // namespace MwTest
