#pragma once

#include <QObject>

#include <functional>

class QEventLoop;
class QTimer;

// One bounded wait on the GUI thread: runs a local event loop until a
// condition holds or the time-out ends, so the interface, timers and other
// signals go on meanwhile. The wait owns its timers; nothing of it outlives
// the call. Connect the signals that can make the condition true to wake()
// (or give a poll interval for conditions that nobody announces).
class CameraWait : public QObject
{
    Q_OBJECT

public:
    explicit CameraWait(int timeoutMs, QObject* parent = nullptr);
    ~CameraWait() override;

    // True when done() held before the time-out. pollMs > 0 also re-checks
    // the condition at that interval.
    bool until(const std::function<bool()>& done, int pollMs = 0);
    bool hasTimedOut() const { return mTimedOut; }

public slots:
    // Re-checks the condition now.
    void wake();

signals:
    void timedOut();

private:
    int mTimeoutMs;
    bool mTimedOut = false;
    QEventLoop* mLoop = nullptr;
    std::function<bool()> mDone;
};
