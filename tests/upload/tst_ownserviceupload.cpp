// The own-service upload path against the fake upload engine and its object
// storage on a loopback server: the story node and its metadata, the chunked
// PUTs, retries with smaller chunks, stalls, aborts and the auto-session test
// hooks.

#include "FakeUploadEngine.h"
#include "HeldUploadTask.h"
#include "HessianWrappers.h"
#include "MwEndlessAnswerProxy.h"
#include "MwLogCapture.h"
#include "MwPeakGrowth.h"
#include "MwRefusingProxy.h"
#include "MwTestServer.h"
#include "MwTestSupport.h"
#include "UploadChunk.h"
#include "UploadListItemWidget.h"
#include "UploadTask.h"
#include "UploadTaskList.h"

#include <AutoSessionModule.h>
#include <FakeMakerService.h>
#include <VObjectMetadata.h>
#include <VUser.h>
#include <SignInVerdict.h>
#include <WebConnectModule.h>
#include <AutoSessionRunner.h>
#include <MirrowscapeApplication.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VMovie.h>

#include <QDir>
#include <QFileInfo>
#include <QNetworkProxy>
#include <QScopeGuard>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace UploadTest;
using namespace hessian::Wrappers;

Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
const char kUser[] = "rider-77";
const char kPassword[] = "own-Pw-5521-secret";
const qint64 kMiB = 1024 * 1024;

VApplication* application()
{
    return qobject_cast<VApplication*>(QCoreApplication::instance());
}
} // namespace

class TestOwnServiceUpload : public QObject
{
    Q_OBJECT

    // The compressed configuration of these tests.
    static UploadConfig config(qint64 chunk = kMiB)
    {
        UploadConfig c;
        c.serverResponseTimeoutMs = 2000;
        c.chunkUploadTimeoutMs = 20000;
        c.createNodeRetryCount = 3;
        c.chunkRetryCount = 6;
        for (int i = 0; i < UploadConfig::kChunkSizeCount; ++i)
            c.chunkSizes[i] = chunk;
        return c;
    }

    QString writeFile(const QString& name, qint64 size)
    {
        const QString path = mDir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return QString();
        QRandomGenerator generator(static_cast<quint32>(size & 0xffffffff));
        QByteArray block(64 * 1024, Qt::Uninitialized);
        for (qint64 left = size; left > 0; left -= block.size()) {
            for (int i = 0; i < block.size(); i += 4)
                *reinterpret_cast<quint32*>(block.data() + i) = generator.generate();
            file.write(block.constData(), qMin<qint64>(left, block.size()));
        }
        return path;
    }

