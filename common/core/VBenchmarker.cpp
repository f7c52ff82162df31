/*
 * Reads a key=value configuration in which known keys set the report's name, path, format and
 * output options and every other key declares a stopwatch, then drives those stopwatches by name
 * through start() and stop(). writeReport() builds a header, one entry per stopwatch stopped with
 * a duration above 0, and a footer in the chosen format, and sends the text to the report file,
 * the log and the clipboard as configured. mLock guards the stopwatches and options, and
 * reportPartLocked() and reportedStopwatches() expect their caller to hold it.
 */
#include "VBenchmarker.h"

#include "VStringUtils.h"

#include <QsLog.h>

#include <QClipboard>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QThread>

namespace
{
// Minute precision, shared by the text header and the CSV row so both show the same date form.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
}

// A line of 77 dashes that frames a text report above and below.
const QString kRule = QString(77, QLatin1Char('-'));
} // namespace

VBenchmarker::VBenchmarker(const QString& configPath, QObject* parent)
    : QObject(parent), mReportFormat(TextFormat), mShowInfo(false), mReportToLog(true), mCopyToClipboard(false),
      mAppend(false)
{
    // With no path the defaults stay (text, to the log, no info, no clipboard, no append) and no
    // stopwatch exists, so start() and stop() return at once.
    if (!configPath.isEmpty())
        loadConfig(configPath);
}

