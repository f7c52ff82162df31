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
    while (!mTimedOut && !done())
        loop.exec();
    mLoop = nullptr;
    mDone = nullptr;
    return !mTimedOut || done();
}

void CameraWait::wake()
{
    if (mLoop && mDone && mDone())
        mLoop->quit();
}
