// The updaters' download of a large answer to a file.
//
//   download_bench serve <folder>     serves answers of any size on 127.0.0.1, plain and
//                                     over TLS, made as they are sent (never held), until
//                                     killed; writes into the folder "http" and "https"
//                                     (the base addresses) and "cert.pem" (the certificate
//                                     curl is to trust). The path /<MiB>.bin names the size.
//   download_bench download <URL> [cert.pem]
//                                     downloads the URL to a file through the download
//                                     manager as an updater does (trusting the certificate
//                                     when given), and prints the time, the throughput and
//                                     how much the resident memory grew; with BENCH_DIALOG
//                                     set in the environment a modal progress dialog follows
//                                     the download as the application updater's does
//
// bench/update/compare-curl.sh runs it beside curl fetching the same answers.

#include <DownloadManager.h>
#include <MirrowscapeApplication.h>
#include <MwTestServer.h>

#include "../support/ProcessStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

namespace
{
using BenchSupport::statusKb;

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

int serve(const QString& folder)
{
    QByteArray certificate;
    QByteArray key;
    if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
        return 1;
    MwTest::TestServer plain;
    MwTest::TestServer tls;
    const int lifetime = 24 * 3600 * 1000;
    if (!plain.start(lifetime) || !tls.startTls(certificate, key, lifetime))
        return 1;
    // Every size a run asks for, up to 8 GiB.
    for (MwTest::TestServer* server : {&plain, &tls}) {
        server->setDefaultRoute(MwTest::HttpRoute::handledBy([](const MwTest::RecordedRequest& request) {
            const qint64 mib = QFileInfo(QString::fromUtf8(request.path)).baseName().toLongLong();
            if (mib <= 0 || mib > 8192)
                return MwTest::HttpRoute::text(404, "no such size");
            return MwTest::HttpRoute::generated(200, mib * 1024 * 1024);
        }));
    }
    if (!writeFile(folder + QStringLiteral("/cert.pem"), certificate)
        || !writeFile(folder + QStringLiteral("/https"), tls.httpsUrl(QString()).toUtf8())
        || !writeFile(folder + QStringLiteral("/http"), plain.baseUrl().toUtf8()))
        return 1;
    return QCoreApplication::exec();
}

int download(const QString& url, const QString& certificatePath)
{
    if (!certificatePath.isEmpty()) {
        QFile file(certificatePath);
        if (!file.open(QIODevice::ReadOnly))
            return 1;
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(QSslCertificate(file.readAll(), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(configuration);
    }
    QTemporaryDir dir;
    DownloadManager manager(dir.path());
    QProgressDialog dialog(QStringLiteral("Downloading"), QStringLiteral("Cancel"), 0, 100);
    if (qEnvironmentVariableIsSet("BENCH_DIALOG")) {
        dialog.setWindowModality(Qt::ApplicationModal);
        dialog.setMinimumDuration(0);
        dialog.show();
        QObject::connect(&manager, &DownloadManager::progress, &dialog, [&dialog](qint64 received, qint64 total) {
            if (total <= 0)
                return;
            dialog.setMaximum(int(total));
            dialog.setValue(int(received));
        });
    }
    bool failed = true;
    QObject::connect(&manager, &DownloadManager::finished, [&failed](bool error) {
        failed = error;
        QCoreApplication::quit();
    });
    const qint64 beforeKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    const QString path = manager.append(QUrl(url), DownloadManager::kInstallerMaxBytes);
    QCoreApplication::exec();
    const double seconds = clock.elapsed() / 1000.0;
    const qint64 size = QFileInfo(path).size();
    std::printf("%s: %s, %lld bytes in %.2f s: %.1f MB/s, growth %.1f MB\n", qPrintable(url),
                failed ? "failed" : "done", static_cast<long long>(size), seconds, size / seconds / 1e6,
                (statusKb("VmHWM:") - beforeKb) / 1024.0);
    return failed ? 1 : 0;
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication app(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                               QStringLiteral("3.6.2.1043"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("serve") && args.size() >= 3)
        return serve(args.at(2));
    if (mode == QLatin1String("download") && args.size() >= 3)
        return download(args.at(2), args.value(3));
    std::fprintf(stderr, "usage: download_bench serve <folder> | download <URL> [cert.pem]\n");
    return 2;
}
