#pragma once

#include <QDeadlineTimer>

#include <functional>

class QThread;

// The worker threads of the process, known in one place so that the end of
// the program reaches every one of them, whoever started it and whatever
// owns it (a parent, a stack frame, nobody).
//
// A worker registers itself for its lifetime with a Registration member.
// The end asks all of them at once to stop (requestStopAll()): each
// registered thread gets QThread::requestInterruption() and quit() (an
// event loop of its own ends), which is the one request every worker's loop
// honours; a worker that sleeps on a condition of its own also gets its wake
// function called. From that moment on, stopRequested() is true for the
// rest of the process, also for workers started later.
class VWorkerThreads
{
public:
    // Registers thread from construction to destruction. Declare it as the
    // last member of a QThread subclass, so that it is destroyed before the
    // thread object. wake, when given, is called (from the thread that asks
    // the stop, with the registry locked: it must not block, emit signals or
    // touch the registry) so that a worker sleeping on a condition of its
    // own looks at its stop request at once.
    class Registration
    {
    public:
        explicit Registration(QThread* thread, std::function<void()> wake = {});
        ~Registration();
        Registration(const Registration&) = delete;
        Registration& operator=(const Registration&) = delete;

    private:
        QThread* mThread;
    };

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

    // Waits until no registered thread runs any more (a thread waiting here
    // does not count itself), at most until the deadline; false when one
    // still runs then.
    static bool waitForAll(QDeadlineTimer deadline);
    // The class names of the registered threads that still run.
    static QStringList running();

    // Test aid: forgets a stop request, so that one test process can end
    // several runs.
    static void resetForTesting();
};