// Case-insensitive match; any other text, empty included, gives text: "CSV" gives CsvFormat, "xml"
// gives TextFormat.
int VBenchmarker::parseReportFormat(const QString& text)
{
    if (text.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return CsvFormat;
    if (text.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0)
        return HtmlFormat;
    return TextFormat;
}

void VBenchmarker::loadConfig(const QString& path)
{
    QLOG_TRACE() << QStringLiteral("Loading benchmarker config from: %1.").arg(path);
    QMutexLocker lock(&mLock);
    QStringList lines;
    VStringUtils::readStringListFromFile(path, lines);
    for (const QString& line : qAsConst(lines)) {
        // Blank lines and lines that begin with ';' or '#' are comments.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const QPair<QString, QString> entry = VStringUtils::configLineValue(line);
        // Option keys match in any case, but a stopwatch keeps the key as written (entry.first),
        // so "Load" and "load" declare two stopwatches.
        const QString key = entry.first.toLower();
        const QString& value = entry.second;
        if (key == QLatin1String("name")) {
            mName = value;
        } else if (key == QLatin1String("report_path")) {
            mReportWriter.setPath(value);
        } else if (key == QLatin1String("format")) {
            mReportFormat = parseReportFormat(value);
        } else if (key == QLatin1String("append")) {
            mAppend = VStringUtils::parseBoolean(value, true);
            mReportWriter.setAppend(mAppend);
        } else if (key == QLatin1String("show_info")) {
            mShowInfo = VStringUtils::parseBoolean(value, true);
        } else if (key == QLatin1String("report_to_log")) {
            mReportToLog = VStringUtils::parseBoolean(value, false);
        } else if (key == QLatin1String("copy_to_clipboard")) {
            mCopyToClipboard = VStringUtils::parseBoolean(value, false);
        } else {
            // The value is ignored; a key given twice replaces the first stopwatch with a fresh
            // one.
            mStopwatches.insert(entry.first, VStopwatch(entry.first));
        }
    }
}

void VBenchmarker::start(const QString& name)
{
    if (!mStopwatches.contains(name))
        return;
    QLOG_TRACE() << QStringLiteral("Starting benchmark %1.").arg(name);
    QMutexLocker lock(&mLock);
    VStopwatch& stopwatch = mStopwatches[name];
    // Only a stopwatch that has never started starts, so each one measures a single interval: a
    // second start, or a start after its stop, changes nothing.
    if (stopwatch.status() == VStopwatch::NotStarted)
        stopwatch.start();
}

void VBenchmarker::stop(const QString& name)
{
    if (!mStopwatches.contains(name))
        return;
    QMutexLocker lock(&mLock);
    VStopwatch& stopwatch = mStopwatches[name];
    // A stop for a stopwatch that never ran leaves it NotStarted, and it stays out of the report.
    if (stopwatch.isRunning()) {
        QLOG_TRACE() << QStringLiteral("Stopping benchmark %1.").arg(name);
        stopwatch.stop();
    }
}

int VBenchmarker::count(VStopwatch::Status_t status) const
{
    QMutexLocker lock(&mLock);
    int n = 0;
    for (const VStopwatch& stopwatch : mStopwatches) {
        if (stopwatch.status() == status)
            ++n;
    }
    return n;
}

// Pointers into mStopwatches, valid only while mLock is held and the map is unchanged. QMap order
// is key order, so the CSV header's columns and the row's values line up.
QList<const VStopwatch*> VBenchmarker::reportedStopwatches() const
{
    QList<const VStopwatch*> listed;
    for (const VStopwatch& stopwatch : mStopwatches) {
        if (stopwatch.status() == VStopwatch::Stopped && stopwatch.duration() > 0)
            listed << &stopwatch;
    }
    return listed;
}

QString VBenchmarker::reportPart(ReportPart_t part) const
{
    QMutexLocker lock(&mLock);
    return reportPartLocked(part);
}

QString VBenchmarker::reportPartLocked(ReportPart_t part) const
{
    // CSV header with name "Boot" and stopwatches A and B: "Name,Date,Version,A,B\n"; its footer
    // is empty. HTML has neither part.
    switch (mReportFormat) {
    case CsvFormat: {
        if (part == Footer)
            return QString();
        QString header;
        if (!mName.isEmpty())
            header += QStringLiteral("Name,");
        header += QStringLiteral("Date,Version");
        for (const VStopwatch* stopwatch : reportedStopwatches())
            header += QLatin1Char(',') + stopwatch->name();
        return header + QLatin1Char('\n');
    }
    case HtmlFormat:
        return QString();
    default: {
        QString text = kRule + QLatin1Char('\n');
        if (part == Header && mShowInfo) {
            text += QStringLiteral("Benchmark Test\n");
            if (!mName.isEmpty())
                text += QStringLiteral("Test Name: %1\n").arg(mName);
            text += QStringLiteral("Date: %1\n").arg(nowText());
            text += QStringLiteral("Version: %1\n").arg(QCoreApplication::applicationVersion());
        }
        // The text footer is the rule alone with no line break; the header is the rule and a line
        // break, plus the info block when show_info is set.
        return part == Header ? text : kRule;
    }
    }
}

void VBenchmarker::writeReport()
{
    QLOG_TRACE() << QStringLiteral("Saving benchmark report to: %1.").arg(mReportWriter.path());
    // count() locks mLock itself, so it runs before this method takes the lock; with no stopped
    // stopwatch nothing is written anywhere.
    if (count(VStopwatch::Stopped) == 0)
        return;
    QMutexLocker lock(&mLock);
    QString text = reportPartLocked(Header);
    // The CSV row follows the header's order: name only when the header has a Name column, then
    // date and version.
    if (mReportFormat == CsvFormat) {
        if (!mName.isEmpty())
            text += mName + QLatin1Char(',');
        text += nowText() + QLatin1Char(',') + QCoreApplication::applicationVersion();
    }
    for (const VStopwatch* stopwatch : reportedStopwatches()) {
        const QString time = VStringUtils::timeString(stopwatch->duration(), 0, true);
        switch (mReportFormat) {
        case CsvFormat:
            text += QLatin1Char(',') + time;
            break;
        case HtmlFormat:
            text += QStringLiteral("<p>%1:%2</p>").arg(stopwatch->name(), time);
            break;
        default:
            text += QStringLiteral("%1: %2\n").arg(stopwatch->name(), time);
            break;
        }
    }
    text += reportPartLocked(Footer);
    // The report file is written only when report_path was configured.
    if (!mReportWriter.path().isEmpty())
        mReportWriter.write(text, true);
    if (mReportToLog)
        QLOG_INFO() << text;
    if (mCopyToClipboard) {
        auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        if (gui) {
            // The clipboard belongs to the GUI thread.
            QMetaObject::invokeMethod(gui, [text] { QGuiApplication::clipboard()->setText(text); },
                                      QThread::currentThread() == gui->thread() ? Qt::DirectConnection
                                                                                : Qt::QueuedConnection);
        }
    }
}
