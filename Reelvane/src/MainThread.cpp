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
} // namespace

void MainThreadQueue::runQueuedCalls()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard<std::mutex> lock(gLock);
        calls.swap(gCalls);
    }
    while (!calls.empty()) {
        std::function<void()> call = std::move(calls.front());
        calls.pop_front();
        call();
    }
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
    {
        std::lock_guard<std::mutex> lock(gLock);
        if (!gReceiver || gReceiver->thread() != app->thread()) {
            gReceiver = new MainThreadQueue();
            gReceiver->moveToThread(app->thread());
        }
        receiver = gReceiver;
        wake = gCalls.empty() || gWokenUnder != app;
        gWokenUnder = app;
        gCalls.push_back(std::move(call));
    }
    // One request to empty the queue covers every call queued before it runs.
    if (wake)
        QMetaObject::invokeMethod(receiver, "runQueuedCalls", Qt::QueuedConnection);
}

} // namespace reelvane
