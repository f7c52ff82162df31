// The upload queue: one upload at a time, waiting, pausing, resuming,
// retrying and deleting tasks, and the cancel rules of tasks that share the
// one YouTube client; against the fake video site.

#include "HeldUploadTask.h"
#include "MwTestSupport.h"
#include "UploadTaskFixture.h"

#include <QFileInfo>
#include <QSemaphore>

using namespace UploadTest;

namespace
{
// A task whose thread works until the test lets it go, deaf to aborts.
class StuckTask : public UploadTask
{
public:
    StuckTask(UploadTaskList* list, QSemaphore* release)
        : UploadTask(list, QString(), QString(), UploadConfig(), DirectSharingService::kYouTubeUploadService, list),
          mRelease(release)
    {
    }

protected:
    void run() override
    {
        setProgressStatus(ProgressWorking);
        mRelease->acquire();
    }

private:
    QSemaphore* mRelease;
};

// A held upload whose thread, once started, waits for the test before it
// says that it starts.
class LateHeldTask : public HeldUploadTask
{
public:
    using HeldUploadTask::HeldUploadTask;
    ~LateHeldTask() override
    {
        letStart();
        wait();
    }
    void letStart() { mGate.release(); }

protected:
    void run() override
    {
        mGate.acquire();
        HeldUploadTask::run();
    }
    void cancel() override
    {
        HeldUploadTask::cancel();
        letStart();
    }

private:
    QSemaphore mGate;
};

// The real client, with an abort of the task on the GUI thread while its
// upload() call is under way.
class AbortingClient : public YouTubeService
{
public:
    AbortingClient(const QString& key, const QString& user, const QString& password)
        : YouTubeService(key, user, password)
    {
    }
    QPointer<UploadTask> victim;

    bool upload() override
    {
        if (victim) {
            QMetaObject::invokeMethod(
                qApp, [this]() { victim->abort(); }, Qt::BlockingQueuedConnection);
        }
        return YouTubeService::upload();
    }
};
} // namespace

class TestUploadTaskList : public QObject
{
    Q_OBJECT

    bool isRunning(const UploadTask* task) const
    {
        return task->progressStatus() == VBackgroundTask::ProgressWorking
               && task->activeStatus() == VBackgroundTask::ActiveRunning;
    }

    // Waits until the task's transfer has reached the site.
    bool waitForTransfer(int requests) const
    {
        return QTest::qWaitFor([&]() { return f.site.uploadRequests().size() >= requests; }, 20000);
    }

    // Upload requests whose body arrived whole.
    int wholeUploads() const
    {
        int count = 0;
        for (const MwTest::RecordedRequest& request : f.site.uploadRequests())
            count += request.bodySize == request.header("Content-Length").toLongLong() ? 1 : 0;
        return count;
    }

    static bool waitForEnd(UploadTask* task)
    {
        return TaskFixture::waitForProgress(task, VBackgroundTask::ProgressFinished) && task->wait(20000);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<UploadTask*>();
        QVERIFY(f.start());
    }

    void cleanupTestCase() { f.stop(); }

    void init()
    {
        f.server.clearRequests();
        f.site.setUploadAnswerByDefault();
    }

    void emptyQueue()
    {
        UploadTaskList list{UploadConfig()};
        QVERIFY(list.areAllTasksCanceled());
        QCOMPARE(list.count(5, 6), 0);
        QVERIFY(!list.nextOpenTask(0, true, true));
        QVERIFY(!list.at(0));
    }

    void tasksRunOneAtATime()
    {
        f.setUploadDelay(300);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        int mostRunning = 0;
        connect(&list, &UploadTaskList::taskProgressStatusChanged, this, [&]() {
            mostRunning = qMax(mostRunning, list.count(VBackgroundTask::ProgressWorking, 6));
        });
        QList<std::shared_ptr<VMovie>> movies;
        QList<UploadTask*> tasks;
        QSignalSpy added(&list, &UploadTaskList::taskAdded);
        for (int i = 0; i < 3; ++i) {
            movies << std::shared_ptr<VMovie>(f.movie(QStringLiteral("queue%1.mp4").arg(i)));
            tasks << TaskFixture::task(list, *movies.last());
            list.add(tasks.last());
        }
        QCOMPARE(added.count(), 3);
        QCOMPARE(list.count(5, 6), 3);
        for (UploadTask* task : qAsConst(tasks))
            QVERIFY(waitForEnd(task));
        QCOMPARE(mostRunning, 1);
        QStringList urls;
        for (UploadTask* task : qAsConst(tasks)) {
            QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
            urls << task->directUploadUrl();
        }
        // In the order they were added, each with its own video.
        QCOMPARE(urls, (QStringList{f.watchUrl(QStringLiteral("video1")), f.watchUrl(QStringLiteral("video2")),
                                    f.watchUrl(QStringLiteral("video3"))}));
        QCOMPARE(f.site.uploadRequests().size(), 3);
    }

