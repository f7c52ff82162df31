/*
 * Tests the background task's status rules and its sleep between tries. A probe task, whose run is
 * one timed call of sleepIfNeeded, is started on a worker thread. Each sleep test sets the active
 * status from the test thread and uses wait() to see whether the sleep has ended. Changes are
 * observed through signal spies on the two status signals. initTestCase must run first: the
 * settings file it writes, with a short server timeout and a forced network, is what lets the
 * network waits below give up quickly.
 */
#include "MwTestServer.h"
#include <VWorkerThreads.h>
#include "MwTestSupport.h"
#include "VAppSettings.h"
#include "VBackgroundTask.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <atomic>

using MwTest::HttpRoute;

namespace
{
// A task whose run is one call of sleepIfNeeded, timed.
class ProbeTask : public VBackgroundTask
{
public:
    // Built as an upload task; statusSettersEmitOnChangeOnly checks that type() reports it.
    ProbeTask() : VBackgroundTask(BackgroundTaskUpload) {}

    // Raised by each cancel() call, which abort() makes even when the task is already canceled.
    int cancelCalls = 0;
    // Empty unless a test sets it; the row "network, empty url" sleeps with it empty until
    // released from another thread.
    QString url;
    int retrySeconds = 1;
    // Atomic because run() writes it on the worker thread and the test thread reads it after
    // wait(); it stays -1 until the sleep returns.
    std::atomic<qint64> sleptMs{-1};

protected:
    void cancel() override { ++cancelCalls; }

    void run() override
    {
        QElapsedTimer clock;
        clock.start();
        sleepIfNeeded(1, retrySeconds, 1, url);
        sleptMs.store(clock.elapsed());
    }
};
} // namespace

// Lets the spy's QVariant hold the task pointer, read back with value<VBackgroundTask*>() below.
Q_DECLARE_METATYPE(VBackgroundTask*)

class tst_VBackgroundTask : public QObject
{
    Q_OBJECT

private:
    // Holds the settings file for as long as the test object lives, so the settings keep pointing
    // at an existing file.
    QTemporaryDir mDir;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<VBackgroundTask*>();
        QVERIFY(mDir.isValid());
        // The availability check needs a usable interface (forced here, as the
        // test host may have loopback only) and should give up quickly.
        const QString path = mDir.filePath(QStringLiteral("settings.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[General]\nServerResponseTimeout=1\nNetworkConnectedOverride=true\n");
        file.close();
        // Clears the settings state before they are initialized from the new file.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), path, nullptr);
    }

    void statusSettersEmitOnChangeOnly()
    {
        ProbeTask task;
        QCOMPARE(task.type(), BackgroundTaskUpload);
        QCOMPARE(task.progressStatus(), 0);
        QCOMPARE(task.activeStatus(), 1);
        QSignalSpy progress(&task, &VBackgroundTask::progressStatusChanged);
        QSignalSpy active(&task, &VBackgroundTask::activeStatusChanged);

        // Both values equal the starting ones (progress 0, active 1), so neither setter emits.
        task.setProgressStatus(0);
        task.setActiveStatus(1);
        QCOMPARE(progress.count(), 0);
        QCOMPARE(active.count(), 0);

        task.setProgressStatus(3);
        task.setActiveStatus(4);
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.first().first().value<VBackgroundTask*>(), &task);
        QCOMPARE(active.count(), 1);

