/*
 * Keeps one process-wide count of running engine threads, so shutdown can wait for them all.
 * startThread and startEventThread raise the count before their thread starts and lower it as that
 * thread's last act. waitForThreads sleeps on the shared condition variable until the count is
 * zero or time runs out.
 */
#include "EngineThreads.h"

#include <QObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace reelvane
{

namespace
{
struct Count
{
    std::mutex lock;
    std::condition_variable ended;
    int running = 0;
};

Count& count()
{
    // Never destroyed: a thread may still end while the process's static
    // objects go.
    static Count* instance = new Count;
    return *instance;
}

void begun()
{
    Count& c = count();
    std::lock_guard<std::mutex> lock(c.lock);
    ++c.running;
}

void ended()
{
    Count& c = count();
    std::lock_guard<std::mutex> lock(c.lock);
    --c.running;
    c.ended.notify_all();
}
} // namespace

std::thread startThread(std::function<void()> body)
{
    // Counted before the thread exists, so a wait that starts at once still sees it.
    begun();
    try {
        return std::thread([body = std::move(body)]() {
            body();
            ended();
        });
    } catch (...) {
        // std::thread's constructor threw, so no body will run to lower the count.
        ended();
        throw;
    }
}

QThread* startEventThread(const char* name, std::function<void()> atEnd)
{
    auto* thread = new QThread();
    thread->setObjectName(QString::fromLatin1(name));
    begun();
    // Emitted on the thread itself as its last act.
    QObject::connect(
        thread, &QThread::finished, thread,
        [atEnd = std::move(atEnd)]() {
            if (atEnd)
                atEnd();
            // After atEnd, so a waiter never finds the count at zero while atEnd is still running.
            ended();
        },
        Qt::DirectConnection);
    thread->start();
    return thread;
}

bool waitForThreads(int timeoutMs)
{
    Count& c = count();
    std::unique_lock<std::mutex> lock(c.lock);
    // A zero or negative timeout checks the count once and returns at once.
    return c.ended.wait_for(lock, std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0),
                            [&c]() { return c.running == 0; });
}

int runningThreads()
{
    Count& c = count();
    std::lock_guard<std::mutex> lock(c.lock);
    return c.running;
}

void giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace reelvane
