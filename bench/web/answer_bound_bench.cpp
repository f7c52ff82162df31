// How much the process grows while a reader of network answers meets a
// very large answer, sent with its length or in chunks without one.
//
//   answer_bound_bench all [megabytes=1024]
//                            runs the server and, one process each, every reader
//                            against an answer of that size in both forms; prints a table
//   answer_bound_bench serve <port file> [lifetime s=1800]
//                            the server: on 127.0.0.1, every answer is made as it is sent,
//                            never held; the path names it: /<length|chunked>/<MB>/<status>/...
//                            It ends by itself after its lifetime.
//   answer_bound_bench run <reader> <base URL> <length|chunked> [megabytes=1024]
//                            one reader against that server: its outcome, the time and
//                            the growth of the process (peak resident size minus the
//                            resident size before the call)
//
// Readers: webcall (the web API client), http and httppost (the HTTP request
// object's GET and form POST, as the usage statistics send it), download
// (the synchronous download), updatedownload (the updaters' download to a
// file), hessian (a call of the upload service), chunk (the own service's
// chunk upload; the storage refuses the chunk with the large answer), graph
// (the Facebook wall post), ping (the finish ping of an upload), check (the
// connectivity check).

#include <DownloadManager.h>
#include <VWorkerThreads.h>
#include <FakeUploadEngine.h>
#include <HessianProxy.h>
#include <HessianWrappers.h>
#include <MirrowscapeApplication.h>
#include <MwTestServer.h>
#include <PutObject.h>
#include <UploadTask.h>
#include <UploadTaskList.h>
#include <VAppSettings.h>
#include <VHttp.h>
#include <VMovie.h>
#include <VNetworkUtils.h>
#include <VUser.h>
#include <WebConnectModule.h>

#include "../support/ProcessStatus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <functional>

namespace
{
using BenchSupport::statusKb;

// Size of each piece of the answer body.
const qint64 kPieceBytes = 64 * 1024;
const qint64 kAheadBytes = 1024 * 1024; // what the server queues ahead of the socket at most
// The same limit bounds waitFor, the upload engine's lifetime and, doubled, each child process in
// all().
const int kWaitMs = 120 * 1000;         // the longest wait of one reader

// One answer on one connection, made piece by piece as the socket takes it.
class StreamedAnswer : public QObject
{
public:
    // Parented to the socket, so the answer is destroyed together with it; the socket deletes
    // itself once the peer disconnects.
    explicit StreamedAnswer(QTcpSocket* socket) : QObject(socket), mSocket(socket)
    {
        connect(socket, &QTcpSocket::readyRead, this, &StreamedAnswer::onReadyRead);
        connect(socket, &QTcpSocket::bytesWritten, this, &StreamedAnswer::pump);
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // Gathers the request until the head ends with a blank line. A head that grows past 64 KiB
    // without ending aborts the connection. The Content-Length value starts after the 15
    // characters of "content-length:".
    void onReadyRead()
    {
        mRequest += mSocket->readAll();
        if (mAnswering) {
            mRequest.clear(); // a body still coming in is dropped
            return;
        }
        const int headEnd = mRequest.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            if (mRequest.size() > 64 * 1024)
                mSocket->abort();
            return;
        }
        qint64 bodyBytes = 0;
        for (const QByteArray& line : mRequest.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodyBytes = line.mid(15).trimmed().toLongLong();
        }
        // For example, with Content-Length 100 and 40 body bytes received so far, 40 < 100, so it
        // returns and waits for the rest.
        if (mRequest.size() - headEnd - 4 < bodyBytes)
            return; // the answer follows the whole request
        // Takes the path from the request line. For "POST /chunked/1024/200/request HTTP/1.1",
        // splitting on '/' gives "", "chunked", "1024", "200" and "request". That answer is
        // chunked, with 1024 * 1024 * 1024 bytes and status 200. A missing or non-positive status
        // falls back to 200.
        const QList<QByteArray> path = mRequest.left(mRequest.indexOf('\n')).split(' ').value(1).split('/');
        mChunked = path.value(1) == "chunked";
        mLeft = path.value(2).toLongLong() * 1024 * 1024;
        const int status = path.value(3).toInt() > 0 ? path.value(3).toInt() : 200;
        mRequest.clear();
        // From here on, further request bytes are dropped and a second head is never parsed on
        // this connection.
        mAnswering = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: application/json\r\n";
        head += mChunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                         : "Content-Length: " + QByteArray::number(mLeft) + "\r\n";
        head += "Connection: close\r\n\r\n";
        mSocket->write(head);
        pump();
    }