        // The first pause moves active from 4 to 2 and emits; the second finds 2 already and emits
        // nothing, so the count stays at 2.
        task.pause();
        task.pause();
        QCOMPARE(task.activeStatus(), 2);
        QCOMPARE(active.count(), 2);
    }

    void abortAlwaysCallsCancel()
    {
        ProbeTask task;
        QSignalSpy active(&task, &VBackgroundTask::activeStatusChanged);
        task.abort();
        QVERIFY(task.isCanceled());
        QCOMPARE(active.count(), 1);
        QCOMPARE(task.cancelCalls, 1);
        // The status is already canceled, so no second signal, yet cancel() runs again and its
        // count reaches 2.
        task.abort();
        QCOMPARE(active.count(), 1);
        QCOMPARE(task.cancelCalls, 2);
    }

    void resume_data()
    {
        QTest::addColumn<int>("progress");
        QTest::addColumn<int>("activeBefore");
        QTest::addColumn<bool>("startNow");
        QTest::addColumn<int>("activeAfter");
        QTest::addColumn<bool>("emits");
        // resume reports through progressStatusChanged, never activeStatusChanged. For example,
        // progress 0 with active 5 gives 0 when started later and 1 when started now. Progress 1,
        // or progress 7, gives 6 whatever startNow is. A task already at 1 emits nothing.
        QTest::newRow("not started, later") << 0 << 5 << false << 0 << true;
        QTest::newRow("not started, now") << 0 << 5 << true << 1 << true;
        QTest::newRow("uploading, now") << 3 << 2 << true << 1 << true;
        QTest::newRow("finished, later") << 5 << 2 << false << 0 << true;
        QTest::newRow("preparing") << 1 << 2 << true << 6 << true;
        QTest::newRow("beyond five") << 7 << 2 << false << 6 << true;
        QTest::newRow("already running") << 2 << 1 << true << 1 << false;
    }

    void resume()
    {
        QFETCH(int, progress);
        QFETCH(int, activeBefore);
        QFETCH(bool, startNow);
        QFETCH(int, activeAfter);
        QFETCH(bool, emits);
        ProbeTask task;
        task.setProgressStatus(progress);
        task.setActiveStatus(activeBefore);
        QSignalSpy progressSpy(&task, &VBackgroundTask::progressStatusChanged);
        QSignalSpy activeSpy(&task, &VBackgroundTask::activeStatusChanged);
        task.resume(startNow);
        QCOMPARE(task.activeStatus(), activeAfter);
        QCOMPARE(progressSpy.count(), emits ? 1 : 0);
        QCOMPARE(activeSpy.count(), 0);
        QCOMPARE(task.progressStatus(), progress);
    }

    void sleepIfNeededReturnsAtOnceWhenRunning_data()
    {
        QTest::addColumn<int>("active");
        QTest::newRow("running") << 1;
        QTest::newRow("canceled") << 5;
        QTest::newRow("resumed in progress") << 6;
    }

    void sleepIfNeededReturnsAtOnceWhenRunning()
    {
        QFETCH(int, active);
        ProbeTask task;
        task.setActiveStatus(active);
        VWorkerThreads::start(&task);
        QVERIFY(task.wait(30000));
        // Active 1, 5 or 6 lets sleepIfNeeded return without sleeping, well under half a second.
        QVERIFY(task.sleptMs.load() < 500);
    }

    void sleepIfNeededWaitsForAnotherThread_data()
    {
        QTest::addColumn<int>("waiting");
        QTest::addColumn<int>("released");
        QTest::newRow("waiting for its turn") << 0 << 1;
        QTest::newRow("paused, resumed") << 2 << 1;
        QTest::newRow("paused, canceled") << 2 << 5;
        QTest::newRow("network, empty url") << 3 << 1;
        QTest::newRow("on hold") << 4 << 1;
    }

    void sleepIfNeededWaitsForAnotherThread()
    {
        QFETCH(int, waiting);
        QFETCH(int, released);
        ProbeTask task;
        task.setActiveStatus(waiting);
        VWorkerThreads::start(&task);
        // wait(300) returning false means the run is still inside its sleep after 300 ms.
        QVERIFY(!task.wait(300)); // still sleeping
        task.setActiveStatus(released);
        QVERIFY(task.wait(30000));
        QCOMPARE(task.activeStatus(), released);
    }

    // A stall or a hold that ends in a wait for the task's turn (resumed
    // while another task runs) keeps the task asleep until its turn comes.
    void aStallEndingInAWaitKeepsSleeping_data()
    {
        QTest::addColumn<int>("first");
        QTest::newRow("stalled, empty url") << 3;
        QTest::newRow("on hold") << 4;
    }

    void aStallEndingInAWaitKeepsSleeping()
    {
        QFETCH(int, first);
        ProbeTask task;
        task.setProgressStatus(3);
        task.setActiveStatus(first);
        VWorkerThreads::start(&task);
        QVERIFY(!task.wait(300));
        // Moving from the stall to 0 (waiting for its turn) does not end the sleep; only 1 does,
        // at 639.
        task.setActiveStatus(0);
        QVERIFY(!task.wait(300)); // waiting for its turn: still asleep
        task.setActiveStatus(1);
        QVERIFY(task.wait(30000));
        QCOMPARE(task.activeStatus(), 1);
    }

    // Once the server answers, a task that waited for the network waits for
    // its turn (another task may have started meanwhile) and goes on only
    // when its owner gives it the turn.
    void waitingTaskWaitsForItsTurnWhenTheServerAnswers()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setRoute("/ping", HttpRoute::text(503, "down"));

        ProbeTask task;
        task.url = server.url("/ping");
        task.setProgressStatus(3);
        task.setActiveStatus(3);
        QSignalSpy progress(&task, &VBackgroundTask::progressStatusChanged);
        VWorkerThreads::start(&task);

        // Each 503 answer keeps the task at 3 and it asks again; two requests within 8 s rely on
        // the one-second response timeout from initTestCase.
        QVERIFY(server.waitForRequests(2, 8000)); // it keeps asking
        QVERIFY(!task.isFinished());
        QCOMPARE(task.activeStatus(), 3);
        server.setRoute("/ping", HttpRoute::text(200, "up"));
        // Once the server answers 200, the task moves itself to 0 and emits one progress signal.
        QTRY_COMPARE_WITH_TIMEOUT(task.activeStatus(), 0, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(progress.count(), 1, 30000);
        const int asked = server.requests().size();
        // Now waiting for its turn, it sends no more pings, so the request count stays where it
        // was.
        QVERIFY(!task.wait(300)); // still asleep, and asks no more
        QCOMPARE(server.requests().size(), asked);

        // Giving it the turn sets active 1, which ends the sleep; progress stays at 3.
        task.resume(true);
        QVERIFY(task.wait(30000));
        QCOMPARE(task.activeStatus(), 1);
        QCOMPARE(task.progressStatus(), 3);
    }

    void waitingTaskWithProgressOneResumesInProgress()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setRoute("/ping", HttpRoute::text(200, "up"));
        ProbeTask task;
        task.url = server.url("/ping");
        task.setProgressStatus(1);
        task.setActiveStatus(3);
        VWorkerThreads::start(&task);
        QVERIFY(task.wait(30000));
        // With progress 1, the answered ping ends in 6, as resume gives for progress 1 in the
        // "preparing" row.
        QCOMPARE(task.activeStatus(), 6);
    }
};

MW_TEST_MAIN(tst_VBackgroundTask)
#include "tst_vbackgroundtask.moc"
