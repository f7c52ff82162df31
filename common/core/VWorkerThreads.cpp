#include "VWorkerThreads.h"

#include <QCoreApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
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
    VWorkerThread* thread;
    // Taken when the thread starts, whole: the object may be on its way
    // out when the name is asked for.
    QString name;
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

// A worker that runs one function.
class FunctionThread : public VWorkerThread
{
public:
    FunctionThread(std::function<void()> body, QObject* parent) : VWorkerThread(parent), mBody(std::move(body)) {}

protected:
    void run() override { mBody(); }

private:
    std::function<void()> mBody;
};
} // namespace

VWorkerThread::VWorkerThread(QObject* parent) : QThread(parent) {}

VWorkerThread::~VWorkerThread()
{
    endRegistration();
}

void VWorkerThread::setStopWake(std::function<void()> wake)
{
    mStopWake = std::move(wake);
}

void VWorkerThread::endRegistration()
{
    VWorkerThreads::unregister(this);
}

void VWorkerThreads::start(VWorkerThread* thread, QThread::Priority priority)
{
    if (!thread)
        return;
    {
        Registry& r = registry();
        QMutexLocker locker(&r.lock);
        if (!thread->mRegistered) {
            thread->mRegistered = true;
            // The class tells a worker; a function run on its own thread
            // goes by the name given to it.
            QString name = QString::fromLatin1(thread->metaObject()->className());
            if (name == QLatin1String("VWorkerThread") && !thread->objectName().isEmpty())
                name = thread->objectName();
            r.workers.push_back(Worker{thread, name, thread->mStopWake});
            // A thread ends its run on its own thread: whoever waits for
            // the workers looks again.
            QObject::connect(
                thread, &QThread::finished, thread,
                []() {
                    Registry& r = registry();
                    QMutexLocker locker(&r.lock);
                    r.changed.wakeAll();
                },
                Qt::DirectConnection);
        }
    }
    // Registered before it runs: a stop asked from now on reaches it, and
    // one asked before is seen through stopRequested().
    thread->QThread::start(priority);
}

VWorkerThread* VWorkerThreads::run(const QString& name, std::function<void()> body, QObject* parent)
{
    auto* thread = new FunctionThread(std::move(body), parent);
    thread->setObjectName(name);
    start(thread);
    return thread;
}

void VWorkerThreads::unregister(VWorkerThread* thread)
{
    Registry& r = registry();
    QMutexLocker locker(&r.lock);
    if (!thread->mRegistered)
        return;
    thread->mRegistered = false;
    for (auto it = r.workers.begin(); it != r.workers.end(); ++it) {
        if (it->thread == thread) {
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

bool VWorkerThreads::workerStopAsked()
{
    const QThread* self = QThread::currentThread();
    const QCoreApplication* application = QCoreApplication::instance();
    if (application && self == application->thread())
        return false;
    return stopAsked(self);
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
            names << worker.name;
    }
    return names;
}

void VWorkerThreads::resetForTesting()
{
    registry().stopRequested = false;
}
