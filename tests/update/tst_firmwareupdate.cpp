// The firmware updater and the firmware update dialog: the description and
// the firmware images come from the loopback server, the cameras are cards
// on fake volumes (or in a folder of their own when the camera list need not
// know them).

#include "HugeAnswers.h"
#include "UpdateTestMain.h"

#include <Camera.h>
#include <CameraCards.h>
#include <CameraList.h>
#include <DownloadManager.h>
#include <FakeMassStorageWatcher.h>
#include <FirmwareUpdateDialog.h>
#include <FirmwareUpdater.h>
#include <MwContrast.h>
#include <MwTestServer.h>
#include <MwUrlCatcher.h>
#include <UpdateTemporaryLocation.h>
#include <VAppLocalizer.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VStringUtils.h>
#include <VUpdaterList.h>
#include <VWebView.h>

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWebElementCollection>
#include <QWebElement>
#include <QWebFrame>

#include <memory>

using CameraCards::Model;

namespace
{
// Tests the firmware updater and its dialog against a loopback HTTP server that serves both the
// update description and a generated firmware image. The cameras are fake volumes in the camera
// list, or loose card folders when the list need not know them. initTestCase builds the image and
// server routes, points the one shared updater at the server through an INI in a data folder, and
// registers it with the updater list. Each test then either sets the description and runs the
// updater queue with a scripted modal responder, or fills a record with offer() and drives a
// FirmwareUpdateDialog directly. cleanup drops the responder and unmounts the volumes after each
// test, so tests share the server, updater and store but never cameras.
const char kDescriptionPath[] = "/firmware/firmwareUpdateInfo.ini";
// Instructions address that offer() writes into every record; instructionsAddress expects it to be
// opened as is for English or no language, and with a language query for any other language.
const char kInstructionsUrl[] = "https://help.travlen.example/vyra3";
// Address the dialog opens when the record's instructions address is empty or not a web page, and
// the target of the failure page's link.
const char kDefaultInstructions[] = "https://www.travlen.example/software/firmware";

// Succeeds only when the file opens for writing, truncated to empty, and the write returns the
// full byte count; a short write counts as failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A camera on a card folder of its own, not in the camera list.
struct LooseCard
{
    // The card root. Members are destroyed in reverse order, so the camera goes before this folder
    // is deleted.
    QTemporaryDir dir;
    // Owned here, not by the camera list, so no list signals or rescans touch it.
    std::unique_ptr<Camera> camera;

