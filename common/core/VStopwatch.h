#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QTimer>

// Measures one interval of wall-clock time and, given the amount of work
// done, estimates the time remaining, optionally shown in a label once a second.
class VStopwatch : public QObject
{
    Q_OBJECT

public:
    enum Status_t
    {
        NotStarted = 0,
        Running = 1,
        Paused = 2,
        Stopped = 3
    };

    explicit VStopwatch(const QString& name = QString(), QObject* parent = nullptr);
    // Copies name, time, label, the work figures and the status; the copy's
    // ticker stays idle.
    VStopwatch(const VStopwatch& other);
    VStopwatch& operator=(const VStopwatch& other);

    void start();
    void stop();
    void pause();
    void resume();
    void reset();

    Status_t status() const { return mStatus; }
    bool isRunning() const { return mStatus == Running; }
    bool isPaused() const { return mStatus == Paused; }
    QString name() const { return mName; }
    qint64 duration() const { return mDuration; }
    qint64 remaining() const { return mRemaining; }

    void startWork(qint64 startWork, qint64 totalWork, QLabel* label);
    void setCurWork(qint64 work);
    // While it runs with a label: once the work has not moved on for
    // stallMs (since startWork or the last report that moved it), the label
    // shows text instead of the time remaining, which stops counting down
    // until the work moves on again. stallMs of 0 or less: never.
    void setStallText(const QString& text, int stallMs);
    bool isStalled() const;

private slots:
    void onTicker();

private:
    QString mName;
    QTime mTime;
    QTimer mTicker;
    QPointer<QLabel> mLabel;
    qint64 mStartWork;
    qint64 mTotalWork;
    qint64 mCurrentWork;
    qint64 mRemaining;
    qint64 mDuration;
    Status_t mStatus;
    QString mStallText;
    int mStallMs = 0;
    QElapsedTimer mLastWork; // since the work last moved on
};
