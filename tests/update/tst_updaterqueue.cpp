/*
 * Runs test updaters through the one queue that VUpdaterList::getUpdaterList returns, and runs the
 * base VUpdater's check against a loopback server. ManualUpdater counts its starts and ends its
 * turn only when the test calls finish, or inside its own start when completesAtOnce is set.
 * FetchingUpdater keeps the base class's check and ends its turn when a download completes.
 * Updaters are never removed from the queue, so init disables every queued updater and each test
 * disables its own at its end. cancelStopsForGood has to run last, because after a cancel the
 * queue takes no further run.
 */
#include "UpdateTestMain.h"

#include <DownloadManager.h>
#include <MwTestServer.h>
#include <UpdateTemporaryLocation.h>
#include <VModalResponder.h>
#include <VUpdater.h>
#include <VUpdaterList.h>

#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace
{
// An updater whose turn the test ends by hand.
class ManualUpdater : public VUpdater
{
public:
    // Passes null for all five base dependencies and keeps only the name. Passing enabled as false
    // leaves the updater queued but skipped.
    explicit ManualUpdater(const QString& name, bool enabled = true)
        : VUpdater(nullptr, nullptr, nullptr, nullptr, nullptr), mName(name)
    {
        mEnabled = enabled;
    }
    QString updateName() const override { return mName; }
    // starts counts every turn given. With completesAtOnce, updateComplete is emitted before this
    // call returns, so the queue moves on within the same startUpdates.
    void startUpdateAvailableCheck(bool automatic) override
    {
        Q_UNUSED(automatic);
        ++starts;
        if (completesAtOnce)
            emit updateComplete(false);
    }
    void startUpdateDownload() override {}
    void startUpdateInstall() override {}
    // cancel defaults to false. finish(true) is how cancelStopsForGood cancels a run.
    void finish(bool cancel = false) { emit updateComplete(cancel); }

    int starts = 0;
    bool completesAtOnce = false;

private:
    QString mName;
};

// An updater with the base class's check, fetching its default URL or the
// URL of its update INI; each download ends its turn.
class FetchingUpdater : public VUpdater
{
public:
    // The suffix pointer goes to the base class, which reads it when building URLs. The tests use
    // direct as true with a default URL, and as false with an update INI that names the URL.
    FetchingUpdater(QString* suffix, const QString& defaultUrl, bool direct)
        : VUpdater(nullptr, nullptr, suffix, nullptr, nullptr)
    {
        mDefaultUrl = defaultUrl;
        mDirectDownload = direct;
    }
    // The base class handles the downloaded description first. The turn then ends as not
    // cancelled, whatever the error flag was.
    void updateInformationDownloadComplete(bool error) override
    {
        VUpdater::updateInformationDownloadComplete(error);
        emit updateComplete(false);
    }
    void updateFilesDownloadComplete(bool error) override
    {
        // Drops every connection from the manager's finished signal to this updater before the
        // turn ends.
        disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
        // As every direct-download updater: the check has ended.
        mUpdateState = UpdateStateIdle;
        emit updateComplete(error);
    }
    void startUpdateDownload() override {}
    void startUpdateInstall() override {}
};

// Returns true only when the file opens and every byte is written; a short write returns false.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}
} // namespace

