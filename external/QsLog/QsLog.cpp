/*
 * Implements the process-wide logger that the QLOG macros feed. A Helper collects one statement's
 * text through its QDebug stream. When it is destroyed, it masks secrets, prefixes the padded
 * level name and a millisecond time stamp, and passes the line to enqueueWrite. enqueueWrite drops
 * lines whose masked text contains any exclude filter and encodes the line outside the lock. It
 * then holds logMutex while write hands the line to each destination in registration order. The
 * level is an atomic read without locking, and the filters sit behind their own read-write lock.
 */
#include "QsLog.h"

#include "QsLogDest.h"
#include "QsLogSecrets.h"

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QReadWriteLock>

#include <atomic>

namespace QsLogging
{
class LoggerImpl
{
public:
    QMutex logMutex;
    std::atomic<int> level{InfoLevel};
    QList<Destination*> destinations;
    // Filters change rarely and are read by every statement on its own thread.
    mutable QReadWriteLock filterLock;
    QStringList excludeFilters;
};

static const char* const kLevelNames[] = {"TRACE", "DEBUG", "INFO", "WARN", "ERROR", "FATAL"};

QString levelName(Level level)
{
    if (level < TraceLevel || level > FatalLevel)
        return QString();
    return QString::fromLatin1(kLevelNames[level]);
}

Level parseLogLevel(const QString& text)
{
    for (int i = TraceLevel; i <= FatalLevel; ++i) {
        if (text.compare(QLatin1String(kLevelNames[i]), Qt::CaseInsensitive) == 0)
            return Level(i);
    }
    // Unknown text, including an empty string, falls back to TraceLevel, so every statement gets
    // written.
    return TraceLevel;
}

QString fmtDateTime()
{
    // Local-time conversion is costly and serialised inside the C library, so
    // each thread formats the date and time once per second and adds the
    // milliseconds itself.
    thread_local qint64 cachedSecond = -1;
    thread_local QString cachedPrefix;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Floor division keeps the milliseconds in 0..999 before the epoch too: now = -1 gives second
    // -1 and millis 999.
    const qint64 second = now >= 0 ? now / 1000 : (now - 999) / 1000;
    if (second != cachedSecond) {
        cachedPrefix = QDateTime::fromMSecsSinceEpoch(second * 1000).toString(QStringLiteral("yyyy-MM-ddThh:mm:ss."));
        cachedSecond = second;
    }
    const int millis = int(now - second * 1000);
    QString stamp;
    stamp.reserve(cachedPrefix.size() + 3);
    stamp += cachedPrefix;
    // Three zero-padded digits: 7 ms gives "007".
    stamp += QLatin1Char(char('0' + millis / 100));
    stamp += QLatin1Char(char('0' + millis / 10 % 10));
    stamp += QLatin1Char(char('0' + millis % 10));
    return stamp;
}

Logger& Logger::instance()
{
    // A function-local static is built on first use, and C++11 makes that initialisation
    // thread-safe.
    static Logger staticLog;
    return staticLog;
}

Logger::Logger() : d(new LoggerImpl) {}

Logger::~Logger() = default;

void Logger::addDestination(Destination* destination)
{
    QMutexLocker lock(&d->logMutex);
    d->destinations.append(destination);
}

void Logger::removeAllDestinations()
{
    QMutexLocker lock(&d->logMutex);
    d->destinations.clear();
}

void Logger::setLoggingLevel(Level newLevel)
{
    // Relaxed order is enough because the QSLOG_STATEMENT check reads the level on its own, with
    // no other data published alongside it.
    d->level.store(newLevel, std::memory_order_relaxed);
}

Level Logger::loggingLevel() const
{
    return Level(d->level.load(std::memory_order_relaxed));
}

void Logger::setExcludeFilters(const QStringList& filters)
{
    QWriteLocker lock(&d->filterLock);
    d->excludeFilters = filters;
}

QStringList Logger::excludeFilters() const
{
    QReadLocker lock(&d->filterLock);
    return d->excludeFilters;
}

void Logger::enqueueWrite(const QString& line, const QString& body)
{
    {
        QReadLocker lock(&d->filterLock);
        // Filters are matched case-sensitively against the masked body only, never against the
        // level or time-stamp prefix.
        for (const QString& filter : qAsConst(d->excludeFilters)) {
            if (body.contains(filter))
                return;
        }
    }
    // Encoding happens on the calling thread; only the hand-over is serialised.
    QByteArray encoded = line.toLocal8Bit();
    encoded.append('\n');
    QMutexLocker lock(&d->logMutex);
    write(line, encoded);
}

void Logger::write(const QString& message, const QByteArray& encodedLine)
{
    for (Destination* destination : qAsConst(d->destinations))
        destination->writeEncoded(message, encodedLine);
}

Logger::Helper::Helper(Level logLevel) : level(logLevel), qtDebug(&buffer) {}

Logger::Helper::~Helper()
{
    // Writing from the destructor emits the line at the end of the full expression that the macro
    // starts.
    writeToLog();
}

void Logger::Helper::writeToLog()
{
    // No secret reaches a destination, whichever statement carries it.
    buffer = maskedSecrets(buffer);
    // "%1 %2 %3": the level name right-aligned to five characters, the time, the text.
    const QString name = levelName(level);
    const QString stamp = fmtDateTime();
    QString line;
    line.reserve(5 + 1 + stamp.size() + 1 + buffer.size());
    // Pads on the left, so "INFO" becomes " INFO" and lines up with the five-letter names.
    for (int pad = name.size(); pad < 5; ++pad)
        line += QLatin1Char(' ');
    line += name;
    line += QLatin1Char(' ');
    line += stamp;
    line += QLatin1Char(' ');
    line += buffer;
    Logger::instance().enqueueWrite(line, buffer);
}

} // namespace QsLogging