    void taskAddedDuringAnUploadWaits()
    {
        f.setUploadDelay(1500);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("first.mp4"));
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("second.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        list.add(a);
        QVERIFY(waitForTransfer(1));
        QVERIFY(isRunning(a));
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(b);
        QCOMPARE(b->progressStatus(), 0);
        QCOMPARE(b->activeStatus(), 0);
        QVERIFY(!b->isRunning());
        QVERIFY(waitForEnd(a));
        QVERIFY(waitForEnd(b));
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // The task that starts holds the queue: the one added meanwhile waits
    // its turn, and says so (active status 0, its row "Pending").
    void taskAddedWhileAnotherStartsStaysPending()
    {
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("starting.mp4"));
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("behind.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        // Holds the first task's thread right after it has announced "starting".
        QSemaphore reached;
        QSemaphore release;
        connect(
            a, &VBackgroundTask::progressStatusChanged, a,
            [&](VBackgroundTask* task) {
                if (task->progressStatus() == VBackgroundTask::ProgressStarting) {
                    reached.release();
                    release.acquire();
                }
            },
            Qt::DirectConnection);
        list.add(a);
        QVERIFY(reached.tryAcquire(1, 20000));
        QCOMPARE(a->progressStatus(), 2);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(b);
        QCOMPARE(b->progressStatus(), 0);
        QCOMPARE(b->activeStatus(), 0);
        QVERIFY(!b->isRunning());
        release.release();
        QVERIFY(waitForEnd(a));
        QVERIFY(waitForEnd(b));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
    }

    void pausingTheRunningTaskStartsTheNext()
    {
        // The site reads part of the first movie and waits: its transfer is
        // under way when it is paused.
        f.site.setUploadStopsReadingAfter(64 * 1024);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("paused.mp4"), 4 * 1024 * 1024);
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("next.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(a);
        QVERIFY(waitForTransfer(1));
        f.setUploadDelay(1500);
        list.add(b);
        QCOMPARE(b->activeStatus(), 0);
        list.pauseTask(a);
        QCOMPARE(a->activeStatus(), 2);
        QVERIFY(b->isRunning() || b->progressStatus() > 0);
        QVERIFY(waitForEnd(b));
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(b->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        // The paused upload was stopped, not lost: it waits, paused, with no
        // result.
        QCOMPARE(a->progressStatus(), int(VBackgroundTask::ProgressWorking));
        QCOMPARE(a->activeStatus(), int(VBackgroundTask::ActivePaused));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultNone);
        QVERIFY(a->isRunning());

        // Resumed, it sends the movie again and completes.
        list.resumeTask(a, true);
        QVERIFY(waitForEnd(a));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(a->directUploadUrl(), f.watchUrl(QStringLiteral("video2")));
        QCOMPARE(f.site.uploadRequests().size(), 3);
        QCOMPARE(wholeUploads(), 2);
    }

    // A pause drops what the client and the system still hold of the movie:
    // the site, stopped short of the end and then reading on, never gets
    // the whole body and publishes nothing; the resumed upload is the one
    // video.
    void aPausedUploadNeverArrivesWhole()
    {
        MwTest::LogCapture capture;
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("paused-near-the-end.mp4"), 4 * 1024 * 1024);
        UploadTaskList list{UploadConfig()};
        UploadTask* task = TaskFixture::task(list, *movie);
        qint64 total = 0;
        qint64 sent = 0;
        QObject listening;
        connect(TaskFixture::client(), &AbstractSharingService::uploadProgress, &listening,
                [&](qint64 bytesSent, qint64 bytesTotal) {
                    sent = bytesSent;
                    total = bytesTotal;
                });
        // The last 1 MB stays with the client and the system, more than
        // they send ahead of the site: the body is not delivered whole, and
        // the upload may be paused.
        const qint64 bodySize = QFileInfo(movie->path()).size() + 1024; // head and tail are under 1 KB
        f.site.setUploadStopsReadingAfter(bodySize - 1024 * 1024);
        list.add(task);
        QVERIFY(waitForTransfer(1));
        // The progress has come up to what the site took; the rest waits.
        QTRY_VERIFY_WITH_TIMEOUT(total > 0 && sent >= bodySize - 1024 * 1024, 20000);
        QVERIFY(sent < total);
        list.pauseTask(task);
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        QTRY_VERIFY_WITH_TIMEOUT(capture.contains(QStringLiteral("the paused upload's transfer was stopped")), 20000);

        // The site reads on until the connection ends.
        f.setUploadDelay(0);
        f.server.resumeReading();
        QTRY_COMPARE_WITH_TIMEOUT(f.server.connectionCount(), 0, 20000);
        QCOMPARE(wholeUploads(), 0);

        list.resumeTask(task, true);
        QVERIFY(waitForEnd(task));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        QCOMPARE(wholeUploads(), 1);
    }

