#pragma once

#include <QsLog.h>

#include <QString>

#include <memory>

namespace QsLogging
{
class Destination;
}

// Sets up the process-wide logger once: the log file (emptied at start,
// deleted first when it grew past the size cap), standard error, the level
// and the exclude filters.
class VQsLogger
{
public:
    VQsLogger();
    ~VQsLogger();

    void init(const QString& path, QsLogging::Level level, qint64 maxSize, const QString& excludeFilters);
    // Standard error alone, no log file: for a start that hands over to an
    // instance already running, whose log file must stay as it is.
    void initStandardErrorOnly(QsLogging::Level level, const QString& excludeFilters);
    QsLogging::Level loggingLevel() const;
    void setLoggingLevel(QsLogging::Level level);
    // The path init() chose, or the default path before init().
    QString currentLogFilePath() const;

    // The application's data location joined with "<application name>_log.txt".
    static QString logFilePath();
    // Blank-separated filter text split into filters; empty pieces are skipped
    // (an empty filter would be contained in every line and silence the log).
    static QStringList parseExcludeFilters(const QString& text);
    // How many launches a new version of the program logs fully: the
    // application value "LoggingLaunches"; "0" turns full logging off,
    // otherwise 5 when unset or not a positive whole number, 1000 at most.
    static int verboseLaunchCount();

private:
    std::unique_ptr<QsLogging::Destination> mFileDestination;
    std::unique_ptr<QsLogging::Destination> mDebugDestination;
    QsLogging::Logger* mLogger;
    QString mPath;
};
