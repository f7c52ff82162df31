#include "CameraWait.h"

#include <VModalResponder.h>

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
        // event, so the deadline still ends it (as a nested loop: what runs
        // there is not the waiting work's).
        if (loop.exec() == -1)
            VModalResponder::processEvents(QEventLoop::WaitForMoreEvents);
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
