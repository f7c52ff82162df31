// The camera clock over cameras that come back a second after their eject,
// one after another: the total time against the time the cameras take, the
// longest stall of the GUI thread's event loop (a 5 ms timer probe), and the
// CPU the process used during the waits. Then one camera that never comes
// back within the reboot time-out: the call has to end at the time-out.
//
//   bench/camera_clock_bench [cameras=4] [delay-ms=1000] [timeout-ms=2000]

#include "../../tests/support/CameraCards.h"
#include "../support/StallProbe.h"

#include <FirmwareIO.h>
#include <MirrowscapeApplication.h>
#include <UpdateCameraTimeDialog.h>
#include <VModalResponder.h>

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <sys/resource.h>

using namespace CameraCards;

namespace
{
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Run
{
    double seconds;
    double stallMs;
    double cpuPercent;
    QString message;
};

Run runClock(const QString& path, QWidget* window)
{
    Run run;
    StallProbe probe;
    probe.start();
    VModalResponder::setResponder([&run](const VModalResponder::Request& request) {
        if (request.text.startsWith(QLatin1String("Do you want")))
            return int(QMessageBox::YesToAll);
        run.message = request.text;
        return int(QMessageBox::Ok);
    });
    const double cpuBefore = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    UpdateCameraTimeDialog dialog(window);
    dialog.updateCameraTimes(path);
    run.seconds = wall.nsecsElapsed() / 1e9;
    run.cpuPercent = 100.0 * (cpuSeconds() - cpuBefore) / run.seconds;
    run.stallMs = probe.stop();
    VModalResponder::clearResponder();
    return run;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    const QStringList args = QCoreApplication::arguments();
    const int cameras = args.size() > 1 ? args.at(1).toInt() : 4;
    const int delayMs = args.size() > 2 ? args.at(2).toInt() : 1000;
    const int timeoutMs = args.size() > 3 ? args.at(3).toInt() : 2000;

    Volumes volumes;
    QWidget window;
    CameraList* list = CameraList::getCameraList();
    watcher()->setRebootDelay(delayMs);
    list->setRebootTimeout(10 * delayMs + 5000);
    QString first;
    for (int i = 0; i < cameras; ++i) {
        Camera* camera = volumes.mount(kRidi);
        if (!camera) {
            std::fprintf(stderr, "camera %d did not mount\n", i + 1);
            return 1;
        }
        if (first.isEmpty())
            first = camera->mRootPath;
    }
    const Run all = runClock(first, &window);
    const double expected = cameras * delayMs / 1000.0;
    std::printf("cameras %d, back after %d ms each: total %.3f s (cameras take %.3f s, over by %.3f s), "
                "longest stall %.1f ms, CPU %.2f%% of one core\n",
                cameras, delayMs, all.seconds, expected, all.seconds - expected, all.stallMs, all.cpuPercent);
    std::printf("  message: %s\n", qPrintable(all.message));

    // One more camera that never comes back within the time-out.
    volumes.clear();
    Camera* lost = volumes.mount(kRidi);
    if (!lost)
        return 1;
    watcher()->setRebootDelay(timeoutMs * 10);
    list->setRebootTimeout(timeoutMs);
    const Run never = runClock(lost->mRootPath, &window);
    std::printf("camera that never comes back, time-out %d ms: ended after %.3f s, longest stall %.1f ms, "
                "CPU %.2f%%\n",
                timeoutMs, never.seconds, never.stallMs, never.cpuPercent);
    std::printf("  message: %s\n", qPrintable(never.message));
    volumes.clear();
    return 0;
}