    static QByteArray fileBytes(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    UploadTask* newTask(UploadTaskList& list, const QString& path, const UploadConfig& c)
    {
        VMovie movie;
        movie.setPath(path, false);
        movie.setName(QStringLiteral("Col de la Croix"));
        UploadTask* task =
            list.instantiateTask(QString::fromLatin1(kUser), QString::fromLatin1(kPassword), QString(), c);
        task->setMovie(&movie);
        return task;
    }

    static bool waitForEnd(UploadTask* task, int timeoutMs = 60000)
    {
        return QTest::qWaitFor(
            [task]() { return task->progressStatus() == VBackgroundTask::ProgressFinished && task->isFinished(); },
            timeoutMs);
    }

    // Runs one task of a fresh queue to its end.
    UploadTask* run(UploadTaskList& list, const QString& path, const UploadConfig& c)
    {
        UploadTask* task = newTask(list, path, c);
        list.add(task);
        return waitForEnd(task) ? task : nullptr;
    }

    // Holds an auto session at a "Generic" task whose parameters are the
    // given hooks, for the life of the object.
    class Session
    {
    public:
        Session(const QString& dir, const QList<QPair<QString, int>>& hooks) : mModule(nullptr, nullptr)
        {
            QByteArray parameters;
            for (const auto& hook : hooks)
                parameters += "<" + hook.first.toUtf8() + ">" + QByteArray::number(hook.second) + "</"
                              + hook.first.toUtf8() + ">";
            const QString path = QDir(dir).filePath(QStringLiteral("session.xml"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return;
            file.write("<autosession version=\"1.0\"><task type=\"Generic\" caption=\"upload\"><parameters>"
                       + parameters + "</parameters></task></autosession>\n");
            file.close();
            AutoSession* session = mModule.autoSessionFromFile(path, nullptr);
            if (!session)
                return;
            application()->setAutoSession(new AutoSessionRunner(session, application()));
            mStarted = application()->startAutoSession();
        }
        ~Session()
        {
            delete application()->autoSession();
            application()->setAutoSession(nullptr);
        }
        bool started() const { return mStarted; }

    private:
        AutoSessionModule mModule;
        bool mStarted = false;
    };

    // The first map value of that key.
    static const Object* valueOf(const UploadTask::MetaData& map, const char* key)
    {
        const auto it = map.find(key);
        return it == map.end() ? nullptr : it->second;
    }

    static void release(UploadTask::MetaData& map)
    {
        for (auto& entry : map)
            delete entry.second;
        map.clear();
    }

    // Points the upload engine, its storage and the network probe at the
    // server, over TLS or plain http.
    bool useEngineAt(const MwTest::TestServer& server, bool tls)
    {
        QDir().mkpath(mDir.filePath(QStringLiteral("bin")));
        const QString home = tls ? server.httpsUrl(QStringLiteral("/")) : server.url(QStringLiteral("/"));
        // One server's file is as long as another's: without a time of its
        // own the settings layer would keep the other server's port.
        const bool written = MwTest::rewriteFile(
            mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
            "[General]\nEngineHostname=127.0.0.1\nServerPort=" + QByteArray::number(server.port())
                + "\nEngineUseSSL=" + (tls ? "true" : "false") + "\nTravlenHomePageUrl=\"" + home.toUtf8()
                + "\"\nTravlenComResponseTimeout=2\nWebConnectAssetsUrl=" + mServer.baseUrl().toUtf8()
                + "/assets\nWebConnectStoriesUrl=" + mServer.baseUrl().toUtf8() + "/stories\nWebConnectSessionsUrl="
                + mServer.baseUrl().toUtf8() + "/sessions\n");
        if (!written)
            return false;
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        // The program goes to this server now, not to the one before.
        return VAppSettings::applicationValue(QStringLiteral("ServerPort")).toInt() == server.port();
    }

    // The upload engine and its storage on a server of their own, over TLS
    // as the real ones are (with a certificate this process trusts) unless
    // told otherwise, for the life of the object.
    struct EngineScope
    {
        EngineScope(TestOwnServiceUpload* test, bool tls) : test(test)
        {
            ok = tls ? server.startTrustedTls(600000) : server.start(600000);
            if (!ok)
                return;
            engine.reset(new FakeUploadEngine(&server));
            if (tls)
                engine->setStorageOverTls();
            engine->enableStorage();
            server.setRoute(QStringLiteral("/"), MwTest::HttpRoute::text(200, "home"));
            ok = test->useEngineAt(server, tls);
        }
        ~EngineScope() { test->useEngineAt(test->mServer, false); }

        TestOwnServiceUpload* test;
        MwTest::TestServer server;
        std::unique_ptr<FakeUploadEngine> engine;
        bool ok = false;
    };

    static QString rowText(QWidget* row, const char* name)
    {
        auto* label = row->findChild<QLabel*>(QLatin1String(name));
        return label && label->isVisibleTo(row) ? label->text() : QStringLiteral("<hidden>");
    }

    static void clickLink(QWidget* row, const char* name, const char* link)
    {
        emit row->findChild<QLabel*>(QLatin1String(name))->linkActivated(QLatin1String(link));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mDir.isValid());
        // The reads of marked files (tests/support/slow_reads.c, linked in):
        // every name set before an upload's thread reads, none marked yet.
        for (const char* name : {"MW_SLOW_READS_MARKER", "MW_SLOW_READS_FAST", "MW_SLOW_READS_RATE",
                                 "MW_SLOW_READS_PROGRESS", "MW_SLOW_READS_NO_COPY_RANGE"})
            qputenv(name, QByteArray());
        QVERIFY(mServer.start(900000));
        mEngine.reset(new FakeUploadEngine(&mServer));
        mEngine->enableStorage();
        // The probe address: the maker's home page, here on the loopback server.
        mServer.setRoute(QStringLiteral("/"), MwTest::HttpRoute::text(200, "home"));
        QVERIFY(useEngineAt(mServer, false));
        mCapture.reset(new MwTest::LogCapture);
    }

    void cleanup()
    {
        // No password and no storage authorization anywhere in the log.
        const QString log = mCapture->lines().join(QLatin1Char('\n'));
        // A failed case shows what the program logged on its way there.
        if (QTest::currentTestFailed())
            qInfo().noquote() << "The program's log of the failed case:\n" + log;
        QVERIFY(!log.contains(QString::fromLatin1(kPassword)));
        QVERIFY(!log.contains(QStringLiteral("AWS FAKEKEY")));
    }

    void cleanupTestCase()
    {
        mCapture.reset();
        UploadTask::setClockForTesting(UploadTask::Clock());
        VAppSettings::setProgramDirPathForTesting(QString());
    }

    void init()
    {
        mServer.clearRequests();
        mEngine->clearCalls();
        mEngine->enableStorage();
        mCapture->clear();
    }

    // --- the whole road ---

    void fileIsReassembledByteForByte()
    {
        const QString path = writeFile(QStringLiteral("ride25.mp4"), 25 * kMiB + 12345);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(task->storyId() > 0);
        QVERIFY(mEngine->storedFile(task->storyId()) == fileBytes(path));
        QCOMPARE(task->uploadedBytesCount(), 25 * kMiB + 12345);

        const QList<MwTest::RecordedRequest> puts = mEngine->storageRequests();
        QCOMPARE(puts.size(), 26);
        for (int i = 0; i < puts.size(); ++i) {
            const MwTest::RecordedRequest& put = puts.at(i);
            const qint64 expected = i < 25 ? kMiB : 12345;
            QCOMPARE(put.header("Content-Length"), QByteArray::number(expected));
            QCOMPARE(put.body.size(), int(expected));
            QCOMPARE(put.header("Content-MD5").size(), 24);
            QCOMPARE(put.header("Content-MD5"), QCryptographicHash::hash(put.body, QCryptographicHash::Md5).toBase64());
        }
        // The signature headers in their order, the content type's name in capitals.
        const MwTest::RecordedRequest& first = puts.first();
        QVERIFY(first.head.contains("\r\nCONTENT-TYPE: application/octet-stream\r\n"));
        QCOMPARE(first.header("Authorization"), FakeUploadEngine::chunkAuthorization(0));
        QCOMPARE(first.header("X-Amz-Date"), QByteArray("Sat, 12 Dec 2026 18:00:00 GMT"));
        QCOMPARE(first.header("Host"), QStringLiteral("127.0.0.1:%1").arg(mServer.port()).toLatin1());
        int last = -1;
        for (const char* name : {"User-Agent", "Authorization", "CONTENT-TYPE", "X-Amz-Date", "Content-MD5", "Host"}) {
            int at = -1;
            for (int i = 0; i < first.headers.size(); ++i) {
                if (first.headers.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
                    at = i;
            }
            QVERIFY2(at > last, name);
            last = at;
        }
        // Node made and updated once; each chunk asked for and completed once.
        QCOMPARE(mEngine->callsOf("createNode").size(), 1);
        QCOMPARE(mEngine->callsOf("updateNode").size(), 1);
        QCOMPARE(mEngine->callsOf("getChunkUploadUrl").size(), 26);
        QCOMPARE(mEngine->callsOf("completeChunkUpload").size(), 26);
        const EngineCall create = mEngine->callsOf("createNode").first();
        QCOMPARE(create.arguments.at(0).toString(), QString::fromLatin1(kUser));
        QCOMPARE(create.arguments.at(1).toString(), QString::fromLatin1(kPassword));
        QString contentType;
        for (const auto& entry : create.arguments.at(2).value<MapEntries>()) {
            if (entry.first == QLatin1String("contentType"))
                contentType = entry.second.toString();
        }
        QCOMPARE(contentType, QStringLiteral("video/mp4"));
    }

    void fileOfExactlyOneChunk()
    {
        const QString path = writeFile(QStringLiteral("one.mp4"), kMiB);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->storageRequests().size(), 1);
        QCOMPARE(task->currentChunkIndex(), 1);
    }

    void unreadableSourceMakesNoNode_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("size");
        QTest::newRow("missing") << "missing.mp4" << -1;
        QTest::newRow("empty") << "empty.mp4" << 0;
    }

    void unreadableSourceMakesNoNode()
    {
        QFETCH(QString, name);
        QFETCH(int, size);
        const QString path = size >= 0 ? writeFile(name, size) : mDir.filePath(name);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailedToReadSourceFile);
        QCOMPARE(task->progressStatus(), 4);
        QCOMPARE(mEngine->calls().size(), 0);
    }

    // --- the story node ---

    void createMap_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tags");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("sentTags");

