// The program as main() starts it, with a probe that waits until the library
// grid (or a camera's list) shows the pictures of all its movies, then
// prints the time to that moment and the process's resident memory, and
// again a few seconds later; then the program quits as from its menu.
//
//   ui_pictures_bench library N     the grid of the Movies view lists N movies
//                                   and each has its picture
//   ui_pictures_bench camera N      the first camera under DEVICES is opened
//                                   as a user does; its list shows N movies
//                                   and each has its picture
// Prints one line, "ready_ms=... rss_kb=... hwm_kb=... settled_rss_kb=...
// settled_hwm_kb=... listed=...". Environment, settings and library are the
// caller's (run-pictures-bench.sh makes a private account).
#include "../support/ProcessStatus.h"
#include "../support/ProgramViews.h"
#include "../support/RunProgram.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const int kProbeMs = 50;
const int kSettleMs = 3000;
// Ten minutes, or six seconds a movie for a larger count.
qint64 giveUpMs(int count)
{
    return std::max<qint64>(10 * 60 * 1000, qint64(count) * 6000);
}

class Probe : public QObject
{
public:
    Probe(bool camera, int count, QObject* parent) : QObject(parent), mCamera(camera), mCount(count)
    {
        mClock.start();
        mTimer.setInterval(kProbeMs);
        connect(&mTimer, &QTimer::timeout, this, &Probe::check);
        mTimer.start();
    }

private:
    void check()
    {
        if (mClock.elapsed() > giveUpMs(mCount)) {
            std::printf("ready_ms=-1 listed=%d\n", mListed);
            std::fflush(stdout);
            QCoreApplication::exit(3);
            return;
        }
        if (mReadyMs >= 0)
            return;
        mListed = mCamera ? BenchSupport::cameraShown(mCount) : BenchSupport::libraryShown(mCount);
        if (mListed != mCount)
            return;
        mReadyMs = mClock.elapsed();
        mRss = BenchSupport::statusKb("VmRSS:");
        mHwm = BenchSupport::statusKb("VmHWM:");
        QTimer::singleShot(kSettleMs, this, [this]() {
            std::printf("ready_ms=%lld rss_kb=%lld hwm_kb=%lld settled_rss_kb=%lld settled_hwm_kb=%lld listed=%d\n",
                        mReadyMs, mRss, mHwm, BenchSupport::statusKb("VmRSS:"), BenchSupport::statusKb("VmHWM:"),
                        mListed);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }

    bool mCamera;
    int mCount;
    QElapsedTimer mClock;
    QTimer mTimer;
    qint64 mReadyMs = -1;
    qint64 mRss = -1;
    qint64 mHwm = -1;
    int mListed = -1;
};
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3 || (std::strcmp(argv[1], "library") != 0 && std::strcmp(argv[1], "camera") != 0)) {
        std::fprintf(stderr, "usage: ui_pictures_bench library|camera N\n");
        return 2;
    }
    const bool camera = std::strcmp(argv[1], "camera") == 0;
    const int count = std::atoi(argv[2]);
    return BenchSupport::runProgram(argv[0], [camera, count](QObject* application) {
        new Probe(camera, count, application);
    });
}
