#pragma once

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <memory>

class VWorkerThreads;

// The base of every thread the program starts. Its start() is hidden: a
// worker is started by VWorkerThreads::start (or VWorkerThreads::run), the
// one place that registers it with the end of the program, so that the end
// reaches every worker, whoever started it and whatever owns it (a parent,
// a stack frame, nobody). The registration lasts until the thread object is
// destroyed.
class VWorkerThread : public QThread
{
    Q_OBJECT

public:
    explicit VWorkerThread(QObject* parent = nullptr);
    ~VWorkerThread() override;

protected:
    // wake, when given, is called when the stop is asked (from the thread
    // that asks it, with the registry locked: it must not block, emit
    // signals or touch the registry), so that a worker sleeping on a
    // condition of its own looks at its stop request at once. Set it before
    // the thread starts.
    void setStopWake(std::function<void()> wake);
    // Ends the registration now. A class that sets a stop wake calls it
    // first in its destructor, before what the wake touches goes.
    void endRegistration();

private:
    using QThread::start;
    friend class VWorkerThreads;

    std::function<void()> mStopWake;
    bool mRegistered = false;
};

// The worker threads of the process, known in one place.
//
// The end asks all of them at once to stop (requestStopAll()): each
// registered thread gets QThread::requestInterruption() and quit() (an
// event loop of its own ends), which is the one request every worker's loop
// honours; a worker that sleeps on a condition of its own also gets its
// wake function called. From that moment on, stopRequested() is true for
// the rest of the process, also for workers started later.
class VWorkerThreads
{
public:
    // Registers thread and starts it: the one way a worker thread starts.
    static void start(VWorkerThread* thread, QThread::Priority priority = QThread::InheritPriority);
    // Runs body on a registered thread of its own, named name; the caller
    // owns the thread object (parent, when given, may own it instead), which
    // must not be destroyed before the thread has finished.
    static VWorkerThread* run(const QString& name, std::function<void()> body, QObject* parent = nullptr);

    // The result of a function run on a worker thread of its own: get()
    // waits for it; destroying the job waits for its thread, as a
    // std::future of std::async does.
    template <typename T>
    class Job
    {
    public:
        Job() = default;
        Job(Job&&) = default;
        Job& operator=(Job&& other)
        {
            waitForThread();
            mFuture = std::move(other.mFuture);
            mThread = std::move(other.mThread);
            return *this;
        }
        ~Job() { waitForThread(); }

        bool valid() const { return mFuture.valid(); }
        // Waits up to ms for the result; true once it is there.
        bool waitFor(int ms) const
        {
            return mFuture.wait_for(std::chrono::milliseconds(ms)) == std::future_status::ready;
        }
        T get()
        {
            T value = mFuture.get();
            waitForThread();
            return value;
        }

    private:
        friend class VWorkerThreads;
        void waitForThread()
        {
            if (mThread)
                mThread->wait();
            mThread.reset();
        }

        std::future<T> mFuture;
        std::unique_ptr<VWorkerThread> mThread;
    };

    // Runs body on a registered thread of its own; the job gives its result.
    template <typename T>
    static Job<T> async(const QString& name, std::function<T()> body)
    {
        auto task = std::make_shared<std::packaged_task<T()>>(std::move(body));
        Job<T> job;
        job.mFuture = task->get_future();
        job.mThread.reset(run(name, [task]() { (*task)(); }));
        return job;
    }

    // Asks every registered thread to stop, and every thread registered from
    // now on. Does not wait.
    static void requestStopAll();
    static bool stopRequested();
    // What a worker's loop asks: its thread was asked to stop
    // (QThread::requestInterruption(), which a thread that has not started
    // yet does not keep), or the end of the program was asked.
    static bool stopAsked(const QThread* thread);
    // The same for the calling thread.
    static bool stopAsked();
    // What a loop that may run on the GUI thread as well asks: the stop of
    // the calling thread when it is a worker; false on the GUI thread, whose
    // own work the end itself steps through.
    static bool workerStopAsked();

    // Waits until no registered thread runs any more (a thread waiting here
    // does not count itself), at most until the deadline; false when one
    // still runs then.
    static bool waitForAll(QDeadlineTimer deadline);
    // The class names (or thread names) of the registered threads that
    // still run.
    static QStringList running();

    // Test aid: forgets a stop request, so that one test process can end
    // several runs.
    static void resetForTesting();

private:
    friend class VWorkerThread;
    static void unregister(VWorkerThread* thread);
};
