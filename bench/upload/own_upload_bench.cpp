// The own-service upload of a large file in chunks.
//
//   own_upload_bench serve <port file>     runs the fake upload engine and its object
//                                          storage (which discards each PUT's body as it
//                                          arrives) until killed
//   own_upload_bench upload <base URL> <file> [chunk MiB, default 10]
//                                          uploads the file through an upload task as the
//                                          program does, and prints the time, the
//                                          throughput, the time per chunk and how much the
//                                          resident memory grew during the upload
//
// bench/upload/compare-curl.sh runs it beside curl putting the same file.

#include <FakeUploadEngine.h>
#include <MwTestServer.h>

#include "../support/ServeUntilKilled.h"
#include <UploadTask.h>
#include <UploadTaskList.h>
#include <VAppSettings.h>
#include <VMovie.h>

#include "../support/ProcessStatus.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace
{
using BenchSupport::statusKb;

int serve(const QString& portFile)
{
    MwTest::TestServer server;
    if (!server.start(24 * 3600 * 1000))
        return 1;
    UploadTest::FakeUploadEngine engine(&server);
    engine.enableStorage(true);
    return BenchSupport::serveUntilKilled(server, portFile);
}

int upload(const QString& base, const QString& path, qint64 chunkMiB)
{
    const QUrl url(base);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile ini(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[General]\nEngineHostname=" + url.host().toUtf8() + "\nServerPort=" + QByteArray::number(url.port())
              + "\nEngineUseSSL=false\nTravlenHomePageUrl=\"" + base.toUtf8() + "/\"\n");
    ini.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);

    UploadConfig config;
    config.loadFromPreferences(0);
    for (qint64& size : config.chunkSizes)
        size = chunkMiB * 1024 * 1024;
    UploadTaskList list(config);
    VMovie movie;
    movie.setPath(path, false);
    movie.setName(QStringLiteral("Benchmark"));
    UploadTask* task = list.instantiateTask(QStringLiteral("bench"), QStringLiteral("bench-password"), QString(), config);
    task->setMovie(&movie);

    QEventLoop loop;
    QObject::connect(task, &QThread::finished, &loop, &QEventLoop::quit);
    qint64 peakRssKb = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&peakRssKb] { peakRssKb = qMax(peakRssKb, statusKb("VmRSS:")); });
    const qint64 startRssKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    list.add(task);
    sampler.start(50);
    loop.exec();
    const double seconds = clock.nsecsElapsed() / 1e9;
    sampler.stop();
    peakRssKb = qMax(peakRssKb, statusKb("VmRSS:"));

    const qint64 bytes = QFileInfo(path).size();
    const qint64 chunkBytes = chunkMiB * 1024 * 1024;
    const qint64 chunks = (bytes + chunkBytes - 1) / chunkBytes;
    std::printf("uploaded %.0f MB in %d chunks in %.2f s: %.1f MB/s, %.1f ms per chunk; resident memory %lld kB at "
                "the start, at most %lld kB during the upload (+%lld kB, %.1f chunk sizes); result %d\n",
                bytes / 1e6, int(chunks), seconds, bytes / 1e6 / seconds, seconds * 1000 / qMax<qint64>(1, chunks),
                startRssKb, peakRssKb, peakRssKb - startRssKb, (peakRssKb - startRssKb) * 1024.0 / chunkBytes,
                int(task->uploadResult()));
    return task->uploadResult() == UploadTask::UploadResultSuccess ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("serve"))
        return serve(args.at(2));
    if ((args.size() == 4 || args.size() == 5) && args.at(1) == QLatin1String("upload"))
        return upload(args.at(2), args.at(3), args.size() == 5 ? args.at(4).toLongLong() : 10);
    std::fprintf(stderr, "usage: %s serve <port file> | upload <base URL> <file> [chunk MiB]\n", argv[0]);
    return 2;
}
