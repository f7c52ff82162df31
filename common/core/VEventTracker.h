#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

class VHttp;

// The usage-statistics counters and values of the run, their data file
// ("c,Key=5" lines and the like) and its upload. A process-wide singleton;
// any thread may add counters and values.
class VEventTracker : public QObject
{
    Q_OBJECT

public:
    static VEventTracker* instance();

    // Bool, int, unsigned int, double and string values are kept; other
    // types are dropped.
    void setValue(const QString& key, const QVariant& value);
    void incrementCounter(const QString& key, int amount = 1);

    bool loadData(const QString& path);
    bool saveData(const QString& path);
    // Posts the file with the form token and waits for the reply, at most the
    // request's time-out; true when the service answered "ok".
    bool sendData(const QString& url, const QString& path);

    QVariant value(const QString& key) const;
    quint32 counter(const QString& key) const;
    void clearForTesting();

    // When false the data file is deleted instead of uploaded at the end.
    bool mTrackingEnabled;

protected slots:
    void postFinished();

private:
    VEventTracker();
    void readDataLine(const QString& line);

    mutable QMutex mMutex;
    QMap<QString, QVariant> mValues;
    QMap<QString, QVariant> mCounters;
    VHttp* mRequest;
    bool mUploadSucceeded;
    bool mUploadFinished;
};
