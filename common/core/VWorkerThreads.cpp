#include "VWorkerThreads.h"

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <vector>

namespace
{
// How often a wait for the workers looks again at threads that have
// finished their run but are not marked ended yet.
const int kWaitSliceMs = 20;

struct Worker
{
    QThread* thread;
    std::function<void()> wake;
};

struct Registry
{
    QMutex lock;
    QWaitCondition changed;
    std::vector<Worker> workers;
    std::atomic_bool stopRequested{false};
};

Registry& registry()
{
    // Never destroyed: workers may still unregister while the process ends.
    static Registry* instance = new Registry;
    return *instance;
}

void askToStop(const Worker& worker)
{
    worker.thread->requestInterruption();
    worker.thread->quit();
    if (worker.wake)
        worker.wake();
}
} // namespace

VWorkerThreads::Registration::Registration(QThread* thread, std::function<void()> wake) : mThread(thread)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.workers.push_back(Worker{thread, std::move(wake)});
    // A thread ends its run on its own thread: whoever waits for the
    // workers looks again.
    QObject::connect(
        thread, &QThread::finished, thread,
        []() {
            Registry& r = registry();
            QMutexLocker locker(&r.lock);
            r.changed.wakeAll();
        },
        Qt::DirectConnection);
}

VWorkerThreads::Registration::~Registration()
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    for (auto it = r.workers.begin(); it != r.workers.end(); ++it) {
        if (it->thread == mThread) {
            r.workers.erase(it);
            break;
        }
    }
    r.changed.wakeAll();
}

void VWorkerThreads::requestStopAll()
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    r.stopRequested = true;
    for (const Worker& worker : r.workers)
        askToStop(worker);
}

bool VWorkerThreads::stopRequested()
{
    return registry().stopRequested.load();
}

bool VWorkerThreads::stopAsked(const QThread* thread)
{
    return (thread && thread->isInterruptionRequested()) || stopRequested();
}

bool VWorkerThreads::stopAsked()
{
    return stopAsked(QThread::currentThread());
}

bool VWorkerThreads::waitForAll(QDeadlineTimer deadline)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    const QThread* self = QThread::currentThread();
    for (;;) {
        bool anyRunning = false;
        for (const Worker& worker : r.workers) {
            if (worker.thread != self && worker.thread->isRunning()) {
                anyRunning = true;
                break;
            }
        }
        if (!anyRunning)
            return true;
        if (deadline.hasExpired())
            return false;
        const qint64 left = deadline.remainingTime();
        r.changed.wait(&r.lock, QDeadlineTimer(left < 0 ? kWaitSliceMs : qMin<qint64>(left, kWaitSliceMs)));
    }
}

QStringList VWorkerThreads::running()
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    QStringList names;
    for (const Worker& worker : r.workers) {
        if (worker.thread->isRunning())
            names << QString::fromLatin1(worker.thread->metaObject()->className());
    }
    return names;
}

void VWorkerThreads::resetForTesting()
{
    registry().stopRequested = false;
}