    // Writes pieces only while less than kAheadBytes wait in the socket, and is called again on
    // each bytesWritten. Production therefore follows the reader's pace, and at most about 1 MiB
    // plus one piece is ever held. In chunked form, a 65536-byte piece goes out as "10000\r\n",
    // the piece and "\r\n"; the last piece may be shorter. mDone stops any writing after the end.
    void pump()
    {
        if (!mAnswering || mDone)
            return;
        while (mLeft > 0 && mSocket->bytesToWrite() < kAheadBytes) {
            const QByteArray piece(int(qMin(kPieceBytes, mLeft)), 'x');
            mLeft -= piece.size();
            if (mChunked)
                mSocket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
            else
                mSocket->write(piece);
        }
        // The zero-size chunk ends the chunked form; the length form ends with the connection,
        // because of "Connection: close".
        if (mLeft == 0) {
            if (mChunked)
                mSocket->write("0\r\n\r\n");
            mDone = true;
            mSocket->disconnectFromHost();
        }
    }

    QTcpSocket* mSocket;
    QByteArray mRequest;
    bool mAnswering = false;
    bool mChunked = false;
    bool mDone = false;
    qint64 mLeft = 0;
};

// Listens on the loopback address at a port the system picks, and writes the base URL to the port
// file for the caller to read. It quits by itself after lifetimeSeconds.
int serve(const QString& portFile, int lifetimeSeconds)
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    QObject::connect(&server, &QTcpServer::newConnection, [&server]() {
        while (QTcpSocket* socket = server.nextPendingConnection())
            new StreamedAnswer(socket);
    });
    QFile file(portFile);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write("http://127.0.0.1:" + QByteArray::number(server.serverPort()));
    file.close();
    QTimer::singleShot(lifetimeSeconds * 1000, qApp, &QCoreApplication::quit);
    return QCoreApplication::exec();
}

// Settings of the run: every address the readers use points at the server.
bool configure(QTemporaryDir& dir, const QString& answerBase, const QString& engineBase)
{
    // Points every web, graph and ping address at answerBase. Only the upload engine's host and
    // port come from engineBase. The timeouts of 120 match kWaitMs, so the readers do not give up
    // before the server has sent everything.
    QDir().mkpath(dir.filePath(QStringLiteral("bin")));
    QFile file(dir.filePath(QStringLiteral("bin/travlenSettings.ini")));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray base = answerBase.toUtf8();
    const QUrl engine(engineBase);
    file.write("[General]\nWebConnectUsersUrl=" + base + "/users\nWebConnectAssetsUrl=" + base
               + "/assets\nWebConnectStoriesUrl=" + base + "/stories\nWebConnectSessionsUrl=" + base
               + "/sessions\nWebConnectServicesUrl=" + base + "/users/{user_id}/services.json\n"
               + "TravlenComResponseTimeout=120\nServerResponseTimeout=120\nNetworkConnectedOverride=true\n"
               + "FacebookGraphUrl=" + base + "\nShareDoneUrl=" + base + "/sharedone/\n"
               + "EngineHostname=" + engine.host().toUtf8() + "\nServerPort=" + QByteArray::number(engine.port())
               + "\nEngineUseSSL=false\n");
    file.close();
    VAppSettings::setProgramDirPathForTesting(dir.filePath(QStringLiteral("bin")));
    VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
    return true;
}

