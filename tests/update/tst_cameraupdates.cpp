// The GPS-assistance updater and the camera updater: the AssistNow index
// page and data file and the registration service come from the loopback
// server, the cameras are cards on fake volumes.

#include "HugeAnswers.h"
#include "UpdateTestMain.h"

#include <AssistNowUpdater.h>
#include <Camera.h>
#include <CameraCards.h>
#include <CameraCardFiles.h>
#include <CameraList.h>
#include <CameraUpdater.h>
#include <DownloadManager.h>
#include <FirmwareIO.h>
#include <MwRequestedPaths.h>
#include <MwTestServer.h>
#include <VAppSettings.h>
#include <VModalResponder.h>

#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace
{
const QByteArray kData("\xb5\x62\x13\x20 assistance data \x00\x01\x02", 25);
const QDateTime kClock(QDate(2026, 3, 4), QTime(17, 6, 7), Qt::UTC);

// Returns true only when the file opened and every byte was written; Truncate means a shorter
// rewrite, as of settings.ini in localDataAddressRefused, leaves none of the old bytes behind.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Builds the path through CameraCardFiles, so the test looks where the updaters write rather than
// at a layout of its own.
QString cardFile(Camera* camera, const char* name)
{
    return CameraCardFiles::rootFilePath(camera->mRootPath, QLatin1String(name));
}

// Runs one turn of the updater; false when it did not end within 20 s.
bool runTurn(VUpdater* updater)
{
    // The spy is made before the start call so a completion emitted synchronously inside
    // startUpdateAvailableCheck is still caught; that is why the count is checked before any wait.
    QSignalSpy done(updater, &VUpdater::updateComplete);
    updater->startUpdateAvailableCheck(true);
    // A turn that already finished returns at once; otherwise this waits up to 20 s. Callers that
    // need the result flag read it through a spy of their own.
    return done.count() > 0 || done.wait(20000);
}
} // namespace

// The camera list asks the registration service about every camera it
// lists; the tests count the updaters' own requests.
class TestCameraUpdates : public QObject
{
    Q_OBJECT

    // The paths requested since the last settle(), in order.
    QStringList requested() const { return MwTest::requestedPaths(mServer); }
    // The kinds of the dialogs a turn of the camera updater opened.
    QStringList dialogsOfCameraTurn()
    {
        // Every dialog the turn opens is answered with 0 and its kind recorded, so no dialog
        // blocks the turn.
        QStringList dialogs;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            dialogs << request.kind;
            return 0;
        });
        // A turn that times out adds a marker entry, so the caller's comparison fails and shows
        // why.
        if (!runTurn(mCameraUpdater))
            dialogs << QStringLiteral("(turn did not end)");
        // Cleared before returning because the responder captures the local list by reference and
        // must not outlive it.
        VModalResponder::clearResponder();
        return dialogs;
    }
    // Waits for the list's query about each of the mounted cameras, then
    // forgets every request so far.
    bool settle(int cameras)
    {
        // Waits up to 10 s for the given number of requests. The log is cleared even when they did
        // not all arrive, and the result reports whether they did.
        const bool arrived = mServer.waitForRequests(cameras, 10000);
        mServer.clearRequests();
        return arrived;
    }

