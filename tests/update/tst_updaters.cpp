/*
 * Runs the remote settings, tag list and other updaters through the shared queue. They run against
 * a plain loopback server, a TLS server, and a server that trickles its answer, and the tests
 * check where the downloads land. initTestCase sets the version used in URLs, registers routes
 * and, last of all, points TMPDIR at a watched folder so fullQueueLeavesTmpEmpty can show that
 * nothing reached it. init resets the application settings and makes a temporary program folder
 * their home. Each test then writes the shared settings file with writeShared, which reloads it,
 * before building updaters. Queued updaters outlive their test, so init and each test switch them
 * off.
 */
#include "HugeAnswers.h"
#include "TricklingServer.h"
#include "UpdateTestMain.h"

#include <ApplicationUpdater.h>
#include <AssistNowUpdater.h>
#include <CameraUpdater.h>
#include <DownloadManager.h>
#include <FirmwareUpdater.h>
#include <HashTagList.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <QmFileUpdater.h>
#include <RemoteSettingsUpdater.h>
#include <TagListUpdater.h>
#include <UpdateTemporaryLocation.h>
#include <VAppSettings.h>
#include <VUpdaterList.h>

#include <QDir>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// The remote answer's keys let the layers be told apart. SharedKey is also set in the shared file,
// which must win, while RemoteOnlyKey exists only here.
const char kRemoteIni[] = "ServerResponseTimeout=77\nSharedKey=remote\nRemoteOnlyKey=here\n";
// Served path of the tag list, requested relative to UpdateServerUrl.
const char kTagPath[] = "/mirrowscape/mirrowscapeHashTagList.txt";

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QStringList entries(const QString& folder)
{
    // Lists hidden and system entries too, without . and .., so an empty list means the folder is
    // truly empty.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// Expected mode of the download folder: owner and current-user read, write and execute, with no
// group or other bits.
const QFileDevice::Permissions kPrivateFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                | QFileDevice::ExeOwner | QFileDevice::ReadUser
                                                | QFileDevice::WriteUser | QFileDevice::ExeUser;
} // namespace