// Runs events until done() or the longest wait; true when done.
bool waitFor(const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < kWaitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

// The web call is made with a default user and object id "U1"; only its result code is reported.
QString webCall()
{
    VUser user;
    WebConnectModule module(nullptr, nullptr);
    module.setUser(&user);
    JsonCall* call = module.call(kWebConnectOperation_GetObject, kJsonObjectType_User, QStringLiteral("U1"), nullptr, false);
    return QStringLiteral("result %1").arg(int(call->result()));
}

// A QPointer is used so that a reply deleted elsewhere reads as null and ends the wait, instead of
// leaving a dangling pointer.
QString httpRequest(const QString& base, bool post)
{
    VHttp http;
    http.setTimeout(kWaitMs);
    http.addField(QStringLiteral("uid"), QStringLiteral("bench"));
    const QString url = base + QStringLiteral("/request");
    QPointer<QNetworkReply> reply = post ? http.sendPost(url) : http.sendGet(url);
    waitFor([&reply]() { return !reply || reply->isFinished(); });
    return QStringLiteral("status %1, too large %2, %3 bytes")
        .arg(http.status())
        .arg(http.answerTooLarge())
        .arg(http.responseData().size());
}

QString download(const QString& base)
{
    QByteArray data;
    VNetworkUtils utils;
    const bool ok = utils.downloadFile(base + QStringLiteral("/file.bin"), data);
    return QStringLiteral("ok %1, %2 bytes").arg(ok).arg(data.size());
}

// Passes the installer size limit to the download. The file's size on disk is read before the file
// is removed, so the report shows how much was written.
QString updateDownload(const QString& base, const QString& folder)
{
    DownloadManager manager(folder);
    bool ended = false;
    bool failed = false;
    QObject::connect(&manager, &DownloadManager::finished, [&](bool error) {
        ended = true;
        failed = error;
    });
    const QString path = manager.append(QUrl(base + QStringLiteral("/installer.bin")), DownloadManager::kInstallerMaxBytes);
    waitFor([&ended]() { return ended; });
    const qint64 size = QFileInfo(path).size();
    QFile::remove(path);
    return QStringLiteral("failed %1, %2 bytes written").arg(failed).arg(size);
}

// Runs its own upload engine, whose chunk upload address is the answer base with its last segment
// replaced. For example, ".../length/1024/200" becomes ".../length/1024/503/bucket", so the
// storage answers 503 with the large body. The settings are written only here, because they need
// this engine's address, and chunkRetryCount 1 is set on the config. The movie has 100000 bytes.
QString chunk(const QString& base, QTemporaryDir& dir)
{
    MwTest::TestServer server;
    if (!server.start(kWaitMs * 2))
        return QStringLiteral("no engine");
    UploadTest::FakeUploadEngine engine(&server);
    // The storage address leads to the large answer, with a refusal.
    engine.enqueueFor("getChunkUploadUrl",
                      UploadTest::FakeUploadEngine::hessianReply(QVariantMap{
                          {QStringLiteral("uri"), base.left(base.lastIndexOf(QLatin1Char('/'))) + QStringLiteral("/503/bucket")},
                          {QStringLiteral("authorization"), QStringLiteral("AWS bench:signature")},
                          {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
                          {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}}));
    if (!configure(dir, base, server.baseUrl()))
        return QStringLiteral("no settings");

    const QString path = dir.filePath(QStringLiteral("movie.mp4"));
    QFile movieFile(path);
    if (!movieFile.open(QIODevice::WriteOnly))
        return QStringLiteral("no file");
    movieFile.write(QByteArray(100 * 1000, 'm'));
    movieFile.close();

    UploadConfig config;
    config.loadFromPreferences(0);
    config.chunkRetryCount = 1;
    UploadTaskList list(config);
    VMovie movie;
    movie.setPath(path, false);
    movie.setName(QStringLiteral("Benchmark"));
    UploadTask* task = list.instantiateTask(QStringLiteral("bench"), QStringLiteral("bench-password"), QString(), config);
    task->setMovie(&movie);
    bool ended = false;
    QObject::connect(task, &QThread::finished, [&ended]() { ended = true; });
    list.add(task);
    waitFor([&ended]() { return ended; });
    return QStringLiteral("result %1").arg(int(task->uploadResult()));
}

// The proxy posts to the answer base's path plus "/v3" and runs on a worker thread. The result
// reports whether it ended within kWaitMs and whether it succeeded.
QString hessianCall(const QString& base)
{
    const QUrl url(base);
    hessian::HessianProxy proxy(url.host().toStdString(), short(url.port()), url.path().toStdString() + "/v3", false);
    hessian::Wrappers::String text("bench");
    proxy.call("createNode", false, 1, &text);
    VWorkerThreads::start(&proxy, QThread::InheritPriority);
    const bool ended = proxy.wait(kWaitMs);
    return QStringLiteral("ended %1, succeeded %2").arg(ended).arg(proxy.succeeded());
}

QString graph()
{
    PutObject post;
    post.setToken(QStringLiteral("bench-token"));
    bool ended = false;
    QObject::connect(&post, &PutObject::finished, [&ended]() { ended = true; });
    post.push(QStringLiteral("Benchmark"));
    return QStringLiteral("ended %1").arg(waitFor([&ended]() { return ended; }));
}

// The ping goes to ShareDoneUrl, which configure points at the answer base. It counts as ended
// once the deferred deletes are flushed and no QNetworkReply remains among the application's
// children.
QString ping()
{
    travlenApp->pingServer(QStringLiteral("ShareDoneUrl"), {{QStringLiteral("uid"), QStringLiteral("bench")}});
    // The reply goes once it has ended.
    const bool ended = waitFor([]() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return qApp->findChildren<QNetworkReply*>().isEmpty();
    });
    return QStringLiteral("ended %1").arg(ended);
}

QString check(const QString& base)
{
    VNetworkUtils utils;
    return QStringLiteral("code %1").arg(utils.checkUrlAvailability(base + QStringLiteral("/check"), kWaitMs));
}

// The base URL names the answer as "<server>/<form>/<MB>/200". The resident size is read after
// configuring, so the settings are not counted. Growth is peak (VmHWM) minus start (VmRSS) in MB;
// for example, (1048576 - 102400) kB / 1024 = 924.0 MB. An unknown reader returns 2 without
// printing.
int run(const QString& reader, const QString& server, const QString& form, int megabytes)
{
    const QString base = server + QLatin1Char('/') + form + QLatin1Char('/') + QString::number(megabytes) + "/200";
    QTemporaryDir dir;
    if (reader != QLatin1String("chunk") && !configure(dir, base, server))
        return 1;
    const qint64 beforeKb = statusKb("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    QString outcome;
    if (reader == QLatin1String("webcall"))
        outcome = webCall();
    else if (reader == QLatin1String("http"))
        outcome = httpRequest(base, false);
    else if (reader == QLatin1String("httppost"))
        outcome = httpRequest(base, true);
    else if (reader == QLatin1String("download"))
        outcome = download(base);
    else if (reader == QLatin1String("updatedownload"))
        outcome = updateDownload(base, dir.path());
    else if (reader == QLatin1String("chunk"))
        outcome = chunk(base, dir);
    else if (reader == QLatin1String("hessian"))
        outcome = hessianCall(base);
    else if (reader == QLatin1String("graph"))
        outcome = graph();
    else if (reader == QLatin1String("ping"))
        outcome = ping();
    else if (reader == QLatin1String("check"))
        outcome = check(base);
    else
        return 2;
    const qint64 peakKb = statusKb("VmHWM:");
    std::printf("%-15s %-8s %8.2f s  growth %7.1f MB  (%s)\n", qPrintable(reader), qPrintable(form),
                clock.elapsed() / 1000.0, (peakKb - beforeKb) / 1024.0, qPrintable(outcome));
    std::fflush(stdout);
    return 0;
}

// Starts the server as a child process with an 1800 s lifetime and waits until the port file has
// content. Each reader and form then runs in its own process, so each peak resident size belongs
// to that reader alone. A child that exceeds 240 s or exits non-zero is killed and counted as a
// failure.
int all(int megabytes)
{
    QTemporaryDir dir;
    const QString portFile = dir.filePath(QStringLiteral("port"));
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedChannels);
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("serve"), portFile, QStringLiteral("1800")});
    if (!server.waitForStarted() || !waitFor([&portFile]() { return QFileInfo(portFile).size() > 0; }))
        return 1;
    QFile file(portFile);
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const QString base = QString::fromUtf8(file.readAll());
    std::printf("answers of %d MB; growth = peak resident size minus the resident size before the call\n", megabytes);
    std::fflush(stdout);
    int failures = 0;
    for (const char* reader : {"webcall", "http", "httppost", "download", "updatedownload", "hessian", "chunk", "graph", "ping", "check"}) {
        for (const char* form : {"length", "chunked"}) {
            QProcess one;
            one.setProcessChannelMode(QProcess::ForwardedChannels);
            one.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("run"), QLatin1String(reader), base, QLatin1String(form), QString::number(megabytes)});
            if (!one.waitForFinished(kWaitMs * 2) || one.exitCode() != 0) {
                one.kill();
                one.waitForFinished();
                std::printf("%-15s %-8s did not end well\n", reader, form);
                ++failures;
            }
        }
    }
    server.kill();
    server.waitForFinished();
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication app(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                               QStringLiteral("3.6.2.1043"));
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    if (mode == QLatin1String("serve") && args.size() >= 3)
        return serve(args.at(2), args.value(3, QStringLiteral("1800")).toInt());
    if (mode == QLatin1String("run") && args.size() >= 5)
        return run(args.at(2), args.at(3), args.at(4), args.value(5, QStringLiteral("1024")).toInt());
    if (mode == QLatin1String("all"))
        return all(args.value(2, QStringLiteral("1024")).toInt());
    std::fprintf(stderr, "usage: answer_bound_bench all [MB] | serve <port file> [lifetime s] | "
                         "run <reader> <base URL> <length|chunked> [MB]\n");
    return 2;
}
