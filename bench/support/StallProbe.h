#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The largest gap between two ticks of a 5 ms timer on the GUI thread: how
// long the event loop was kept from running while the probe ran.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        mTimer.setTimerType(Qt::PreciseTimer);
        connect(&mTimer, &QTimer::timeout, this, [this] {
            const qint64 now = mClock.nsecsElapsed();
            if (mLast >= 0) {
                mLongest = qMax(mLongest, now - mLast);
                mTicks += 1;
                mOver += (now - mLast) > mThresholdNs ? 1 : 0;
            }
            mLast = now;
        });
    }
    void start()
    {
        mTicks = 0;
        mOver = 0;
        mLongest = 0;
        mLast = -1;
        mClock.start();
        mTimer.start(5);
    }
    // The longest gap in milliseconds.
    double stop()
    {
        mTimer.stop();
        return mLongest / 1e6;
    }

    // Gaps longer than the threshold (default 50 ms), of all gaps measured.
    void setThreshold(double milliseconds) { mThresholdNs = qint64(milliseconds * 1e6); }
    int gapsOverThreshold() const { return mOver; }
    int gaps() const { return mTicks; }

private:
    qint64 mThresholdNs = 50000000;
    int mTicks = 0;
    int mOver = 0;
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLast = -1;
    qint64 mLongest = 0;
};
