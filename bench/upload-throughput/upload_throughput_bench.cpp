// The streamed upload request (StreamingHttpPost) of a large file to a
// loopback sink that discards the body as it arrives, over plain TCP or TLS.
//
//   upload_throughput_bench serve <address file> <certificate.pem> <key.pem>
//       runs the sink on two ports, plain and TLS, and writes their base
//       addresses ("http://...", "https://...") into the file, one a line;
//       answers until killed
//   upload_throughput_bench upload <URL> <file> [<certificate.pem>]
//       PUTs the file to the URL (trusting the certificate, for https) and
//       prints the time, the throughput, how much the resident memory grew
//       at its peak and how many progress reports came
//
// bench/upload-throughput/compare-curl.sh runs it beside curl.

#include <MwTestServer.h>
#include <StreamingHttpPost.h>

#include "../support/ProcessStatus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <cstdio>

namespace
{
const char kPath[] = "/sink";

using BenchSupport::statusKb;

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int serve(const QString& addressFile, const QString& certificatePath, const QString& keyPath)
{
    const MwTest::HttpRoute sink = MwTest::HttpRoute::discardingBody(MwTest::HttpRoute::text(200, "stored"));
    MwTest::TestServer plain;
    MwTest::TestServer tls;
    if (!plain.start(24 * 3600 * 1000)
        || !tls.startTls(readFile(certificatePath), readFile(keyPath), 24 * 3600 * 1000))
        return 1;
    plain.setDefaultRoute(sink);
    tls.setDefaultRoute(sink);
    QFile file(addressFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(plain.baseUrl().toUtf8() + "\n" + tls.httpsUrl(QString()).toUtf8() + "\n");
    file.close();
    return QCoreApplication::exec();
}

int upload(const QUrl& url, const QString& path, const QString& certificatePath)
{
    if (!certificatePath.isEmpty()) {
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificate(QSslCertificate(readFile(certificatePath), QSsl::Pem));
        QSslConfiguration::setDefaultConfiguration(ssl);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return 1;
    }
    StreamingHttpPost post;
    post.setMethod("PUT");
    QEventLoop loop;
    QObject::connect(&post, &StreamingHttpPost::finished, &loop, &QEventLoop::quit);
    qint64 reports = 0;
    QObject::connect(&post, &StreamingHttpPost::uploadProgress, [&reports](qint64, qint64) { ++reports; });

    // The peak resident size from here on.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    refs.close();
    const qint64 startKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    post.start(url, {{"Content-Length", QByteArray::number(file.size())}, {"Content-Type", "video/mp4"}}, &file);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 peakKb = statusKb("VmHWM:");
    const double megabytes = file.size() / 1e6;
    std::printf("%s: %.0f MB in %.2f s: %.1f MB/s; resident memory %lld kB at the start, at most %lld kB (+%lld kB); "
                "%lld progress reports; status %d, error %d\n",
                qPrintable(url.scheme()), megabytes, seconds, megabytes / seconds, startKb, peakKb, peakKb - startKb,
                reports, post.statusCode(), int(post.error()));
    return post.error() == QNetworkReply::NoError && post.statusCode() == 200 ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2), args.at(3), args.at(4));
    if ((args.size() == 4 || args.size() == 5) && args.at(1) == QLatin1String("upload"))
        return upload(QUrl(args.at(2) + QLatin1String(kPath)), args.at(3), args.value(4));
    std::fprintf(stderr,
                 "usage: %s serve <address file> <certificate.pem> <key.pem> | upload <base URL> <file> "
                 "[<certificate.pem>]\n",
                 argv[0]);
    return 2;
}