// The remote settings and tag list updaters against the loopback server, run
// through the queue, and the private folder their downloads go to.
class TestUpdaters : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // From this version, {version} in a URL becomes 2.1.3, as remoteSettingsLayer expects.
        app->setApplicationVersion(QStringLiteral("2.1.3.1234"));
        QVERIFY(mServer.start());
        QVERIFY(HugeAnswers::startTrustedTls(mTls));
        QVERIFY(mProgramDir.isValid() && mWatchedTmp.isValid() && mOtherCache.isValid());
        mServer.setRoute(QStringLiteral("/mirrowscape/conf/mw-2.1.3.ini"), MwTest::HttpRoute::text(200, kRemoteIni));
        mServer.setRoute(QStringLiteral("/fixed/settings.ini"), MwTest::HttpRoute::text(200, kRemoteIni));
        // Error pages carry a RemoteOnlyKey body. If an error body were applied,
        // remoteSettingsFailure would see the key.
        mServer.setRoute(QStringLiteral("/missing.ini"), MwTest::HttpRoute::text(404, "RemoteOnlyKey=404page\n"));
        mServer.setRoute(QStringLiteral("/broken.ini"), MwTest::HttpRoute::text(500, "RemoteOnlyKey=500page\n"));
        // The redirect points at a good file, yet the failure rows expect it to count as a
        // failure.
        mServer.setRoute(QStringLiteral("/moved.ini"),
                         MwTest::HttpRoute::redirect(302, mServer.url(QStringLiteral("/fixed/settings.ini")).toUtf8()));
        // Never answers. With ServerResponseTimeout=1, the check ends on its timeout.
        mServer.setRoute(QStringLiteral("/silent.ini"), MwTest::HttpRoute::silent());
        // From here on, nothing may be written to the shared temporary folder.
        mTmp = mWatchedTmp.filePath(QStringLiteral("tmp"));
        // The folder must exist before TMPDIR names it. Only writes after this point are watched.
        QVERIFY(QDir().mkpath(mTmp));
        qputenv("TMPDIR", QFile::encodeName(mTmp));
    }

    void init()
    {
        mServer.clearRequests();
        // Drops settings loaded by the previous test, so each test's writeShared is the only
        // shared layer.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        QVERIFY(!queue()->isRunning());
        for (VUpdater* updater : queue()->updaters())
            updater->mEnabled = false;
    }

    void remoteSettingsLayer()
    {
        // The URL keeps {version} for the updater to fill in. SharedKey=shared here must outrank
        // the remote value remote.
        QVERIFY(writeShared("RemoteSettingsUrl=\"" + mServer.url(QStringLiteral("/mirrowscape/conf/mw-{version}.ini"))
                            + "\"\nSharedKey=shared\n"));
        QSettings* store = newStore();
        RemoteSettingsUpdater* updater = runRemoteSettings(store);
        QVERIFY(!queue()->isRunning());
        QCOMPARE(mServer.requestCount(), 1);
        QCOMPARE(mServer.lastRequest().path, QByteArray("/mirrowscape/conf/mw-2.1.3.ini"));
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerResponseTimeout")).toInt(), 77);
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("SharedKey")).toString(), QStringLiteral("shared"));
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("RemoteOnlyKey")).toString(), QStringLiteral("here"));
        QCOMPARE(updater->descriptionFilePath(),
                 UpdateTemporaryLocation::path() + QStringLiteral("/mirrowscape-remote-settings/mw-2.1.3.ini"));
        // The updater records its result in the store's update group, and the store is left inside
        // that group.
        QCOMPARE(store->value(QStringLiteral("RemoteSettingsUpdateAvailable")).toBool(), true);
        QVERIFY(store->value(QStringLiteral("RemoteSettingsLastUpdateTime")).toUInt() > 0);
        QCOMPARE(store->group(), QStringLiteral("update"));
    }

    void remoteSettingsUrlWithoutVersion()
    {
        QVERIFY(writeShared("RemoteSettingsUrl=\"" + mServer.url(QStringLiteral("/fixed/settings.ini")) + "\"\n"));
        runRemoteSettings(newStore());
        QCOMPARE(mServer.requestCount(), 1);
        QCOMPARE(mServer.lastRequest().path, QByteArray("/fixed/settings.ini"));
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("RemoteOnlyKey")).toString(), QStringLiteral("here"));
    }

    void remoteSettingsFailure_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("404") << "/missing.ini";
        QTest::newRow("500") << "/broken.ini";
        QTest::newRow("redirect") << "/moved.ini";
        QTest::newRow("silence") << "/silent.ini";
    }

    void remoteSettingsFailure()
    {
        QFETCH(QString, path);
        // A one-second timeout keeps the silence row short. Because no remote layer is applied,
        // the value stays 1 rather than 77.
        QVERIFY(writeShared("RemoteSettingsUrl=\"" + mServer.url(path) + "\"\nServerResponseTimeout=1\n"));
        QSettings* store = newStore();
        // Every store shares one backing settings file, so a true left by an earlier test is
        // removed first. The later false then proves this run set nothing.
        store->remove(QStringLiteral("update/RemoteSettingsUpdateAvailable"));
        RemoteSettingsUpdater* updater = runRemoteSettings(store);
        QVERIFY(!queue()->isRunning());
        QCOMPARE(mServer.requests().first().path, path.toUtf8());
        QVERIFY(!VAppSettings::applicationValue(QStringLiteral("RemoteOnlyKey")).isValid());
        QCOMPARE(VAppSettings::applicationValue(QStringLiteral("ServerResponseTimeout")).toInt(), 1);
        // A failed answer leaves no file in the updater's download folder.
        QVERIFY(entries(updater->updaterDownloadPath()).isEmpty());
        QVERIFY(!store->value(QStringLiteral("RemoteSettingsUpdateAvailable")).toBool());
    }

    void tagList()
    {
        const QString builtIn = QStringLiteral(":/defaultHashList.txt");
        // Before any download, the built-in resource is in use; it holds over 20 tags, some with a
        // space inside.
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), builtIn);
        const QStringList builtInTags = HashTagList::read(builtIn);
        QVERIFY(builtInTags.size() > 20);
        QVERIFY(!builtInTags.filter(QStringLiteral(" ")).isEmpty());

        mServer.setRoute(QString::fromLatin1(kTagPath),
                         MwTest::HttpRoute::text(200, "  alpha  \r\n\n beta gamma\r\n\n\nDelta\n   \n"));
        // The base URL ends in a slash, and the request path must still come out as kTagPath
        // exactly.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl() + "/\"\n"));
        QSettings* store = newStore();
        QString title = QStringLiteral("Tags");
        TagListUpdater* updater = TagListUpdater::createUpdater(store, title, nullptr);
        updater->mEnabled = true;
        queue()->addUpdater(updater, nullptr);
        QVERIFY(queue()->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isRunning(), 20000);
        QCOMPARE(mServer.lastRequest().path, QByteArray(kTagPath));

        const QString downloaded = UpdateTemporaryLocation::path() + QStringLiteral("/Travlen/TagList/mirrowscapeHashTagList.txt");
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), downloaded);
        QCOMPARE(HashTagList::read(downloaded), (QStringList{"alpha", "beta gamma", "Delta"}));
        QCOMPARE(store->value(QStringLiteral("TagListUpdateAvailable")).toBool(), true);
        QVERIFY(store->value(QStringLiteral("TagListLastUpdateTime")).toUInt() > 0);

        // A deleted list falls back to the built-in one.
        QVERIFY(QFile::remove(downloaded));
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), builtIn);

        // An error page never becomes the list.
        mServer.setRoute(QString::fromLatin1(kTagPath), MwTest::HttpRoute::text(404, "Not Found"));
        QSignalSpy complete(updater, &VUpdater::updateComplete);
        updater->startUpdateAvailableCheck(false);
        QVERIFY(complete.wait(20000));
        QCOMPARE(complete.first().at(0).toBool(), false);
        QCOMPARE(MirrowscapeApplication::tagListFilePath(), builtIn);
        QVERIFY(entries(updater->updaterDownloadPath()).isEmpty());
        updater->mEnabled = false;
    }

    void hugeAnswersAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("chunked");
        // Four rows: each kind, with a declared length and chunked.
        for (const char* kind : {"hashtag list", "remote settings"}) {
            QTest::addRow("%s with its length", kind) << kind << false;
            QTest::addRow("%s in chunks", kind) << kind << true;
        }
    }

    // Over TLS, as the update server speaks: a list or settings file far
    // beyond its bound is refused as it arrives, the process grows by no
    // more than a few tens of MB, nothing of it stays, and the file
    // downloaded before stays in use.
    void hugeAnswersAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(bool, chunked);
        const bool tags = kind == QLatin1String("hashtag list");
        const QString path = tags ? QString::fromLatin1(kTagPath) : QStringLiteral("/conf/mw.ini");
        // Both URLs point at the TLS server, so either kind of updater finds its path there.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mTls.httpsUrl(QString()) + "\"\nRemoteSettingsUrl=\""
                            + mTls.httpsUrl(path) + "\"\n"));
        const QByteArray good = tags ? QByteArray("alpha\nbeta\n") : QByteArray(kRemoteIni);
        mTls.setRoute(path, MwTest::HttpRoute::text(200, good));
        QString title = QStringLiteral("Mirrowscape");
        // Each run builds a fresh updater with its own store.
        auto makeUpdater = [&]() -> VUpdater* {
            if (tags)
                return TagListUpdater::createUpdater(newStore(), title, nullptr);
            return RemoteSettingsUpdater::createUpdater(newStore(), title, nullptr);
        };
        VUpdater* updater = makeUpdater();
        // The first run downloads the good file, which becomes the file in use.
        runCheck(updater);
        const QString inUse = updater->descriptionFilePath();
        QCOMPARE(tags ? MirrowscapeApplication::tagListFilePath() : VAppSettings::remoteSettingsFilePath(), inUse);

        mTls.setRoute(path, MwTest::HttpRoute::generated(200, HugeAnswers::kHugeBytes, chunked));
        // A run later: an updater of its own.
        updater = makeUpdater();
        // Growth is measured from this object's construction, and bytes() is compared with the
        // bound after the run.
        const HugeAnswers::PeakGrowth growth;
        runCheck(updater);
        QVERIFY2(growth.bytes() < HugeAnswers::kMaxGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QVERIFY(updater->downloadManager()->lastDownloadTooLarge());
        // Only the file in use remains. Nothing of the refused answer is left in the folder.
        QCOMPARE(entries(updater->updaterDownloadPath()), QStringList{QFileInfo(inUse).fileName()});
        if (tags) {
            QCOMPARE(MirrowscapeApplication::tagListFilePath(), inUse);
            QCOMPARE(HashTagList::read(inUse), (QStringList{"alpha", "beta"}));
        } else {
            QCOMPARE(VAppSettings::remoteSettingsFilePath(), inUse);
            QCOMPARE(VAppSettings::applicationValue(QStringLiteral("RemoteOnlyKey")).toString(), QStringLiteral("here"));
        }

        // The next good file takes the place of the one in use.
        mTls.setRoute(path, MwTest::HttpRoute::text(200, good));
        updater = makeUpdater();
        runCheck(updater);
        const QString next = updater->descriptionFilePath();
        // The new good file gets a name different from the old one, and only the new file remains.
        QVERIFY(next != inUse);
        QCOMPARE(tags ? MirrowscapeApplication::tagListFilePath() : VAppSettings::remoteSettingsFilePath(), next);
        QCOMPARE(entries(updater->updaterDownloadPath()), QStringList{QFileInfo(next).fileName()});
        // Clears the static path so a later test does not start from this test's downloaded list.
        MirrowscapeApplication::mTagListFilePath.clear();
    }

    void downloadFolderIsPrivate()
    {
        // The download folder lies under the cache location with the private mode, and path()
        // tightens a loosened mode again.
        const QString folder = UpdateTemporaryLocation::path();
        QVERIFY(folder.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QLatin1Char('/')));
        QCOMPARE(QFile::permissions(folder), kPrivateFolder);
        // A loosened mode is tightened again.
        QVERIFY(QFile::setPermissions(folder, kPrivateFolder | QFileDevice::ReadOther | QFileDevice::ExeOther));
        QCOMPARE(UpdateTemporaryLocation::path(), folder);
        QCOMPARE(QFile::permissions(folder), kPrivateFolder);
        // Sub-paths stay inside it.
        QCOMPARE(UpdateTemporaryLocation::subFolder(QStringLiteral("/Travlen/loc")), folder + QStringLiteral("/Travlen/loc"));
        // A sub-path that climbs out with .. gives an empty string.
        QCOMPARE(UpdateTemporaryLocation::subFolder(QStringLiteral("/../escape")), QString());
    }

    void linkedFolderRefused()
    {
        // XDG_CACHE_HOME moves the cache location into a scratch folder, where its updates entry
        // is made a symbolic link to another folder.
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(mOtherCache.filePath(QStringLiteral("cache"))));
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(QDir().mkpath(cache));
        const QString elsewhere = mOtherCache.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(QFile::link(elsewhere, cache + QStringLiteral("/updates")));
        const QString refused = UpdateTemporaryLocation::path();
        const QFileDevice::Permissions elsewhereMode = QFile::permissions(elsewhere);
        // The environment is restored before the checks, so a failing check cannot leave it
        // changed.
        qputenv("XDG_CACHE_HOME", oldCache);
        // path() refuses the linked folder with an empty string, and leaves the link target's mode
        // unchanged.
        QCOMPARE(refused, QString());
        QCOMPARE(QFile::permissions(elsewhere), elsewhereMode);
    }

    // Remote settings from a server that trickles its answer fail within
    // the bound, and the updaters behind them still run; the queue takes
    // the next run.
    void tricklingServerDoesNotHoldTheQueue()
    {
        TricklingServer trickling(100);
        QVERIFY(trickling.start());
        // ServerResponseTimeout=1 bounds the remote settings check. The tag list comes from the
        // good server.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl() + "\"\nRemoteSettingsUrl=\""
                            + trickling.url(QStringLiteral("/mw.ini")) + "\"\nServerResponseTimeout=1\n"));
        mServer.setRoute(QString::fromLatin1(kTagPath), MwTest::HttpRoute::text(200, "one\n"));
        QString title = QStringLiteral("Mirrowscape");
        QSettings* store = newStore();
        store->remove(QStringLiteral("update/RemoteSettingsUpdateAvailable"));
        RemoteSettingsUpdater* remote = RemoteSettingsUpdater::createUpdater(store, title, nullptr);
        TagListUpdater* tags = TagListUpdater::createUpdater(newStore(), title, nullptr);
        // Remote settings are queued first, so the tag list can run only after the trickling turn
        // has ended.
        for (VUpdater* updater : {static_cast<VUpdater*>(remote), static_cast<VUpdater*>(tags)}) {
            updater->mEnabled = true;
            queue()->addUpdater(updater, nullptr);
        }
        QSignalSpy tagsDone(tags, &VUpdater::updateComplete);
        QVERIFY(queue()->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isRunning(), 20000);
        QCOMPARE(trickling.requests(), 1);
        QCOMPARE(tagsDone.count(), 1);
        QCOMPARE(mServer.lastRequest().path, QByteArray(kTagPath));
        QVERIFY(!store->value(QStringLiteral("RemoteSettingsUpdateAvailable")).toBool());
        QVERIFY(entries(remote->updaterDownloadPath()).isEmpty());
        QCOMPARE(remote->updateState(), int(VUpdater::UpdateStateIdle));

        // A second run must start and end as well, showing the first run let go of the queue.
        QVERIFY(queue()->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isRunning(), 20000);
        remote->mEnabled = false;
        tags->mEnabled = false;
    }

    // Last: a full queue leaves the shared temporary folder as it found it.
    void fullQueueLeavesTmpEmpty()
    {
        // Seven updaters of different kinds take turns; only three requests reach the server.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl() + "\"\nRemoteSettingsUrl=\""
                            + mServer.url(QStringLiteral("/fixed/settings.ini")) + "\"\n"));
        mServer.setRoute(QString::fromLatin1(kTagPath), MwTest::HttpRoute::text(200, "one\n"));
        QString title = QStringLiteral("Mirrowscape");
        // ApplicationUpdater and FirmwareUpdater each take this empty string as their fourth
        // argument.
        QString empty;
        QList<VUpdater*> all{RemoteSettingsUpdater::createUpdater(newStore(), title, nullptr),
                             ApplicationUpdater::createUpdater(newStore(), title, empty, nullptr),
                             FirmwareUpdater::createUpdater(newStore(), title, empty, nullptr),
                             AssistNowUpdater::createUpdater(newStore(), title, nullptr),
                             CameraUpdater::createUpdater(newStore(), title, nullptr),
                             TagListUpdater::createUpdater(newStore(), title, nullptr),
                             QmFileUpdater::createUpdater(newStore(), true, title, nullptr)};
        for (VUpdater* updater : all) {
            updater->mEnabled = true;
            queue()->addUpdater(updater, nullptr);
        }
        QVERIFY(queue()->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue()->isRunning(), 20000);
        // Remote settings, tag list and the translation description (the
        // server has none: 404, nothing more is fetched).
        QCOMPARE(mServer.requestCount(), 3);
        QCOMPARE(mServer.lastRequest().path, QByteArray("/mirrowscape/locUpdates/mirrowscapeQmFilesUpdate_20103.ini"));
        QVERIFY(MirrowscapeApplication::tagListFilePath().startsWith(UpdateTemporaryLocation::path() + QLatin1Char('/')));
        // Nothing was written to the watched temporary folder.
        QCOMPARE(entries(mTmp), QStringList());
    }

