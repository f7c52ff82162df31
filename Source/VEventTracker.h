#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>

class VHttp;

// The usage-statistics counters and values of the run, their data file and
// its upload. Counters may be incremented from worker threads.
//
// The data file is UTF-8 text, one entry per line: a type letter, ",", the
// key, "=" and the value; the first line is "u,FileVersion=1".
class VEventTracker : public QObject
{
    Q_OBJECT

public:
    static VEventTracker* instance();

    void setValue(const QString& key, QVariant value);
    void incrementCounter(const QString& key, int amount = 1);
    QVariant value(const QString& key) const;
    uint counter(const QString& key) const;

    bool loadData(const QString& path);
    bool saveData(const QString& path);
    // Posts the file and waits (bounded by the request's time-out) for the
    // reply; true when the server answered "ok".
    bool sendData(const QString& url, const QString& path);

    // When false the data file is deleted instead of uploaded at the end of the run.
    std::atomic<bool> mTrackingEnabled{true};

protected slots:
    void postFinished();

private:
    VEventTracker() = default;
    void readDataLine(const QString& line);

    mutable QMutex mMutex;
    QMap<QString, QVariant> mValues;
    QMap<QString, QVariant> mCounters;
    VHttp* mRequest = nullptr;
    bool mUploadSucceeded = false;
    bool mUploadFinished = false;
};

// The anonymous usage identifier, the data file's place and the two uploads.
class VUsageTracking
{
public:
    static void initUsageTracking();
    static void getUsageTrackingSettings(QString& filePath, QString& guid);
    static void setUsageTrackingSettings(const QString& filePath, const QString& guid);
    static int getUsageTrackingAppLaunches();
    static void setUsageTrackingAppLaunches(int launches);
    static void uploadNoOptUsageTracking();
    static void uploadUsageTracking();
    // The private folder that holds the data file.
    static QString usageDataDirectoryPath();
};
