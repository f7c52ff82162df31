#pragma once

#include "VSimpleFileLogger.h"
#include "VStopwatch.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>

// Named stopwatches declared by a configuration file, started and stopped as
// the program passes named points, reported as text, CSV or HTML. Without a
// configuration every operation does nothing.
class VBenchmarker : public QObject
{
    Q_OBJECT

public:
    enum ReportPart_t
    {
        Header = 0,
        Footer = 1
    };
    enum ReportFormat_t
    {
        TextFormat = 0,
        CsvFormat = 1,
        HtmlFormat = 2
    };

    explicit VBenchmarker(const QString& configPath = QString(), QObject* parent = nullptr);

    void loadConfig(const QString& path);
    static int parseReportFormat(const QString& text);
    void start(const QString& name);
    void stop(const QString& name);
    int count(VStopwatch::Status_t status) const;
    void writeReport();
    QString reportPart(ReportPart_t part) const;

    QString name() const { return mName; }
    int reportFormat() const { return mReportFormat; }
    bool showInfo() const { return mShowInfo; }
    bool reportToLog() const { return mReportToLog; }
    bool copyToClipboard() const { return mCopyToClipboard; }
    bool append() const { return mAppend; }
    QString reportPath() const { return mReportWriter.path(); }
    QStringList stopwatchNames() const { return mStopwatches.keys(); }

private:
    // Stopwatches that a report lists: stopped with a duration above 0.
    QList<const VStopwatch*> reportedStopwatches() const;
    QString reportPartLocked(ReportPart_t part) const;

    QString mName;
    QMap<QString, VStopwatch> mStopwatches;
    VSimpleFileLogger mReportWriter;
    int mReportFormat;
    bool mShowInfo;
    bool mReportToLog;
    bool mCopyToClipboard;
    bool mAppend;
    mutable QMutex mLock;
};