private slots:
    void initTestCase()
    {
        // The server must be running before any of its URLs are written into the ini and settings
        // files below.
        QVERIFY(mServer.start());
        // A fixed clock makes the date file written to the cards predictable; cleanupTestCase
        // removes it again.
        FirmwareIO::setClockForTesting([] { return kClock; });
        // The update ini goes into the folder that both updaters get as their data directory, and
        // points them at the served index page.
        QVERIFY(writeFile(mData.filePath(QStringLiteral("assistNowUpdate.ini")),
                          "[Update]\nurl=" + mServer.url(QStringLiteral("/assistnow/index.html")).toUtf8() + "\n"));
        QString title = QStringLiteral("Travlen Mirrowscape");
        QString folder = mData.path();
        // Each updater opens the group of its own store; the test reads
        // through a third one.
        auto newStore = [this] { return new QSettings(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"), this); };
        // Each store is parented to the test object, so all three are deleted with it.
        mStore = newStore();
        mAssistNow = AssistNowUpdater::createUpdater(newStore(), title, nullptr);
        mAssistNow->setUpdateDataDirectory(&folder);
        mCameraUpdater = CameraUpdater::createUpdater(newStore(), title, nullptr);
        mCameraUpdater->setUpdateDataDirectory(&folder);
    }
    void init()
    {
        // Routes and the request log are rebuilt before each test, so a route one test replaced
        // does not carry into the next.
        mServer.clearRoutes();
        mServer.clearRequests();
        mServer.setRoute(QStringLiteral("/assistnow/index.html"),
                         MwTest::HttpRoute::text(200, "<html>\ntime 42\ntime 7\n</html>\n", "text/html"));
        mServer.setRoute(QStringLiteral("/assistnow/current_14d.alp"),
                         MwTest::HttpRoute::text(200, kData, "application/octet-stream"));
        // This default answer carries no status field, and with it the Ridi cards below get the
        // wizard; knownToTheServiceGetsNoWizard replaces it with status 1.
        mServer.setRoute(QStringLiteral("/exists"), MwTest::HttpRoute::text(200, "{\"message\":\"no\"}", "application/json"));
        const QString settings = mData.filePath(QStringLiteral("settings.ini"));
        // Both remote addresses point at the loopback server; localDataAddressRefused rewrites
        // this file with a local data address.
        QVERIFY(writeFile(settings, "[General]\nServerResponseTimeout=2\nAssistNowFileDownloadUrl=\""
                                        + mServer.url(QStringLiteral("/assistnow/current_14d.alp")).toUtf8()
                                        + "\"\nCuidExistsUrl=\"" + mServer.url(QStringLiteral("/exists")).toUtf8()
                                        + "\"\n"));
        // The reset makes the settings file written just above the one the application reads, and
        // not a copy from an earlier test.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), settings, nullptr);
        // An empty known list makes every Ridi card a first-time camera unless the test seeds the
        // list.
        VAppSettings::setUserCommonValue(QStringLiteral("KnownCamerasList"), QStringList());
        // Removing the update group means each test starts with no availability flag and no
        // last-update time.
        mStore->remove(QStringLiteral("update"));
    }
    void cleanup()
    {
        // Cleared again here in case a test failed before clearing the responder itself; clearing
        // mVolumes drops every card mounted during the test.
        VModalResponder::clearResponder();
        mVolumes.clear();
    }
    // An empty function removes the fixed clock.
    void cleanupTestCase() { FirmwareIO::setClockForTesting({}); }

    void names()
    {
        QCOMPARE(mAssistNow->updateName(), QStringLiteral("AssistNow Updater"));
        QCOMPARE(mCameraUpdater->updateName(), QStringLiteral("Camera Updater"));
        QCOMPARE(AssistNowUpdater::getUpdater(), mAssistNow);
        QCOMPARE(CameraUpdater::getUpdater(), mCameraUpdater);
        // One folder for both; the camera updater only reads it.
        QVERIFY(mAssistNow->updaterDownloadPath().endsWith(QStringLiteral("/Travlen/AssistNow")));
        QCOMPARE(mCameraUpdater->updaterDownloadPath(), mAssistNow->updaterDownloadPath());
    }

    void noGpsCameraResetsTheRecord()
    {
        // This card has no GPS, so the turn fetches only the index page and resets the record
        // rather than keeping the seeded values.
        QVERIFY(mVolumes.mount(CameraCards::kVyra));
        QVERIFY(settle(1));
        // Nonzero seeds make the reset to false and 0 observable.
        mStore->setValue(QStringLiteral("update/AssistNowUpdateAvailable"), true);
        mStore->setValue(QStringLiteral("update/AssistNowLastUpdateTime"), 99);
        QVERIFY(runTurn(mAssistNow));
        QCOMPARE(requested(), QStringList{"/assistnow/index.html"});
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowUpdateAvailable")).toBool(), false);
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowLastUpdateTime")).toUInt(), 0u);
    }

    void timeOfTheIndexPage_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<uint>("time");
        // Only lines that begin with the lower-case word count. The first such line wins: 42 is
        // chosen over 7, and "Time 3" is skipped in favour of 9.
        QTest::newRow("first time line") << QStringList{"<pre>", "time 42", "time 7"} << 42u;
        // A colon after the word gives 0, while digits glued to the word ("time17") still give 17.
        QTest::newRow("colon after the word") << QStringList{"time: 5"} << 0u;
        QTest::newRow("no time line") << QStringList{"<html>", "  time 3"} << 0u;
        QTest::newRow("upper case") << QStringList{"Time 3", "time 9"} << 9u;
        QTest::newRow("word glued on") << QStringList{"time17"} << 17u;
        // 4294967296 is one more than the largest 32-bit unsigned value, so it yields 0 instead of
        // wrapping.
        QTest::newRow("too large") << QStringList{"time 4294967296"} << 0u;
    }
    void timeOfTheIndexPage()
    {
        QFETCH(QStringList, lines);
        QTEST(uint(AssistNowUpdater::assistNowTime(lines)), "time");
    }

    // Two GPS cards get the served data and the date file; a card without
    // GPS nothing. The index page's time is stored.
    void gpsCamerasReceiveTheData_data()
    {
        QTest::addColumn<QByteArray>("index");
        QTest::addColumn<uint>("time");
        QTest::newRow("time line") << QByteArray("<html>\ntime 42\ntime 7\n") << 42u;
        // Even when the page yields time 0, the data file is still fetched and the flag set; only
        // the stored time differs.
        QTest::newRow("time line with colon") << QByteArray("time: 5\n") << 0u;
    }
    void gpsCamerasReceiveTheData()
    {
        QFETCH(QByteArray, index);
        QFETCH(uint, time);
        mServer.setRoute(QStringLiteral("/assistnow/index.html"), MwTest::HttpRoute::text(200, index, "text/html"));
        Camera* gps = mVolumes.mount(CameraCards::kGps);
        Camera* vizo = mVolumes.mount(CameraCards::kVizo);
        Camera* plain = mVolumes.mount(CameraCards::kVyra);
        QVERIFY(gps && vizo && plain);
        // Three cards mean three registration queries from the camera list; settle drops them so
        // only the updaters' requests are compared.
        QVERIFY(settle(3));
        QVERIFY(runTurn(mAssistNow));
        // With two GPS cards, the data file is still requested only once.
        QCOMPARE(requested(), (QStringList{"/assistnow/index.html", "/assistnow/current_14d.alp"}));
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowUpdateAvailable")).toBool(), true);
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowLastUpdateTime")).toUInt(), time);
        QVERIFY(gps->mUpdateInfo.mGpsAssistancePending && vizo->mUpdateInfo.mGpsAssistancePending);
        // Both GPS cameras are pointed at the same downloaded file instead of getting a copy each.
        QCOMPARE(gps->mUpdateInfo.mGpsAssistanceFilePath, vizo->mUpdateInfo.mGpsAssistanceFilePath);
        QVERIFY(!plain->mUpdateInfo.mGpsAssistancePending);

        QVERIFY(runTurn(mCameraUpdater));
        // The expected stamp is the fixed clock in local time in Qt::TextDate form, so it matches
        // on any machine time zone.
        const QByteArray stamp = kClock.toLocalTime().toString(Qt::TextDate).toUtf8();
        for (Camera* camera : {gps, vizo}) {
            QCOMPARE(CameraCards::readFile(cardFile(camera, CameraCardFiles::kAssistNowFileName)), kData);
            QCOMPARE(CameraCards::readFile(cardFile(camera, CameraCardFiles::kAssistNowStampFileName)), stamp);
        }
        QVERIFY(!QFileInfo::exists(cardFile(plain, CameraCardFiles::kAssistNowFileName)));
        QVERIFY(!QFileInfo::exists(cardFile(plain, CameraCardFiles::kAssistNowStampFileName)));
        // The camera updater fetched nothing.
        QCOMPARE(requested().size(), 2);
    }

    // A data download that fails marks nothing new and no card loses or
    // changes its data, also after an earlier good run.
    void failedDataDownloadKeepsTheCards_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("earlierRun");
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("404 after a good run") << 404 << true;
        QTest::newRow("500 after a good run") << 500 << true;
    }
    void failedDataDownloadKeepsTheCards()
    {
        QFETCH(int, status);
        QFETCH(bool, earlierRun);
        Camera* gps = mVolumes.mount(CameraCards::kGps);
        QVERIFY(gps);
        const QString data = cardFile(gps, CameraCardFiles::kAssistNowFileName);
        QByteArray before = "older data";
        QVERIFY(writeFile(data, before));
        // After a good run the card holds the served bytes, so the failed run below must keep
        // those and not the "older data" written first.
        if (earlierRun) {
            QVERIFY(runTurn(mAssistNow));
            QVERIFY(runTurn(mCameraUpdater));
            before = kData;
            QCOMPARE(CameraCards::readFile(data), before);
        }
        // The error body is HTML, so a card that took it would no longer compare equal to before.
        mServer.setRoute(QStringLiteral("/assistnow/current_14d.alp"),
                         MwTest::HttpRoute::text(status, "<html>server error page</html>", "text/html"));
        // The seeded time must survive the failed turn unchanged.
        mStore->setValue(QStringLiteral("update/AssistNowLastUpdateTime"), 1234);
        // A second spy on the same signal, since runTurn does not expose the completion's
        // argument; its first argument, false, marks the failed turn.
        QSignalSpy done(mAssistNow, &VUpdater::updateComplete);
        QVERIFY(runTurn(mAssistNow));
        QCOMPARE(done.first().at(0).toBool(), false);
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowLastUpdateTime")).toUInt(), 1234u);
        // No file is left at the path the camera would copy from, including a file from the
        // earlier good run.
        QVERIFY(!QFileInfo::exists(gps->mUpdateInfo.mGpsAssistanceFilePath));
        QVERIFY(runTurn(mCameraUpdater));
        QCOMPARE(CameraCards::readFile(data), before);
    }

    void hugeAnswersReachNoCard_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("chunked");
        // Four rows: each of the two files, sent once with a declared length and once in chunks.
        for (const char* file : {"index page", "data file"}) {
            QTest::addRow("%s with its length", file) << file << false;
            QTest::addRow("%s in chunks", file) << file << true;
        }
    }

    // An index page or a data file far beyond its bound is refused as it
    // arrives, the process grows by no more than a few tens of MB, no camera
    // is marked, and the card keeps its data.
    void hugeAnswersReachNoCard()
    {
        QFETCH(QString, file);
        QFETCH(bool, chunked);
        const bool index = file == QLatin1String("index page");
        Camera* gps = mVolumes.mount(CameraCards::kGps);
        QVERIFY(gps);
        QVERIFY(settle(1));
        const QString data = cardFile(gps, CameraCardFiles::kAssistNowFileName);
        QVERIFY(writeFile(data, "older data"));
        // Only the chosen route answers with kHugeBytes of generated data; the other keeps its
        // normal answer from init.
        mServer.setRoute(index ? QStringLiteral("/assistnow/index.html") : QStringLiteral("/assistnow/current_14d.alp"),
                         MwTest::HttpRoute::generated(200, HugeAnswers::kHugeBytes, chunked));
        mStore->setValue(QStringLiteral("update/AssistNowLastUpdateTime"), 1234);
        // Constructed right before the turn, so only growth during the download is measured.
        const HugeAnswers::PeakGrowth growth;
        QVERIFY(runTurn(mAssistNow));
        QVERIFY2(growth.bytes() < HugeAnswers::kMaxGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QVERIFY(mAssistNow->downloadManager()->lastDownloadTooLarge());
        // A refused index page ends the turn before the data file is requested.
        QCOMPARE(requested(), index ? QStringList{"/assistnow/index.html"}
                                    : (QStringList{"/assistnow/index.html", "/assistnow/current_14d.alp"}));
        QCOMPARE(mStore->value(QStringLiteral("update/AssistNowLastUpdateTime")).toUInt(), 1234u);
        QVERIFY(!gps->mUpdateInfo.mGpsAssistancePending);
        // Nothing of the refused file stays.
        QCOMPARE(QDir(mAssistNow->updaterDownloadPath()).entryList(QDir::Files),
                 index ? QStringList() : QStringList{"index.html"});
        QVERIFY(runTurn(mCameraUpdater));
        QCOMPARE(CameraCards::readFile(data), QByteArray("older data"));
    }

    // A data address that is a local file is not fetched: no camera is
    // marked and the card keeps its data.
    void localDataAddressRefused()
    {
        const QString local = mData.filePath(QStringLiteral("local.alp"));
        // A real file with the served bytes exists at the local address, so it is the address, not
        // a missing file, that the turn refuses.
        QVERIFY(writeFile(local, kData));
        const QString settings = mData.filePath(QStringLiteral("settings.ini"));
        QVERIFY(writeFile(settings, "[General]\nServerResponseTimeout=2\nAssistNowFileDownloadUrl=\""
                                        + QUrl::fromLocalFile(local).toEncoded() + "\"\nCuidExistsUrl=\""
                                        + mServer.url(QStringLiteral("/exists")).toUtf8() + "\"\n"));
        // A reset and re-init are needed for the rewritten settings file to be read; init restores
        // the server addresses for the next test.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QStringLiteral("test"), settings, nullptr);
        Camera* gps = mVolumes.mount(CameraCards::kGps);
        QVERIFY(gps);
        QVERIFY(settle(1));
        const QString data = cardFile(gps, CameraCardFiles::kAssistNowFileName);
        QVERIFY(writeFile(data, "older data"));
        QVERIFY(runTurn(mAssistNow));
        // The local data address produces no request, and the index page is still fetched.
        QCOMPARE(requested(), QStringList{"/assistnow/index.html"});
        QVERIFY(!gps->mUpdateInfo.mGpsAssistancePending);
        QVERIFY(runTurn(mCameraUpdater));
        QCOMPARE(CameraCards::readFile(data), QByteArray("older data"));
    }

    // Unknown first-time cameras get the wizard, one after the other, and are
    // known afterwards; the next run asks nothing.
    void unknownCamerasGetTheWizard()
    {
        Camera* first = mountRidi("R-1");
        Camera* second = mountRidi("R-2");
        QVERIFY(mVolumes.mount(CameraCards::kGps));
        QVERIFY(first && second);
        QVERIFY(settle(3));
        // The card's settings file is read before the turn so the test can show the wizard leaves
        // it byte for byte the same.
        const QByteArray card = CameraCards::readFile(first->settingsFilePath());
        QList<QStringList> knownAtWizard;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (request.kind != QLatin1String("FirstTimeExperienceDialog"))
                return 0;
            // The known list is recorded at the moment each wizard opens. This shows whether the
            // previous camera was added before the next wizard appeared.
            knownAtWizard << VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList();
            auto* dialog = qobject_cast<QDialog*>(request.dialog);
            dialog->show();
            // Clicking the exit button closes the wizard; the dialog's own result is returned to
            // the updater.
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("mWizardExitButton")), Qt::LeftButton);
            return dialog->result();
        });
        QVERIFY(runTurn(mCameraUpdater));
        // The first wizard opens with an empty list and the second with R-1, so each camera is
        // recorded when its wizard ends and before the next one opens.
        QCOMPARE(knownAtWizard, (QList<QStringList>{{}, {"R-1"}}));
        QCOMPARE(VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList(),
                 (QStringList{"R-1", "R-2"}));
        // The updater queries the registration service for none of the three cameras; the list's
        // own queries were dropped by settle.
        QCOMPARE(requested(), QStringList());
        QCOMPARE(CameraCards::readFile(first->settingsFilePath()), card);

        QVERIFY(runTurn(mCameraUpdater));
        // A second turn opens no wizard, because both cameras are now known.
        QCOMPARE(knownAtWizard.size(), 2);
        QCOMPARE(requested(), QStringList());
    }

    // The first card goes while its wizard is open: that wizard closes, and
    // the second new camera still gets its own in the same turn.
    void removedCardClosesItsWizard()
    {
        Camera* first = mountRidi("R-1");
        Camera* second = mountRidi("R-2");
        QVERIFY(first && second);
        QVERIFY(settle(2));
        const QString firstRoot = first->mRootPath;
        QList<QStringList> knownAtWizard;
        QList<int> results;
        bool leftOpen = false;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (request.kind != QLatin1String("FirstTimeExperienceDialog"))
                return 0;
            knownAtWizard << VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList();
            auto* dialog = qobject_cast<QDialog*>(request.dialog);
            if (knownAtWizard.size() == 1) {
                // The card is taken out while the wizard runs.
                QTimer::singleShot(0, [firstRoot]() {
                    QDir(firstRoot).removeRecursively();
                    CameraCards::watcher()->rescan();
                });
                // A fallback for a wizard that stays open. At 15 s it fires before runTurn's 20 s
                // limit, and with the dialog as context it is dropped if the dialog is destroyed
                // first.
                QTimer::singleShot(15000, dialog, [dialog, &leftOpen]() {
                    leftOpen = true;
                    dialog->reject();
                });
                results << dialog->exec();
                return results.last();
            }
            dialog->show();
            QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("mWizardExitButton")), Qt::LeftButton);
            results << dialog->result();
            return results.last();
        });
        QVERIFY(runTurn(mCameraUpdater));
        QVERIFY(!leftOpen);
        QCOMPARE(knownAtWizard, (QList<QStringList>{{}, {"R-1"}}));
        // Both the removal-closed wizard and the exit button give Rejected.
        QCOMPARE(results, (QList<int>{QDialog::Rejected, QDialog::Rejected}));
        // -1 means the removed card is no longer in the camera list.
        QCOMPARE(CameraList::getCameraList()->findCameraByPath(firstRoot), -1);
        // The removed camera R-1 still ends up in the known list next to R-2.
        QCOMPARE(VAppSettings::userCommonValue(QStringLiteral("KnownCamerasList")).toStringList(),
                 (QStringList{"R-1", "R-2"}));
    }

    void knownOrOtherCamerasGetNoWizard()
    {
        // R-9 is seeded as known, so only its CUID decides; the other two cards are not first-time
        // cameras, and the turn opens no dialog at all.
        VAppSettings::setUserCommonValue(QStringLiteral("KnownCamerasList"), QStringList{"R-9"});
        QVERIFY(mountRidi("R-9"));
        QVERIFY(mVolumes.mount(CameraCards::kVyra));
        QVERIFY(mVolumes.mount(CameraCards::kGps));
        QVERIFY(settle(3));
        QCOMPARE(dialogsOfCameraTurn(), QStringList());
        QCOMPARE(requested(), QStringList());
    }

    void knownToTheServiceGetsNoWizard()
    {
        // With status 1 in the answer, the mounted card gets no wizard, and the turn sends no
        // request of its own.
        mServer.setRoute(QStringLiteral("/exists"),
                         MwTest::HttpRoute::text(200, "{\"status\":1,\"message\":\"yes\"}", "application/json"));
        QVERIFY(mVolumes.mount(CameraCards::kVyra2));
        QVERIFY(settle(1));
        QCOMPARE(dialogsOfCameraTurn(), QStringList());
        QCOMPARE(requested(), QStringList());
    }

private:
    // Mounts a first-time camera card with the CUID.
    Camera* mountRidi(const QByteArray& cuid)
    {
        // The card gets the first-time template settings with a "CUID:" line carrying the given
        // value, so tests can mount several distinct first-time cameras.
        return mVolumes.mountSettings(
            CameraCards::kRidi,
            CameraCards::Volumes::withLine(CameraCards::Volumes::templateSettings(CameraCards::kRidi), "CUID:", cuid));
    }

    // Members are destroyed in reverse order, so the cards and updaters' stores go before the
    // temporary folder and the server.
    MwTest::TestServer mServer;
    // The temporary folder holds the ini, settings and local files and is removed with the test
    // object.
    QTemporaryDir mData;
    // The test's own view of the settings group both updaters write; it is owned through its
    // QObject parent.
    QSettings* mStore = nullptr;
    AssistNowUpdater* mAssistNow = nullptr;
    CameraUpdater* mCameraUpdater = nullptr;
    CameraCards::Volumes mVolumes;
};

MW_UPDATE_TEST_MAIN(TestCameraUpdates)
#include "tst_cameraupdates.moc"
