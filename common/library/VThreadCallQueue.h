#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>

// Runs calls that other threads hand to the thread this object lives on,
// and lets the handing thread wait for each. The calls wait in a queue of
// our own under a lock and each one's end is told through a promise, so a
// call, what it captured and the waiter's wake-up follow a known order on
// every thread; the event loop is only asked, by slot name, to empty the
// queue, and no callable object crosses threads inside a Qt event.
class VThreadCallQueue : public QObject
{
    Q_OBJECT

public:
    explicit VThreadCallQueue(QObject* parent = nullptr);
    // Calls still waiting are not run; their callers wake up with false.
    ~VThreadCallQueue() override;

    // Runs call on this object's thread and returns once it has run: at
    // once on that thread, else through the queue while the calling thread
    // waits. Returns false when the call did not run because the queue went.
    bool callAndWait(std::function<void()> call);

public slots:
    void runQueuedCalls();

private:
    struct Call
    {
        std::function<void()> function;
        std::promise<bool> ran;
    };

    std::mutex mLock;
    std::deque<std::unique_ptr<Call>> mCalls;
    bool mClosed = false;
};
