#include "CameraWait.h"

#include <QEventLoop>
#include <QTimer>

CameraWait::CameraWait(int timeoutMs, QObject* parent) : QObject(parent), mTimeoutMs(qMax(0, timeoutMs))
{
}

CameraWait::~CameraWait() = default;

bool CameraWait::until(const std::function<bool()>& done, int pollMs)
{
    mTimedOut = false;
    if (done())
        return true;

    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, this, [this, &loop]() {
        mTimedOut = true;
        loop.quit();
        emit timedOut();
    });
    QTimer poll;
    if (pollMs > 0)
    {
        connect(&poll, &QTimer::timeout, this, &CameraWait::wake);
        poll.start(pollMs);
    }

    mDone = done;
    mLoop = &loop;
    deadline.start(mTimeoutMs);
    while (!mTimedOut && !done()) {
        // Once the application has been told to quit, a local loop returns
        // at once without handling anything; the wait then goes on event by
        // event, so the deadline still ends it.
        if (loop.exec() == -1)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
    mLoop = nullptr;
    mDone = nullptr;
    return !mTimedOut || done();
}

void CameraWait::wake()
{
    if (mLoop && mDone && mDone())
        mLoop->quit();
}
