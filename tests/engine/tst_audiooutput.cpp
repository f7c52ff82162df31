// The sound output's close while its device layer hangs (a sound server that
// does not answer): the close returns within its bound, and the sink's
// thread still closes the device and ends once the device call returns, so
// that the end of the engine finds no sink running on; nothing is left open.

#include "AudioOutput.h"
#include "EngineThreads.h"
#include "PlaybackClock.h"

#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using reelvane::AudioOutput;
using reelvane::SoundDevice;
using reelvane::SoundSink;

namespace
{
// A gate a device call waits at until the test opens it.
class Gate
{
public:
    void open()
    {
        std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    void pass()
    {
        std::unique_lock<std::mutex> lock(mLock);
        mReached = true;
        mChanged.notify_all();
        // Bounded: a test that fails does not keep the thread for ever.
        mChanged.wait_for(lock, std::chrono::seconds(60), [this] { return mOpen; });
    }
    bool waitReached(int ms)
    {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, std::chrono::milliseconds(ms), [this] { return mReached; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
    bool mReached = false;
};

// A device that takes whatever it is given; its close waits at a gate when
// it has one.
class TestDevice : public SoundDevice
{
public:
    TestDevice(std::atomic<int>& closed, Gate* closeGate) : mClosed(closed), mCloseGate(closeGate) {}
    ~TestDevice() override
    {
        if (mCloseGate)
            mCloseGate->pass();
        ++mClosed;
    }
    int64_t bufferFrames() override { return 4800; }
    int64_t framesFree() override { return 4800; }
    int64_t write(const int16_t*, int64_t frames) override { return frames; }
    void suspend() override { mSuspended = true; }
    void resume() override { mSuspended = false; }
    bool isSuspended() override { return mSuspended; }

private:
    std::atomic<int>& mClosed;
    Gate* mCloseGate;
    bool mSuspended = true;
};
} // namespace

class TestAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { AudioOutput::setSystemDeviceForTesting(nullptr); }

    // Where the device layer hangs (none: it answers at once), and whether
    // the output is destroyed before the hanging call returns.
    void closeWhileTheDeviceHangsEndsWithTheDevice_data()
    {
        QTest::addColumn<QByteArray>("hangs");
        QTest::addColumn<bool>("destroyedFirst");
        QTest::newRow("nowhere") << QByteArray() << false;
        QTest::newRow("in the close") << QByteArray("close") << false;
        QTest::newRow("in the close, the output destroyed") << QByteArray("close") << true;
        QTest::newRow("in the open") << QByteArray("open") << false;
        QTest::newRow("in the open, the output destroyed") << QByteArray("open") << true;
    }

    void closeWhileTheDeviceHangsEndsWithTheDevice()
    {
        QFETCH(QByteArray, hangs);
        QFETCH(bool, destroyedFirst);
        QVERIFY(reelvane::waitForThreads(10000));
        std::atomic<int> opened{0};
        std::atomic<int> closed{0};
        Gate openGate;
        Gate closeGate;
        AudioOutput::setSystemDeviceForTesting([&](int, int) {
            if (hangs == "open")
                openGate.pass();
            ++opened;
            return std::unique_ptr<SoundDevice>(new TestDevice(closed, hangs == "close" ? &closeGate : nullptr));
        });

        auto output = std::make_unique<AudioOutput>(std::make_shared<reelvane::SteadyTimeSource>(),
                                                    SoundSink::System);
        // An open that hangs is given up after the output's own wait.
        QVERIFY(output->start(48000, 2));
        QCOMPARE(output->isNullSink(), hangs == "open");
        QCOMPARE(reelvane::runningThreads(), 1);

        // The close returns within its bound whatever the device does.
        output->stop(200);
        if (hangs.isEmpty()) {
            QCOMPARE(closed.load(), 1);
            QCOMPARE(reelvane::runningThreads(), 0);
            return;
        }
        if (hangs == "close")
            QVERIFY(closeGate.waitReached(10000));
        QCOMPARE(closed.load(), 0);
        QCOMPARE(reelvane::runningThreads(), 1);
        if (destroyedFirst)
            output.reset();

        // The call returns: the thread closes what it opened, and ends.
        (hangs == "open" ? openGate : closeGate).open();
        QVERIFY(reelvane::waitForThreads(10000));
        QCOMPARE(opened.load(), 1);
        QCOMPARE(closed.load(), 1);
        // The thread object goes with the caller's next events.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_GUILESS_MAIN(TestAudioOutput)
#include "tst_audiooutput.moc"
