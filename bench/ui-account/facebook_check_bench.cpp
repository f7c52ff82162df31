// Upload progress ten times a second while the maker's service answers each
// Facebook check after a delay: the longest stall of the GUI thread's event
// loop (a 5 ms timer probe) with the main window built, the longest time one
// progress report took in the window, and how many checks the service saw.
// The service says "not signed in", so every check asks it again.
//
//   bench/facebook_check_bench [seconds=30] [answer-ms=500] [baseline]
//
// With "baseline" no service address is set: the window answers every check
// at once, which gives the stalls of the window and the machine alone.

#include "../support/StallProbe.h"

#include <ApplicationWindow.h>
#include <LibraryLists.h>
#include <MwTestServer.h>
#include <QtFacebookLogin.h>
#include <UploadModule.h>
#include <UploadTaskList.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VEventList.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovieList.h>
#include <VUser.h>

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>
#include <memory>

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    const int seconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 30;
    const int answerMs = argc > 2 ? QString::fromLatin1(argv[2]).toInt() : 500;
    const bool baseline = argc > 3 && QByteArray(argv[3]) == "baseline";

    MwTest::TestServer server;
    if (!server.start(seconds * 1000 + 60000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    auto checks = std::make_shared<QAtomicInt>(0);
    server.setDefaultRoute(MwTest::HttpRoute::handledBy([checks, answerMs](const MwTest::RecordedRequest&) {
        checks->fetchAndAddOrdered(1);
        MwTest::HttpRoute route = MwTest::HttpRoute::text(200, "{\"result\":\"NO\"}");
        route.delayMs = answerMs;
        return route;
    }));

    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("app.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[General]\nHideSharingFunctionality=0\nCuidExistsUrl=\"\"\n");
    if (!baseline)
        ini.write("FacebookServiceUrl=\"" + server.url(QStringLiteral("/facebook/")).toUtf8() + "\"\n");
    ini.close();
    VAppSettings::initApplicationSettings(QString(), ini.fileName(), nullptr);
    VModalResponder::setResponder([](const VModalResponder::Request&) { return 0; });

    VMovieList movies;
    VEventList events;
    LibraryLists::install(&movies, &events);
    VModuleManager manager;
    UploadModule upload(&manager, nullptr);
    VUser user;
    auto* window = new ApplicationWindow();
    mainWidget = window;
    window->setUser(&user);
    window->setUploadModule(&upload);
    window->init();
    {
        QEventLoop settle;
        QTimer::singleShot(500, &settle, &QEventLoop::quit);
        settle.exec();
    }

    qint64 longestReportNs = 0;
    int reports = 0;
    std::vector<double> reportMs;
    QTimer ticks;
    QObject::connect(&ticks, &QTimer::timeout, [&]() {
        QElapsedTimer call;
        call.start();
        emit upload.taskList()->taskProgressStatusChanged(nullptr);
        longestReportNs = qMax(longestReportNs, call.nsecsElapsed());
        reportMs.push_back(call.nsecsElapsed() / 1e6);
        ++reports;
    });
    StallProbe probe;
    const int before = checks->loadAcquire();
    probe.start();
    ticks.start(100);
    QEventLoop run;
    QTimer::singleShot(seconds * 1000, &run, &QEventLoop::quit);
    run.exec();
    ticks.stop();
    const double stallMs = probe.stop();
    const int seen = checks->loadAcquire() - before;

    QFile load(QStringLiteral("/proc/loadavg"));
    QByteArray loadText = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray("?");
    std::printf("%d s, %d progress reports, service answering after %d ms: %d checks (at most %d without "
                "overlap), longest GUI stall %.1f ms, longest report in the window %.3f ms; load %s\n",
                seconds, reports, answerMs, seen, seconds * 1000 / qMax(1, answerMs) + 1, stallMs,
                longestReportNs / 1e6, loadText.constData());
    std::printf("GUI gaps over 50 ms: %d of %d\n", probe.gapsOverThreshold(), probe.gaps());
    std::sort(reportMs.begin(), reportMs.end());
    if (!reportMs.empty())
        std::printf("report in the window: median %.3f ms, 90th %.3f ms, 99th %.3f ms\n", reportMs[reportMs.size() / 2],
                    reportMs[reportMs.size() * 9 / 10], reportMs[reportMs.size() * 99 / 100]);
    delete window;
    LibraryLists::install(nullptr, nullptr);
    return stallMs < 50.0 ? 0 : 2;
}