        QTest::newRow("named") << "Col" << "bike, alps" << "Up" << "Col" << QStringList{"bike", " alps"};
        QTest::newRow("no name: file name") << "" << "a,,b," << "" << "ride.v2" << QStringList{"a", "b"};
        QTest::newRow("commas only") << "X" << ",,," << "" << "X" << QStringList();
    }

    void createMap()
    {
        QFETCH(QString, name);
        QFETCH(QString, tags);
        QFETCH(QString, description);
        UploadTask::setClockForTesting([]() { return QDateTime(QDate(2012, 1, 1), QTime(0, 0), Qt::UTC); });
        VMovie movie;
        movie.setPath(mDir.filePath(QStringLiteral("ride.v2.mp4")), false);
        movie.setName(name);
        movie.setTags(tags);
        movie.setDescription(description);
        movie.showSpeed = false;
        UploadTaskList list(config());
        UploadTask* task = list.instantiateTask(QString(), QString(), QString(), config());
        task->setMovie(&movie);

        UploadTask::MetaData created;
        task->fillMetaDataForCreateNode(created);
        QFETCH(QString, title);
        QCOMPARE(QString::fromStdString(dynamic_cast<const String*>(valueOf(created, "title"))->value()), title);
        QCOMPARE(valueOf(created, "description") != nullptr, !description.isEmpty());
        QVERIFY(!valueOf(created, "locName"));
        QFETCH(QStringList, sentTags);
        const auto* list1 = dynamic_cast<const List*>(valueOf(created, "tags"));
        QCOMPARE(list1 != nullptr, !sentTags.isEmpty());
        QStringList got;
        if (list1) {
            for (const Object* tag : list1->value())
                got << QString::fromStdString(dynamic_cast<const String*>(tag)->value());
        }
        QCOMPARE(got, sentTags);
        const auto* date = dynamic_cast<const Date*>(valueOf(created, "dateShot"));
        QVERIFY(date);
        QCOMPARE(qint64(date->value()), qint64(1325376000));
        QVERIFY(dynamic_cast<const String*>(valueOf(created, "contentType")));
        for (const char* flag : {"show_gps_distance", "show_gps_speed", "show_gps_elevation", "map_display_layout",
                                 "map_inset_corner", "filesize"}) {
            QVERIFY2(dynamic_cast<const Long*>(valueOf(created, flag)) && valueOf(created, flag)->typeName() == "Long",
                     flag);
        }
        QCOMPARE(dynamic_cast<const Long*>(valueOf(created, "show_gps_speed"))->value(), int64_t(0));
        QCOMPARE(dynamic_cast<const Long*>(valueOf(created, "show_gps_distance"))->value(), int64_t(1));
        QCOMPARE(dynamic_cast<const Long*>(valueOf(created, "map_inset_corner"))->value(), int64_t(1));

        UploadTask::MetaData updated;
        task->fillMetaDataForUpdateNode(updated);
        QCOMPARE(QString::fromStdString(dynamic_cast<const String*>(valueOf(updated, "title"))->value()), name);
        QVERIFY(dynamic_cast<const String*>(valueOf(updated, "description")));
        QVERIFY(dynamic_cast<const String*>(valueOf(updated, "locName")));
        QVERIFY(!valueOf(updated, "tags"));
        QCOMPARE(updated.size(), created.size() + (description.isEmpty() ? 2 : 1) - (sentTags.isEmpty() ? 0 : 1));
        release(created);
        release(updated);
        UploadTask::setClockForTesting(UploadTask::Clock());
    }

    void nodeIdWithoutAssetIdSucceeds()
    {
        mEngine->enqueueFor("createNode", FakeUploadEngine::hessianReply(QVariantMap{{QStringLiteral("nid"), 42}}));
        const QString path = writeFile(QStringLiteral("n42.mp4"), 1000);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(task->storyId(), 42);
        QCOMPARE(mEngine->storedFile(42), fileBytes(path));
        QCOMPARE(mEngine->callsOf("updateNode").first().arguments.at(2).toInt(), 42);
    }

    void longNodeIdFailsTheAttempt()
    {
        mEngine->enqueueFor("createNode",
                            FakeUploadEngine::hessianReply(QVariantMap{{QStringLiteral("nid"), qlonglong(42)}}));
        const QString path = writeFile(QStringLiteral("long.mp4"), 1000);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->callsOf("createNode").size(), 2);
        QVERIFY(task->storyId() != 42);
        QVERIFY(mCapture->contains(QStringLiteral("No valid node ID found in result map on attempt #0.")));
    }

    // The service refuses the credentials, by its error reply or by the
    // status 401, at any call: the upload ends at once as an authentication
    // error that names the sign-in, and no further call sends the refused
    // password.
    void unauthorizedEndsAtOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<MwTest::HttpRoute>("refusal");
        QTest::addColumn<int>("calls");
        QTest::addColumn<int>("puts");
        const MwTest::HttpRoute unauthorized = FakeUploadEngine::hessianReply(QVariantMap{
            {QStringLiteral(".error"), QVariantMap{{QStringLiteral("_reason"), QStringLiteral("unauthorized")}}}});
        const MwTest::HttpRoute status401 = FakeUploadEngine::status(401, "<html>Unauthorized</html>");
        QTest::newRow("story, error reply") << QByteArray("createNode") << unauthorized << 1 << 0;
        QTest::newRow("story, 401") << QByteArray("createNode") << status401 << 1 << 0;
        QTest::newRow("story update, error reply") << QByteArray("updateNode") << unauthorized << 2 << 0;
        QTest::newRow("story update, 401") << QByteArray("updateNode") << status401 << 2 << 0;
        QTest::newRow("chunk address, error reply") << QByteArray("getChunkUploadUrl") << unauthorized << 3 << 0;
        QTest::newRow("chunk address, 401") << QByteArray("getChunkUploadUrl") << status401 << 3 << 0;
        QTest::newRow("completion, error reply") << QByteArray("completeChunkUpload") << unauthorized << 4 << 1;
        QTest::newRow("completion, 401") << QByteArray("completeChunkUpload") << status401 << 4 << 1;
    }
    void unauthorizedEndsAtOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(MwTest::HttpRoute, refusal);
        QFETCH(int, calls);
        QFETCH(int, puts);
        mEngine->enqueueFor(method, refusal);
        const QString path = writeFile(QStringLiteral("unauth.mp4"), 1000);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultAuthenticationError);
        QCOMPARE(task->failureCause(), UploadTask::FailureSignInRefused);
        QCOMPARE(task->progressStatus(), 4);
        QCOMPARE(mEngine->calls().size(), calls);
        QCOMPARE(mEngine->calls().last().method, method);
        QCOMPARE(mEngine->storageRequests().size(), puts);
    }

    void silentEngineGivesUpAfterItsAttempts()
    {
        UploadConfig c = config();
        c.serverResponseTimeoutMs = 1000;
        c.createNodeRetryCount = 2;
        for (int i = 0; i < 2; ++i)
            mEngine->enqueueFor("createNode", FakeUploadEngine::silence());
        const QString path = writeFile(QStringLiteral("silent.mp4"), 1000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultUnableToCreateNode);
        QCOMPARE(task->failureCause(), UploadTask::FailureTimeout);
        QCOMPARE(mEngine->callsOf("createNode").size(), 2);
    }

    // The engine's server shows a certificate this computer does not trust:
    // the row names the site's identity, not a missing connection.
    void refusedEngineCertificateIsTold()
    {
        QByteArray certificate;
        QByteArray key;
        if (!MwTest::makeSelfSignedCertificate(&certificate, &key))
            QSKIP("the openssl program is not available");
        MwTest::TestServer untrusted;
        QVERIFY(untrusted.startTls(certificate, key));
        FakeUploadEngine engine(&untrusted);
        const auto restore = qScopeGuard([this] { useEngineAt(mServer, false); });
        QVERIFY(useEngineAt(untrusted, true));
        UploadConfig c = config();
        c.createNodeRetryCount = 1;
        const QString path = writeFile(QStringLiteral("untrusted.mp4"), 1000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QVERIFY(task->uploadResult() != UploadTask::UploadResultSuccess);
        QCOMPARE(task->failureCause(), UploadTask::FailureCertificateRefused);
        QVERIFY(engine.calls().isEmpty());
        QVERIFY(UploadListItemWidget::failureText(task->failureCause()).startsWith(
            QStringLiteral("The identity of the site could not be verified")));
    }

    // The user's proxy refuses its own sign-in (407) for the engine's calls
    // or for a chunk's PUT, both over https, where the refused tunnel has no
    // HTTP status: the upload fails with the proxy's refusal as its cause,
    // and the row says so, not that the service could not be reached.
    void proxyThatRefusesItsSignInOverHttpsIsTold_data()
    {
        QTest::addColumn<bool>("engineThroughProxy"); // else the chunk's storage only
        QTest::newRow("upload engine") << true;
        QTest::newRow("chunk") << false;
    }
    void proxyThatRefusesItsSignInOverHttpsIsTold()
    {
        QFETCH(bool, engineThroughProxy);
        UploadConfig c = config(400000);
        c.createNodeRetryCount = 1;
        c.chunkRetryCount = 1;
        if (engineThroughProxy) {
            // The built-in kind of engine address: a host name over https,
            // which the proxy carries (loopback never goes through one).
            QVERIFY(MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                                        "[General]\nEngineHostname=engine.travlen.example\nServerPort=443\n"
                                        "EngineUseSSL=true\nTravlenHomePageUrl=\""
                                            + mServer.url(QStringLiteral("/")).toUtf8()
                                            + "\"\nTravlenComResponseTimeout=2\n"));
            VAppSettings::resetForTesting();
            VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
            VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        } else {
            mEngine->enqueueFor("getChunkUploadUrl", FakeUploadEngine::hessianReply(QVariantMap{
                {QStringLiteral("uri"), QStringLiteral("https://storage.travlen.example/chunks/0")},
                {QStringLiteral("authorization"), QStringLiteral("AWS FAKEKEY:x")},
                {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
                {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}}));
        }
        MwTest::RefusingProxy proxy;
        QVERIFY(proxy.ok());
        const auto restore = qScopeGuard([this] { useEngineAt(mServer, false); });
        const QString path = writeFile(QStringLiteral("proxy-refuses.mp4"), 300000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QVERIFY(proxy.requestCount() > 0);
        QCOMPARE(proxy.server().lastRequest().method, QByteArray("CONNECT"));
        QVERIFY(task->uploadResult() != UploadTask::UploadResultSuccess);
        QCOMPARE(task->failureCause(), UploadTask::FailureProxyRefused);
        QCOMPARE(mEngine->storageRequests().size(), 0);
        QCOMPARE(UploadListItemWidget::failureText(task->failureCause()),
                 SignInVerdict::proxyRefusedText());
    }

    // The user's proxy answers the upload engine's calls with a head that
    // never ends (to the request for a tunnel over https, to the proxy
    // request over http): the upload fails within a bound with the proxy's
    // answer as its cause, the row names the proxy, nothing reaches the
    // storage, and the process grows by a little only.
    void aProxyAnswerWithoutEndEndsTheEnginesCalls_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<int>("endless");
        QTest::newRow("https, status line without end") << true << int(MwTest::EndlessAnswerProxy::StatusLine);
        QTest::newRow("https, header lines without end") << true << int(MwTest::EndlessAnswerProxy::HeaderLines);
        QTest::newRow("http, header lines without end") << false << int(MwTest::EndlessAnswerProxy::HeaderLines);
    }
    void aProxyAnswerWithoutEndEndsTheEnginesCalls()
    {
        QFETCH(bool, tls);
        QFETCH(int, endless);
        UploadConfig c = config(400000);
        c.createNodeRetryCount = 1;
        c.chunkRetryCount = 1;
        // A host name, which the proxy carries (loopback never goes through
        // one).
        QVERIFY(MwTest::rewriteFile(mDir.filePath(QStringLiteral("bin/travlenSettings.ini")),
                                    "[General]\nEngineHostname=engine.travlen.example\nServerPort="
                                        + QByteArray(tls ? "443" : "80") + "\nEngineUseSSL="
                                        + QByteArray(tls ? "true" : "false") + "\nTravlenHomePageUrl=\""
                                        + mServer.url(QStringLiteral("/")).toUtf8()
                                        + "\"\nTravlenComResponseTimeout=20\n"));
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mDir.filePath(QStringLiteral("bin")));
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), qApp);
        MwTest::EndlessAnswerProxy proxy(static_cast<MwTest::EndlessAnswerProxy::Endless_t>(endless));
        QVERIFY(proxy.listen());
        QNetworkProxy::setApplicationProxy(
            QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        const auto restore = qScopeGuard([this] {
            QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
            useEngineAt(mServer, false);
        });
        const QString path = writeFile(QStringLiteral("endless-proxy.mp4"), 300000);
        const MwTest::PeakGrowth growth;
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QVERIFY(!proxy.heads().isEmpty());
        QVERIFY(task->uploadResult() != UploadTask::UploadResultSuccess);
        QCOMPARE(task->failureCause(), UploadTask::FailureProxyAnswer);
        QVERIFY(UploadListItemWidget::failureText(task->failureCause())
                    .startsWith(QStringLiteral("Your proxy server sent an answer longer than the program accepts.")));
        QVERIFY(mEngine->calls().isEmpty());
        QCOMPARE(mEngine->storageRequests().size(), 0);
        QVERIFY2(growth.bytes() < MwTest::kMaxRefusedGrowthBytes, qPrintable(QString::number(growth.bytes())));
    }

    // --- chunks, retries, stalls ---

    void failedPutsStepThroughTheChunkSizes()
    {
        UploadConfig c = config();
        const qint64 sizes[] = {1000000, 500000, 400000, 300000, 200000, 100000};
        for (int i = 0; i < UploadConfig::kChunkSizeCount; ++i)
            c.chunkSizes[i] = sizes[i];
        for (int i = 0; i < 5; ++i)
            mEngine->enqueueStorage(MwTest::HttpRoute::text(500, "storage down"));
        VEventTracker::instance()->clearForTesting();
        const QString path = writeFile(QStringLiteral("shrink.mp4"), 1500000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        const QList<MwTest::RecordedRequest> puts = mEngine->storageRequests();
        QVERIFY(puts.size() >= 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(puts.at(i).header("Content-Length"), QByteArray::number(sizes[i]));
            QVERIFY(puts.at(i).target.endsWith("offset=0"));
        }
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(VEventTracker::instance()->counter(QStringLiteral("NumOfChunkRetry%1").arg(i)), quint32(1));
        QCOMPARE(mEngine->storedFile(task->storyId()), fileBytes(path));
    }

    // The storage's answer to a chunk it did not take (a status outside 200
    // to 299 that the network layer lets through, as a redirection) reaches
    // the log read through the size bound of answers, cut short and with
    // its secrets hidden; the next attempt goes on.
    void refusedChunkAnswerIsLoggedCutAndMasked_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("hidden");
        QTest::newRow("short") << MwTest::HttpRoute::text(307, "<Error><Code>TemporaryRedirect</Code></Error>")
                               << "<Error><Code>TemporaryRedirect</Code></Error>" << QString();
        const QByteArray longAnswer = "<Error>" + QByteArray(1500 * 1000, 'e') + "<Tail>end-of-answer</Tail></Error>";
        QTest::newRow("long, chunked") << MwTest::HttpRoute::chunked(307, longAnswer)
                                       << QStringLiteral("(%1 bytes)").arg(longAnswer.size()) << "end-of-answer";
        QTest::newRow("secret") << MwTest::HttpRoute::text(307, "moved?auth_token=chunk-secret-77&retry=1")
                                << "XXXXXX" << "chunk-secret-77";
    }

    void refusedChunkAnswerIsLoggedCutAndMasked()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, shown);
        QFETCH(QString, hidden);
        mEngine->enqueueStorage(answer);
        mCapture->clear();
        const QString path = writeFile(QStringLiteral("refused.mp4"), 1000);
        UploadTaskList list(config());
        UploadTask* task = run(list, path, config());
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->storageRequests().size(), 2);
        const QStringList lines = mCapture->lines().filter(QStringLiteral("Response content:"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains(shown), qPrintable(lines.first().left(300)));
        QVERIFY(lines.first().size() < 4000);
        if (!hidden.isEmpty())
            QVERIFY(!mCapture->contains(hidden));
    }

    void attemptsUsedUp_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<int>("result");
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, QByteArray());
        slow.delayMs = 4000;
        QTest::newRow("time-out") << slow << int(UploadTask::UploadResultTimeout);
        QTest::newRow("HTTP error") << MwTest::HttpRoute::text(503, "busy") << int(UploadTask::UploadResultNetworkError);
    }

    void attemptsUsedUp()
    {
        QFETCH(MwTest::HttpRoute, answer);
        UploadConfig c = config();
        c.chunkUploadTimeoutMs = 1000;
        c.serverResponseTimeoutMs = 10000;
        c.chunkRetryCount = 2;
        mEngine->enqueueStorage(answer);
        mEngine->enqueueStorage(answer);
        const QString path = writeFile(QStringLiteral("usedup.mp4"), 1000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QTEST(int(task->uploadResult()), "result");
        QCOMPARE(mEngine->storageRequests().size(), 2);
        QVERIFY(mCapture->contains(QStringLiteral("Failed to upload a chunk even after 2 retries.")));
    }

    void noAttemptAllowedIsAFailure()
    {
        UploadConfig c = config();
        c.chunkRetryCount = 0;
        const QString path = writeFile(QStringLiteral("none.mp4"), 1000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(mEngine->storageRequests().size(), 0);
    }

    void storageAddressSchemes_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("secureOnly");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://storage.example/bucket/c0" << true << true;
        QTest::newRow("https, plain allowed") << "https://storage.example/bucket/c0" << false << true;
        QTest::newRow("http, plain allowed") << "http://127.0.0.1:81/bucket/c0" << false << true;
        QTest::newRow("http, secure only") << "http://storage.example/bucket/c0" << true << false;
        QTest::newRow("file") << "file:///home/rider/.bashrc" << false << false;
        QTest::newRow("ftp") << "ftp://storage.example/c0" << false << false;
        QTest::newRow("no host") << "https:///bucket/c0" << false << false;
        QTest::newRow("relative") << "/bucket/c0" << false << false;
    }

    void storageAddressSchemes()
    {
        QFETCH(QString, address);
        QFETCH(bool, secureOnly);
        QFETCH(bool, allowed);
        QCOMPARE(UploadChunk::isAllowedStorageAddress(QUrl(address, QUrl::StrictMode), secureOnly), allowed);
    }

    // A signed address that names a local file fails every attempt and
    // leaves the file as it was.
    void fileAddressLeavesTheLocalFileUntouched()
    {
        const QString victim = writeFile(QStringLiteral("victim.txt"), 4096);
        const QByteArray before = fileBytes(victim);
        UploadConfig c = config(400000);
        c.chunkRetryCount = 2;
        for (int i = 0; i < c.chunkRetryCount; ++i) {
            mEngine->enqueueFor("getChunkUploadUrl", FakeUploadEngine::hessianReply(QVariantMap{
                {QStringLiteral("uri"), QUrl::fromLocalFile(victim).toString()},
                {QStringLiteral("authorization"), QStringLiteral("AWS FAKEKEY:x")},
                {QStringLiteral("contentType"), QStringLiteral("application/octet-stream")},
                {QStringLiteral("timestamp"), QStringLiteral("Sat, 12 Dec 2026 18:00:00 GMT")}}));
        }
        const QString path = writeFile(QStringLiteral("file-address.mp4"), 1000000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(fileBytes(victim), before);
        QCOMPARE(mEngine->storageRequests().size(), 0);
        QCOMPARE(mEngine->callsOf("completeChunkUpload").size(), 0);
        QVERIFY(mCapture->contains(QStringLiteral("getChunkUploadUrl returned an address that is not an upload address")));
    }

    void failedCompletionMovesOnByTheStoredBytes_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("completion");
        QTest::newRow("500") << FakeUploadEngine::status(500);
        QTest::newRow("no answer in time") << FakeUploadEngine::silence();
        // Refusals: only a reply map without ".error" confirms a chunk.
        QTest::newRow("fault") << FakeUploadEngine::fault("ServiceException", "chunk checksum mismatch");
        QTest::newRow("html page under 200") << FakeUploadEngine::html();
        QTest::newRow("Boolean false") << FakeUploadEngine::hessianReply(false);
        QTest::newRow("empty 200") << FakeUploadEngine::empty();
        QTest::newRow("error map") << FakeUploadEngine::hessianReply(QVariantMap{
            {QStringLiteral(".error"), QVariantMap{{QStringLiteral("_reason"), QStringLiteral("checksum")}}}});
    }

    void failedCompletionMovesOnByTheStoredBytes()
    {
        QFETCH(MwTest::HttpRoute, completion);
        UploadConfig c = config(400000);
        c.serverResponseTimeoutMs = 1000;
        mEngine->enqueueFor("completeChunkUpload", completion);
        const QString path = writeFile(QStringLiteral("complete.mp4"), 1000000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        // Chunk 0 went up once; the second request for its address was
        // answered "already stored" and the loop moved on by its bytes.
        QCOMPARE(mEngine->storageRequests().size(), 3);
        QCOMPARE(mEngine->callsOf("getChunkUploadUrl").size(), 4);
        QVERIFY(mCapture->contains(QStringLiteral("the previous chunk upload must have succeeded. Moving on")));
        QVERIFY(mCapture->contains(QStringLiteral("chunk #0 failed on attempt 0")));
        QCOMPARE(mEngine->storedFile(task->storyId()), fileBytes(path));
    }

    // With no attempt left, a refused completion ends the upload as failed.
    void refusedCompletionWithoutRetryFails()
    {
        UploadConfig c = config(400000);
        c.chunkRetryCount = 1;
        mEngine->enqueueFor("completeChunkUpload",
                            FakeUploadEngine::fault("ServiceException", "chunk checksum mismatch"));
        const QString path = writeFile(QStringLiteral("refused.mp4"), 1000000);
        UploadTaskList list(c);
        UploadTask* task = run(list, path, c);
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(task->failureCause(), UploadTask::FailureServiceRefused);
        QCOMPARE(task->uploadedBytesCount(), qint64(0));
        QCOMPARE(mEngine->callsOf("completeChunkUpload").size(), 1);
    }

    // "Try uploading again" of an own-service upload continues the story it
    // started, at the chunk where it stopped, while the service keeps the
    // story: a storage that still fails is retried there, and a chunk the
    // service reports as stored moves it on by what the earlier upload put
    // there. Only a story the service takes no chunks for any more is
    // started over. The movie ends whole in one story.
    void aRetryContinuesItsStory_data()
    {
        QTest::addColumn<QString>("scene");
        QTest::addColumn<int>("stories");
        QTest::newRow("storage still fails") << "storage" << 1;
        QTest::newRow("stored, not confirmed") << "completion" << 1;
        QTest::newRow("story gone") << "story gone" << 2;
    }
    void aRetryContinuesItsStory()
    {
        QFETCH(QString, scene);
        QFETCH(int, stories);
        const qint64 chunk = 400000;
        UploadConfig c = config(chunk);
        c.chunkRetryCount = 1;
        if (scene == QLatin1String("completion")) {
            // The first chunk is stored, but its completion is refused.
            mEngine->enqueueFor("completeChunkUpload",
                                FakeUploadEngine::fault("ServiceException", "chunk checksum mismatch"));
        } else {
            // The first chunk goes up; the storage fails the second.
            mEngine->enqueueStorageAt(chunk, MwTest::HttpRoute::text(500, "down"));
        }
        const QString path = writeFile(QStringLiteral("picked.mp4"), 1000000);
        UploadTaskList list(c);
        UploadTask* failed = run(list, path, c);
        QVERIFY(failed);
        QVERIFY(failed->uploadResult() != UploadTask::UploadResultSuccess);
        const int firstNode = failed->storyId();
        QVERIFY(firstNode > 0);

        c.chunkRetryCount = 3;
        list.setUploadConfig(c);
        if (scene == QLatin1String("storage"))
            mEngine->enqueueStorageAt(chunk, MwTest::HttpRoute::text(500, "still down"));
        else if (scene == QLatin1String("story gone"))
            mEngine->enqueueFor("getChunkUploadUrl",
                                FakeUploadEngine::hessianReply(QVariantMap{
                                    {QStringLiteral(".error"),
                                     QVariantMap{{QStringLiteral("_reason"), QStringLiteral("notFound")}}}}));
        UploadTask* retry = list.retry(failed, nullptr);
        QCOMPARE(retry->storyId(), firstNode);
        QVERIFY(waitForEnd(retry));
        QCOMPARE(retry->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->callsOf("createNode").size(), stories);
        QCOMPARE(retry->storyId() == firstNode, stories == 1);
        QCOMPARE(mCapture->contains(QStringLiteral("we start from scratch again")), stories == 2);
        QCOMPARE(mEngine->storedFile(retry->storyId()), fileBytes(path));
    }

    // The storage stops reading a few KB into the first chunk: the PUT,
    // whose progress is what the storage acknowledged, reports none for the
    // stall bound, and the task waits for the network; the storage then
    // takes every chunk.
    void stalledStorageWaitsForTheNetwork()
    {
        UploadConfig c = config(400000);
        c.serverResponseTimeoutMs = 2000;
        mEngine->setStorageStopsReadingAfter(64 * 1024);
        const QString path = writeFile(QStringLiteral("stall.mp4"), 1000000);
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        // The storage reads on once the task waits for the network. Noted on
        // the task thread as the status changes: the network probe answers
        // at once and the task is running again long before a queued slot on
        // this thread would read the status.
        QAtomicInt sawStall(0);
        connect(
            task, &VBackgroundTask::activeStatusChanged, task,
            [&](VBackgroundTask* t) {
                if (t->activeStatus() == VBackgroundTask::ActiveWaitingForNetwork && sawStall.testAndSetOrdered(0, 1))
                    mEngine->enableStorage();
            },
            Qt::DirectConnection);
        list.add(task);
        QVERIFY(waitForEnd(task));
        QVERIFY(sawStall.loadAcquire() == 1);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QVERIFY(mCapture->contains(QStringLiteral("timeout of 2 seconds reached!")));
        QCOMPARE(mEngine->storedFile(task->storyId()), fileBytes(path));
        // The probe was asked.
        bool probed = false;
        for (const MwTest::RecordedRequest& request : mServer.requests())
            probed = probed || request.path == "/";
        QVERIFY(probed);
    }

    // An upload that stalls does not hold the queue, so a second share
    // starts. When the network answers, the stalled upload waits its turn
    // ("Pending") while the second one runs, and goes on once that has
    // ended: never both at once.
    void aStalledUploadGoesOnOnlyAfterTheOneStartedMeanwhile()
    {
        UploadConfig c = config(400000);
        c.serverResponseTimeoutMs = 2000;
        mEngine->setStorageStopsReadingAfter(64 * 1024);
        const QString path = writeFile(QStringLiteral("stall-first.mp4"), 1000000);
        UploadTaskList list(c);
        // As the upload module does when an upload has ended.
        connect(&list, &UploadTaskList::taskProgressStatusChanged, &list, [&list](VBackgroundTask* t) {
            if (t->progressStatus() == VBackgroundTask::ProgressFinished)
                list.runNextPendingTask(true);
        });
        UploadTask* stalled = newTask(list, path, c);
        UploadListItemWidget row(stalled, nullptr);
        // The second share comes while the first waits for the network (on
        // its thread, which goes on once it has been queued); the network
        // probe answers at the first upload's first look.
        HeldUploadTask* other = nullptr;
        QAtomicInt sawStall(0);
        connect(
            stalled, &VBackgroundTask::activeStatusChanged, stalled,
            [&](VBackgroundTask* t) {
                if (t->activeStatus() != VBackgroundTask::ActiveWaitingForNetwork
                    || !sawStall.testAndSetOrdered(0, 1))
                    return;
                QMetaObject::invokeMethod(
                    &list,
                    [&]() {
                        other = new HeldUploadTask(&list);
                        list.add(other);
                    },
                    Qt::BlockingQueuedConnection);
                mEngine->enableStorage();
            },
            Qt::DirectConnection);
        // Whether the stalled upload was ever let go on while the other ran.
        QAtomicInt beside(0);
        connect(
            stalled, &VBackgroundTask::progressStatusChanged, stalled,
            [&](VBackgroundTask* t) {
                if (t->activeStatus() == VBackgroundTask::ActiveRunning && other
                    && other->progressStatus() != VBackgroundTask::ProgressFinished)
                    beside.storeRelease(1);
            },
            Qt::DirectConnection);
        list.add(stalled);

        QTRY_VERIFY_WITH_TIMEOUT(sawStall.loadAcquire() == 1
                                     && stalled->activeStatus() != VBackgroundTask::ActiveWaitingForNetwork,
                                 30000);
        QVERIFY(other);
        QCOMPARE(other->progressStatus(), int(VBackgroundTask::ProgressWorking));
        QCOMPARE(other->activeStatus(), int(VBackgroundTask::ActiveRunning));
        QCOMPARE(stalled->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        QCoreApplication::processEvents();
        QCOMPARE(stalled->activeStatus(), int(VBackgroundTask::ActiveWaiting));
        QCOMPARE(rowText(&row, "mStatusLabel"), QStringLiteral("Pending"));
        QCOMPARE(mEngine->storageRequests().size(), 1); // the stalled PUT only

        other->finish(UploadTask::UploadResultSuccess);
        QVERIFY(waitForEnd(stalled));
        QCOMPARE(stalled->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->storedFile(stalled->storyId()), fileBytes(path));
        QCOMPARE(beside.loadAcquire(), 0);
    }

    // --- pauses ---

    // A pause stops the chunk under way at once; a chunk that has gone out
    // whole waits for its answer, and a storage that then stalls ends it
    // without turning the paused upload into one waiting for the network.
    // Either way nothing goes out until Resume, and the row shows where the
    // upload goes on.
    void pausedUploadSendsNothingUntilResumed_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<bool>("chunkGoneWhole");
        QTest::newRow("storage stops reading, http") << false << false;
        QTest::newRow("storage stops reading, https") << true << false;
        QTest::newRow("storage silent after the whole chunk, http") << false << true;
        QTest::newRow("storage silent after the whole chunk, https") << true << true;
    }

    void pausedUploadSendsNothingUntilResumed()
    {
        QFETCH(bool, https);
        QFETCH(bool, chunkGoneWhole);
        EngineScope scope(this, https);
        QVERIFY(scope.ok);
        FakeUploadEngine& engine = *scope.engine;
        UploadConfig c = config(kMiB);
        c.serverResponseTimeoutMs = 2000;
        const QString path = writeFile(QStringLiteral("paused-own.mp4"), 3 * kMiB);
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        UploadListItemWidget row(task, nullptr);
        // The row's listeners end with the row, even where a task of an
        // earlier row still ends its thread: none writes into another
        // row's values.
        QObject listeners;
        // Chunk 0 is stored; chunk 1 then meets the storage's trouble.
        QAtomicInt troubled(0);
        connect(
            task, &UploadTask::transferStateChanged, &listeners,
            [&](UploadTask* t) {
                if (t->uploadedBytesCount() != kMiB || !troubled.testAndSetOrdered(0, 1))
                    return;
                if (chunkGoneWhole)
                    engine.enqueueStorage(MwTest::HttpRoute::silent());
                else
                    engine.setStorageStopsReadingAfter(64 * 1024);
            },
            Qt::DirectConnection);
        qint64 reported = 0;
        connect(task, &UploadTask::progressUpdate, &listeners, [&](UploadTask*, qint64 bytes) { reported = bytes; });
        list.add(task);
        QVERIFY(QTest::qWaitFor([&]() { return engine.storageRequests().size() == 2; }, 20000));
        if (chunkGoneWhole)
            QTRY_COMPARE_WITH_TIMEOUT(reported, 2 * kMiB, 20000);

        clickLink(&row, "mPauseLabel", "pause");
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        // Where the pause takes hold: the PUT stopped, or its attempt ended.
        const QString stopped = QStringLiteral("chunk #1 is stopped and goes again");
        const QString ended = QStringLiteral("chunk #1 failed on attempt 0");
        QTRY_VERIFY_WITH_TIMEOUT(mCapture->contains(stopped) || mCapture->contains(ended), 20000);
        QCOMPARE(task->activeStatus(), int(VBackgroundTask::ActivePaused));
        // A chunk the storage took a part of is stopped, over TLS as over
        // plain http; one gone out whole waits for its answer, and the
        // storage's silence ends that attempt.
        if (!chunkGoneWhole)
            QVERIFY(mCapture->contains(stopped));
        QCOMPARE(mCapture->contains(ended), chunkGoneWhole);
        const int requests = scope.server.requestCount();
        // The row: Resume, the bar where the upload goes on, no time.
        QCoreApplication::processEvents();
        QVERIFY(rowText(&row, "mPauseLabel").contains(QStringLiteral("href=\"resume\"")));
        auto* bar = row.findChild<QProgressBar*>(QStringLiteral("mProgressBar"));
        QVERIFY(bar->isVisibleTo(&row));
        QVERIFY(!bar->isEnabled());
        QCOMPARE(bar->value(), int(kMiB));
        QCOMPARE(rowText(&row, "mTimeRemainingLabel"), QString());
        QCOMPARE(scope.server.requestCount(), requests);

        engine.enableStorage();
        clickLink(&row, "mPauseLabel", "resume");
        QVERIFY(waitForEnd(task));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(engine.storedFile(task->storyId()), fileBytes(path));
        // The upload never waited for the network: nobody asked the probe.
        for (const MwTest::RecordedRequest& request : scope.server.requests())
            QVERIFY(request.path != "/");
        QTRY_VERIFY(rowText(&row, "mStatusLabel").startsWith(QStringLiteral("Your story has been uploaded")));
    }

    // A failed upload whose last attempt stalled shows the failure and
    // offers the retry, not the stall.
    void aFailedUploadWhoseLastAttemptStalledOffersTheRetry()
    {
        EngineScope scope(this, true);
        QVERIFY(scope.ok);
        UploadConfig c = config(kMiB);
        c.serverResponseTimeoutMs = 2000;
        c.chunkRetryCount = 1;
        scope.engine->setStorageStopsReadingAfter(64 * 1024);
        const QString path = writeFile(QStringLiteral("stalled-last.mp4"), kMiB);
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        UploadListItemWidget row(task, nullptr);
        list.add(task);
        QVERIFY(waitForEnd(task));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultNetworkError);
        QVERIFY(mCapture->contains(QStringLiteral("timeout of 2 seconds reached!")));
        QTRY_COMPARE(rowText(&row, "mStatusLabel"),
                     QStringLiteral("<span style=\"color:red\">Failed!</span> No connection to the service."));
        QVERIFY(rowText(&row, "mShowOnlineLabel").contains(QStringLiteral("href=\"retry\"")));
        QCOMPARE(rowText(&row, "mPauseLabel"), QStringLiteral("<hidden>"));
    }

    // --- aborts ---

    void abortDuringATransferEndsTheTask()
    {
        UploadConfig c = config();
        c.serverResponseTimeoutMs = 600000;
        mEngine->setStorageStopsReadingAfter(64 * 1024);
        const QString path = writeFile(QStringLiteral("abort.mp4"), 3 * kMiB);
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        list.add(task);
        QVERIFY(QTest::qWaitFor([this]() { return mEngine->storageRequests().size() == 1; }, 20000));
        QPointer<UploadTask> guard(task);
        list.deleteTask(task, true);
        // Far below the stall time-out of ten minutes that would otherwise
        // end it (a task still running after deleteTask's bound is deleted
        // once its thread ends).
        QVERIFY(QTest::qWaitFor([guard]() { return guard && guard->isFinished(); }, 3000));
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(task->progressStatus(), 4);
    }

    // A delete while a chunk is read from a library on a share that slowed
    // down after a fast start (20 KB a second past its first MiB: the second
    // chunk reads slowly): the task ends at once, and that chunk is never
    // sent.
    void deleteWhileAChunkIsReadFromASlowLibraryEndsTheTask()
    {
        const qint64 bytesPerSecond = 20 * 1024;
        const QString path = writeFile(QStringLiteral("slows-down.mp4"), 3 * kMiB);
        const QString progress = mDir.filePath(QStringLiteral("slow-progress"));
        qputenv("MW_SLOW_READS_FAST", QByteArray::number(kMiB));
        qputenv("MW_SLOW_READS_RATE", QByteArray::number(bytesPerSecond));
        qputenv("MW_SLOW_READS_PROGRESS", QFile::encodeName(progress));
        qputenv("MW_SLOW_READS_MARKER", "slows-down.mp4");
        // Whatever fails, the reads are fast again.
        auto fastAgain = qScopeGuard([] { qputenv("MW_SLOW_READS_MARKER", QByteArray()); });
        UploadConfig c = config();
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        list.add(task);
        // A second into the slow part.
        QVERIFY(QTest::qWaitFor(
            [&] { return fileBytes(progress).split(' ').first().toLongLong() >= kMiB + bytesPerSecond; }, 30000));
        QPointer<UploadTask> guard(task);
        list.deleteTask(task, true);
        QVERIFY(QTest::qWaitFor([guard]() { return guard && guard->isFinished(); }, 3000));
        QCOMPARE(mEngine->storageRequests().size(), 1);
    }

    // A delete drops what the system still holds of the chunk: the storage,
    // stopped short of the chunk's end and then reading on, never gets it
    // whole.
    void aDeletedChunkNeverArrivesWhole()
    {
        UploadConfig c = config();
        c.serverResponseTimeoutMs = 600000;
        // The last 320 KB stay with the client and the system, more than the
        // storage's side takes.
        mEngine->setStorageStopsReadingAfter(kMiB - 320 * 1024);
        const QString path = writeFile(QStringLiteral("deleted.mp4"), 3 * kMiB);
        UploadTaskList list(c);
        UploadTask* task = newTask(list, path, c);
        QAtomicInteger<qint64> handedOver(0);
        connect(
            task, &UploadTask::progressUpdate, task, [&](UploadTask*, qint64 bytes) { handedOver = bytes; },
            Qt::DirectConnection);
        list.add(task);
        // The progress has come up to what the storage took; the rest of the
        // first chunk waits.
        QVERIFY(QTest::qWaitFor([&]() { return handedOver.loadAcquire() >= kMiB - 320 * 1024; }, 20000));
        QVERIFY(handedOver.loadAcquire() < kMiB);
        QPointer<UploadTask> guard(task);
        list.deleteTask(task, true);
        QVERIFY(QTest::qWaitFor([guard]() { return !guard || guard->isFinished(); }, 3000));

        mEngine->enableStorage();
        mServer.resumeReading();
        QVERIFY(QTest::qWaitFor([this]() { return mServer.connectionCount() == 0; }, 20000));
        const QList<MwTest::RecordedRequest> puts = mEngine->storageRequests();
        QVERIFY(!puts.isEmpty());
        for (const MwTest::RecordedRequest& put : puts)
            QVERIFY(put.bodySize < kMiB);
    }

    void deleteDuringTheNodePauseReturnsAtOnce()
    {
        mEngine->enqueueFor("createNode",
                            FakeUploadEngine::hessianReply(QVariantMap{
                                {QStringLiteral(".error"),
                                 QVariantMap{{QStringLiteral("_reason"), QStringLiteral("busy")}}}}));
        const QString path = writeFile(QStringLiteral("pause.mp4"), 1000);
        UploadTaskList list(config());
        UploadTask* task = newTask(list, path, config());
        list.add(task);
        QVERIFY(QTest::qWaitFor(
            [this]() { return mCapture->contains(QStringLiteral("Will try again in 8 seconds.")); }, 20000));
        list.deleteTask(task, true);
        // Ended within deleteTask's bound, far below the 8 s pause.
        QVERIFY(task->isFinished());
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultFailed);
        QCOMPARE(mEngine->callsOf("createNode").size(), 1);
    }

    // --- the web story and the thumbnail ---

    void webStoryAndThumbnail_data()
    {
        QTest::addColumn<bool>("autoShare");
        QTest::addColumn<bool>("trackShared");
        QTest::addColumn<qint64>("frameTime");
        QTest::addColumn<bool>("custom");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("story");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("nothing to tell") << false << true << qint64(-1) << false << 640 << false << false;
        QTest::newRow("track hidden") << false << false << qint64(-1) << false << 640 << true << false;
        QTest::newRow("auto-share") << true << true << qint64(-1) << false << 640 << true << false;
        QTest::newRow("chosen frame") << false << true << qint64(1000) << false << 320 << false << true;
        QTest::newRow("custom thumbnail") << false << true << qint64(-1) << true << 640 << false << true;
        QTest::newRow("small custom thumbnail") << false << true << qint64(-1) << true << 639 << false << false;
        // Far larger than the movie keeps in memory: the file is what counts.
        QTest::newRow("large custom thumbnail") << false << true << qint64(-1) << true << 3840 << false << true;
    }

    void webStoryAndThumbnail()
    {
        QFETCH(bool, autoShare);
        QFETCH(bool, trackShared);
        QFETCH(qint64, frameTime);
        MwTest::FakeMakerService maker(&mServer);
        VUser account;
        WebConnectModule webConnect(nullptr, nullptr);
        VAccountEnvironment environment;
        environment.signingKey = [] { return QStringLiteral("upload-test-signing-key"); };
        VUser::setEnvironment(environment);
        webConnect.setUser(&account);
        account.setWebConnectModule(&webConnect);
        account.setCredentials(QStringLiteral("U1"), QStringLiteral("rider"), QStringLiteral("rider@example.org"),
                               QStringLiteral("ride-pw"), QString());
        VMovie::setWebAccountProvider([&account] { return &account; });
        MwTest::FakeUser user;
        user.id = QStringLiteral("U1");
        user.email = QStringLiteral("rider@example.org");
        user.displayName = QStringLiteral("rider");
        user.password = QStringLiteral("ride-pw");
        maker.addUser(user);
        maker.setSigner({QByteArrayLiteral("upload-test-signing-key"), QString(), QStringLiteral("U1")});
        maker.addStory(QStringLiteral("S9"), {{QStringLiteral("id"), QStringLiteral("S9")}});
        // A node of its own for each row: the storage keeps what it took.
        const int node = 5000 + int(qHash(QByteArray(QTest::currentDataTag())) % 4000);
        const QString assetId = QStringLiteral("A%1").arg(node);
        maker.addAsset(assetId, {{QStringLiteral("id"), 77}, {QStringLiteral("story_id"), 4711}});
        mEngine->enqueueFor("createNode", FakeUploadEngine::hessianReply(QVariantMap{
                                              {QStringLiteral("nid"), node}, {QStringLiteral("asset_id"), assetId}}));

        QDir().mkpath(mDir.filePath(QStringLiteral("lib")));
        const QString path = writeFile(QStringLiteral("lib/story.mp4"), 1000);
        VMovie movie;
        QVERIFY(movie.load(path));
        movie.instantiateMetadata(false);
        VObjectMetadata* frameItem = movie.metadata(kMetadataType_MovieFrame);
        QVERIFY(frameItem);
        QFETCH(int, width);
        QFETCH(bool, custom);
        QImage picture(width, 360, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        // Written by hand: its folder is made here (an item makes it when it
        // writes).
        QVERIFY(QDir().mkpath(QFileInfo(frameItem->path(kMetadataPathType_Resource)).absolutePath()));
        QVERIFY(picture.save(frameItem->path(kMetadataPathType_Resource), "JPG"));
        movie.setName(QStringLiteral("Story"));
        QFETCH(bool, story);
        // A movie without its web story id looks it up through its asset.
        if (story)
            movie.setStoryId(QStringLiteral("S9"));
        movie.setGpsTrackIsShared(trackShared);
        if (autoShare)
            movie.addSharingService(VSharingService(QStringLiteral("YouTube"), true));
        if (frameTime >= 0)
            movie.setFrameMediaTime(frameTime, false);
        movie.setHaveCustomThumbnail(custom);

        UploadTaskList list(config());
        UploadTask* task =
            list.instantiateTask(QString::fromLatin1(kUser), QString::fromLatin1(kPassword), QString(), config());
        task->setMovie(&movie);
        list.add(task);
        const bool ended = waitForEnd(task);
        VMovie::setWebAccountProvider(nullptr);
        VUser::setEnvironment(VAccountEnvironment());
        account.setWebConnectModule(nullptr);
        QVERIFY(ended);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        bool storyPut = false;
        bool assetPut = false;
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            storyPut = storyPut || (request.method == "PUT" && request.path == "/stories/S9.json");
            assetPut = assetPut || (request.method == "PUT" && request.path == "/assets/" + assetId.toLatin1() + ".json");
        }
        QCOMPARE(storyPut, story);
        QTEST(assetPut, "thumbnail");
        // The picture goes up whole, as its file holds it.
        if (assetPut) {
            const QByteArray stored = fileBytes(frameItem->path(kMetadataPathType_Resource));
            QVERIFY(!stored.isEmpty());
            bool sentWhole = false;
            for (const MwTest::RecordedRequest& request : mServer.requests())
                sentWhole = sentWhole || (request.path == "/assets/" + assetId.toLatin1() + ".json"
                                          && request.raw.contains(stored));
            QVERIFY(sentWhole);
        }
    }

    // --- test hooks ---

    void hooks_data()
    {
        QTest::addColumn<QString>("hook");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("withSession");
        QTest::newRow("timing out chunk") << "mockfail-TimingOutChunkNo" << 0 << true;
        QTest::newRow("completion error") << "mockfail-CompleteChunkUploadErrorNo" << 0 << true;
        QTest::newRow("retry successful chunk") << "mockfail-RetrySuccessfulChunkNo" << 0 << true;
        QTest::newRow("create node") << "mockfail-CreateNode" << 2 << true;
        QTest::newRow("no session") << "mockfail-TimingOutChunkNo" << 0 << false;
    }

    void hooks()
    {
        QFETCH(QString, hook);
        QFETCH(int, value);
        QFETCH(bool, withSession);
        // The first PUT answers late: only a forced time-out notices.
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, QByteArray());
        slow.delayMs = 2500;
        if (withSession && hook == QLatin1String("mockfail-TimingOutChunkNo"))
            mEngine->enqueueStorage(slow);
        std::unique_ptr<Session> session;
        if (withSession) {
            session.reset(new Session(mDir.path(), {{hook, value}}));
            QVERIFY(session->started());
        }
        const int linesBefore = mCapture->count(QStringLiteral("***AS_TEST***"));
        const QString path = writeFile(QStringLiteral("hook.mp4"), 1000000);
        UploadTaskList list(config(400000));
        UploadTask* task = run(list, path, config(400000));
        QVERIFY(task);
        QCOMPARE(task->uploadResult(), UploadTask::UploadResultSuccess);
        QCOMPARE(mEngine->storedFile(task->storyId()), fileBytes(path));
        const int lines = mCapture->count(QStringLiteral("***AS_TEST***")) - linesBefore;
        const int creates = mEngine->callsOf("createNode").size();
        if (!withSession) {
            QCOMPARE(lines, 0);
            QCOMPARE(creates, 1);
            QCOMPARE(mEngine->storageRequests().size(), 3);
            return;
        }
        QVERIFY(mCapture->contains(QStringLiteral("type=Generic, caption=upload, test=") + hook));
        if (hook == QLatin1String("mockfail-CreateNode")) {
            QCOMPARE(lines, 2);
            QCOMPARE(creates, 3);
        } else {
            QCOMPARE(lines, 1);
            QCOMPARE(creates, 1);
            // Chunk 0 took a second attempt.
            QCOMPARE(mEngine->callsOf("getChunkUploadUrl").size(), 4);
        }
    }

private:
    QTemporaryDir mDir;
    MwTest::TestServer mServer;
    std::unique_ptr<FakeUploadEngine> mEngine;
    std::unique_ptr<MwTest::LogCapture> mCapture;
};

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    TestOwnServiceUpload test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownserviceupload.moc"
