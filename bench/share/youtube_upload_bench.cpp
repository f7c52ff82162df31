// The YouTube client's streamed upload of a large file.
//
//   youtube_upload_bench serve <port file>      runs the fake video site (its upload feed
//                                               discards the body as it arrives) until killed
//   youtube_upload_bench upload <base URL> <file>
//                                               signs in, uploads the file from a thread of its
//                                               own as an upload task does, and prints the time,
//                                               the throughput and how much the resident memory
//                                               grew during the transfer
//
// bench/share/compare-curl.sh runs it beside curl posting the same file.

#include <FakeVideoSite.h>
#include <MwTestServer.h>

#include "../support/ServeUntilKilled.h"
#include <VAppSettings.h>
#include <YouTubeService.h>

#include "../support/ProcessStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace
{
const char kEmail[] = "bench@example.org";
const char kPassword[] = "bench-password";
// serve() registers this account on the fake site and upload() signs in with the same email and
// password, so the two processes of a run must be built from these same constants.
const char kToken[] = "bench-token";

using BenchSupport::statusKb;

// Runs the upload on a thread of its own. After a successful upload() it enters its own event
// loop, so objects living in this thread keep getting events until upload() calls quit(). After a
// failed upload() run() just returns.
class UploadThread : public QThread
{
public:
    // The service is not owned. In upload() it is a local declared before the thread, and the
    // thread is waited for before either goes away.
    UploadThread(YouTubeService* service, const QString& path) : mService(service), mPath(path) {}
    // Written on the upload thread. It is read by the main thread only after wait() has joined it.
    bool ok = false;

protected:
    void run() override
    {
        AbstractVideoData data;
        data.title = QStringLiteral("Benchmark");
        data.category = QStringLiteral("Travel & Events");
        mService->setVideoParameters(mPath, data);
        ok = mService->upload();
        if (ok)
            exec();
    }

private:
    YouTubeService* mService;
    QString mPath;
};

// Passes one day in milliseconds (24 × 3600 × 1000 = 86,400,000) to start(). Returns 1 if the
// server does not start, otherwise whatever serveUntilKilled returns.
int serve(const QString& portFile)
{
    MwTest::TestServer server;
    if (!server.start(24 * 3600 * 1000))
        return 1;
    MwTest::FakeVideoSite site(server);
    site.addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
    site.setUploadDiscardingBody();
    return BenchSupport::serveUntilKilled(server, portFile);
}

int upload(const QString& base, const QString& path)
{
    QTemporaryDir dir;
    // The settings file is written and closed under bin/ before that folder is set as the program
    // folder and the settings are initialised, so they are read from the finished file.
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile ini(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[General]\nYouTubeClientLoginUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kClientLoginPath
              + "\nYouTubeUploadUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kUploadPath
              + "\nYouTubeWatchUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kWatchPath + "\n");
    ini.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);

    YouTubeService service(QStringLiteral("bench-developer-key"), QString::fromLatin1(kEmail),
                           QString::fromLatin1(kPassword));
    // One loop serves twice: authOver quits it after sign-in, then uploadOver quits it after the
    // transfer.
    QEventLoop loop;
    QObject::connect(&service, &AbstractSharingService::authOver, &loop, &QEventLoop::quit);
    service.authenticate();
    loop.exec();
    // authOver quits the loop on success and on failure alike, so only isAuthenticated() tells
    // them apart.
    if (!service.isAuthenticated()) {
        std::fprintf(stderr, "sign-in failed\n");
        return 1;
    }

    QString url;
    QStringList errors;
    // Errors are only printed. The exit code depends on thread.ok and the answer URL.
    QObject::connect(&service, &AbstractSharingService::error, [&errors](const QString& e) { errors << e; });
    QObject::connect(&service, &AbstractSharingService::uploadOver, &loop, [&url, &loop](const QString& u) {
        url = u;
        loop.quit();
    });
    // The resident memory, sampled while the bytes go out.
    qint64 peakRssKb = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peakRssKb] { peakRssKb = qMax(peakRssKb, statusKb("VmRSS:")); });

    // Taken before the thread starts, so the growth also covers the thread's own start-up.
    const qint64 startRssKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    UploadThread thread(&service, path);
    thread.start();
    sampler.start(50);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    sampler.stop();
    // quit() ends the loop run() entered, if it did. wait() joins the thread before ok is read and
    // before the thread object is destroyed.
    thread.quit();
    thread.wait();
    peakRssKb = qMax(peakRssKb, statusKb("VmRSS:"));

    // Uses decimal megabytes. A 500,000,000-byte file in 4 s prints 500 MB and 125.0 MB/s.
    const double megabytes = QFileInfo(path).size() / 1e6;
    std::printf("uploaded %.0f MB in %.2f s: %.1f MB/s; resident memory %lld kB at the start, at most %lld kB "
                "during the transfer (+%lld kB); answer %s%s\n",
                megabytes, seconds, megabytes / seconds, startRssKb, peakRssKb, peakRssKb - startRssKb,
                url.isEmpty() ? "none" : qPrintable(url),
                errors.isEmpty() ? "" : qPrintable(QStringLiteral(", errors: ") + errors.join(QStringLiteral(", "))));
    // Succeeds only when upload() returned true and uploadOver delivered a non-empty URL.
    return thread.ok && !url.isEmpty() ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The argument count includes the program name. Any other shape prints the usage and returns
    // 2, apart from the failure code 1.
    if (args.size() == 3 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2));
    if (args.size() == 4 && args.at(1) == QLatin1String("upload"))
        return upload(args.at(2), args.at(3));
    std::fprintf(stderr, "usage: %s serve <port file> | upload <base URL> <file>\n", argv[0]);
    return 2;
}