private:
    static VUpdaterList* queue() { return VUpdaterList::getUpdaterList(); }

    // Every store uses the same organisation and application names, so they share stored values
    // across tests. Each is parented to the test object.
    QSettings* newStore() { return new QSettings(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"), this); }

    bool writeShared(const QString& content)
    {
        // Writes the shared file into the program folder and reloads the application settings from
        // sharedSettingsFilePath. It returns true only if the loaded file is the one written,
        // which confirms the program folder was picked up.
        const QString path = QDir(mProgramDir.path()).filePath(QStringLiteral("travlenSettings.ini"));
        if (!MwTest::rewriteFile(path, content.toUtf8()))
            return false;
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
        return VAppSettings::applicationSettings()->fileName() == path;
    }

    // Runs a queue of one remote settings updater to its end.
    RemoteSettingsUpdater* runRemoteSettings(QSettings* store)
    {
        QString title = QStringLiteral("Remote");
        RemoteSettingsUpdater* updater = RemoteSettingsUpdater::createUpdater(store, title, nullptr);
        updater->mEnabled = true;
        queue()->addUpdater(updater, nullptr);
        // If startUpdates refuses, the wait is skipped. The result of qWaitFor is not checked;
        // callers check isRunning themselves.
        if (queue()->startUpdates())
            QTest::qWaitFor([]() { return !queue()->isRunning(); }, 20000);
        // Switched off once its run is over, so later runs pass over it while it stays queued.
        updater->mEnabled = false;
        return updater;
    }

    // A check the user asks for, run to its end.
    void runCheck(VUpdater* updater)
    {
        // The spy is made before the start in case updateComplete is emitted synchronously. The
        // check is a user one so check-once cannot skip it.
        QSignalSpy complete(updater, &VUpdater::updateComplete);
        updater->startUpdateAvailableCheck(false);
        QVERIFY(complete.wait(20000));
    }

    MwTest::TestServer mServer;
    // Started in initTestCase by HugeAnswers::startTrustedTls.
    MwTest::TestServer mTls;
    QTemporaryDir mProgramDir;
    QTemporaryDir mWatchedTmp;
    // Scratch space for linkedFolderRefused's cache folder and link target.
    QTemporaryDir mOtherCache;
    QString mTmp;
};

MW_UPDATE_TEST_MAIN(TestUpdaters)

#include "tst_updaters.moc"