    // The shared client carries one transfer: a task resumed while another
    // one starts waits for it.
    void resumedTaskWaitsForTheClient()
    {
        // The first transfer is under way when it is paused.
        f.site.setUploadStopsReadingAfter(64 * 1024);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("first-of-two.mp4"), 4 * 1024 * 1024);
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("second-of-two.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(a);
        QVERIFY(waitForTransfer(1));
        f.setUploadDelay(1500);
        list.add(b);
        list.pauseTask(a); // b starts
        // Resumed at once, while b is still starting: it waits its turn.
        list.resumeTask(a, true);
        QVERIFY(waitForEnd(a));
        QVERIFY(waitForEnd(b));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(a->directUploadUrl() != b->directUploadUrl());
    }

    void pausedNeverStartedTaskWaitsAfterResume()
    {
        f.setUploadDelay(1500);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("long.mp4"));
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("resumed.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(a);
        QVERIFY(waitForTransfer(1));
        list.add(b);
        list.pauseTask(b);
        QCOMPARE(b->activeStatus(), 2);
        list.resumeTask(b, true);
        QCOMPARE(b->activeStatus(), 0);
        QCOMPARE(b->progressStatus(), 0);
        QVERIFY(!b->isRunning());
        QVERIFY(waitForEnd(a));
        QVERIFY(waitForEnd(b));
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
    }

