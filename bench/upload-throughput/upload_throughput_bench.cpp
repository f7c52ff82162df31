// The program's upload of a large movie to the video site, on the path the
// product takes: the video client signs in on the main thread, then an
// upload thread of its own (as an upload task's) makes the request (the
// multipart body streamed from the file, over a connection of its own) and
// serves it in its event loop until the site's answer. The site is a
// loopback fake whose upload feed discards the body as it arrives and
// answers as the site does; it runs over plain TCP and over TLS.
//
//   upload_throughput_bench serve <address file> <certificate.pem> <key.pem>
//       runs the fake site on two ports, plain and TLS, and writes their
//       base addresses ("http://...", "https://...") into the file, one a
//       line; answers until killed
//   upload_throughput_bench upload <base URL> <file> [<certificate.pem>]
//       signs in to the site at the base address (trusting the certificate,
//       for https), uploads the file and prints the time from the start of
//       the upload to the site's answer, the throughput, how much the
//       resident memory grew at its peak, how many progress reports came
//       and the address the site gave
//
// bench/upload-throughput/compare-curl.sh runs it beside curl posting the
// same file to the same feed.

#include <AbstractVideoData.h>
#include <FakeVideoSite.h>
#include <MwTestServer.h>
#include <VAppSettings.h>
#include <YouTubeService.h>

#include "../support/ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cstdio>

namespace
{
const char kEmail[] = "bench@example.org";
const char kPassword[] = "bench-Pw-1";
const char kToken[] = "bench-token";
const char kVideoId[] = "benchVideo";

using BenchSupport::statusKb;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int serve(const QString& addressFile, const QString& certificatePath, const QString& keyPath)
{
    MwTest::TestServer plain;
    MwTest::TestServer tls;
    if (!plain.start(24 * 3600 * 1000)
        || !tls.startTls(readFile(certificatePath), readFile(keyPath), 24 * 3600 * 1000))
        return 1;
    MwTest::FakeVideoSite plainSite(plain);
    MwTest::FakeVideoSite tlsSite(tls);
    for (MwTest::FakeVideoSite* site : {&plainSite, &tlsSite}) {
        site->addAccount(QString::fromLatin1(kEmail), QString::fromLatin1(kPassword), QString::fromLatin1(kToken));
        site->setUploadVideoId(QString::fromLatin1(kVideoId));
        site->setUploadDiscardingBody();
    }
    QFile file(addressFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(plain.baseUrl().toUtf8() + "\n" + tls.httpsUrl(QString()).toUtf8() + "\n");
    file.close();
    return QCoreApplication::exec();
}

// Runs the upload on a thread of its own, as an upload task does: the
// client's upload() makes the request on the calling thread, whose event
// loop then serves it until told to quit.
class UploadThread : public QThread
{
public:
    UploadThread(YouTubeService* service, const QString& path) : mService(service), mPath(path) {}
    std::atomic<int> started{0};

protected:
    void run() override
    {
        AbstractVideoData data;
        data.title = QStringLiteral("Benchmark");
        data.category = QStringLiteral("Sports");
        data.keywords = QStringLiteral("bench");
        mService->setVideoParameters(mPath, data);
        const bool ok = mService->upload();
        started = ok ? 1 : -1;
        if (ok)
            exec();
    }

private:
    YouTubeService* mService;
    QString mPath;
};

int upload(const QString& base, const QString& path, const QString& certificatePath)
{
    if (!certificatePath.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(QSslCertificate(readFile(certificatePath), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(ssl);
    }
    const qint64 size = QFileInfo(path).size();
    if (!QFileInfo(path).isReadable() || size <= 0) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    // The client's addresses, as the program's settings give them.
    QTemporaryDir dir;
    const QString settingsPath = dir.filePath(QStringLiteral("travlenSettings.ini"));
    {
        QFile settings(settingsPath);
        if (!dir.isValid() || !settings.open(QIODevice::WriteOnly))
            return 1;
        settings.write("[General]\nYouTubeClientLoginUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kClientLoginPath
                       + "\nYouTubeUploadUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kUploadPath
                       + "\nYouTubeWatchUrl=" + base.toUtf8() + MwTest::FakeVideoSite::kWatchPath + "\n");
    }
    VAppSettings::initApplicationSettings(QString(), settingsPath, qApp);

    YouTubeService service(QStringLiteral("bench-developer-key"), QString::fromLatin1(kEmail),
                           QString::fromLatin1(kPassword));
    {
        QEventLoop loop;
        QObject::connect(&service, &AbstractSharingService::authOver, &loop, &QEventLoop::quit);
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        service.authenticate();
        loop.exec();
    }
    if (!service.isAuthenticated()) {
        std::fprintf(stderr, "the sign-in to %s failed\n", qPrintable(base));
        return 1;
    }

    QString address;
    QStringList errors;
    qint64 reports = 0;
    QEventLoop loop;
    QObject::connect(&service, &AbstractSharingService::uploadOver, &loop, [&](const QString& url) {
        address = url;
        loop.quit();
    });
    QObject::connect(&service, &AbstractSharingService::error, &loop,
                     [&errors](const QString& message) { errors << message; });
    QObject::connect(&service, &AbstractSharingService::uploadProgress, &loop,
                     [&reports](qint64, qint64) { ++reports; });

    // The peak resident size from here on.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();
    const qint64 startKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    UploadThread thread(&service, path);
    thread.start();
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 peakKb = statusKb("VmHWM:");
    thread.quit();
    thread.wait();
    const double megabytes = size / 1e6;
    const bool ok = thread.started == 1 && errors.isEmpty() && address.endsWith(QLatin1String(kVideoId));
    std::printf("%s: %.0f MB in %.2f s: %.1f MB/s; resident memory %lld kB at the start, at most %lld kB (+%lld kB); "
                "%lld progress reports; %s\n",
                qPrintable(QUrl(base).scheme()), megabytes, seconds, megabytes / seconds, startKb, peakKb,
                peakKb - startKb, reports,
                ok ? qPrintable(QStringLiteral("the site named the video"))
                   : qPrintable(QStringLiteral("FAILED: ") + errors.join(QStringLiteral(", "))));
    return ok ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Mirrowscape"));
    app.setApplicationVersion(QStringLiteral("bench"));
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2), args.at(3), args.at(4));
    if ((args.size() == 4 || args.size() == 5) && args.at(1) == QLatin1String("upload"))
        return upload(args.at(2), args.at(3), args.value(4));
    std::fprintf(stderr,
                 "usage: %s serve <address file> <certificate.pem> <key.pem> | upload <base URL> <file> "
                 "[<certificate.pem>]\n",
                 argv[0]);
    return 2;
}
