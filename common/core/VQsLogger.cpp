/*
 * Wraps the process-wide QsLog logger, which this object shares but does not own. init() sends it
 * to a log file and to debug output, and initStandardErrorOnly() to debug output alone. The object
 * owns each destination it adds and detaches them all from the logger before freeing them.
 * logFilePath() supplies the default path whenever none was given.
 */
#include "VQsLogger.h"

#include "VAppSettings.h"

#include <QsLogDest.h>

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

VQsLogger::VQsLogger() : mLogger(&QsLogging::Logger::instance()) {}

VQsLogger::~VQsLogger()
{
    // The logger keeps raw pointers to the destinations owned here, so they are removed before the
    // unique_ptrs free them. An object that never added any leaves the shared logger untouched.
    if (mFileDestination || mDebugDestination)
        mLogger->removeAllDestinations();
}

QString VQsLogger::logFilePath()
{
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return QDir(dataDir).filePath(QCoreApplication::applicationName() + QStringLiteral("_log.txt"));
}

QStringList VQsLogger::parseExcludeFilters(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

int VQsLogger::verboseLaunchCount()
{
    const QString key = QStringLiteral("LoggingLaunches");
    // An explicit 0 is handled first because it is not positive and would otherwise fall back to
    // the default 5.
    if (VAppSettings::applicationValue(key).toString().trimmed() == QLatin1String("0"))
        return 0;
    return VAppSettings::positiveIntValue(key, 5, 1000);
}

void VQsLogger::init(const QString& path, QsLogging::Level level, qint64 maxSize, const QString& excludeFilters)
{
    // A path under three characters, such as "" or "a", counts as none and selects the default
    // path.
    mPath = path.size() < 3 ? logFilePath() : path;
    qDebug() << "Logging into file" << mPath;

    QFileInfo info(mPath);
    // Size is compared in bytes, so a file of exactly maxSize is kept.
    if (info.exists() && info.size() > maxSize)
        QFile::remove(mPath);
    QDir().mkpath(info.absolutePath());

    // The old destinations are detached before the resets below free them, since the logger still
    // points at them.
    mLogger->removeAllDestinations();
    mFileDestination.reset(QsLogging::DestinationFactory::MakeFileDestination(mPath));
    mDebugDestination.reset(QsLogging::DestinationFactory::MakeDebugOutputDestination());
    mLogger->addDestination(mDebugDestination.get());
    mLogger->addDestination(mFileDestination.get());
    mLogger->setLoggingLevel(level);
    // An empty filter text leaves any filters set earlier in place.
    if (!excludeFilters.isEmpty())
        mLogger->setExcludeFilters(parseExcludeFilters(excludeFilters));
}

void VQsLogger::initStandardErrorOnly(QsLogging::Level level, const QString& excludeFilters)
{
    mLogger->removeAllDestinations();
    mFileDestination.reset();
    mDebugDestination.reset(QsLogging::DestinationFactory::MakeDebugOutputDestination());
    mLogger->addDestination(mDebugDestination.get());
    mLogger->setLoggingLevel(level);
    if (!excludeFilters.isEmpty())
        mLogger->setExcludeFilters(parseExcludeFilters(excludeFilters));
}

QsLogging::Level VQsLogger::loggingLevel() const
{
    return mLogger->loggingLevel();
}

void VQsLogger::setLoggingLevel(QsLogging::Level level)
{
    mLogger->setLoggingLevel(level);
}

QString VQsLogger::currentLogFilePath() const
{
    return mPath.isEmpty() ? logFilePath() : mPath;
}