    // An upload that never started, paused while another one ran and
    // resumed: with the queue idle it runs at once; with the other one
    // still running it waits its turn, visibly, and runs after it. Either
    // way it reaches the site and completes.
    void aResumedTaskThatNeverStartedRuns_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::newRow("queue idle") << false;
        QTest::newRow("queue busy") << true;
    }

    void aResumedTaskThatNeverStartedRuns()
    {
        QFETCH(bool, busy);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        HeldUploadAnswer answer(f.server);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("first-uploads.mp4"));
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("paused-in-line.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(a);
        QVERIFY(answer.waitForPublished(1));
        list.add(b);
        list.pauseTask(b);
        QCOMPARE(b->activeStatus(), int(VBackgroundTask::ActivePaused));
        if (!busy) {
            answer.release();
            QVERIFY(waitForEnd(a));
            QCOMPARE(b->progressStatus(), int(VBackgroundTask::ProgressNotStarted));
        }
        list.resumeTask(b, true);
        if (busy) {
            QCOMPARE(b->activeStatus(), int(VBackgroundTask::ActiveWaiting));
            QVERIFY(!b->isRunning());
            answer.release();
        } else {
            QVERIFY(b->isRunning() || b->progressStatus() != VBackgroundTask::ProgressNotStarted);
        }
        QVERIFY(waitForEnd(b));
        QVERIFY(waitForEnd(a));
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(b->directUploadUrl(), f.watchUrl(QStringLiteral("video2")));
        QCOMPARE(answer.published(), 2);
    }

    // A started upload that waits for its turn again (resumed by the user,
    // or its network came back after a stall) stays waiting while another
    // upload's thread has just been started, before that one has said that
    // it starts; it goes on once the other has ended. Never both at once.
    void aWaitingUploadStaysBehindOneJustStarted_data()
    {
        QTest::addColumn<bool>("networkBack");
        QTest::newRow("resumed by the user") << false;
        QTest::newRow("its network came back") << true;
    }

    void aWaitingUploadStaysBehindOneJustStarted()
    {
        QFETCH(bool, networkBack);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        HeldUploadTask* a = HeldUploadTask::hold(&list);
        QVERIFY(a);
        // Stalled, or paused: either way it does not hold the queue.
        if (networkBack)
            a->setActiveStatus(VBackgroundTask::ActiveWaitingForNetwork);
        else
            list.pauseTask(a);
        auto* b = new LateHeldTask(&list);
        list.add(b);
        QVERIFY(b->isRunning());
        QCOMPARE(b->progressStatus(), int(VBackgroundTask::ProgressNotStarted));

        if (networkBack)
            a->resume(false); // what its thread does once the network answers
        else
            list.resumeTask(a, true);
        QCoreApplication::processEvents();
        QCOMPARE(a->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        b->letStart();
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(b), 20000);
        QCoreApplication::processEvents();
        QCOMPARE(a->activeStatus(), int(VBackgroundTask::ActiveWaiting));

        b->finish(UploadTask::UploadResultSuccess);
        QVERIFY(waitForEnd(b));
        QTRY_VERIFY_WITH_TIMEOUT(isRunning(a), 20000);
        a->finish(UploadTask::UploadResultSuccess);
        QVERIFY(waitForEnd(a));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultSuccess);
    }

    void nextOpenTaskScansFromTheStart()
    {
        f.setUploadDelay(1500);
        UploadTaskList list{UploadConfig()};
        QList<std::shared_ptr<VMovie>> movies;
        for (int i = 0; i < 3; ++i) {
            movies << std::shared_ptr<VMovie>(f.movie(QStringLiteral("scan%1.mp4").arg(i)));
            list.add(TaskFixture::task(list, *movies.last()));
        }
        QVERIFY(waitForTransfer(1));
        QCOMPARE(list.nextOpenTask(7, false, false), list.at(0));
        QCOMPARE(list.nextOpenTask(-3, false, false), list.at(0));
        QCOMPARE(list.nextOpenTask(2, false, false), list.at(2));
        list.pauseTask(list.at(2));
        QVERIFY(!list.nextOpenTask(2, false, false));
        QCOMPARE(list.nextOpenTask(2, true, false), list.at(2));
        QCOMPARE(list.count(5, 6), 3);
        QCOMPARE(list.count(0, 6), 2);
        QCOMPARE(list.count(5, 2), 1);
        QVERIFY(!list.areAllTasksCanceled());
    }

    void retryReplacesTheTask()
    {
        f.site.setUploadReply(500, "<errors/>");
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("retry.mp4"));
        const std::unique_ptr<VMovie> other = f.movie(QStringLiteral("other.mp4"));
        UploadTask* failed = TaskFixture::task(list, *movie);
        list.add(failed);
        QVERIFY(waitForEnd(failed));
        QCOMPARE(failed->uploadResult(), UploadTask::UploadResultFailed);
        UploadTask* later = TaskFixture::task(list, *other);
        list.add(later);
        QVERIFY(waitForEnd(later));

        f.site.setUploadAnswerByDefault();
        QSignalSpy deleted(&list, &UploadTaskList::taskDeleted);
        QPointer<UploadTask> old(failed);
        UploadTask* fresh = list.retry(failed, nullptr);
        QVERIFY(fresh && fresh != failed);
        QCOMPARE(list.indexOf(failed), -1);
        QCOMPARE(list.at(list.size() - 1), fresh);
        QCOMPARE(list.size(), 2);
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(fresh->retryCount(), failed->retryCount() + 1);
        QCOMPARE(fresh->currentChunkIndex(), failed->currentChunkIndex());
        QCOMPARE(fresh->uploadedBytesCount(), failed->uploadedBytesCount());
        QCOMPARE(fresh->serviceName(), failed->serviceName());
        QVERIFY(waitForEnd(fresh));
        QCOMPARE(fresh->uploadResult(), UploadTask::UploadResultSuccess);
        // Removed, not deleted: it goes with the queue.
        QVERIFY(old);
        QCOMPARE(old->parent(), &list);
    }

    // --- cancel rules ---

    void deletingAWaitingTaskLeavesTheTransfer()
    {
        f.setUploadDelay(1500);
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        const std::unique_ptr<VMovie> first = f.movie(QStringLiteral("keeps.mp4"));
        const std::unique_ptr<VMovie> second = f.movie(QStringLiteral("dropped.mp4"));
        UploadTask* a = TaskFixture::task(list, *first);
        UploadTask* b = TaskFixture::task(list, *second);
        list.add(a);
        QVERIFY(waitForTransfer(1));
        list.add(b);
        list.deleteTask(b, true);
        QCOMPARE(b->uploadResult(), UploadTask::UploadResultCanceled);
        QCOMPARE(list.size(), 1);
        QVERIFY(waitForEnd(a));
        QCOMPARE(a->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(a->directUploadUrl(), f.watchUrl(QStringLiteral("video1")));
        QCOMPARE(f.site.uploadRequests().size(), 1);
    }

    void cancelDuringTheWaitEndsTheThread()
    {
        UploadTaskList list{UploadConfig()};
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("held.mp4"));
        UploadTask* task = TaskFixture::task(list, *movie);
        // Put on hold on its own thread just before its wait: it would sleep
        // 15 s at a time unless the abort wakes it.
        QSemaphore held;
        connect(
            task, &VBackgroundTask::progressStatusChanged, task,
            [&](VBackgroundTask* t) {
                if (t->progressStatus() == VBackgroundTask::ProgressWorking) {
                    t->setActiveStatus(VBackgroundTask::ActiveOnHold);
                    held.release();
                }
            },
            Qt::DirectConnection);
        list.add(task);
        QVERIFY(held.tryAcquire(1, 20000));
        list.deleteTask(task, true);
        // Ended within deleteTask's wait, far below one hold step.
        QVERIFY(task->isFinished());
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultCanceled);
        QCOMPARE(f.site.uploadRequests().size(), 0);
    }

    void cancelWhileUploadIsCalledEndsTheThread()
    {
        f.site.setUploadStopsReadingAfter(0);
        YouTubeSharingService* sharing = DirectSharingService::getYouTubeService(nullptr);
        AbstractSharingService* original = sharing->mService;
        auto* aborting = new AbortingClient(QStringLiteral("DevKey-test"), QString::fromLatin1(kEmail),
                                            QString::fromLatin1(kPassword));
        QSignalSpy over(aborting, &AbstractSharingService::authOver);
        aborting->authenticate();
        QVERIFY(over.wait(20000));
        QVERIFY(aborting->isAuthenticated());
        sharing->mService = aborting;

        UploadTaskList list{UploadConfig()};
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("aborted.mp4"));
        UploadTask* task = TaskFixture::task(list, *movie);
        aborting->victim = task;
        list.add(task);
        // A transfer that would never end: only the cancel ends the thread.
        const bool ended = QTest::qWaitFor([&]() { return task->isFinished(); }, 5000);
        sharing->mService = original;
        QVERIFY(ended);
        QCOMPARE(task->activeStatus(), 5);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultCanceled);
        QCOMPARE(task->progressStatus(), 4);
        delete aborting;
    }

    void deleteOfAStuckTaskIsBounded()
    {
        f.setUploadDelay(100);
        MwTest::LogCapture capture;
        UploadTaskList list{UploadConfig()};
        runNextOnFinish(list);
        QSemaphore release;
        QPointer<UploadTask> stuck = new StuckTask(&list, &release);
        list.add(stuck);
        QVERIFY(QTest::qWaitFor([&]() { return stuck->progressStatus() == 3; }, 20000));
        const std::unique_ptr<VMovie> movie = f.movie(QStringLiteral("after.mp4"));
        UploadTask* next = TaskFixture::task(list, *movie);
        list.add(next);
        QCOMPARE(next->activeStatus(), 0);

        list.deleteTask(stuck, true);
        QVERIFY(stuck);
        QVERIFY(stuck->isRunning());
        QCOMPARE(list.indexOf(stuck), -1);
        QVERIFY(capture.contains(QStringLiteral("did not end in time")));
        // The queue goes on.
        QVERIFY(waitForEnd(next));
        QCOMPARE(next->uploadResult(), UploadTask::UploadResultSuccess);
        // Deleted once its thread has ended.
        release.release();
        QVERIFY(QTest::qWaitFor([&]() { return stuck.isNull(); }, 20000));
    }

    void destroyingTheQueueWaitsForStuckTasks()
    {
        QSemaphore release;
        QPointer<UploadTask> stuck;
        {
            UploadTaskList list{UploadConfig()};
            stuck = new StuckTask(&list, &release);
            list.add(stuck);
            QVERIFY(QTest::qWaitFor([&]() { return stuck->progressStatus() == 3; }, 20000));
        }
        // Not destroyed while its thread runs; deleted once it has ended.
        QVERIFY(stuck);
        QVERIFY(stuck->isRunning());
        QCOMPARE(stuck->parent(), nullptr);
        release.release();
        QVERIFY(QTest::qWaitFor([&]() { return stuck.isNull(); }, 20000));
    }

private:
    TaskFixture f;
};

MW_TEST_MAIN(TestUploadTaskList)
#include "tst_uploadtasklist.moc"
