/*
 * Runs calls from other threads on this object's own thread. callAndWait queues each call under
 * the lock and blocks on its promise, a queued request to runQueuedCalls empties the queue on the
 * owning thread, and the destructor closes the queue and wakes any caller still waiting with
 * false.
 */
#include "VThreadCallQueue.h"

#include <QMetaObject>
#include <QThread>

VThreadCallQueue::VThreadCallQueue(QObject* parent) : QObject(parent)
{
}

VThreadCallQueue::~VThreadCallQueue()
{
    std::deque<std::unique_ptr<Call>> left;
    {
        std::lock_guard<std::mutex> lock(mLock);
        mClosed = true;
        left.swap(mCalls);
    }
    for (std::unique_ptr<Call>& call : left) {
        // What the call captured goes before its caller wakes up.
        call->function = nullptr;
        call->ran.set_value(false);
    }
}

bool VThreadCallQueue::callAndWait(std::function<void()> function)
{
    // On the owning thread the call runs at once, because waiting for a queued call there would
    // block the thread that has to run it.
    if (QThread::currentThread() == thread()) {
        function();
        return true;
    }
    std::unique_ptr<Call> call(new Call);
    call->function = std::move(function);
    std::future<bool> ran = call->ran.get_future();
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (mClosed)
            return false;
        wake = mCalls.empty();
        mCalls.push_back(std::move(call));
    }
    // One request empties the queue of every call queued before it runs.
    if (wake)
        QMetaObject::invokeMethod(this, "runQueuedCalls", Qt::QueuedConnection);
    return ran.get();
}

void VThreadCallQueue::runQueuedCalls()
{
    for (;;) {
        std::unique_ptr<Call> call;
        {
            // Each call is taken out under the lock but run outside it, so other threads can keep
            // queueing while it runs.
            std::lock_guard<std::mutex> lock(mLock);
            if (mCalls.empty())
                return;
            call = std::move(mCalls.front());
            mCalls.pop_front();
        }
        call->function();
        call->function = nullptr;
        call->ran.set_value(true);
    }
}