// The queue's order of turns, and the base updater's check: check-once, the
// URL suffix, where the update INI is found, and refusing placeholder hosts.
class TestUpdaterQueue : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Makes the :/update/ resources readable for updateIniLookup.
        Q_INIT_RESOURCE(update_test_resources);
        QVERIFY(mServer.start());
        mServer.setRoute(QStringLiteral("/direct.txt"), MwTest::HttpRoute::text(200, "data"));
        // The suffixed name is served so that the request built from the suffix jp gets an answer.
        mServer.setRoute(QStringLiteral("/updateInfo_jp.xml"), MwTest::HttpRoute::text(200, "<update/>"));
        mServer.setRoute(QStringLiteral("/updateInfo.xml"), MwTest::HttpRoute::text(200, "<update/>"));
    }

    // Each test sees only its own updaters take turns.
    void init()
    {
        // Cleared so that requestCount and lastRequest see only this test's traffic.
        mServer.clearRequests();
        // A test that left the run going fails here instead of leaking its turn into the next
        // test.
        QVERIFY(!queue()->isRunning());
        // Updaters from earlier tests stay in the queue. Disabling them leaves only this test's
        // updaters to take turns.
        for (VUpdater* updater : queue()->updaters())
            updater->mEnabled = false;
    }

    void runPassesOverDisabledAndEnds()
    {
        // Queue order is off1, on, off2. Only the middle one is enabled.
        ManualUpdater& off1 = make("off1", false);
        ManualUpdater& on = make("on");
        ManualUpdater& off2 = make("off2", false);
        queue()->addUpdater(&off1, nullptr);
        queue()->addUpdater(&on, nullptr);
        queue()->addUpdater(&off2, nullptr);
        QVERIFY(queue()->startUpdates());
        QCOMPARE(on.starts, 1);
        QCOMPARE(queue()->runningUpdater(), &on);
        // A second startUpdates during a run returns false and does not restart the running
        // updater.
        QVERIFY(!queue()->startUpdates());
        QCOMPARE(on.starts, 1);
        // Ending on's turn passes over off2 and ends the run.
        on.finish();
        QVERIFY(!queue()->isRunning());
        QCOMPARE(off1.starts + off2.starts, 0);
        // A new run starts from the first updater again.
        QVERIFY(queue()->startUpdates());
        QCOMPARE(on.starts, 2);
        on.finish();
        QVERIFY(!queue()->isRunning());
        on.mEnabled = false;
    }

    void nothingEnabledEndsAtOnce()
    {
        // With nothing enabled, startUpdates still returns true, but the run ends inside the call
        // and no updater is started.
        ManualUpdater& off = make("off", false);
        queue()->addUpdater(&off, nullptr);
        QVERIFY(queue()->startUpdates());
        QVERIFY(!queue()->isRunning());
        QCOMPARE(off.starts, 0);
    }

    void synchronousTurnsPassInOneRun()
    {
        ManualUpdater& a = make("a");
        ManualUpdater& b = make("b");
        ManualUpdater& c = make("c");
        // a and b end their turns inside their own start, so one startUpdates walks a, then b,
        // then c. c keeps the turn because it waits for finish.
        a.completesAtOnce = b.completesAtOnce = true;
        queue()->addUpdater(&a, nullptr);
        queue()->addUpdater(&b, nullptr);
        queue()->addUpdater(&c, nullptr);
        QVERIFY(queue()->startUpdates());
        QCOMPARE(a.starts + b.starts + c.starts, 3);
        QCOMPARE(queue()->runningUpdater(), &c);
        c.finish();
        QVERIFY(!queue()->isRunning());
        a.mEnabled = b.mEnabled = c.mEnabled = false;
    }

    void completionOutsideTurnIgnored()
    {
        ManualUpdater& first = make("first");
        ManualUpdater& second = make("second");
        queue()->addUpdater(&first, nullptr);
        queue()->addUpdater(&second, nullptr);
        QVERIFY(queue()->startUpdates());
        QCOMPARE(first.starts, 1);
        // An updateComplete from an updater that does not hold the turn changes nothing: second is
        // not started, and first keeps the turn.
        second.finish();
        QCOMPARE(second.starts, 0);
        QCOMPARE(queue()->runningUpdater(), &first);
        first.finish();
        QCOMPARE(second.starts, 1);
        second.finish();
        QVERIFY(!queue()->isRunning());
        first.mEnabled = second.mEnabled = false;
    }

    void addedBehindRunningRunsNext()
    {
        ManualUpdater& first = make("first");
        ManualUpdater& last = make("last");
        ManualUpdater& added = make("added");
        ManualUpdater& stranger = make("stranger");
        ManualUpdater& front = make("front");
        queue()->addUpdater(&first, nullptr);
        queue()->addUpdater(&last, nullptr);
        QVERIFY(queue()->startUpdates());
        // added is inserted right behind first, so it runs before last.
        queue()->addUpdater(&added, &first);
        // Behind an updater that is not queued: at the front, and the running
        // updater keeps its turn.
        queue()->addUpdater(&front, &stranger);
        QCOMPARE(queue()->updaters().first(), &front);
        QCOMPARE(queue()->runningUpdater(), &first);
        first.finish();
        QCOMPARE(added.starts, 1);
        QCOMPARE(last.starts, 0);
        added.finish();
        QCOMPARE(last.starts, 1);
        last.finish();
        QVERIFY(!queue()->isRunning());
        // front went in ahead of the running position, so this run never reaches it.
        QCOMPARE(front.starts, 0);
        for (ManualUpdater* updater : {&first, &last, &added, &front})
            updater->mEnabled = false;
    }

    // A direct-download updater with check-once on by default: the first automatic check fetches
    // the file into the temporary location.
    void checkOnceAndUserCheck()
    {
        FetchingUpdater updater(nullptr, mServer.url(QStringLiteral("/direct.txt")), true);
        QSignalSpy complete(&updater, &VUpdater::updateComplete);
        updater.startUpdateAvailableCheck(true);
        QVERIFY(complete.wait(10000));
        // Argument 0 of updateComplete is false: the turn ended without cancel or error.
        QCOMPARE(complete.takeFirst().at(0).toBool(), false);
        QCOMPARE(mServer.requestCount(), 1);
        QVERIFY(updater.descriptionFilePath().startsWith(UpdateTemporaryLocation::path() + QLatin1Char('/')));
        // The second automatic check ends at once without a request.
        updater.startUpdateAvailableCheck(true);
        // The count is back to one with no wait, so updateComplete came synchronously and the
        // server saw no second request.
        QCOMPARE(complete.count(), 1);
        complete.clear();
        // A check the user asked for always runs.
        updater.startUpdateAvailableCheck(false);
        QVERIFY(complete.wait(10000));
        QCOMPARE(mServer.requestCount(), 2);
        // Without check-once, every automatic check runs.
        updater.mCheckOnce = false;
        complete.clear();
        updater.startUpdateAvailableCheck(true);
        QVERIFY(complete.wait(10000));
        QCOMPARE(mServer.requestCount(), 3);
    }

    void urlSuffix_data()
    {
        // The suffix goes before the last dot with an underscore: a.b.ini with jp gives
        // a.b_jp.ini. An empty suffix, or a URL with no dot, comes back unchanged.
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("expected");
        QTest::newRow("suffix") << "http://h/u/updateInfo.xml" << "jp" << "http://h/u/updateInfo_jp.xml";
        QTest::newRow("no suffix") << "http://h/u/updateInfo.xml" << "" << "http://h/u/updateInfo.xml";
        QTest::newRow("last dot") << "http://h/u/a.b.ini" << "jp" << "http://h/u/a.b_jp.ini";
        QTest::newRow("no dot") << "noDotHere" << "jp" << "noDotHere";
    }

    void urlSuffix()
    {
        QFETCH(QString, url);
        QFETCH(QString, suffix);
        QFETCH(QString, expected);
        QCOMPARE(VUpdater::urlWithSuffix(url, suffix), expected);
    }

    void suffixedDescriptionFetched()
    {
        QTemporaryDir data;
        // The INI in the data folder names /updateInfo.xml. With the suffix jp, the request must
        // be for /updateInfo_jp.xml.
        QVERIFY(writeFile(data.filePath(QStringLiteral("update.ini")),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/updateInfo.xml")).toUtf8() + "\n"));
        // The updater keeps the address of suffix and of folder, so both locals must outlive it;
        // here they share its scope.
        QString suffix = QStringLiteral("jp");
        FetchingUpdater updater(&suffix, QString(), false);
        QString folder = data.path();
        updater.setUpdateDataDirectory(&folder);
        QVERIFY(updater.updateIni());
        QSignalSpy complete(&updater, &VUpdater::updateComplete);
        updater.startUpdateAvailableCheck(true);
        QVERIFY(complete.wait(10000));
        QCOMPARE(mServer.lastRequest().path, QByteArray("/updateInfo_jp.xml"));
    }

    void updateIniLookup_data()
    {
        // Lookup order: a file with the name's base name in the data folder beats the resource. A
        // plain name has no resource fallback, so it is found only in the folder.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("fileInFolder");
        QTest::addColumn<QString>("expected"); // "folder", a resource path, or empty for none
        QTest::newRow("folder wins") << QByteArray(":/update/tagListUpdate.ini") << true << "folder";
        QTest::newRow("resource") << QByteArray(":/update/tagListUpdate.ini") << false << ":/update/tagListUpdate.ini";
        QTest::newRow("neither") << QByteArray(":/update/noSuchUpdate.ini") << false << "";
        QTest::newRow("plain name in folder") << QByteArray("tagListUpdate.ini") << true << "folder";
        QTest::newRow("plain name missing") << QByteArray("tagListUpdate.ini") << false << "";
    }

    void updateIniLookup()
    {
        QFETCH(QByteArray, name);
        QFETCH(bool, fileInFolder);
        QFETCH(QString, expected);
        QTemporaryDir data;
        const QString local = data.filePath(QStringLiteral("tagListUpdate.ini"));
        if (fileInFolder)
            QVERIFY(writeFile(local, "[Update]\nurl=http://127.0.0.1:1/local.txt\n"));
        FetchingUpdater updater(nullptr, QString(), false);
        QString folder = data.path();
        updater.setUpdateDataDirectory(&folder);
        updater.setUpdateIniFileName(name.constData());
        if (expected.isEmpty()) {
            QVERIFY(!updater.updateIni());
            return;
        }
        QVERIFY(updater.updateIni());
        // In the folder case the opened file is the full local path, not the resource name.
        QCOMPARE(updater.updateIni()->fileName(), expected == QLatin1String("folder") ? local : expected);
        // updateIni comes back already inside the [Update] group.
        QCOMPARE(updater.updateIni()->group(), QStringLiteral("Update"));
    }

    void missingIniFailsUserCheck()
    {
        // With no update INI, an automatic check ends quietly while a user check shows one
        // message. Both emit updateComplete synchronously, and neither makes a request.
        QStringList asked;
        VModalResponder::setResponder([&asked](const VModalResponder::Request& request) {
            asked << request.text;
            return int(QMessageBox::Ok);
        });
        QTemporaryDir data;
        FetchingUpdater updater(nullptr, QString(), false);
        QString folder = data.path();
        updater.setUpdateDataDirectory(&folder);
        QSignalSpy complete(&updater, &VUpdater::updateComplete);
        updater.startUpdateAvailableCheck(true);
        QCOMPARE(complete.count(), 1);
        QVERIFY(asked.isEmpty());
        updater.startUpdateAvailableCheck(false);
        QCOMPARE(complete.count(), 2);
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().startsWith(QStringLiteral("Sorry.  The update check for ")), qPrintable(asked.first()));
        VModalResponder::clearResponder();
        QCOMPARE(mServer.requestCount(), 0);
    }

    void placeholderHostNotAsked()
    {
        // A URL on an example host: the check must end at once, idle, with nothing handed to the
        // download manager.
        FetchingUpdater updater(nullptr, QStringLiteral("https://update.travlen.example/list.txt"), true);
        QSignalSpy complete(&updater, &VUpdater::updateComplete);
        updater.startUpdateAvailableCheck(true);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(updater.updateState(), int(VUpdater::UpdateStateIdle));
        QVERIFY(!updater.downloadManager()->isDownloading());
        QCOMPARE(updater.downloadManager()->totalCount(), 0);
    }

    // Last: a cancelled run keeps the queue from ever running again.
    void cancelStopsForGood()
    {
        ManualUpdater& first = make("first");
        ManualUpdater& second = make("second");
        // Cancelling the first turn stops the run before second starts. A later finish(false) from
        // first is ignored.
        queue()->addUpdater(&first, nullptr);
        queue()->addUpdater(&second, nullptr);
        QVERIFY(queue()->startUpdates());
        first.finish(true);
        QCOMPARE(second.starts, 0);
        first.finish(false);
        QCOMPARE(second.starts, 0);
        // Every later startUpdates returns false, and first is never started again.
        QVERIFY(!queue()->startUpdates());
        QVERIFY(!queue()->startUpdates());
        QCOMPARE(first.starts, 1);
    }

private:
    // The same queue object serves every test in this class, which is why init and the tests
    // switch updaters off instead of removing them.
    static VUpdaterList* queue() { return VUpdaterList::getUpdaterList(); }
    // Queued updaters live as long as the queue, as in the program.
    static ManualUpdater& make(const char* name, bool enabled = true)
    {
        return *new ManualUpdater(QString::fromLatin1(name), enabled);
    }

    // One server for the whole class, started in initTestCase. Routes persist between tests.
    MwTest::TestServer mServer;
};

MW_UPDATE_TEST_MAIN(TestUpdaterQueue)

#include "tst_updaterqueue.moc"
