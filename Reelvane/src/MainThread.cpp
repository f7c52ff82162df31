#include "MainThread.h"

#include "MainThreadQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <mutex>

namespace reelvane
{

namespace
{
std::mutex gLock;
std::deque<std::function<void()>> gCalls;
// Never deleted: a request to empty the queue may still be on its way to it
// when the application goes. Made again for an application on another thread.
MainThreadQueue* gReceiver = nullptr;
// The application the last request was sent under: a request sent under an
// earlier one may have been dropped with it.
const QCoreApplication* gWokenUnder = nullptr;
// The application that runs the calls left in the queue when it goes.
const QCoreApplication* gDrainedAtExitBy = nullptr;

// Runs the calls queued so far; false when there were none.
bool runCalls()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(gLock);
        calls.swap(gCalls);
    }
    const bool ran = !calls.empty();
    while (!calls.empty()) {
        std::function<void()> call = std::move(calls.front());
        calls.pop_front();
        call();
    }
    return ran;
}

// Called while the application object is destroyed: its event loop will not
// run the queue again, and a call left in it would be dropped with what it
// holds (a timer, the last reference to a controller). A call may queue
// another; a few rounds empty the queue.
void runCallsLeftAtExit()
{
    {
        std::lock_guard<std::mutex> lock(gLock);
        gDrainedAtExitBy = nullptr;
        gWokenUnder = nullptr;
    }
    const int kRounds = 8;
    for (int round = 0; round < kRounds && runCalls(); ++round) {
    }
}
} // namespace

void MainThreadQueue::runQueuedCalls()
{
    runCalls();
}

void postToMainThread(std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        call();
        return;
    }
    MainThreadQueue* receiver = nullptr;
    bool wake = false;
    bool drainAtExit = false;
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (gDrainedAtExitBy != app) {
            gDrainedAtExitBy = app;
            drainAtExit = true;
        }
        if (!gReceiver || gReceiver->thread() != app->thread()) {
            gReceiver = new MainThreadQueue();
            gReceiver->moveToThread(app->thread());
        }
        receiver = gReceiver;
        wake = gCalls.empty() || gWokenUnder != app;
        gWokenUnder = app;
        gCalls.push_back(std::move(call));
    }
    if (drainAtExit)
        qAddPostRoutine(runCallsLeftAtExit);
    // One request to empty the queue covers every call queued before it runs.
    if (wake)
        QMetaObject::invokeMethod(receiver, "runQueuedCalls", Qt::QueuedConnection);
}

} // namespace reelvane
