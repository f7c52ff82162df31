#include <CameraWait.h>

#include <QCoreApplication>
#include <QTimer>
#include <QtTest>

// The bounded wait, before and after the application was told to quit.
class TestCameraWait : public QObject
{
    Q_OBJECT

private:
    // Waits for a flag that a timer sets after setAfterMs (or never, for -1)
    // and reports whether the wait saw it.
    static bool waitForFlag(int setAfterMs, int timeoutMs)
    {
        bool flag = false;
        CameraWait wait(timeoutMs);
        if (setAfterMs >= 0) {
            QTimer::singleShot(setAfterMs, &wait, [&flag, &wait]() {
                flag = true;
                wait.wake();
            });
        }
        return wait.until([&flag]() { return flag; });
    }

    void runBothCases()
    {
        QVERIFY(waitForFlag(0, 30000));
        QVERIFY(!waitForFlag(-1, 50));
        // A condition nobody announces is found by the poll.
        bool flag = false;
        QTimer::singleShot(0, [&flag]() { flag = true; });
        CameraWait polled(30000);
        QVERIFY(polled.until([&flag]() { return flag; }, 5));
    }

private slots:
    void endsByConditionOrDeadline() { runBothCases(); }

    // Must stay the last case: the quit request lasts for the rest of the run.
    void endsByConditionOrDeadlineAfterQuit()
    {
        QCoreApplication::quit();
        runBothCases();
    }
};

QTEST_GUILESS_MAIN(TestCameraWait)
#include "tst_camerawait.moc"