    // The settings file is written into the folder before the camera is made, so the card already
    // holds its settings when cameraFromPnpId looks at the root.
    LooseCard(const Model& model, const QByteArray& settings)
    {
        writeFile(file("FW_RTC.txt"), settings);
        // A USB storage identity built from the model's vendor and product ids, the same shape the
        // camera factory gets for a real device.
        QString identity = QStringLiteral("USBSTOR\\DISK&VID_%1&PID_%2").arg(QLatin1String(model.vid),
                                                                            QLatin1String(model.pid));
        QString root = dir.path(), volume = QStringLiteral("CAM");
        camera.reset(Camera::cameraFromPnpId(identity, root, volume));
    }
    // Joins a file name under the card root with a forward slash, as Qt paths expect on every
    // platform.
    QString file(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
};

// findChild searches recursively by objectName and returns null when no widget has that name;
// callers use the result directly, so the object names here must match the dialog's.
template <typename T>
T* child(QWidget* parent, const char* name)
{
    return parent->findChild<T*>(QLatin1String(name));
}

// Text of the named VWebView; it is empty until the page has loaded, which is why callers wait on
// it.
QString pageText(QWidget* dialog, const char* view)
{
    return child<VWebView>(dialog, view)->pageText();
}
} // namespace

// One test object holds the server, volumes, data folder, image and updater for all test
// functions; only cameras and the responder are reset between them.
class TestFirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The server must be listening before any route, URL or INI below can be built from it.
        QVERIFY(mServer.start(600000));
        QVERIFY(mDataFolder.isValid());
        // A 70000-byte image from a shifting pattern, so a truncated or reordered copy changes its
        // bytes and its digest.
        for (int i = 0; i < 70000; ++i)
            mImage.append(char((i * 31) ^ (i >> 7)));
        // toHex gives lower-case hex; offer() passes this form, while fullDescription() sends it
        // upper-cased.
        mImageMd5 = QString::fromLatin1(QCryptographicHash::hash(mImage, QCryptographicHash::Md5).toHex());
        // Every model's image name serves the same bytes, so one digest verifies any model's
        // download.
        for (const char* name : {"VYRA3.BIN", "VYRA2.BIN", "VYRA.BIN", "VIZO.BIN", "GPS.BIN", "RIDI.BIN"})
            mServer.setRoute(QStringLiteral("/fw/") + QLatin1String(name), MwTest::HttpRoute::text(200, mImage));
        // A route that never answers, used where a download must stay in flight while the dialog
        // is left.
        mServer.setRoute(QStringLiteral("/fw/silent.bin"), MwTest::HttpRoute::silent());
        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, mImage);
        // With 1500 ms before the answer, Update can be clicked while the download still runs,
        // which shows the progress row.
        slow.delayMs = 1500;
        mServer.setRoute(QStringLiteral("/fw/slow.bin"), slow);

        // A short reboot delay and 20000 ms waits keep remount and download tests within a test
        // run; cleanupTestCase puts the download wait back.
        CameraCards::watcher()->setRebootDelay(1500);
        CameraList::getCameraList()->setRebootTimeout(20000);
        Camera::setDownloadWaitTimeout(20000);

        // The data folder's update INI points the updater at the loopback server.
        QVERIFY(writeFile(mDataFolder.filePath(QStringLiteral("firmwareUpdate.ini")),
                          "[Update]\nurl=" + mServer.url(QString::fromLatin1(kDescriptionPath)).toUtf8() + "\n"));
        // The German language given here is what updaterSetUp reads back from language().
        QString title = QStringLiteral("Travlen Mirrowscape");
        QString language = QStringLiteral("de");
        // Parented to the test object; the run tests read and seed the update keys in this store.
        mStore = new QSettings(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"), this);
        mUpdater = FirmwareUpdater::createUpdater(mStore, title, language, nullptr);
        QString folder = mDataFolder.path();
        // The data folder decides which INI the updater reads, so here it reaches the loopback
        // server instead of the built-in one.
        mUpdater->setUpdateDataDirectory(&folder);
        mUpdater->mEnabled = true;
        // Once in the updater list, runQueue starts this updater along with any others registered.
        VUpdaterList::getUpdaterList()->addUpdater(mUpdater, nullptr);
    }

    void cleanup()
    {
        // Runs after every test function and every data row, so a responder from one test never
        // answers another's dialogs.
        VModalResponder::clearResponder();
        // Unmounting every fake volume removes their cameras, so each test mounts what it needs
        // from an empty list.
        mVolumes.clear();
    }

    // 30 * 60 * 1000 = 1800000 ms, the download wait the rest of the program gets back after the
    // 20000 ms set here.
    void cleanupTestCase() { Camera::setDownloadWaitTimeout(30 * 60 * 1000); }

    void updaterSetUp()
    {
        // createUpdater registered the updater that getUpdater now returns.
        QCOMPARE(FirmwareUpdater::getUpdater(), mUpdater);
        QCOMPARE(mUpdater->updateName(), QStringLiteral("Firmware Updater"));
        // Downloads go into a folder of their own under the shared temporary location.
        QCOMPARE(mUpdater->updaterDownloadPath(), UpdateTemporaryLocation::path() + QStringLiteral("/Travlen/CameraFirmware"));
        QCOMPARE(mUpdater->updateAvailableKey(), QStringLiteral("FirmwareUpdateAvailable"));
        QCOMPARE(mUpdater->checkEnabledKey(), QStringLiteral("FirmwareUpdateCheckEnabled"));
        QCOMPARE(mUpdater->mCheckOnce, false);
        QCOMPARE(mUpdater->language(), QStringLiteral("de"));

        // The built-in INI names the update server's placeholder host, which
        // is never asked; a data folder without an INI of its own uses it.
        QSettings builtIn(QStringLiteral(":/update/firmwareUpdate.ini"), QSettings::IniFormat);
        QCOMPARE(builtIn.value(QStringLiteral("Update/url")).toString(),
                 QStringLiteral("https://update.travlen.example/firmware/firmwareUpdateInfo.ini"));
        QCOMPARE(builtIn.value(QStringLiteral("Update/check_for_updates")).toInt(), 1);
        QCOMPARE(builtIn.value(QStringLiteral("Update/version_id")).toInt(), 0);
        QVERIFY(!VUpdater::isFetchableUrl(builtIn.value(QStringLiteral("Update/url")).toString()));
        // A second updater with no store, no language and an empty data folder falls back to the
        // built-in INI.
        QTemporaryDir empty;
        QString emptyFolder = empty.path();
        QString title = QStringLiteral("t"), language;
        FirmwareUpdater* other = FirmwareUpdater::createUpdater(nullptr, title, language, nullptr);
        other->setUpdateDataDirectory(&emptyFolder);
        QCOMPARE(other->updateIni()->fileName(), QStringLiteral(":/update/firmwareUpdate.ini"));
        mServer.clearRequests();
        // Because the built-in address is not fetchable, the check completes synchronously: one
        // updateComplete before the call returns, and no request reaches the server.
        QSignalSpy complete(other, &VUpdater::updateComplete);
        other->startUpdateAvailableCheck(true);
        QCOMPARE(complete.count(), 1);
        QCOMPARE(mServer.requestCount(), 0);
        // Owned by the test, since this one was never added to the updater list.
        delete other;
    }

    // One run reads the description for every camera and opens the dialog
    // for those that qualify, in camera-list order, one after the other.
    void queueRunOffersCamerasInOrder()
    {
        // Six cards cover each outcome. Vyra3 at "V3.00" reads 30000, below the description's
        // 30105, and is offered. GPS at 10200 equals the description and is not. The Japan card
        // gets no update and no address. The Vizo card without settings reads 0 and gets no
        // dialog. The 720 model is marked available but has no address and no dialog. Vyra2 is
        // offered at 10700.
        setDescription(fullDescription());
        Camera* vyra3 = mVolumes.mountSettings(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00", "Front"));
        Camera* gps = mVolumes.mountSettings(CameraCards::kGps, settings(CameraCards::kGps, "GPS V1.02"));
        Camera* japan = mVolumes.mount(CameraCards::kVyra3Japan);
        Camera* unknown = mVolumes.mount(CameraCards::kVizo);
        Camera* noUrl = mVolumes.mountSettings(CameraCards::k720, settings(CameraCards::k720, "V1.00"));
        Camera* vyra2 = mVolumes.mountSettings(CameraCards::kVyra2, settings(CameraCards::kVyra2, " 1800 V1.00", "Back"));
        for (Camera* camera : {vyra3, gps, japan, unknown, noUrl, vyra2})
            QVERIFY(camera);
        QCOMPARE(japan->mRegion.toLower(), QStringLiteral("japan"));
        QCOMPARE(unknown->firmwareVersionAsId(false), 0);

        // The keys are seeded so the run visibly resets them: a description that was read clears
        // the flag to false and the time to 0.
        mStore->setValue(QStringLiteral("FirmwareUpdateAvailable"), true);
        mStore->setValue(QStringLiteral("FirmwareLastUpdateTime"), 77);
        // The responder rejects every dialog, which is a skip, so the second run must offer the
        // same two cameras again.
        for (int run = 0; run < 2; ++run) {
            // Skipped dialogs are offered again at the next run.
            QStringList offered;
            // A guarded pointer to the last dialog: if it is still alive when the next one is
            // shown, previousGone turns false, which proves the dialogs come one at a time.
            QPointer<QWidget> previous;
            bool previousGone = true;
            VModalResponder::setResponder([&](const VModalResponder::Request& request) {
                auto* dialog = qobject_cast<FirmwareUpdateDialog*>(request.dialog);
                if (!dialog)
                    return int(QDialog::Rejected);
                previousGone = previousGone && previous.isNull();
                previous = dialog;
                offered << child<QLabel>(dialog, "mFirmwareUpdateBody1Label")->text() + QLatin1Char('|')
                               + QString::number(dialog->parentWidget() == mainWidget);
                // The changes page loads asynchronously; the wait ends once its heading "name
                // (version)" is there, and only that first line is kept.
                QTest::qWaitFor([&]() { return pageText(dialog, "mFirmwareChangesWebView").contains(QLatin1String("(")); });
                offered.last() += QLatin1Char('|') + pageText(dialog, "mFirmwareChangesWebView").section(QLatin1Char('\n'), 0, 0);
                return int(QDialog::Rejected);
            });
            mServer.clearRequests();
            QVERIFY(runQueue());
            QVERIFY(previousGone);
            const QString notice = QStringLiteral("A new firmware update is available for your camera.|1|");
            // Versions are shown from the id: 30105 becomes "3.0105" and 10700 becomes "1.07". The
            // order is Vyra3 then Vyra2, as mounted.
            QCOMPARE(offered, (QStringList{notice + QStringLiteral("Front (3.0105)"), notice + QStringLiteral("Back (1.07)")}));
            // Only the description was fetched during the run; no image was requested for the
            // rejected dialogs.
            QCOMPARE(mServer.requestCount(), 1);
            QCOMPARE(mServer.lastRequest().path, QByteArray(kDescriptionPath));
            QCOMPARE(mStore->value(QStringLiteral("FirmwareUpdateAvailable")).toBool(), false);
            QCOMPARE(mStore->value(QStringLiteral("FirmwareLastUpdateTime")).toInt(), 0);
        }
        // "1900 V3.00" gives the id 30000; skipping leaves the install state at 0 and keeps the
        // offer.
        QCOMPARE(vyra3->mUpdateInfo.mCurrentFirmware, 30000);
        QCOMPARE(vyra3->mUpdateInfo.mInstallState, 0);
        QVERIFY(vyra3->mUpdateInfo.mUpdateAvailable);
        QCOMPARE(gps->mUpdateInfo.mAvailableVersion, 10200);
        QVERIFY(!gps->mUpdateInfo.mUpdateAvailable);
        QVERIFY(!japan->mUpdateInfo.mUpdateAvailable);
        QVERIFY(japan->mUpdateInfo.mDownloadUrl.isEmpty());
        QVERIFY(noUrl->mUpdateInfo.mUpdateAvailable);
        // The 720 description line has a version but no download location, so the record is
        // available with an empty address.
        QVERIFY(noUrl->mUpdateInfo.mDownloadUrl.isEmpty());

        // A failed description download shows nothing and leaves the keys.
        mServer.setRoute(QString::fromLatin1(kDescriptionPath), MwTest::HttpRoute::text(404, "Not Found"));
        mStore->setValue(QStringLiteral("FirmwareUpdateAvailable"), true);
        mStore->setValue(QStringLiteral("FirmwareLastUpdateTime"), 77);
        int dialogs = 0;
        VModalResponder::setResponder([&](const VModalResponder::Request&) { return ++dialogs, int(QDialog::Rejected); });
        QVERIFY(runQueue());
        QCOMPARE(dialogs, 0);
        // The count was not cleared after the loop: one description request from the second run
        // plus this failed one makes 2.
        QCOMPARE(mServer.requestCount(), 2);
        QCOMPARE(mStore->value(QStringLiteral("FirmwareUpdateAvailable")).toBool(), true);
        QCOMPARE(mStore->value(QStringLiteral("FirmwareLastUpdateTime")).toInt(), 77);
    }

    // HugeAnswers adds the rows and their "chunked" column, so the huge answer is sent both
    // chunked and with a length.
    void hugeDescriptionIsRefused_data() { HugeAnswers::addForms(); }

    // Over TLS, as the update server speaks: a description far beyond its
    // bound is refused as it arrives, the process grows by no more than a
    // few tens of MB, nothing is shown, and what the last description
    // offered stays.
    void hugeDescriptionIsRefused()
    {
        QFETCH(bool, chunked);
        // A server of its own with a trusted TLS certificate, so the description comes over HTTPS.
        MwTest::TestServer tls;
        QVERIFY(HugeAnswers::startTrustedTls(tls));
        QTemporaryDir tlsData;
        QVERIFY(writeFile(tlsData.filePath(QStringLiteral("firmwareUpdate.ini")),
                          "[Update]\nurl=" + tls.httpsUrl(QString::fromLatin1(kDescriptionPath)).toUtf8() + "\n"));
        QString folder = tlsData.path();
        // The shared updater now reads the INI that points at the TLS server; the end of the test
        // points it back.
        mUpdater->setUpdateDataDirectory(&folder);
        tls.setRoute(QString::fromLatin1(kDescriptionPath), MwTest::HttpRoute::text(200, fullDescription()));
        Camera* vyra3 = mVolumes.mountSettings(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00", "Front"));
        QVERIFY(vyra3);
        int dialogs = 0;
        VModalResponder::setResponder([&](const VModalResponder::Request&) { return ++dialogs, int(QDialog::Rejected); });
        // A normal description over TLS first, so the record holds an offer that the huge answer
        // must not change.
        QVERIFY(runQueue());
        QCOMPARE(dialogs, 1);
        const QString offered = vyra3->mUpdateInfo.mDownloadUrl;
        QVERIFY(!offered.isEmpty());

        tls.setRoute(QString::fromLatin1(kDescriptionPath),
                     MwTest::HttpRoute::generated(200, HugeAnswers::kHugeBytes, chunked));
        mStore->setValue(QStringLiteral("FirmwareUpdateAvailable"), true);
        mStore->setValue(QStringLiteral("FirmwareLastUpdateTime"), 77);
        // Measures the process's peak growth from here, so only the huge download counts against
        // the limit.
        const HugeAnswers::PeakGrowth growth;
        QVERIFY(runQueue());
        QVERIFY2(growth.bytes() < HugeAnswers::kMaxGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QVERIFY(mUpdater->downloadManager()->lastDownloadTooLarge());
        QCOMPARE(dialogs, 1);
        // The refused description leaves the earlier offer as it was, and shows no new dialog.
        QCOMPARE(vyra3->mUpdateInfo.mDownloadUrl, offered);
        QVERIFY(vyra3->mUpdateInfo.mUpdateAvailable);
        QCOMPARE(mStore->value(QStringLiteral("FirmwareUpdateAvailable")).toBool(), true);
        QCOMPARE(mStore->value(QStringLiteral("FirmwareLastUpdateTime")).toInt(), 77);
        // Nothing of the refused answer is left in the updater's download folder.
        QVERIFY(QDir(mUpdater->updaterDownloadPath()).entryList(QDir::Files).isEmpty());

        // Restores the loopback data folder, since the updater is shared with the tests that
        // follow.
        folder = mDataFolder.path();
        mUpdater->setUpdateDataDirectory(&folder);
    }

    // A good install through the queue: the image reaches the card and the
    // camera gets no dialog at the next run.
    void installedCameraIsNotOfferedAgain()
    {
        // The description names FW1900.BIN as Vyra3's install name; the file check below depends
        // on it.
        setDescription(fullDescription());
        Camera* vyra3 = mVolumes.mountSettings(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        QVERIFY(vyra3);
        int dialogs = 0;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            ++dialogs;
            auto* dialog = qobject_cast<FirmwareUpdateDialog*>(request.dialog);
            if (!dialog)
                return int(QDialog::Rejected);
            // The dialog starts the download itself; Update is clicked only after it completes, so
            // the install runs at once.
            QTest::qWaitFor([vyra3]() { return vyra3->mUpdateInfo.mDownloadComplete; }, 20000);
            child<QPushButton>(dialog, "mFirmwareUpdateButton")->click();
            child<QPushButton>(dialog, "mSuccessOkButton")->click();
            // The dialog's own result is returned, so the queue sees what the buttons decided.
            return dialog->result();
        });
        QVERIFY(runQueue());
        QCOMPARE(dialogs, 1);
        QCOMPARE(CameraCards::readFile(vyra3->mRootPath + QStringLiteral("/FW1900.BIN")), mImage);
        // A good install marks the settings file with UPDATE_FW:Y.
        QVERIFY(CameraCards::readFile(vyra3->settingsFilePath()).contains("UPDATE_FW:Y"));
        QCOMPARE(vyra3->mUpdateInfo.mInstallState, int(CameraUpdateInformation::kInstallDone));
        // The image was downloaded into the updater's private folder.
        QVERIFY(vyra3->mUpdateInfo.mLocalFilePath.startsWith(mUpdater->updaterDownloadPath() + QLatin1Char('/')));

        QVERIFY(runQueue());
        // Still one dialog after the second run: the installed camera is not offered again
        // although the description still has the update.
        QCOMPARE(dialogs, 1);
        QCOMPARE(mServer.lastRequest().path, QByteArray(kDescriptionPath));
    }

    void withdrawnUpdateIsNotOffered_data()
    {
        // The second run's description: the first row keeps only the GPS line, the second lists
        // Vyra3 at 30000, which equals the card's version.
        QTest::addColumn<QByteArray>("later");  // the description of the second run
        QTest::newRow("withdrawn") << QByteArray("TravlenGPSVersionId=10200\n");
        QTest::newRow("no longer newer") << QByteArray("TravlenVyra3_VersionId=30000\n");
    }

    // An update the first run offered (and the user skipped) is not offered
    // by a later run whose description no longer has it.
    void withdrawnUpdateIsNotOffered()
    {
        QFETCH(QByteArray, later);
        setDescription(fullDescription());
        // Vyra3 at "V3.00" reads 30000, below the full description's 30105, so the first run
        // offers it.
        Camera* vyra3 = mVolumes.mountSettings(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        QVERIFY(vyra3);
        QStringList offered;
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (auto* dialog = qobject_cast<FirmwareUpdateDialog*>(request.dialog)) {
                // Waits for any text on the changes page, then keeps its first line, the "name
                // (version)" heading.
                QTest::qWaitFor([dialog]() { return !pageText(dialog, "mFirmwareChangesWebView").isEmpty(); });
                offered << pageText(dialog, "mFirmwareChangesWebView").section(QLatin1Char('\n'), 0, 0);
            }
            return int(QDialog::Rejected);
        });
        QVERIFY(runQueue());
        QCOMPARE(offered.size(), 1);
        QVERIFY2(offered.first().endsWith(QLatin1String(" (3.0105)")), qPrintable(offered.first()));

        setDescription(later);
        QVERIFY(runQueue());
        QCOMPARE(offered.size(), 1);
        // The later run cleared the record completely: not available, no address, install state 0.
        const CameraUpdateInformation& info = vyra3->mUpdateInfo;
        QVERIFY(!info.mUpdateAvailable);
        QVERIFY(info.mDownloadUrl.isEmpty());
        QCOMPARE(info.mInstallState, 0);

        // Offered again once the description has it again.
        setDescription(fullDescription());
        QVERIFY(runQueue());
        // The same record, filled again from the full description, is offered a second time.
        QCOMPARE(offered.size(), 2);
    }

    void noticePage_data()
    {
        // Each row gives the camera name, the version id, the release date and the change list,
        // plus text pieces the page must contain.
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QStringList>("expected");
        // 30105 is shown as "3.0105"; the two changes become a dash-led list under the heading.
        QTest::newRow("filled") << QByteArray("Front") << 30105 << "2014-02-03"
                                << QStringList{"Faster start", "Better GPS"}
                                << QStringList{"Front (3.0105)", "Firmware updated on: 2014-02-03",
                                               "Included in this update:", "- Faster start", "- Better GPS"};
        // A version with no minor part, 30000, is shown as "3" with no decimals.
        QTest::newRow("whole version") << QByteArray("Front") << 30000 << "x" << QStringList{"y"}
                                       << QStringList{"Front (3)"};
        // Markup in the name, date or changes appears as literal text, entities included, and
        // never becomes elements.
        QTest::newRow("markup stays text")
            << QByteArray("<b>x</b>&amp;") << 10700 << "<i>soon</i>" << QStringList{"<script>a</script> & b"}
            << QStringList{"<b>x</b>&amp; (1.07)", "Firmware updated on: <i>soon</i>", "- <script>a</script> & b"};
        // Placeholders in the camera name stay literal rather than being filled by the page's own
        // arguments.
        QTest::newRow("placeholder in name") << QByteArray("%2 %4") << 10700 << "d" << QStringList{"c"}
                                             << QStringList{"%2 %4 (1.07)", "on: d"};
        // An empty date and an empty change list both show "unknown".
        QTest::newRow("unknown") << QByteArray("Front") << 10700 << "" << QStringList()
                                 << QStringList{"Firmware updated on: unknown", "Included in this update:\nunknown"};
    }

    void noticePage()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, version);
        QFETCH(QString, date);
        QFETCH(QStringList, changes);
        QFETCH(QStringList, expected);
        // A loose Vyra2 card with its name line replaced by the row's name; the record is then
        // filled by hand, with no server involved.
        LooseCard card(CameraCards::kVyra2, CameraCards::Volumes::withLine(settings(CameraCards::kVyra2, " 1800 V1.00"),
                                                                         "CAMERA NAME:", name));
        CameraUpdateInformation& info = card.camera->mUpdateInfo;
        info.mAvailableVersion = version;
        info.mReleaseDate = date;
        info.mChanges = changes;
        // The dialog is built but never shown; the notice page still loads its text.
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        QCOMPARE(dialog.objectName(), QStringLiteral("FirmwareUpdateDialog"));
        // The title names the camera, as plain text.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Camera Firmware Update - ") + QString::fromUtf8(name));
        QCOMPARE(child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mFirmwareUpdateNoticePage"));
        QCOMPARE(child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mUpdateAvailablePage"));
        QTRY_VERIFY(!pageText(&dialog, "mFirmwareChangesWebView").isEmpty());
        // Non-breaking spaces in the page are turned into plain spaces so the expected pieces
        // match.
        const QString text = pageText(&dialog, "mFirmwareChangesWebView").replace(QChar(0xa0), QLatin1Char(' '));
        for (const QString& part : expected)
            QVERIFY2(text.contains(part), qPrintable(text));
        // Nothing of the outside text became markup.
        QCOMPARE(child<VWebView>(&dialog, "mFirmwareChangesWebView")->page()->mainFrame()->findAllElements(
                     QStringLiteral("i, script")).count(), 0);
    }

    // The documents follow the localizer's language; the user's
    // translations folder comes first, and a language without documents
    // gives a blank page.
    void documentsFollowTheLanguage()
    {
        // The German translation file comes from the folder named by MW_TEST_QM_DIR; without it
        // the test cannot run.
        const QString qm = qEnvironmentVariable("MW_TEST_QM_DIR") + QStringLiteral("/mirrowscape.de.qm");
        QVERIFY2(QFileInfo::exists(qm), "MW_TEST_QM_DIR is not set");
        // Dutch has a translation here but no documents.
        QTemporaryDir appFolder, userFolder;
        // Both the German and the Dutch translations are copies of the German file; Dutch gets no
        // documents of its own.
        QVERIFY(QFile::copy(qm, appFolder.filePath(QStringLiteral("mirrowscape.de.qm"))));
        QVERIFY(QFile::copy(qm, appFolder.filePath(QStringLiteral("mirrowscape.nl.qm"))));
        // The user folder starts with only a placeholder file; the German document is written into
        // it later.
        QVERIFY(writeFile(userFolder.filePath(QStringLiteral("placeholder.txt")), "x"));
        VAppLocalizer* localizer = VAppLocalizer::appLocalizer();
        // The localizer looks in the user folder before the application folder, the order the
        // later steps rely on.
        QVERIFY(localizer->init(qApp, QStringLiteral("mirrowscape"), userFolder.path(), appFolder.path()));

        LooseCard card(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        // 30100 gives "3.01" in the filled user document below.
        card.camera->mUpdateInfo.mAvailableVersion = 30100;
        card.camera->mUpdateInfo.mReleaseDate = QStringLiteral("2014-02-03");
        // Each call builds a fresh dialog in the current language and waits up to 2000 ms for
        // text; a page that stays blank returns an empty string.
        auto notice = [&card]() {
            FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
            QTest::qWaitFor([&dialog]() { return !pageText(&dialog, "mFirmwareChangesWebView").isEmpty(); }, 2000);
            return pageText(&dialog, "mFirmwareChangesWebView");
        };
        QVERIFY(localizer->loadTranslator(QStringLiteral("de")));
        QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("de"));
        // With no user document yet, the built-in German document is used.
        QVERIFY(notice().contains(QLatin1String("Firmware aktualisiert am: 2014-02-03")));

        QVERIFY(writeFile(userFolder.filePath(QStringLiteral("firmwareUpdateContents.de.txt")),
                          "<html><body><p>Neu: %1 %2</p></body></html>"));
        // The user's document replaces the built-in one; %1 is filled with the model name and %2
        // with the version.
        QCOMPARE(notice(), QStringLiteral("Neu: Travlen VYRA3 3.01"));

        QVERIFY(localizer->loadTranslator(QStringLiteral("nl")));
        QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("nl"));
        // A language without documents gives a blank page, and localizedDocument returns an empty
        // string for every document name.
        QCOMPARE(notice(), QString());
        QCOMPARE(FirmwareUpdateDialog::localizedDocument(QStringLiteral("firmwareDownloadFailedContents.%1.txt")),
                 QString());

        // Re-initialized with no user folder, so English comes from the built-in documents alone.
        QVERIFY(localizer->init(qApp, QStringLiteral("mirrowscape"), QString(), appFolder.path()));
        QVERIFY(localizer->loadTranslator(QStringLiteral("en")));
        QCOMPARE(localizer->currentLanguageKey(), QStringLiteral("en"));
        QVERIFY(notice().contains(QLatin1String("Firmware updated on: 2014-02-03")));
    }

    // The download ends before Update: Update installs at once, and the
    // final page is the model's.
    void installOnModels_data()
    {
        // modelIndex selects from the models and file names in installOnModels; flagged says
        // whether the settings get UPDATE_FW:Y; openInstructions says whether the instructions
        // frame shows.
        QTest::addColumn<int>("modelIndex");
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("instructions");
        QTest::addColumn<bool>("flagged");
        QTest::addColumn<bool>("openInstructions");
        // The Vyra family rows expect the UPDATE_FW:Y flag; Vizo and GPS are not flagged, and only
        // GPS shows the instructions frame.
        QTest::newRow("Vyra3") << 0 << QByteArray("1900 V3.00")
                               << "To complete the update for your TravlenVYRA3, follow these instructions:"
                               << "delete the file \"FW.BIN\"" << true << false;
        QTest::newRow("Vyra2") << 1 << QByteArray(" 1800 V1.00")
                               << "To complete the update for your TravlenVYRA2, follow these instructions:"
                               << "Dismount the TravlenVYRA2" << true << false;
        QTest::newRow("Vyra") << 2 << QByteArray(" 1600 V1.00")
                              << "To complete the update for your TravlenVYRA, follow these instructions:"
                              << "delete the file \"FW.BIN\"" << true << false;
        QTest::newRow("Vizo") << 3 << QByteArray("VIZO V1.00")
                              << "To complete the update for your Travlen+, follow these instructions:"
                              << "delete the file \"travlen+.bin\"" << false << false;
        QTest::newRow("GPS") << 4 << QByteArray("GPS V1.00")
                             << "The update has been successfully downloaded to your camera's SD card."
                             << "To complete the update for your TravlenGPS, you need to complete some steps:" << false
                             << true;
    }

    void installOnModels()
    {
        QFETCH(int, modelIndex);
        QFETCH(QByteArray, version);
        QFETCH(QString, heading);
        QFETCH(QString, instructions);
        QFETCH(bool, flagged);
        QFETCH(bool, openInstructions);
        // Same order as the data rows' modelIndex, and the file names match the server routes.
        const Model models[] = {CameraCards::kVyra3, CameraCards::kVyra2, CameraCards::kVyra, CameraCards::kVizo,
                                CameraCards::kGps};
        const char* files[] = {"VYRA3.BIN", "VYRA2.BIN", "VYRA.BIN", "VIZO.BIN", "GPS.BIN"};
        // offer() adds 100 to the card's id; for example "1900 V3.00" reads 30000 and is offered
        // 30100.
        LooseCard card(models[modelIndex], settings(models[modelIndex], version));
        // An old image sits under the install name, so the install must overwrite it.
        QVERIFY(writeFile(card.file(QStringLiteral("FW.BIN")), "old image"));
        offer(card.camera.get(), QString::fromLatin1(files[modelIndex]), mImageMd5);

        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        auto* controls = child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget");
        // Records every page change of the controls stack, to check afterwards that the progress
        // row at index 2 was never shown.
        QSignalSpy rows(controls, &QStackedWidget::currentChanged);
        // Showing the dialog starts the download; it must complete before Update is clicked.
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.camera->mUpdateInfo.mDownloadComplete, 20000);
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();

        // Straight to the install: the progress row never showed.
        for (const QList<QVariant>& row : rows)
            QVERIFY(row.at(0).toInt() != 2);
        QCOMPARE(CameraCards::readFile(card.file(QStringLiteral("FW.BIN"))), mImage);
        // The image is copied through a temporary name, and no file by that name is left behind.
        QVERIFY(!QFile::exists(card.file(QStringLiteral("FW.BIN.tmp"))));
        QCOMPARE(CameraCards::readFile(card.file(QStringLiteral("FW_RTC.txt"))).contains("UPDATE_FW:Y"), flagged);
        QCOMPARE(card.camera->mUpdateInfo.mInstallState, 2);
        QCOMPARE(child<QLabel>(&dialog, "mFirmwareUpdateBody1Label")->text(), heading);
        QCOMPARE(child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mFirmwareUpdateSuccessPage"));
        QCOMPARE(controls->currentWidget()->objectName(), QStringLiteral("mUpdateDonePage"));
        QTRY_VERIFY(pageText(&dialog, "mSuccessWebView").contains(instructions));
        QCOMPARE(child<QFrame>(&dialog, "mOpenWebPageFrame")->isVisible(), openInstructions);
        // The downloaded image lies in the private folder, nowhere shared.
        QVERIFY(card.camera->mUpdateInfo.mLocalFilePath.startsWith(UpdateTemporaryLocation::path() + QLatin1Char('/')));

        child<QPushButton>(&dialog, "mSuccessOkButton")->click();
        // OK closes the dialog with Accepted.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A model that remounts: the card is relabelled, ejected and comes back,
    // and the dialog closes without a final page. Meanwhile neither Escape
    // nor the close control ends it.
    void remountingModelRebootsAndCloses()
    {
        // Ridi is a model that remounts after an install, so the card is ejected and comes back.
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, settings(CameraCards::kRidi, "1700 V1.00"));
        QVERIFY(ridi);
        QVERIFY(ridi->supportsRemountOnEject());
        const QString root = ridi->mRootPath;
        offer(ridi, QStringLiteral("RIDI.BIN"), mImageMd5);
        QPointer<Camera> oldCamera = ridi;
        CameraList* list = CameraList::getCameraList();
        QSignalSpy removed(list->watcher(), &MassStorageWatcher::deviceRemoved);
        QSignalSpy added(list->watcher(), &MassStorageWatcher::deviceAdded);
        // Where the fake volume lies while ejected; its volume.ini holds the label the card was
        // given for the reboot.
        const QString aside = mVolumes.asidePath(root, ".ejected");

        FirmwareUpdateDialog dialog(ridi, nullptr, QString());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(ridi->mUpdateInfo.mDownloadComplete, 20000);
        bool visibleAfterEscape = false, visibleAfterClose = false;
        QString statusText, contentPage, controlsPage, rebootLabel;
        // click() below returns only after the dialog has closed, so this timer fires during the
        // install and reboot, and captures the state that has gone by the time the click returns.
        QTimer::singleShot(300, [&]() {
            rebootLabel = QSettings(aside + QStringLiteral("/volume.ini"), QSettings::IniFormat)
                              .value(QStringLiteral("label"))
                              .toString();
            statusText = child<QLabel>(&dialog, "mFirmwareUpdateInstallingLabel2")->text();
            contentPage = child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName();
            controlsPage = child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget")->currentWidget()->objectName();
            // Neither Escape nor close() may end the dialog while the camera reboots.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            visibleAfterEscape = dialog.isVisible();
            dialog.close();
            visibleAfterClose = dialog.isVisible();
        });
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
        QVERIFY(visibleAfterEscape);
        QVERIFY(visibleAfterClose);
        QCOMPARE(statusText, QStringLiteral("REBOOTING CAMERA..."));
        QCOMPARE(contentPage, QStringLiteral("mFirmwareUpdateInstallingPage"));
        QCOMPARE(controlsPage, QStringLiteral("mNoControlsPage"));

        // The dialog closed itself with Accepted and stayed on the installing page: no final page
        // is shown for a remount.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mFirmwareUpdateInstallingPage"));
        QCOMPARE(rebootLabel, QStringLiteral("ANXT$604"));
        // One removal and one addition: the camera went away once and came back once.
        QCOMPARE(removed.count(), 1);
        QCOMPARE(added.count(), 1);
        QVERIFY(added.first().first().value<MassStorageDevice>().volumeName().startsWith(QLatin1String("CAM")));
        // The old camera object still exists and keeps its finished install state, while the list
        // holds a new camera at the same root.
        QVERIFY(oldCamera);
        QCOMPARE(oldCamera->mUpdateInfo.mInstallState, 2);
        const int index = list->findCameraByPath(root);
        QVERIFY(index >= 0);
        QVERIFY(list->cameraAtIndex(index) != oldCamera.data());
        QCOMPARE(CameraCards::readFile(root + QStringLiteral("/FW.BIN")), mImage);
        QVERIFY(CameraCards::readFile(root + QStringLiteral("/FW_RTC.txt")).contains("UPDATE_FW:Y"));
    }

    // Every failure ends on the failure page with nothing copied and the
    // record offered again at the next run.
    void failuresShowTheFailurePage_data()
    {
        // file is the server route, md5 is the digest ("md5" stands for the real image's),
        // installName is the name the image is copied to, removeImage deletes the download before
        // Update, and message is the text the failure page must show.
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("md5");
        QTest::addColumn<QString>("installName");
        QTest::addColumn<bool>("removeImage");
        QTest::addColumn<QString>("message");
        const QString download = QStringLiteral("The download of your camera's firmware update failed.");
        const QString copy = QStringLiteral("Your camera's firmware update could not be copied to the camera.");
        // Download failures: a missing route, an empty digest, a wrong digest, and an empty
        // address.
        QTest::newRow("404") << "missing.bin" << "md5" << "FW.BIN" << false << download;
        QTest::newRow("no digest") << "RIDI.BIN" << "" << "FW.BIN" << false << download;
        QTest::newRow("other digest") << "RIDI.BIN" << "0123456789ABCDEF0123456789ABCDEF" << "FW.BIN" << false
                                      << download;
        // Copy failures: an install name that climbs out of the card root, and an image deleted
        // after it was verified.
        QTest::newRow("install name leaves the card") << "RIDI.BIN" << "md5" << "../x.bin" << false << copy;
        QTest::newRow("image gone before Update") << "RIDI.BIN" << "md5" << "FW.BIN" << true << copy;
        QTest::newRow("no address") << "" << "md5" << "FW.BIN" << false << download;
    }

    void failuresShowTheFailurePage()
    {
        QFETCH(QString, file);
        QFETCH(QString, md5);
        QFETCH(QString, installName);
        QFETCH(bool, removeImage);
        QFETCH(QString, message);
        // A camera that would reboot after a good copy.
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, settings(CameraCards::kRidi, "1700 V1.00"));
        // The install name is replaced after offer() so the row's name, even one that leaves the
        // card, is what the dialog uses.
        QVERIFY(ridi);
        const QString root = ridi->mRootPath;
        QVERIFY(writeFile(root + QStringLiteral("/FW.BIN"), "old image"));
        // Lists the folder that holds the card root, hidden entries included, so the end can show
        // that nothing was written beside the card.
        const QStringList before = QDir(QFileInfo(root).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        offer(ridi, file, md5 == QLatin1String("md5") ? mImageMd5 : md5);
        if (file.isEmpty())
            ridi->mUpdateInfo.mDownloadUrl.clear();
        ridi->mUpdateInfo.mInstallName = installName;
        CameraList* list = CameraList::getCameraList();
        QSignalSpy removed(list->watcher(), &MassStorageWatcher::deviceRemoved);
        // Catches URLs opened by the dialog instead of letting them reach a browser.
        MwTest::UrlCatcher catcher;

        // "fr_ca" is the language added to the instructions address below.
        FirmwareUpdateDialog dialog(ridi, nullptr, QStringLiteral("fr_ca"));
        dialog.show();
        CameraUpdateInformation& info = ridi->mUpdateInfo;
        QTRY_VERIFY_WITH_TIMEOUT(info.mDownloadComplete || info.mDownloadFailed, 20000);
        if (removeImage)
            QVERIFY(QFile::remove(info.mLocalFilePath));
        // Update after a failed download, or on an image that cannot be copied, leads to the final
        // page with the failure text.
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();

        QCOMPARE(child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mFirmwareUpdateSuccessPage"));
        QCOMPARE(child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mUpdateDonePage"));
        QTRY_VERIFY(pageText(&dialog, "mSuccessWebView").contains(message));
        QVERIFY2(pageText(&dialog, "mSuccessWebView").contains(QLatin1String("\nYou can download it directly from www.travlen.example or restart Mirrowscape")), qPrintable(pageText(&dialog, "mSuccessWebView")));
        QCOMPARE(child<QLabel>(&dialog, "mFirmwareUpdateBody1Label")->text(),
                 QStringLiteral("A new firmware update is available for your camera."));
        QCOMPARE(CameraCards::readFile(root + QStringLiteral("/FW.BIN")), QByteArray("old image"));
        // The settings file still reads UPDATE_FW:N: a failed copy never marks the card for
        // update.
        QVERIFY(CameraCards::readFile(root + QStringLiteral("/FW_RTC.txt")).contains("UPDATE_FW:N"));
        QCOMPARE(info.mInstallState, 0);
        // No eject took place, and the camera at the root is the same object, so the remounting
        // model did not reboot after a failure.
        QCOMPARE(removed.count(), 0);
        QCOMPARE(list->findCameraByPath(root) >= 0 ? list->cameraAtIndex(list->findCameraByPath(root)) : nullptr, ridi);
        QCOMPARE(QDir(QFileInfo(root).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QVERIFY(!QFile::exists(root + QStringLiteral("/FW.BIN.tmp")));
        // A failed download (an error page, an image that does not verify)
        // leaves no file; a verified image stays for the install.
        if (message.startsWith(QLatin1String("The download")) && !info.mLocalFilePath.isEmpty())
            QVERIFY(!QFile::exists(info.mLocalFilePath));

        // Open Instructions leads to the instructions page once.
        QVERIFY(child<QFrame>(&dialog, "mOpenWebPageFrame")->isVisible());
        // The second click opens nothing more: the catcher gets the address exactly once.
        child<QPushButton>(&dialog, "mOpenInstructionsPushButton")->click();
        child<QPushButton>(&dialog, "mOpenInstructionsPushButton")->click();
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(QStringLiteral("https://help.travlen.example/vyra3?language=fr_ca"))}));
        child<QPushButton>(&dialog, "mSuccessOkButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // The failure page's link opens the maker's page in the browser and the
    // failure page stays.
    void failurePageLinkOpensTheBrowser()
    {
        // The missing route makes the download fail, which leads to the failure page with its
        // link.
        LooseCard card(CameraCards::kGps, settings(CameraCards::kGps, "GPS V1.00"));
        offer(card.camera.get(), QStringLiteral("missing.bin"), mImageMd5);
        MwTest::UrlCatcher catcher;
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        dialog.show();
        QTRY_VERIFY_WITH_TIMEOUT(card.camera->mUpdateInfo.mDownloadFailed, 20000);
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
        auto* view = child<VWebView>(&dialog, "mSuccessWebView");
        const QString failure = QStringLiteral("The download of your camera's firmware update failed.");
        QTRY_VERIFY(view->pageText().contains(failure));
        // The first link in the failure page; the wait below gives it a layout before its centre
        // is clicked.
        QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("a"));
        QVERIFY(!link.isNull());
        QTRY_VERIFY(!link.geometry().isEmpty());
        // The link's geometry is in the view's own coordinates, which is where the click is sent.
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, link.geometry().center());
        // The link opens the default address in the browser, not inside the view.
        QTRY_COMPARE(catcher.urls, (QList<QUrl>{QUrl(QString::fromLatin1(kDefaultInstructions))}));
        QVERIFY(view->pageText().contains(failure));
    }

    // The failure page's link, drawn with the program's style sheet, reads
    // clearly on the page behind it.
    void failurePageLinkIsReadable()
    {
        // The style sheet and its resources must be loaded for the link to be drawn with the
        // program's look.
        mwInitCoreResources();
        qApp->setStyleSheet(VStringUtils::readStringFromFile(QStringLiteral(":/StyleSheets/stylesheet.qss")));
        Camera* ridi = mVolumes.mountSettings(CameraCards::kRidi, settings(CameraCards::kRidi, "1700 V1.00"));
        QVERIFY(ridi);
        offer(ridi, QStringLiteral("missing.bin"), mImageMd5);
        FirmwareUpdateDialog dialog(ridi, nullptr, QString());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The window must be exposed before the check, so the grabbed pixels are what the screen
        // shows.
        QTRY_VERIFY_WITH_TIMEOUT(ridi->mUpdateInfo.mDownloadFailed, 20000);
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
        auto* view = child<VWebView>(&dialog, "mSuccessWebView");
        QTRY_VERIFY(view->pageText().contains(QLatin1String("www.travlen.example")));
        const QWebElement link = view->page()->mainFrame()->findFirstElement(QStringLiteral("a span"));
        QVERIFY(!link.isNull());
        // The computed colour of the span inside the link, parsed from its "rgb(r, g, b)" form.
        const QRegularExpressionMatch rgb = QRegularExpression(QStringLiteral("rgb\\((\\d+), (\\d+), (\\d+)\\)"))
                                                .match(link.styleProperty(QStringLiteral("color"),
                                                                          QWebElement::ComputedStyle));
        QVERIFY(rgb.hasMatch());
        const QColor given(rgb.captured(1).toInt(), rgb.captured(2).toInt(), rgb.captured(3).toInt());
        // Measures how that colour stands out from the pixels drawn around the link in the view.
        const MwTest::TextContrast contrast =
            MwTest::measureText(MwTest::grabAsShown(view, link.geometry()), 3, given);
        MwTest::saveLook(view, QStringLiteral("firmware-failure"));
        // The dialog is closed and the style sheet cleared before the check, so a failing ratio
        // still leaves no style behind for later tests.
        child<QPushButton>(&dialog, "mSuccessOkButton")->click();
        qApp->setStyleSheet(QString());
        qInfo("firmware failure link: %s", qPrintable(contrast.describe()));
        // A contrast ratio of at least 3.0 is required.
        QVERIFY2(contrast.ratio >= 3.0, qPrintable(contrast.describe()));
    }

    // Leaving before the download has ended aborts the transfer and
    // copies nothing.
    void leavingBeforeTheDownloadEnds_data()
    {
        // Each row is a way of leaving: Skip, Escape, closing the dialog, or Cancel after Update
        // on the progress row.
        QTest::addColumn<QString>("how");
        QTest::newRow("Skip") << "skip";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("close control") << "close";
        QTest::newRow("cancel while waiting") << "cancel";
    }

    void leavingBeforeTheDownloadEnds()
    {
        QFETCH(QString, how);
        // The silent route keeps the download running, so every way of leaving happens
        // mid-transfer.
        LooseCard card(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        offer(card.camera.get(), QStringLiteral("silent.bin"), mImageMd5);
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        dialog.show();
        // Waits until the dialog's image request has reached the server, so there is a transfer to
        // abort.
        QVERIFY(mServer.waitForRequests(mServer.requestCount() + 1) || mServer.lastRequest().path == "/fw/silent.bin");
        if (how == QLatin1String("skip")) {
            child<QPushButton>(&dialog, "mFirmwareUpdateSkipButton")->click();
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        } else if (how == QLatin1String("close")) {
            dialog.close();
        } else {
            // Update cannot install yet, so it shows the progress row, where Cancel is found.
            child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
            QCOMPARE(child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget")->currentWidget()->objectName(),
                     QStringLiteral("mUpdateDownloadingPage"));
            child<QPushButton>(&dialog, "mDownloadCancelButton")->click();
        }
        QVERIFY(!dialog.isVisible());
        // Every way of leaving gives Rejected.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The abort shows up as a cancelled reply, and the manager is no longer downloading.
        QTRY_COMPARE(dialog.downloadManager()->lastError(), QNetworkReply::OperationCanceledError);
        QVERIFY(!dialog.downloadManager()->isDownloading());
        // A short wait lets any late signals from the aborted reply run before the record is
        // checked.
        QTest::qWait(20);
        const CameraUpdateInformation& info = card.camera->mUpdateInfo;
        QVERIFY(!info.mDownloadComplete);
        QCOMPARE(info.mInstallState, 0);
        QVERIFY(!QFile::exists(card.file(QStringLiteral("FW1900.BIN"))));
        // Nothing of the left download stays in the update folder.
        QVERIFY(!info.mLocalFilePath.isEmpty());
        QVERIFY(!QFile::exists(info.mLocalFilePath));
        // The page stayed the notice: no failure was shown for the abort.
        QCOMPARE(child<QStackedWidget>(&dialog, "mFirmwareUpdateStackedWidget")->currentWidget()->objectName(),
                 QStringLiteral("mFirmwareUpdateNoticePage"));
    }

    // A dialog that goes with its parent while the download runs (the
    // program ends) leaves nothing of the download.
    void goingWithTheParentDuringTheDownload()
    {
        // The silent route keeps the transfer open while the parent is deleted.
        LooseCard card(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        offer(card.camera.get(), QStringLiteral("silent.bin"), mImageMd5);
        auto* parent = new QWidget;
        // Owned by the parent widget, so deleting the parent deletes the dialog; the guarded
        // pointer turns null when it does.
        QPointer<FirmwareUpdateDialog> dialog = new FirmwareUpdateDialog(card.camera.get(), parent, QString());
        dialog->show();
        QTRY_VERIFY(dialog->downloadManager()->isDownloading());
        const QString path = card.camera->mUpdateInfo.mLocalFilePath;
        // The partial download already exists on disk while the transfer runs.
        QVERIFY(QFile::exists(path));
        delete parent;
        QVERIFY(dialog.isNull());
        QVERIFY(!QFile::exists(path));
        QVERIFY(!card.camera->mUpdateInfo.mDownloadComplete);
    }

    // Update while the download runs: the progress row, then the install
    // once the download has ended.
    void updateWaitsForTheDownload()
    {
        LooseCard card(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        // The slow route answers after 1500 ms, long enough to press Update during the download.
        offer(card.camera.get(), QStringLiteral("slow.bin"), mImageMd5);
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        dialog.show();
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
        auto* controls = child<QStackedWidget>(&dialog, "mUpdateControlsStackedWidget");
        QCOMPARE(controls->currentWidget()->objectName(), QStringLiteral("mUpdateDownloadingPage"));
        auto* bar = child<QProgressBar>(&dialog, "mFirmwareUpdateProgressBar");
        // The bar counts in percent: its maximum is 100.
        QCOMPARE(bar->maximum(), 100);
        // After the download, the install runs without another click and ends on the done row.
        QTRY_COMPARE_WITH_TIMEOUT(controls->currentWidget()->objectName(), QStringLiteral("mUpdateDonePage"), 20000);
        QCOMPARE(bar->value(), 100);
        QCOMPARE(CameraCards::readFile(card.file(QStringLiteral("FW.BIN"))), mImage);
        QCOMPARE(card.camera->mUpdateInfo.mInstallState, 2);
    }

    void progress()
    {
        LooseCard card(CameraCards::kVyra3, settings(CameraCards::kVyra3, "1900 V3.00"));
        // Built but not shown: the dialog starts no download unless it is shown, so only the
        // reports below move the bar.
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, QString());
        auto* bar = child<QProgressBar>(&dialog, "mFirmwareUpdateProgressBar");
        // Calls the slot by name through the meta-object; invokeMethod returns false if no slot
        // matches the name and arguments, which the checks below catch.
        auto report = [&dialog](qint64 received, qint64 total) {
            return QMetaObject::invokeMethod(&dialog, "updateDownloadProgress", Q_ARG(qint64, received),
                                             Q_ARG(qint64, total));
        };
        QVERIFY(report(1, 3));
        // 1 of 3 gives 33, the fraction's percent rounded down.
        QCOMPARE(bar->value(), 33);
        // Beyond 32 bits.
        QVERIFY(report(Q_INT64_C(3000000000), Q_INT64_C(4000000000)));
        QCOMPARE(bar->value(), 75);
        // A total of 0 or -1 means the size is unknown; the bar keeps its last value, 75.
        QVERIFY(report(10, 0));
        QCOMPARE(bar->value(), 75);
        QVERIFY(report(10, -1));
        QCOMPARE(bar->value(), 75);
    }

    void instructionsAddress_data()
    {
        // language is passed to the dialog, recordUrl is the record's instructions address, and
        // opened is the one URL the button must open.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("recordUrl");
        QTest::addColumn<QString>("opened");
        const QString help = QString::fromLatin1(kInstructionsUrl);
        const QString fallback = QString::fromLatin1(kDefaultInstructions);
        // "EN" and an empty language add no query; any other language is appended as given, case
        // and all.
        QTest::newRow("EN") << "EN" << help << help;
        QTest::newRow("no language") << "" << help << help;
        QTest::newRow("fr_ca") << "fr_ca" << help << help + QStringLiteral("?language=fr_ca");
        QTest::newRow("Fr_CA kept as given") << "Fr_CA" << help << help + QStringLiteral("?language=Fr_CA");
        // The default address is opened with no language query even when one is given.
        QTest::newRow("default never gets one") << "fr_ca" << "" << fallback;
        // A file URL is not a web page, so the default address is opened instead.
        QTest::newRow("not a web page") << "de" << "file:///etc/passwd" << fallback;
    }

    void instructionsAddress()
    {
        QFETCH(QString, language);
        QFETCH(QString, recordUrl);
        QFETCH(QString, opened);
        LooseCard card(CameraCards::kGps, settings(CameraCards::kGps, "GPS V1.00"));
        // GPS at "V1.00" reads 10000, so 10200 is newer; the record has no download address.
        card.camera->mUpdateInfo.mAvailableVersion = 10200;
        card.camera->mUpdateInfo.mInstructionsUrl = recordUrl;
        MwTest::UrlCatcher catcher;
        FirmwareUpdateDialog dialog(card.camera.get(), nullptr, language);
        // Before the final page the button does nothing.
        child<QPushButton>(&dialog, "mOpenInstructionsPushButton")->click();
        QCOMPARE(catcher.urls.size(), 0);
        // With no download address, Update goes straight to the final page, where the instructions
        // button works.
        child<QPushButton>(&dialog, "mFirmwareUpdateButton")->click();
        child<QPushButton>(&dialog, "mOpenInstructionsPushButton")->click();
        child<QPushButton>(&dialog, "mOpenInstructionsPushButton")->click();
        // Two clicks on the final page open the address exactly once.
        QCOMPARE(catcher.urls, (QList<QUrl>{QUrl(opened)}));
    }

private:
    static bool runQueue()
    {
        VUpdaterList* queue = VUpdaterList::getUpdaterList();
        // false when the list did not start, for example because it is already running.
        if (!queue->startUpdates())
            return false;
        // Waits until the whole queue has finished, up to 60000 ms; a timeout returns false.
        return QTest::qWaitFor([queue]() { return !queue->isRunning(); }, 60000);
    }

    // The template of the model with another firmware version (and name).
    static QByteArray settings(const Model& model, const QByteArray& version, const QByteArray& name = QByteArray())
    {
        // Copies the model's template settings with the "FW version:" line replaced; for example "
        // 1800 V1.00" for a Vyra2.
        QByteArray bytes = CameraCards::Volumes::withLine(CameraCards::Volumes::templateSettings(model), "FW version:", version);
        // Without a name, the template's camera name stays.
        if (!name.isEmpty())
            bytes = CameraCards::Volumes::withLine(bytes, "CAMERA NAME:", name);
        return bytes;
    }

    // Fills the camera's record as the updater does for an offered update.
    void offer(Camera* camera, const QString& file, const QString& md5)
    {
        CameraUpdateInformation& info = camera->mUpdateInfo;
        // The record's current version comes from the card's settings, and the offer is always 100
        // above it: 30000 becomes 30100.
        info.mCurrentFirmware = camera->firmwareVersionAsId(false);
        info.mAvailableVersion = info.mCurrentFirmware + 100;
        // An empty file name gives the bare /fw/ address, which no route serves; the failure test
        // clears it instead.
        info.mDownloadUrl = mServer.url(QStringLiteral("/fw/") + file);
        info.mMd5Hash = md5;
        // Every offer installs as FW.BIN, which the install and failure tests check on the card.
        info.mInstallName = QStringLiteral("FW.BIN");
        info.mInstructionsUrl = QString::fromLatin1(kInstructionsUrl);
        info.mReleaseDate = QStringLiteral("2014-02-03");
        info.mChanges = QStringList{QStringLiteral("Faster start")};
        info.mUpdateAvailable = true;
    }

    // The description the updater parses. Every key starts with a model's prefix, and release date
    // and changes are keyed by the version as well. The change list is comma-separated, so it
    // gives two changes.
    QByteArray fullDescription() const
    {
        const QByteArray base = mServer.url(QStringLiteral("/fw/")).toUtf8();
        // Sent upper-case while the updater's own digest is lower-case, so the updater's
        // comparison must accept both cases.
        const QByteArray md5 = mImageMd5.toUpper().toUtf8();
        return "TravlenVyra3_VersionId=30105\n"
               "TravlenVyra3_DownloadLocation=" + base + "\n"
               "TravlenVyra3_FileName=VYRA3.BIN\n"
               "TravlenVyra3_MD5Hash=" + md5 + "\n"
               "TravlenVyra3_InstallName=FW1900.BIN\n"
               "TravlenVyra3_InstructionsUrl=https://help.travlen.example/vyra3\n"
               "TravlenVyra3_30105ReleaseDate=2014-02-03\n"
               "TravlenVyra3_30105Changes=Faster start,Better GPS\n"
               "TravlenVyra2_VersionId=10700\n"
               "TravlenVyra2_DownloadLocation=" + base + "\n"
               "TravlenVyra2_FileName=VYRA2.BIN\n"
               "TravlenVyra2_MD5Hash=" + md5 + "\n"
               "TravlenVyra2_InstallName=FW1800.BIN\n"
               "TravlenGPSVersionId=10200\n"
               "TravlenGPSDownloadLocation=" + base + "\n"
               "TravlenGPSFileName=GPS.BIN\n"
               "TravlenGPSInstallName=FWGPS.BIN\n"
               "TravlenVizoVersionId=10000\n"
               "TravlenVizoDownloadLocation=" + base + "\n"
               "TravlenVizoFileName=VIZO.BIN\n"
               "TravlenVizoInstallName=FWVIZO.BIN\n"
               "Travlen720VersionId=20300\n"
               "Travlen720InstallName=FW720.BIN\n";
    }

    void setDescription(const QByteArray& text)
    {
        // Replaces the description route; the next run fetches whatever this set last.
        mServer.setRoute(QString::fromLatin1(kDescriptionPath), MwTest::HttpRoute::text(200, text));
    }

    // Shared by every test; offer() and fullDescription() build their addresses from it.
    MwTest::TestServer mServer;
    // Fake volumes known to the camera list; cleanup unmounts them after every test.
    CameraCards::Volumes mVolumes;
    // Holds the INI that points the updater at mServer; the TLS test points the updater elsewhere
    // for a while.
    QTemporaryDir mDataFolder;
    QByteArray mImage;
    // Lower-case hex of mImage, used by offer() and upper-cased by fullDescription().
    QString mImageMd5;
    // Owned by the test object through its parent; the run tests seed and read the update keys in
    // it.
    QSettings* mStore = nullptr;
    // Created once in initTestCase and kept for every test; other tests change its data folder and
    // must restore it.
    FirmwareUpdater* mUpdater = nullptr;
};

MW_UPDATE_TEST_MAIN(TestFirmwareUpdate)

#include "tst_firmwareupdate.moc"
