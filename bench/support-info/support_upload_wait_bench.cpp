// The support sender's upload while the service says nothing: the request's
// time-out ends the wait. Measures the wall time and the process's CPU time
// of the wait, and its share of one core (goal under 2 %).
//
//   bench/support_upload_wait_bench [timeout-seconds=5] [keep]
//
// With "keep" the report and the archive stay in the documents folder (for a
// look with unzip) and their paths are printed.

#include "../support/ProcessCpu.h"

#include <MwTestServer.h>
#include <SupportInfoDlg.h>
#include <VAppSettings.h>
#include <VApplication.h>
#include <VModalResponder.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using BenchCpu::processCpuSeconds;

int main(int argc, char* argv[])
{
    QStandardPaths::setTestModeEnabled(true);
    VApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                             QStringLiteral("3.6.2.1043"));
    const int timeoutSeconds = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 5;
    const bool keep = argc > 2 && QByteArray(argv[2]) == "keep";

    MwTest::TestServer server;
    if (!server.start(timeoutSeconds * 1000 + 60000)) {
        std::fprintf(stderr, "the loopback server did not start\n");
        return 1;
    }
    server.setDefaultRoute(MwTest::HttpRoute::silent());

    QTemporaryDir dir;
    QFile ini(dir.filePath(QStringLiteral("app.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[General]\nServerResponseTimeout=" + QByteArray::number(timeoutSeconds) + "\n");
    ini.close();
    VAppSettings::initApplicationSettings(QString(), ini.fileName(), nullptr);
    VModalResponder::setResponder([](const VModalResponder::Request&) { return 0; });

    QFile log(dir.filePath(QStringLiteral("mirrowscape_log.txt")));
    if (!log.open(QIODevice::WriteOnly))
        return 1;
    log.write(QByteArray("INFO a log line of the benchmark\n").repeated(20000));
    log.close();

    SupportInfoDlg dialog(server.url(QStringLiteral("/clientconnect/sysinfo/")), log.fileName(), QString());
    if (!dialog.createSystemInfoFile(true) || !dialog.createZipFile()) {
        std::fprintf(stderr, "the archive could not be built\n");
        return 1;
    }

    QElapsedTimer wall;
    const double cpuBefore = processCpuSeconds();
    wall.start();
    const bool sent = dialog.uploadToServer();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double cpuSeconds = processCpuSeconds() - cpuBefore;

    const QByteArray loadText = BenchCpu::loadAverage();
    std::printf("upload to a silent service, time-out %d s: %s after %.2f s, process CPU %.3f s = %.2f %% of one "
                "core (goal under 2 %%); load %s\n",
                timeoutSeconds, sent ? "confirmed (unexpected)" : "failed as expected", wallSeconds, cpuSeconds,
                100.0 * cpuSeconds / qMax(0.001, wallSeconds), loadText.constData());
    if (keep) {
        std::printf("kept %s and %s\n", qPrintable(SupportInfoDlg::systemInfoFilePath()),
                    qPrintable(SupportInfoDlg::zipFilePath()));
        return 0;
    }
    QFile::remove(SupportInfoDlg::systemInfoFilePath());
    QFile::remove(SupportInfoDlg::zipFilePath());
    return 0;
}
