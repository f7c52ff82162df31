// The movie information editor saving a changed location while the map's
// geocoder never answers: the editor waits for the map's answer up to the
// "MapLookupWaitTimeout" bound. Measures the wall time and the process's CPU
// time of the save, and its share of one core (goal under 2 %); also the share
// from one second into the wait to its end, once the look-up has been sent.
//
//   QT_QPA_PLATFORM=offscreen bench/info_editor_wait_bench [wait-seconds=5] [idle]
//
// With "idle" the editor only runs its event loop as long, without saving:
// the shown map page's own cost, for comparison.

#include "../support/ProcessCpu.h"

#include <MapLocationWidget.h>
#include <MapTestSupport.h>
#include <MovieInformationDialog.h>
#include <VApplication.h>
#include <VMovie.h>

#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

using BenchCpu::processCpuSeconds;

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    const int waitSeconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5;
    const bool idle = argc > 2 && QByteArray(argv[2]) == "idle";

    MapTest::Services services;
    if (!services.ok()) {
        std::fprintf(stderr, "the loopback map services did not start\n");
        return 1;
    }
    MwTest::HttpRoute silent;
    silent.neverAnswer = true;
    services.server.setRoute(QStringLiteral("/geo/search"), silent);
    const QString ini = services.dir.filePath(QStringLiteral("travlenSettings.ini"));
    {
        QSettings settings(ini, QSettings::IniFormat);
        settings.setValue(QStringLiteral("MapLookupWaitTimeout"), waitSeconds);
    }
    VAppSettings::resetForTesting();
    VAppSettings::initApplicationSettings(QString(), ini, nullptr);

    VMovie movie;
    movie.setName(QStringLiteral("Bench ride"));
    MovieInformationDialog editor(false, nullptr);
    editor.show();
    QSignalSpy initialized(editor.locationMap(), &MapLocationWidget::initialized);
    editor.setMovies({&movie});
    if (initialized.isEmpty() && !initialized.wait(20000)) {
        std::fprintf(stderr, "the map page did not load\n");
        return 1;
    }
    editor.setLocation(QStringLiteral("Atlantis"), false);

    QElapsedTimer wall;
    double cpuAtOneSecond = 0.0;
    double wallAtOneSecond = 0.0;
    QTimer::singleShot(1000, [&] {
        cpuAtOneSecond = processCpuSeconds();
        wallAtOneSecond = wall.nsecsElapsed() / 1e9;
    });
    const double cpuBefore = processCpuSeconds();
    wall.start();
    if (idle) {
        QEventLoop loop;
        QTimer::singleShot(waitSeconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
    } else {
        editor.saveMovieInfo();
    }
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;

    const QByteArray loadText = BenchCpu::loadAverage();
    const double steadyCpu = processCpuSeconds() - cpuAtOneSecond;
    std::printf(idle ? "idle editor, %d s: location \"%s\" after %.2f s, process CPU %.3f s = %.2f %% of one core; "
                       "from 1 s on %.2f %%; load %s\n"
                     : "save with a silent map, bound %d s: location \"%s\" after %.2f s, process CPU %.3f s = %.2f %% of "
                "one core (goal under 2 %%); from 1 s on %.2f %%; load %s\n",
                waitSeconds, qPrintable(movie.location()), wallSeconds, cpuSeconds,
                100.0 * cpuSeconds / qMax(0.001, wallSeconds),
                cpuAtOneSecond > 0.0 ? 100.0 * steadyCpu / qMax(0.001, wallSeconds - wallAtOneSecond) : -1.0,
                loadText.constData());
    return 0;
}
