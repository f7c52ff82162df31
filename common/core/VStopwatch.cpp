/*
 * Times work with two clocks: a QTime since the start and a QElapsedTimer since the work last
 * moved. setCurWork() extrapolates the remaining time linearly. The one-second ticker that
 * startWork() starts when given a label counts that estimate down and writes it to the label, or
 * writes the stall text once the work stops moving. Status only gates these steps: pausing does
 * not stop either clock.
 */
#include "VStopwatch.h"

#include "VStringUtils.h"

#include <QsLog.h>

VStopwatch::VStopwatch(const QString& name, QObject* parent)
    : QObject(parent), mName(name), mStartWork(0), mTotalWork(0), mCurrentWork(0), mRemaining(0), mDuration(0),
      mStatus(NotStarted)
{
}

// QObject cannot be copied, so the copy takes the parent and then copies the fields through
// operator=.
VStopwatch::VStopwatch(const VStopwatch& other) : QObject(other.parent())
{
    *this = other;
}

VStopwatch& VStopwatch::operator=(const VStopwatch& other)
{
    if (this == &other)
        return *this;
    // The ticker and its connection are not copied.
    setParent(other.parent());
    mName = other.mName;
    mTime = other.mTime;
    mLabel = other.mLabel;
    mStartWork = other.mStartWork;
    mTotalWork = other.mTotalWork;
    mCurrentWork = other.mCurrentWork;
    mRemaining = other.mRemaining;
    mDuration = other.mDuration;
    mStatus = other.mStatus;
    mStallText = other.mStallText;
    mStallMs = other.mStallMs;
    mLastWork = other.mLastWork;
    return *this;
}

void VStopwatch::start()
{
    mTime.start();
    mStatus = Running;
}

void VStopwatch::stop()
{
    // Only a running watch records a duration; stopping one that is not running keeps the earlier
    // value.
    if (mStatus != Running)
        return;
    mDuration = mTime.elapsed();
    mStatus = Stopped;
}

void VStopwatch::pause()
{
    // Only the status changes; mTime keeps running, so the elapsed time includes the pause.
    mStatus = Paused;
}

void VStopwatch::resume()
{
    mStatus = Running;
}

void VStopwatch::reset()
{
    mStartWork = mTotalWork = mCurrentWork = mRemaining = mDuration = 0;
    mStatus = NotStarted;
    mTicker.stop();
    mLastWork.invalidate();
}

void VStopwatch::startWork(qint64 startWork, qint64 totalWork, QLabel* label)
{
    mStartWork = startWork;
    mTotalWork = totalWork;
    mTime.start();
    mLastWork.start();
    mStatus = Running;
    if (label) {
        mLabel = label;
        // UniqueConnection keeps repeated startWork() calls from connecting onTicker more than
        // once.
        connect(&mTicker, &QTimer::timeout, this, &VStopwatch::onTicker, Qt::UniqueConnection);
        mTicker.start(1000);
    }
}

void VStopwatch::setCurWork(qint64 work)
{
    // A report puts a paused or stopped watch back to running, but never one that was not started.
    if (mStatus != NotStarted)
        mStatus = Running;
    if (work < mCurrentWork)
        QLOG_WARN() << "VStopwatch: negative work progress?";
    // The stall state is read before mLastWork restarts, so the change of state can be detected
    // below.
    const bool wasStalled = isStalled();
    if (work != mCurrentWork)
        mLastWork.start();
    mCurrentWork = work;
    if (mCurrentWork > mStartWork) {
        const double elapsed = mTime.elapsed();
        // Example: starting at 0, with 25 of 100 done after 10000 ms, the estimate is 10000 / 25 *
        // 75 = 30000 ms.
        mRemaining = qint64(elapsed / double(mCurrentWork - mStartWork) * double(mTotalWork - mCurrentWork));
    }
    // The stall text goes as soon as the work moves on.
    if (wasStalled && !isStalled() && mLabel && mCurrentWork > mStartWork)
        mLabel->setText(VStringUtils::timeString(mRemaining, 0, false));
}

void VStopwatch::setStallText(const QString& text, int stallMs)
{
    mStallText = text;
    mStallMs = stallMs;
}

bool VStopwatch::isStalled() const
{
    return mStatus == Running && mStallMs > 0 && mLastWork.isValid() && mLastWork.elapsed() >= mStallMs;
}

void VStopwatch::onTicker()
{
    if (mStatus != Running)
        return;
    if (isStalled()) {
        // Nothing moves: no count-down, the label says that it waits.
        if (mLabel)
            mLabel->setText(mStallText);
        return;
    }
    // The count-down never takes the estimate to 1000 or below; 800 ms, for instance, stays 800
    // until setCurWork() recomputes it.
    if (mRemaining > 1000)
        mRemaining -= 1000;
    // The label was deleted, so the ticker has nothing left to update.
    if (!mLabel) {
        mTicker.stop();
        return;
    }
    // With no progress yet, there is no estimate to show.
    if (mCurrentWork <= mStartWork)
        return;
    mLabel->setText(VStringUtils::timeString(mRemaining, 0, false));
}
