#pragma once

#include "QsLogLevel.h"

#include <QDebug>
#include <QString>
#include <QStringList>

#include <memory>

namespace QsLogging
{
class Destination;
class LoggerImpl;

// The process-wide logger. Statements are built on the calling thread; only
// the hand-over to the destinations is serialised, so lines never interleave.
class Logger
{
public:
    static Logger& instance();

    void addDestination(Destination* destination);
    // Forgets every destination (they are owned by whoever registered them).
    void removeAllDestinations();
    void setLoggingLevel(Level newLevel);
    Level loggingLevel() const;
    void setExcludeFilters(const QStringList& filters);
    QStringList excludeFilters() const;

    // One line under construction; written when it goes out of scope.
    class Helper
    {
    public:
        explicit Helper(Level logLevel);
        ~Helper();
        QDebug& stream() { return qtDebug; }

    private:
        void writeToLog();

        Level level;
        QString buffer;
        QDebug qtDebug;
    };

    ~Logger();

private:
    Logger();
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    void enqueueWrite(const QString& line, const QString& body);
    // Hands one finished line to every destination in order; mutex held.
    void write(const QString& message, const QByteArray& encodedLine);

    std::unique_ptr<LoggerImpl> d;
};

// "TRACE" .. "FATAL" in any case; any other text gives TraceLevel.
Level parseLogLevel(const QString& text);
QString levelName(Level level);
// The time stamp of a line, "yyyy-MM-ddThh:mm:ss.zzz" in local time.
QString fmtDateTime();

} // namespace QsLogging

#define QSLOG_STATEMENT(lvl)                                                            \
    if (QsLogging::Logger::instance().loggingLevel() > QsLogging::lvl) {               \
    } else                                                                             \
        QsLogging::Logger::Helper(QsLogging::lvl).stream() << __FILE__ << '@' << __LINE__

#define QLOG_TRACE() QSLOG_STATEMENT(TraceLevel)
#define QLOG_DEBUG() QSLOG_STATEMENT(DebugLevel)
#define QLOG_INFO() QSLOG_STATEMENT(InfoLevel)
#define QLOG_WARN() QSLOG_STATEMENT(WarnLevel)
#define QLOG_ERROR() QSLOG_STATEMENT(ErrorLevel)
#define QLOG_FATAL() QSLOG_STATEMENT(FatalLevel)
