/*
 * Drives the application updater end to end against a loopback HTTP server that serves an update
 * description and an installer: the offer, the download with its digest and length checks, the
 * record of an installer waiting for the next start in a settings store and a breadcrumb file, the
 * restart and start-up installs, cancelling, and the unpacking rules of installer archives. Every
 * modal box goes through the responder set in initTestCase, which records its text in mAsked (and
 * in mUnderProgress when a progress dialog shows or is about to) and answers from mOfferAnswer and
 * mRestartAnswer; init resets these and disables every queued updater before each case. A case
 * builds an updater with makeUpdater over a fresh store from newStore, sets the server's routes
 * with offer or by hand, runs a check with runCheck, then compares the boxes, the requests, the
 * store keys and the files. expectWaiting gathers the checks for an installer that waits for the
 * next start.
 */
#include "ArchiveFixtures.h"
#include "HugeAnswers.h"
#include "UpdateTestMain.h"

#include <ApplicationUpdater.h>
#include <ApplicationWindow.h>
#include <DownloadManager.h>
#include <InstallerArchive.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <ProgramRun.h>
#include <UpdateTemporaryLocation.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VModule.h>
#include <VModuleManager.h>
#include <VUpdaterList.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <sys/stat.h>

using namespace ArchiveFixtures;

// Both types are used as columns of data-driven cases, which needs them declared as metatypes.
Q_DECLARE_METATYPE(ArchiveFixtures::Member)
Q_DECLARE_METATYPE(MwTest::HttpRoute)

namespace
{
// The title every box of the updater carries; downloadAndRestart compares the first box's title
// with it.
const char kTitle[] = "Travlen Mirrowscape";
const char kDescriptionPath[] = "/mirrowscape/updateInfo.xml";
// The box texts below are compared with what the updater shows character for character, double
// spaces after full stops included, so any change to a box must be made here too.
const char kOffer[] = "An update for Mirrowscape is available.  Do you want to download and install it?\n\n You will "
                      "be prompted again when the download is complete and ready to install.";
// Shown after an automatic check's download; kRequestedRestart after a check the user started.
const char kAutomaticRestart[] = "An automatic update has been downloaded and will be installed the next time "
                                 "Travlen Mirrowscape is started.  Do you want to restart now?";
const char kRequestedRestart[] = "The requested update has been downloaded and will be installed the next time "
                                 "Travlen Mirrowscape is started.  Do you want to restart now?";
const char kInstalling[] = "An update to Travlen Mirrowscape is available.  Mirrowscape will be started when the "
                           "update has been installed.";
const char kFailed[] = "Sorry.  The update check for Travlen Mirrowscape failed.  Please check the application "
                       "download page for the latest version.";
const char kLatest[] = "You have the latest version of Travlen Mirrowscape.  No update is available.";
const char kDownloadFailed[] = "Sorry.  The download of the update to Travlen Mirrowscape failed.";
const char kDigestFailed[] = "Sorry.  The downloaded update to Travlen Mirrowscape does not match its checksum.";
const char kCutShort[] = "Sorry.  The download of the update to Travlen Mirrowscape ended before it was complete.";
const char kCheckPage[] = "Please check the application download page for the latest version.";
const char kStillWaits[] = "An update downloaded earlier still waits and will be installed the next time Travlen "
                           "Mirrowscape is started.";
const char kNotInstalled[] = "Sorry.  The update to Travlen Mirrowscape could not be installed: ";
const char kOfferedAgain[] = "It will be offered again at the next check for updates.";
const char kInstalledNextStart[] = "It will be installed the next time Travlen Mirrowscape is started.";

// A failed download of the update: what failed, and whether an earlier one
// still waits.
QString downloadFailure(const char* what, bool waits)
{
    // For example kCutShort with waits false gives kCutShort, two spaces, then kCheckPage; with
    // waits true kStillWaits takes the place of kCheckPage.
    return QString::fromLatin1(what) + QStringLiteral("  ") + QString::fromLatin1(waits ? kStillWaits : kCheckPage);
}

// An update that could not be installed: why, and what becomes of it.
QString installFailure(const char* reason, bool waits)
{
    // For example the reason "the installer holds no program." with waits false ends in
    // kOfferedAgain; with waits true in kInstalledNextStart.
    return QString::fromLatin1(kNotInstalled) + QString::fromLatin1(reason) + QStringLiteral("  ")
           + QString::fromLatin1(waits ? kInstalledNextStart : kOfferedAgain);
}
// The only box a check from the menu shows while another check or download is running.
const char kInProgress[] = "An update check for Travlen Mirrowscape is currently in progress.";

// The installer program of the fixture archives: it leaves a marker beside
// its own folder.
const QByteArray kInstallerScript = "#!/bin/sh\necho installed > \"$(dirname \"$0\")/../installed.marker\"\n";

// Overwrites any file at path; false when it cannot be opened or fewer bytes than data's size are
// written.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The description holds version and the base address, then an osx package in every case, so each
// description names at least one package not for this platform. A second package is added only
// when platform is not empty, carrying a sha256 only when one is given: version 101,
// "linux-x86_64", "setup.bin" and an empty digest make the "no digest" row.
QByteArray description(int version, const QString& baseUrl, const QString& platform, const QString& fileName,
                       const QString& sha256)
{
    QString xml = QStringLiteral("<?xml version=\"1.0\"?>\n<updateInfo>\n <versionId>%1</versionId>\n <url>%2</url>\n"
                                 " <package><platform>osx</platform><filename>Mirrowscape-osx.tgz</filename></package>\n")
                      .arg(version)
                      .arg(baseUrl);
    if (!platform.isEmpty()) {
        xml += QStringLiteral(" <package><platform>%1</platform><filename>%2</filename>").arg(platform, fileName);
        if (!sha256.isEmpty())
            xml += QStringLiteral("<sha256>%1</sha256>").arg(sha256);
        xml += QStringLiteral("</package>\n");
    }
    // Encoded as UTF-8, as the server sends it.
    return (xml + QStringLiteral("</updateInfo>\n")).toUtf8();
}

QString sha256Of(const QByteArray& data)
{
    // Lower-case hex of the SHA-256, the form the descriptions carry and the store's
    // UpdateInstallerSha256 is compared with.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A good installer archive: the program, its helper and enough incompressible
// bytes to pass the size rule.
QByteArray installerArchive(const QString& scratch)
{
    // Written into the scratch folder and read back; an empty result on failure then fails the
    // size check in initTestCase.
    const QString path = scratch + QStringLiteral("/good.tgz");
    // bin/linux-x86_64, named like the platform of the description's package, is the script that
    // writes installed.marker; bin/installer only exits; 3000 bytes of noise keep the compressed
    // archive at least 1000 bytes long.
    if (!writeTgz(path, {folder(QStringLiteral("bin/")), file(QStringLiteral("bin/linux-x86_64"), kInstallerScript),
                         file(QStringLiteral("bin/installer"), "#!/bin/sh\nexit 0\n"),
                         file(QStringLiteral("share/payload.bin"), noise(3000))}))
        return QByteArray();
    return readAll(path);
}

// Whether a hidden progress dialog is due to show itself (Qt's dialog does
// after its minimum duration, by a timer of its own).
bool showsItselfSoon(const QProgressDialog* dialog)
{
    // Any active QTimer child of the dialog counts as its pending show.
    for (const QTimer* timer : dialog->findChildren<QTimer*>()) {
        if (timer->isActive())
            return true;
    }
    return false;
}

// A module of the program that notes whether it was closed for the quit,
// and refuses the quit when told to.
class QuitWatchingModule : public VModule
{
public:
    // The key under which restartWindow registers the module's factory and names it to the
    // application.
    static const char kModuleType[];
    using VModule::VModule;
    const char* type() const override { return kModuleType; }
    // Returns 1 when refuse is set, which the "refused" row of restartNow expects to keep the
    // program from quitting.
    int canShutdown() override { return refuse ? 1 : 0; }
    // Records the close instead of closing, so a case can tell whether the quit got as far as the
    // modules.
    void close() override { closed = true; }

    bool refuse = false;
    bool closed = false;
};
const char QuitWatchingModule::kModuleType[] = "QuitWatchingModule";

// The status column's value for an installer answer cut after 1200 bytes.
const int kCutAfter1200 = -1;

// An updater queued behind: its turn ends at once, without a request.
class NextUpdater : public VUpdater
{
public:
    using VUpdater::VUpdater;
    // Emits updateComplete(false) inside the call, so a queue run passes it without any request to
    // the server.
    void startUpdateAvailableCheck(bool) override { emit updateComplete(false); }
    void startUpdateDownload() override {}
    void startUpdateInstall() override {}
};
} // namespace

// The application updater against the loopback server: the offer, the
// installer download with its checks, the restart and start-up installs,
// cancelling, and the unpacking of installer archives.
class TestApplicationUpdater : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: settings are reset and pointed at the program folder before writeShared
    // reads the shared file afresh, and the installed update.ini says version 100, which the
    // default offers of 101 exceed.
    void initTestCase()
    {
        QVERIFY(mServer.start(600000));
        QVERIFY(mProgramDir.isValid() && mDataDir.isValid() && mScratch.isValid() && mOutside.isValid());
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        // Points the program's shared settings at the loopback server for every updater made from
        // now on.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\n"));
        // The update INI of mDataDir, the folder makeUpdater gives each updater: version 100 is
        // the installed version, so 101 is newer and 100 is the "same version" row.
        QVERIFY(writeFile(mDataDir.filePath(QStringLiteral("update.ini")), "[Update]\nversion_id=100\n"));
        mArchive = installerArchive(mScratch.path());
        // Below 1000 bytes a download counts as cut short (the 999 and 1000 byte rows), so the
        // good archive must reach that size.
        QVERIFY(mArchive.size() >= 1000);
        // The responder's return value is what the box's exec returns.
        VModalResponder::setResponder([this](const VModalResponder::Request& request) {
            // A box asked once the program has closed its modules to quit
            // is never seen: its exec returns at once.
            mAsked << (mQuitModule && mQuitModule->closed ? QStringLiteral("after the quit: ") : QString())
                          + request.text;
            // A progress dialog on screen, or about to show itself, over a box.
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* progress = qobject_cast<QProgressDialog*>(widget);
                // Both a visible dialog and a hidden one with a running timer count, since the
                // latter would appear over the box.
                if (progress && (progress->isVisible() || showsItselfSoon(progress)))
                    mUnderProgress << request.text;
            }
            mTitles << request.title;
            // Offers are answered from mOfferAnswer, both restart questions from mRestartAnswer,
            // every other box with Ok.
            if (request.text == QLatin1String(kOffer))
                return int(mOfferAnswer);
            if (request.text.endsWith(QLatin1String("Do you want to restart now?")))
                return int(mRestartAnswer);
            return int(QMessageBox::Ok);
        });
    }

    // Removes the responder so boxes after the last case are no longer answered by this object.
    void cleanupTestCase() { VModalResponder::clearResponder(); }

    // Runs before each case and each data row: requests and routes are cleared so requestCount
    // counts this case only.
    void init()
    {
        mServer.clearRequests();
        mServer.clearRoutes();
        mAsked.clear();
        mTitles.clear();
        mUnderProgress.clear();
        mOfferAnswer = QMessageBox::Yes;
        mRestartAnswer = QMessageBox::No;
        // Every updater a case queued is disabled, so a later queue run takes part only in those
        // queueWithNext enables again.
        for (VUpdater* updater : VUpdaterList::getUpdaterList()->updaters())
            updater->mEnabled = false;
        // The module lives across rows of restartNow, so its closed mark is reset.
        if (mQuitModule)
            mQuitModule->closed = false;
    }

    // Offered, downloaded with progress, recorded; "restart now" ends the
    // queue run and asks for the restart, whose install runs the program.
    void downloadAndRestart()
    {
        ApplicationUpdater* updater = makeUpdater(newStore());
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive);
        mRestartAnswer = QMessageBox::Yes;
        // Both spies exist before the check starts, so no emission is missed.
        QSignalSpy restart(updater, &VUpdater::restartAppForUpdate);
        QSignalSpy complete(updater, &VUpdater::updateComplete);
        updater->startUpdateAvailableCheck(true);
        // Twenty seconds bound every wait for the updater, the server and the installer in this
        // file.
        QTRY_VERIFY_WITH_TIMEOUT(complete.count() == 1, 20000);
        // An automatic check answered Yes at the restart ends with true, unlike runCheck, which
        // expects false.
        QCOMPARE(complete.first().at(0).toBool(), true);
        QCOMPARE(restart.count(), 1);
        // The check was automatic, so the restart box is kAutomaticRestart.
        QCOMPARE(mAsked, (QStringList{kOffer, kAutomaticRestart}));
        QCOMPARE(mTitles.first(), QString::fromLatin1(kTitle));

        // The download keeps the file name the description gave.
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        QSettings* store = updater->settings();
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), true);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), installer);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerSha256")).toString(), sha256Of(mArchive));
        // The breadcrumb file holds exactly the installer's path, with no line end.
        QCOMPARE(readAll(updater->breadcrumbPath()), installer.toUtf8());
        QCOMPARE(updater->updaterDownloadPath(), UpdateTemporaryLocation::subFolder(QStringLiteral("/Travlen/Update")));
        QVERIFY(updater->progressDialog());
        // The progress counts bytes: its maximum is the archive's size, reached at the end, after
        // which the dialog is hidden.
        QCOMPARE(updater->progressDialog()->maximum(), mArchive.size());
        QCOMPARE(updater->progressDialog()->value(), mArchive.size());
        QVERIFY(!updater->progressDialog()->isVisible());
        // Two requests: the description, then the installer under the description's base address.
        QCOMPARE(mServer.requestCount(), 2);
        QCOMPARE(mServer.requests().at(1).path, QByteArray("/downloads/Mirrowscape-3.7.tgz"));

        // What the main window does once the program may quit.
        mAsked.clear();
        // Shows kInstalling, then unpacks the archive into a folder named like it without ".tgz"
        // and starts the program inside.
        updater->notifyUserAndStartUpdateInstall();
        QCOMPARE(mAsked, QStringList{kInstalling});
        QVERIFY(updater->installerStarted());
        const QString target = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7");
        // The installer runs as its own process, so its marker, written one folder above bin, is
        // waited for.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target + QStringLiteral("/installed.marker")), 20000);
        // The execute bit of the archive's helper survives the unpacking.
        QVERIFY(QFileInfo(target + QStringLiteral("/bin/installer")).isExecutable());
        // The restart path clears only the flag.
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), installer);
    }

    void waitingInstallerRunsAtNextStart_data()
    {
        // With the build's version id b, the rows offer b+1, b and 101; the last is below b
        // because the case checks b > 101.
        QTest::addColumn<int>("offset");  // the installer's version id less the build's
        QTest::addColumn<bool>("runs");
        QTest::newRow("newer than the build") << 1 << true;
        // Installed another way meanwhile: running it would be a downgrade.
        QTest::newRow("same as the build") << 0 << false;
        QTest::newRow("older than the build") << -1 << false;
    }

    // Answering No leaves the installer waiting; the next start of the
    // program installs it and ends before its event loop, when it is newer
    // than the program. One that is not is dropped with its record, never
    // run, and the program starts as usual.
    void waitingInstallerRunsAtNextStart()
    {
        QFETCH(int, offset);
        QFETCH(bool, runs);
        // The built program is started for real, so the variable must name an executable; the case
        // fails otherwise.
        const QString answering = qEnvironmentVariable("MW_ANSWERING_PROGRAM");
        QVERIFY2(QFileInfo(answering).isExecutable(), "MW_ANSWERING_PROGRAM is not set");
        // The version id of the build, from the update INI the program reads.
        const QSettings built(QFileInfo(answering).absolutePath() + QStringLiteral("/../share/mirrowscape/update.ini"),
                              QSettings::IniFormat);
        // Read from the update INI in the share folder beside the program's own folder, as the
        // program reads it.
        const int buildVersion = built.value(QStringLiteral("Update/version_id")).toInt();
        // Needed for the "older" row, whose offer of 101 must be below the build.
        QVERIFY(buildVersion > 101);
        ProgramAccount account;
        QVERIFY(account.isValid());
        const QByteArray cache = qgetenv("XDG_CACHE_HOME");
        // The cache location is pointed into the account only while the updater is made, so its
        // download folder lies where the started program looks; the earlier value is put back at
        // once.
        qputenv("XDG_CACHE_HOME", QFile::encodeName(account.path(QStringLiteral("cache"))));
        auto* store = new QSettings(account.programStorePath(), QSettings::IniFormat, this);
        ApplicationUpdater* updater = makeUpdater(store);
        qputenv("XDG_CACHE_HOME", cache);
        // Confirms the download folder was taken from the account's cache.
        QVERIFY(updater->updaterDownloadPath().startsWith(account.path(QStringLiteral("cache/"))));

        // offset 1 and 0 offer the build's version plus offset; -1 offers 101.
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive, offset < 0 ? 101 : buildVersion + offset);
        QSignalSpy restart(updater, &VUpdater::restartAppForUpdate);
        // An automatic check, answered No at the restart (init's default), leaves the installer
        // waiting.
        runCheck(updater, true);
        QCOMPARE(restart.count(), 0);
        QCOMPARE(mAsked, (QStringList{kOffer, kAutomaticRestart}));
        // Written to the file before the program is started, since it reads the record from there.
        store->sync();
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        QVERIFY(QFileInfo::exists(installer));

        // The program runs in the account with a session named, so its exit code tells whether the
        // session ran.
        const ProgramRun run = ProgramRun::run(answering, account, {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, run.output.constData());
        // The installer takes over before the session: a start that named a
        // session tells its caller that the session did not run.
        QCOMPARE(run.exitCode, runs ? 1 : 0);
        const QString target = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7");
        if (runs) {
            // The installer's start and its kInstalling box are logged before the session's
            // failure.
            QVERIFY2(run.output.contains("was not run: a waiting update installer was started."),
                     run.output.constData());
            QVERIFY2(run.output.contains("ApplicationUpdater - app update found."), run.output.constData());
            QVERIFY(run.output.contains(QByteArray("Modal box answered: QMessageBox | Travlen Mirrowscape | ") + kInstalling));
            // Neither the main window nor the updaters are set up once the installer has started.
            QVERIFY(!run.output.contains("Main window built"));
            QVERIFY(!run.output.contains("Updater added:"));
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target + QStringLiteral("/installed.marker")), 20000);
        } else {
            // An installer that is not newer is dropped: no box, no unpacked folder, no file and
            // no version or digest in the record.
            QVERIFY2(run.output.contains("ApplicationUpdater - no app update found."), run.output.constData());
            QVERIFY(!run.output.contains(kInstalling));
            QVERIFY(!QFileInfo::exists(target));
            QVERIFY(!QFileInfo::exists(installer));
            QVERIFY(!account.programValue(QStringLiteral("update/UpdateInstallerVersionId")).isValid());
            QVERIFY(!account.programValue(QStringLiteral("update/UpdateInstallerSha256")).isValid());
        }
        // In both cases the record and the breadcrumb are cleared.
        QCOMPARE(account.programValue(QStringLiteral("update/UpdateAvailable")).toBool(), false);
        QCOMPARE(account.programValue(QStringLiteral("update/UpdateInstallerPath")).toString(), QString());
        QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
    }

    void restartNow_data()
    {
        QTest::addColumn<QString>("setup");
        // The rows differ in the archive served and in whether the watching module refuses the
        // quit.
        QTest::newRow("installer without its program") << "no program";
        QTest::newRow("installer whose program cannot start") << "cannot start";
        QTest::newRow("working installer") << "working";
        QTest::newRow("quit refused by a module") << "refused";
    }

    // "Restart now" in the main window: the install is prepared, with its
    // boxes seen, before the program goes. An installer that cannot be
    // installed, or whose program does not start, is reported, the program
    // runs on (nothing closed, later starts still handed over to it), and
    // the next start offers the update again, as the box said; one the
    // program may not quit for waits for the next start, and the user is
    // told so.
    void restartNow()
    {
        QFETCH(QString, setup);
        // The window is made once and kept across rows, since the application is initialised with
        // it only once.
        ApplicationWindow* window = restartWindow();
        QVERIFY(window && mQuitModule);
        mQuitModule->closed = false;
        // The module refuses the quit only in the "refused" row.
        mQuitModule->refuse = setup == QLatin1String("refused");
        // The end of an earlier event loop of the test counts as a quit.
        app->setQuitting(false);

        ApplicationUpdater* updater = makeUpdater(newStore());
        QByteArray archive = mArchive;
        if (setup == QLatin1String("no program")) {
            // An archive lacking bin/linux-x86_64, the program the install would start.
            QVERIFY(writeTgz(mScratch.filePath(QStringLiteral("no-program.tgz")),
                             {folder(QStringLiteral("bin/")), file(QStringLiteral("bin/installer"), "#!/bin/sh\n"),
                              file(QStringLiteral("share/payload.bin"), noise(3000))}));
            archive = readAll(mScratch.filePath(QStringLiteral("no-program.tgz")));
        } else if (setup == QLatin1String("cannot start")) {
            // Its program is made executable but is nothing the system runs.
            QVERIFY(writeTgz(mScratch.filePath(QStringLiteral("not-a-program.tgz")),
                             {folder(QStringLiteral("bin/")), file(QStringLiteral("bin/linux-x86_64"), noise(2000, 7)),
                              file(QStringLiteral("bin/installer"), "#!/bin/sh\n"),
                              file(QStringLiteral("share/payload.bin"), noise(3000))}));
            archive = readAll(mScratch.filePath(QStringLiteral("not-a-program.tgz")));
        }
        // Stays true if the lambda never runs, which only happens when the loop ends by the bound.
        bool quittingAfterRestart = true;
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), archive);
        mRestartAnswer = QMessageBox::Yes;
        // The check, the download and the restart run in the program's event
        // loop, the restart through the queued connection the window makes
        // when it is set up; the loop is left once the restart was handled.
        {
            // Kept so it can be cut after the loop, leaving later rows with only the window's own
            // wiring.
            const QMetaObject::Connection wired = connect(updater, &VUpdater::restartAppForUpdate, window,
                                                          &ApplicationWindow::restartAppForUpdate, Qt::QueuedConnection);
            // Destroyed at the end of the block, which cuts the lambda's and the bound's
            // connections with it.
            QObject scene;
            // After the window's handling: whether the program went on to quit.
            connect(updater, &VUpdater::restartAppForUpdate, &scene,
                    [&quittingAfterRestart]() {
                        quittingAfterRestart = app->isQuitting();
                        QCoreApplication::exit(0);
                    },
                    Qt::QueuedConnection);
            // A loop that runs 30 seconds is left with 1, which fails the comparison below.
            QTimer bound;
            bound.setSingleShot(true);
            connect(&bound, &QTimer::timeout, &scene, []() { QCoreApplication::exit(1); });
            bound.start(30000);
            // Started once the loop runs; false makes it a check the user asked for, so the
            // restart box is kRequestedRestart.
            QTimer::singleShot(0, &scene, [updater]() { updater->startUpdateAvailableCheck(false); });
            const int ended = QCoreApplication::exec();
            disconnect(wired);
            QCOMPARE(ended, 0);
        }
        // The first two boxes are the same in every row; the rest is compared per row.
        QCOMPARE(mAsked.mid(0, 2), (QStringList{kOffer, kRequestedRestart}));
        mAsked = mAsked.mid(2);

        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        const QString marker = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7/installed.marker");
        QSettings* store = updater->settings();
        // An install that fails drops the installer file and the folder it was unpacked into (the
        // path less ".tgz"), clears the record and does not quit, so the next check offers the
        // update again.
        if (setup == QLatin1String("no program") || setup == QLatin1String("cannot start")) {
            QCOMPARE(mAsked, (QStringList{kInstalling, installFailure(setup == QLatin1String("no program")
                                                                           ? "the installer holds no program."
                                                                           : "the installer program cannot be started.",
                                                                       false)}));
            QVERIFY(!mQuitModule->closed);
            QVERIFY(!quittingAfterRestart);
            QVERIFY(!updater->installerStarted());
            QVERIFY(!QFileInfo::exists(installer));
            QVERIFY(!QFileInfo::exists(installer.chopped(4)));
            QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
            QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
        } else if (setup == QLatin1String("working")) {
            // The working installer shows only kInstalling, closes the module, quits and writes
            // its marker.
            QCOMPARE(mAsked, QStringList{kInstalling});
            QVERIFY(mQuitModule->closed);
            QVERIFY(quittingAfterRestart);
            QVERIFY(updater->installerStarted());
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
            QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        } else {
            // The user hears that the update was not installed and waits.
            QCOMPARE(mAsked, (QStringList{kInstalling, installFailure("Travlen Mirrowscape did not quit.", true)}));
            QVERIFY(!mQuitModule->closed);
            QVERIFY(!quittingAfterRestart);
            QVERIFY(!updater->installerStarted());
            QVERIFY(!QFileInfo::exists(marker));
            // The quit was refused after the install was prepared, so the installer stays as it
            // was recorded.
            expectWaiting(updater, installer, archive);
        }
        // After the working installer there is no waiting update for a next start to deal with.
        if (setup == QLatin1String("working"))
            return;

        // The next start: the waiting update is installed, or the one that
        // failed is offered again.
        store->sync();
        // A new updater over the same store file, its update folder kept, stands for the next run
        // of the program.
        updater = makeUpdater(new QSettings(store->fileName(), QSettings::IniFormat, this), false);
        mAsked.clear();
        // Declining the offer leaves kOffer as the only box when the update is offered again.
        mOfferAnswer = QMessageBox::No;
        if (setup == QLatin1String("refused")) {
            // True when the start-up check starts an installer; kInstalling is then the only box.
            QVERIFY(ApplicationUpdater::startupCheckForUpdates(false));
            QCOMPARE(mAsked, QStringList{kInstalling});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
        } else {
            // Nothing waits, so the start-up check starts nothing and the following automatic
            // check offers the update again.
            QVERIFY(!ApplicationUpdater::startupCheckForUpdates(false));
            runCheck(updater, true);
            QCOMPARE(mAsked, QStringList{kOffer});
        }
    }

    void checkOutcomes_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<int>("status");
        // "wrong" is the digest of other bytes; "none" leaves the description without one.
        QTest::addColumn<QString>("digest");  // "right", "wrong" or "none"
        QTest::addColumn<bool>("requested");  // the installer was asked for
        // Whether the store and breadcrumb end up naming the downloaded installer.
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<QStringList>("asked");

        // 1500 bytes, over the 1000-byte minimum, so only the row's other fields decide the
        // outcome.
        const QByteArray big = noise(1500, 1);
        // Version 100 equals the installed one: nothing is offered and only the description is
        // fetched.
        QTest::newRow("same version") << 100 << "linux-x86_64" << big << 200 << "right" << false << false
                                      << QStringList{kLatest};
        // An empty platform leaves only the osx package, so the offer is accepted but nothing for
        // this platform can be fetched and the check fails.
        QTest::newRow("only an osx entry") << 101 << "" << big << 200 << "right" << false << false
                                           << QStringList{kOffer, kFailed};
        QTest::newRow("osx as this platform") << 101 << "osx" << big << 200 << "right" << false << false
                                              << QStringList{kOffer, kFailed};
        // Without a digest the installer is never asked for, though the offer was accepted.
        QTest::newRow("no digest") << 101 << "linux-x86_64" << big << 200 << "none" << false << false
                                   << QStringList{kOffer, kFailed};
        // The installer is fetched, then refused because its bytes do not match.
        QTest::newRow("wrong digest") << 101 << "linux-x86_64" << big << 200 << "wrong" << true << false
                                      << QStringList{kOffer, downloadFailure(kDigestFailed, false)};
        // 999 against 1000 bytes: the first is reported cut short, the second is kept and
        // recorded.
        QTest::newRow("999 bytes") << 101 << "linux-x86_64" << noise(999, 2) << 200 << "right" << true << false
                                   << QStringList{kOffer, downloadFailure(kCutShort, false)};
        QTest::newRow("1000 bytes") << 101 << "linux-x86_64" << noise(1000, 3) << 200 << "right" << true << true
                                    << QStringList{kOffer, kRequestedRestart};
        // An error status is a failed download, not a short one.
        QTest::newRow("404 page") << 101 << "linux-x86_64" << big << 404 << "right" << true << false
                                  << QStringList{kOffer, downloadFailure(kDownloadFailed, false)};
        // The connection closes after 1200 bytes of the answer: its head and
        // more than 1000 bytes of the body, less than the announced length.
        QTest::newRow("cut short") << 101 << "linux-x86_64" << big << kCutAfter1200 << "right" << true << false
                                   << QStringList{kOffer, downloadFailure(kCutShort, false)};
    }

    // An installer download refused at its head (an announced length
    // beyond the bound, an encoded answer): the failure is told with no
    // progress dialog over the box, nor one that comes back over it later.
    void installerRefusedAtItsHeadClosesTheProgress_data()
    {
        QTest::addColumn<MwTest::HttpRoute>("answer");
        QTest::addColumn<QString>("told");
        // One byte past DownloadManager::kInstallerMaxBytes, announced in the head.
        QTest::newRow("huge length") << MwTest::HttpRoute::generated(200, DownloadManager::kInstallerMaxBytes + 1)
                                     << downloadFailure(kDownloadFailed, false);
        // A gzip-encoded answer, refused at its head though its body is small.
        QTest::newRow("encoded") << MwTest::HttpRoute::encoded(200, noise(1500, 4), MwTest::Coding::Gzip)
                                 << downloadFailure(kDownloadFailed, false);
    }
    void installerRefusedAtItsHeadClosesTheProgress()
    {
        QFETCH(MwTest::HttpRoute, answer);
        QFETCH(QString, told);
        ApplicationUpdater* updater = makeUpdater(newStore());
        offer(QStringLiteral("refused.tgz"), mArchive);
        // Set after offer, so this route replaces the good installer offer gave for the same path.
        mServer.setRoute(QStringLiteral("/downloads/refused.tgz"), answer);
        runCheck(updater, false);
        // The failure box follows the offer with no box in between.
        QCOMPARE(mAsked, (QStringList{kOffer, told}));
        QCOMPARE(mUnderProgress, QStringList());
        QVERIFY(updater->progressDialog());
        QVERIFY(!updater->progressDialog()->isVisible());
        // The dialog is hidden and no timer is left to show it again.
        QVERIFY(!showsItselfSoon(updater->progressDialog()));
    }

    // The update offered by the check at the start and accepted: a download
    // that then fails is told as after a check from the menu. Declined,
    // nothing is downloaded and nothing more is said.
    void startupOfferAcceptedTellsAFailedDownload_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("offerAnswer");
        QTest::addColumn<QStringList>("asked");
        // Each failure row accepts an offer of 4000 noise bytes, so the download always goes past
        // 1000 bytes before it fails.
        QTest::newRow("server gone mid-body") << "cut" << int(QMessageBox::Yes)
                                              << QStringList{kOffer, downloadFailure(kCutShort, false)};
        QTest::newRow("wrong length") << "short" << int(QMessageBox::Yes)
                                      << QStringList{kOffer, downloadFailure(kCutShort, false)};
        QTest::newRow("wrong checksum") << "digest" << int(QMessageBox::Yes)
                                        << QStringList{kOffer, downloadFailure(kDigestFailed, false)};
        QTest::newRow("error page") << "404" << int(QMessageBox::Yes)
                                    << QStringList{kOffer, downloadFailure(kDownloadFailed, false)};
        // Declined: the 404 route is never reached, since nothing is fetched.
        QTest::newRow("declined") << "404" << int(QMessageBox::No) << QStringList{kOffer};
    }

    void startupOfferAcceptedTellsAFailedDownload()
    {
        QFETCH(QString, failure);
        QFETCH(int, offerAnswer);
        QFETCH(QStringList, asked);
        ApplicationUpdater* updater = makeUpdater(newStore());
        const QByteArray installer = noise(4000, 11);
        offer(QStringLiteral("Mirrowscape-3.9.tgz"), installer);
        // The good answer is replaced by the row's failure; the "cut" row keeps it and closes the
        // connection after 2000 bytes.
        MwTest::HttpRoute route = MwTest::HttpRoute::text(200, installer, "application/gzip");
        if (failure == QLatin1String("404"))
            route = MwTest::HttpRoute::text(404, "not here");
        else if (failure == QLatin1String("digest"))
            route = MwTest::HttpRoute::text(200, noise(4000, 12), "application/gzip");
        else if (failure == QLatin1String("short"))
            route = MwTest::HttpRoute::text(200, installer.left(999), "application/gzip");
        else
            route.closeAfterBytes = 2000;
        mServer.setRoute(QStringLiteral("/downloads/Mirrowscape-3.9.tgz"), route);
        mOfferAnswer = QMessageBox::StandardButton(offerAnswer);
        runCheck(updater, true);
        QCOMPARE(mAsked, asked);
        QCOMPARE(mUnderProgress, QStringList());
        // A declined offer fetches only the description.
        QCOMPARE(mServer.requestCount(), offerAnswer == QMessageBox::Yes ? 2 : 1);
        // Whatever arrived of the failed download is removed.
        QVERIFY(!QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.9.tgz")));
        QCOMPARE(updater->settings()->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        // The updater is back at rest after each outcome.
        QCOMPARE(updater->updateState(), int(VUpdater::UpdateStateIdle));
    }

    // A check the user asked for, answered No at "restart now".
    void checkOutcomes()
    {
        QFETCH(int, version);
        QFETCH(QString, platform);
        QFETCH(QByteArray, payload);
        QFETCH(int, status);
        QFETCH(QString, digest);
        QFETCH(bool, requested);
        QFETCH(bool, recorded);
        QFETCH(QStringList, asked);

        ApplicationUpdater* updater = makeUpdater(newStore());
        // "wrong" hashes payload with an "x" appended, so it never matches the bytes served.
        const QString sha = digest == QLatin1String("right") ? sha256Of(payload)
                            : digest == QLatin1String("wrong") ? sha256Of(payload + "x")
                                                                : QString();
        mServer.setRoute(QString::fromLatin1(kDescriptionPath),
                         MwTest::HttpRoute::text(200, description(version, mServer.url(QStringLiteral("/downloads/")),
                                                                  platform, QStringLiteral("setup.bin"), sha)));
        // The cut row is served with status 200 and closed after 1200 bytes; the others with their
        // own status.
        MwTest::HttpRoute installer = MwTest::HttpRoute::text(status == kCutAfter1200 ? 200 : status, payload,
                                                              "application/octet-stream");
        if (status == kCutAfter1200)
            installer.closeAfterBytes = 1200;
        mServer.setRoute(QStringLiteral("/downloads/setup.bin"), installer);
        runCheck(updater, false);
        QCOMPARE(mAsked, asked);
        QCOMPARE(mUnderProgress, QStringList());
        // The description is fetched in every row; the installer only where the row says so.
        QCOMPARE(mServer.requestCount(), requested ? 2 : 1);
        QCOMPARE(mServer.requests().first().path, QByteArray(kDescriptionPath));

        QSettings* store = updater->settings();
        // Every row's description names "setup.bin", so the file's place is the same for all rows.
        const QString downloaded = updater->updaterDownloadPath() + QStringLiteral("/setup.bin");
        // Only the "1000 bytes" row leaves a record, a breadcrumb and the file.
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), recorded);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), recorded ? downloaded : QString());
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerSha256")).toString(), recorded ? sha : QString());
        QCOMPARE(QFileInfo::exists(updater->breadcrumbPath()), recorded);
        QCOMPARE(QFileInfo::exists(downloaded), recorded);
        QCOMPARE(updater->updateState(), int(VUpdater::UpdateStateIdle));
    }

    // Cancel during the download: nothing recorded, the queue goes on; a
    // check from the menu meanwhile only says one is running; the next
    // download clears the cancellation.
    void cancelDuringDownload()
    {
        ApplicationUpdater* updater = makeUpdater(newStore());
        // The updater and the NextUpdater are both enabled and queued, the updater first.
        NextUpdater* next = queueWithNext(updater);
        VUpdaterList* queue = VUpdaterList::getUpdaterList();
        QSignalSpy nextDone(next, &VUpdater::updateComplete);

        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, mArchive, "application/gzip");
        // The delay keeps the transfer running while Cancel is found and clicked.
        slow.delayMs = 5000;
        offer(QStringLiteral("slow.tgz"), mArchive);
        mServer.setRoute(QStringLiteral("/downloads/slow.tgz"), slow);
        // True when the queue run begins; it reaches this updater's check first.
        QVERIFY(queue->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(updater->progressDialog() && updater->progressDialog()->isVisible(), 20000);
        // Two requests mean the installer has been asked for.
        QVERIFY(mServer.waitForRequests(2, 20000));
        QCOMPARE(updater->updateState(), int(VUpdater::UpdateStateUpdating));

        // A menu check during the download shows only kInProgress and makes no request.
        ApplicationUpdater::userCheckForUpdates();
        QCOMPARE(mAsked.last(), QString::fromLatin1(kInProgress));
        QCOMPARE(mServer.requestCount(), 2);

        // The progress dialog's only button, checked to be Cancel before it is clicked.
        QPushButton* cancel = updater->progressDialog()->findChild<QPushButton*>();
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        cancel->click();
        // The queue ends only after the updater behind has had its turn.
        QTRY_VERIFY_WITH_TIMEOUT(!queue->isRunning(), 20000);
        QCOMPARE(nextDone.count(), 1);
        QVERIFY(!updater->progressDialog()->isVisible());
        QSettings* store = updater->settings();
        // The cancel is recorded as UpdateCanceled; nothing of the installer is.
        QCOMPARE(store->value(QStringLiteral("UpdateCanceled")).toBool(), true);
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
        QVERIFY(!store->contains(QStringLiteral("UpdateInstallerSha256")));
        QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
        QVERIFY(!QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/slow.tgz")));
        // Disabled again, as init does, so a later queue run skips them.
        updater->mEnabled = false;
        next->mEnabled = false;

        // The next download clears the cancellation.
        mServer.setRoute(QStringLiteral("/downloads/slow.tgz"), MwTest::HttpRoute::text(200, mArchive, "application/gzip"));
        mAsked.clear();
        runCheck(updater, false);
        QCOMPARE(mAsked, (QStringList{kOffer, kRequestedRestart}));
        // A completed download resets UpdateCanceled to false.
        QCOMPARE(store->value(QStringLiteral("UpdateCanceled")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), true);
    }

    // A description whose installer address is a local file: nothing is
    // fetched from it and nothing is recorded.
    void localInstallerAddressRefused()
    {
        ApplicationUpdater* updater = makeUpdater(newStore());
        QVERIFY(writeFile(mOutside.filePath(QStringLiteral("local.tgz")), mArchive));
        // The base address is a file: URL to mOutside and the digest matches, so only the kind of
        // address keeps the file from being fetched.
        mServer.setRoute(QString::fromLatin1(kDescriptionPath),
                         MwTest::HttpRoute::text(200, description(101, QUrl::fromLocalFile(mOutside.path()).toString()
                                                                           + QLatin1Char('/'),
                                                                  QStringLiteral("linux-x86_64"),
                                                                  QStringLiteral("local.tgz"), sha256Of(mArchive))));
        runCheck(updater, false);
        QCOMPARE(mAsked, (QStringList{kOffer, downloadFailure(kDownloadFailed, false)}));
        // Only the description was fetched from the server.
        QCOMPARE(mServer.requestCount(), 1);
        QSettings* store = updater->settings();
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
        QVERIFY(!QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/local.tgz")));
        QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
    }

    // A download the user started from the menu keeps running through a
    // queue run (a camera connected meanwhile): the queue passes the
    // updater, a second menu check only says a check runs and leaves the
    // download's file alone, and Cancel still stops the transfer with
    // nothing recorded.
    void userDownloadSurvivesAQueueRun()
    {
        ApplicationUpdater* updater = makeUpdater(newStore());
        NextUpdater* next = queueWithNext(updater);
        VUpdaterList* queue = VUpdaterList::getUpdaterList();
        QSignalSpy nextDone(next, &VUpdater::updateComplete);
        QSignalSpy restart(updater, &VUpdater::restartAppForUpdate);

        MwTest::HttpRoute slow = MwTest::HttpRoute::text(200, mArchive, "application/gzip");
        slow.delayMs = 5000;
        offer(QStringLiteral("slow.tgz"), mArchive);
        mServer.setRoute(QStringLiteral("/downloads/slow.tgz"), slow);
        // A check the user asked for starts the download outside any queue run.
        updater->startUpdateAvailableCheck(false);
        QTRY_VERIFY_WITH_TIMEOUT(updater->progressDialog() && updater->progressDialog()->isVisible(), 20000);
        QVERIFY(mServer.waitForRequests(2, 20000));
        const QString downloading = updater->updaterDownloadPath() + QStringLiteral("/slow.tgz");
        // The file exists under its final name while the transfer runs.
        QVERIFY(QFileInfo::exists(downloading));

        // A queue run started while the download goes on passes the updater by.
        QVERIFY(queue->startUpdates());
        QTRY_VERIFY_WITH_TIMEOUT(!queue->isRunning(), 20000);
        QCOMPARE(nextDone.count(), 1);
        // The updater is still downloading after the queue has ended.
        QCOMPARE(updater->updateState(), int(VUpdater::UpdateStateUpdating));
        QVERIFY(updater->progressDialog()->isVisible());

        ApplicationUpdater::userCheckForUpdates();
        QCOMPARE(mAsked, (QStringList{kOffer, kInProgress}));
        QCOMPARE(mServer.requestCount(), 2);
        QVERIFY(QFileInfo::exists(downloading));

        // The QPointer turns null once the download manager is deleted.
        QPointer<DownloadManager> transfer = updater->downloadManager();
        QVERIFY(transfer->isDownloading());
        QPushButton* cancel = updater->progressDialog()->findChild<QPushButton*>();
        QVERIFY(cancel);
        cancel->click();
        // Cancel takes effect at once: the updater is at rest right after the click.
        QCOMPARE(updater->updateState(), int(VUpdater::UpdateStateIdle));
        QVERIFY(!updater->progressDialog()->isVisible());
        // The transfer went with its manager.
        QTRY_VERIFY_WITH_TIMEOUT(transfer.isNull(), 20000);
        // Whatever download manager the updater holds now is not downloading.
        QVERIFY(!updater->downloadManager()->isDownloading());
        // A cancelled download never asks for the restart.
        QCOMPARE(restart.count(), 0);
        QCOMPARE(mAsked, (QStringList{kOffer, kInProgress}));
        QSettings* store = updater->settings();
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
        QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
        QVERIFY(!QFileInfo::exists(downloading));
        updater->mEnabled = false;
        next->mEnabled = false;
    }

    void waitingInstallerSurvivesAnotherCheck_data()
    {
        QTest::addColumn<bool>("versionRecorded");
        QTest::newRow("version recorded") << true;
        // A record an earlier release left: the digest tells the installer.
        QTest::newRow("record without a version") << false;
    }

    // An installer that waits for the next start survives later checks: its
    // version is not offered again (a user check asks only whether to
    // restart now) and it is installed at that start.
    void waitingInstallerSurvivesAnotherCheck()
    {
        QFETCH(bool, versionRecorded);
        ApplicationUpdater* updater = makeUpdater(newStore());
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive);
        runCheck(updater, false);
        QCOMPARE(mAsked, (QStringList{kOffer, kRequestedRestart}));
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        QVERIFY(QFileInfo::exists(installer));
        // The first download records version 101 with its installer.
        QCOMPARE(updater->settings()->value(QStringLiteral("UpdateInstallerVersionId")).toInt(), 101);
        if (!versionRecorded)
            updater->settings()->remove(QStringLiteral("UpdateInstallerVersionId"));

        // The user checks again: the same version is not offered again.
        mAsked.clear();
        runCheck(updater, false);
        // A second menu check finds the version already waiting: it skips the offer and the
        // download and asks only about the restart.
        QCOMPARE(mAsked, QStringList{kRequestedRestart});
        // Three requests in all: description and installer of the first check, the description of
        // the second.
        QCOMPARE(mServer.requestCount(), 3);
        QCOMPARE(mServer.requests().last().path, QByteArray(kDescriptionPath));
        expectWaiting(updater, installer, mArchive);
        // Nothing else of the earlier check stays.
        QCOMPARE(QDir(updater->updaterDownloadPath()).entryList(QDir::Files),
                 (QStringList{QString::fromLatin1(ApplicationUpdater::kBreadcrumbFileName),
                              QStringLiteral("Mirrowscape-3.7.tgz"), QStringLiteral("updateInfo.xml")}));

        // The automatic check of a later run ends its turn without a word.
        updater->settings()->sync();
        // A new updater over the same store file, with the update folder kept, as the next run of
        // the program.
        updater = makeUpdater(new QSettings(updater->settings()->fileName(), QSettings::IniFormat, this), false);
        mAsked.clear();
        QSignalSpy restart(updater, &VUpdater::restartAppForUpdate);
        runCheck(updater, true);
        QCOMPARE(mAsked, QStringList());
        QCOMPARE(restart.count(), 0);
        // The automatic check still fetches the description, the fourth request, but says nothing.
        QCOMPARE(mServer.requestCount(), 4);
        expectWaiting(updater, installer, mArchive);

        // The next start installs it.
        QVERIFY(ApplicationUpdater::startupCheckForUpdates(false));
        QCOMPARE(mAsked, QStringList{kInstalling});
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7/installed.marker")),
            20000);
    }

    void waitingInstallerSurvivesAFailedNewerDownload_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("error page") << "404";
        QTest::newRow("wrong digest") << "digest";
        QTest::newRow("too short") << "short";
        QTest::newRow("cut short") << "cut";
        QTest::newRow("cancelled") << "cancel";
    }

    // A newer version is offered and accepted while an installer waits:
    // the one waiting keeps its file and its record until the newer one
    // has arrived and matches its digest. When it does not arrive, the
    // one waiting is neither offered again nor lost: the next start
    // installs it.
    void waitingInstallerSurvivesAFailedNewerDownload()
    {
        QFETCH(QString, failure);
        ApplicationUpdater* updater = makeUpdater(newStore());
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive);
        runCheck(updater, false);
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        expectWaiting(updater, installer, mArchive);

        const QByteArray newer = noise(4000, 9);
        // Version 102, newer than the 101 that waits.
        offer(QStringLiteral("Mirrowscape-3.8.tgz"), newer, 102);
        MwTest::HttpRoute route = MwTest::HttpRoute::text(200, newer, "application/gzip");
        if (failure == QLatin1String("404"))
            route = MwTest::HttpRoute::text(404, "not here");
        else if (failure == QLatin1String("digest"))
            route = MwTest::HttpRoute::text(200, noise(4000, 10), "application/gzip");
        else if (failure == QLatin1String("short"))
            route = MwTest::HttpRoute::text(200, newer.left(999), "application/gzip");
        else if (failure == QLatin1String("cut"))
            route.closeAfterBytes = 2000;
        else
            route.delayMs = 5000;
        mServer.setRoute(QStringLiteral("/downloads/Mirrowscape-3.8.tgz"), route);
        mAsked.clear();
        QSignalSpy complete(updater, &VUpdater::updateComplete);
        updater->startUpdateAvailableCheck(false);
        if (failure == QLatin1String("cancel")) {
            QTRY_VERIFY_WITH_TIMEOUT(updater->progressDialog() && updater->progressDialog()->isVisible(), 20000);
            // Four requests: both of the first check, then the description and installer of this
            // one.
            QVERIFY(mServer.waitForRequests(4, 20000));
            // While the newer one downloads, the one waiting is as it was.
            expectWaiting(updater, installer, mArchive);
            QPushButton* cancel = updater->progressDialog()->findChild<QPushButton*>();
            QVERIFY(cancel);
            cancel->click();
        }
        // The check ends with false in every row, the cancelled one included.
        QTRY_VERIFY_WITH_TIMEOUT(complete.count() == 1, 20000);
        QCOMPARE(complete.first().at(0).toBool(), false);
        // The user hears what failed, and that the one waiting still does.
        const char* what = failure == QLatin1String("404")      ? kDownloadFailed
                           : failure == QLatin1String("digest") ? kDigestFailed
                                                                : kCutShort;
        // A cancelled download shows no failure box; the others name what failed and say the
        // earlier installer still waits.
        QCOMPARE(mAsked, failure == QLatin1String("cancel") ? QStringList{kOffer}
                                                             : (QStringList{kOffer, downloadFailure(what, true)}));
        QVERIFY(!QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.8.tgz")));
        expectWaiting(updater, installer, mArchive);
        // Cancelling here leaves UpdateCanceled false.
        QCOMPARE(updater->settings()->value(QStringLiteral("UpdateCanceled"), false).toBool(), false);

        // The version that waits is not offered again.
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive);
        mAsked.clear();
        runCheck(updater, false);
        // The same version as the one waiting: no offer, only the restart question.
        QCOMPARE(mAsked, QStringList{kRequestedRestart});
        expectWaiting(updater, installer, mArchive);

        // The next start installs it.
        mAsked.clear();
        QVERIFY(ApplicationUpdater::startupCheckForUpdates(false));
        QCOMPARE(mAsked, QStringList{kInstalling});
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7/installed.marker")),
            20000);
    }

    // The newer version downloaded in full replaces the waiting one: its file is gone and the
    // record, breadcrumb and version id name the new installer.
    void newDownloadSupersedesTheWaitingInstaller()
    {
        ApplicationUpdater* updater = makeUpdater(newStore());
        offer(QStringLiteral("Mirrowscape-3.7.tgz"), mArchive);
        runCheck(updater, false);
        const QString older = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        QVERIFY(QFileInfo::exists(older));

        const QByteArray newer = noise(4000, 9);
        offer(QStringLiteral("Mirrowscape-3.8.tgz"), newer, 102);
        mAsked.clear();
        // The offer is shown again because version 102 is newer than the waiting 101.
        runCheck(updater, false);
        QCOMPARE(mAsked, (QStringList{kOffer, kRequestedRestart}));
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.8.tgz");
        QVERIFY(!QFileInfo::exists(older));
        expectWaiting(updater, installer, newer);
        QCOMPARE(updater->settings()->value(QStringLiteral("UpdateInstallerVersionId")).toInt(), 102);
    }

    void startupInstall_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("started");
        // Each row sets up a waiting installer in its own way; started says whether the start-up
        // check runs it.
        QTest::newRow("archive from the keys") << "keys" << true;
        QTest::newRow("archive from the breadcrumb") << "breadcrumb" << true;
        QTest::newRow("program without .tgz") << "plain" << true;
        // The execute bit is missing, yet the program is still started.
        QTest::newRow("program saved without execute permission") << "plain saved" << true;
        QTest::newRow("program that cannot start") << "plain broken" << false;
        // The breadcrumb holds text that is not a path, and no keys name an installer.
        QTest::newRow("breadcrumb waiting") << "waiting" << false;
        QTest::newRow("download cancelled") << "canceled" << false;
        // The application folder has no update INI, so the installed version is unknown and
        // nothing is started.
        QTest::newRow("no update INI") << "no ini" << false;
        // The installed "update.ini" says version 100.
        QTest::newRow("recorded version newer") << "newer" << true;
        QTest::newRow("recorded version the installed one") << "same" << false;
        QTest::newRow("recorded version older") << "older" << false;
        QTest::newRow("recorded version not a number") << "garbage" << false;
        QTest::newRow("recorded version below 1") << "negative" << false;
    }

    void startupInstall()
    {
        QFETCH(QString, setup);
        QFETCH(bool, started);
        // A folder without update.ini, used only by the "no ini" row.
        QTemporaryDir emptyData;
        ApplicationUpdater* updater = makeUpdater(newStore());
        if (setup == QLatin1String("no ini")) {
            QString folder = emptyData.path();
            updater->setUpdaterApplicationDirectory(&folder);
        }
        const QString folder = updater->updaterDownloadPath();
        QString installer = folder + QStringLiteral("/Mirrowscape-3.7.tgz");
        QByteArray data = mArchive;
        QString marker = folder + QStringLiteral("/Mirrowscape-3.7/installed.marker");
        const bool plain = setup.startsWith(QLatin1String("plain"));
        if (plain) {
            // A plain program instead of an archive; its script writes a marker beside itself.
            installer = folder + QStringLiteral("/installer-program");
            data = "#!/bin/sh\necho installed > \"$0.marker\"\n" + noise(10).toHex();
            // Not a program the system can start: no interpreter line.
            if (setup == QLatin1String("plain broken"))
                data = noise(2000, 5);
            marker = installer + QStringLiteral(".marker");
        }
        QVERIFY(writeFile(installer, data));
        // A download is saved as a plain file, as the download manager does.
        const QFileDevice::Permissions saved = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                               | QFileDevice::ReadUser | QFileDevice::WriteUser;
        QVERIFY(QFile::setPermissions(installer, setup == QLatin1String("plain") ? saved | QFileDevice::ExeOwner
                                                                                  : saved));
        QSettings* store = updater->settings();
        // The digest matches the written bytes in every row.
        store->setValue(QStringLiteral("UpdateInstallerSha256"), sha256Of(data));
        // These rows name the installer only in the breadcrumb, the others in the store keys as
        // well.
        if (setup == QLatin1String("breadcrumb") || setup == QLatin1String("waiting")) {
            QVERIFY(writeFile(updater->breadcrumbPath(),
                              setup == QLatin1String("waiting") ? QByteArray("waiting...") : installer.toUtf8()));
        } else {
            store->setValue(QStringLiteral("UpdateAvailable"), true);
            store->setValue(QStringLiteral("UpdateInstallerPath"), installer);
            QVERIFY(writeFile(updater->breadcrumbPath(), installer.toUtf8()));
        }
        const QMap<QString, QString> versions{
            {"newer", "101"}, {"same", "100"}, {"older", "99"}, {"garbage", "1O1"}, {"negative", "-101"}};
        // Only the version rows record a version id; the others leave the key absent.
        if (versions.contains(setup))
            store->setValue(QStringLiteral("UpdateInstallerVersionId"), versions.value(setup));
        // Only the "canceled" row marks the download as cancelled.
        store->setValue(QStringLiteral("UpdateCanceled"), setup == QLatin1String("canceled"));

        // startupCheckForUpdates returns whether an installer was started.
        QCOMPARE(ApplicationUpdater::startupCheckForUpdates(false), started);
        if (setup == QLatin1String("plain broken")) {
            // The user hears that it failed, and that the update is offered
            // again; the start-up goes on.
            QCOMPARE(mAsked,
                     (QStringList{kInstalling, installFailure("the installer program cannot be started.", false)}));
            QVERIFY(!updater->installerStarted());
            QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
            QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
            // Of no use at a later start either: dropped.
            QVERIFY(!QFileInfo::exists(installer));
        } else if (started) {
            QCOMPARE(mAsked, QStringList{kInstalling});
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(marker), 20000);
            QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
            QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
            QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
        } else {
            QCOMPARE(mAsked, QStringList());
            QVERIFY(!QFileInfo::exists(marker));
        }
        // Versions not newer than 100, or not readable as one, drop the installer, its unpacked
        // folder, the whole record and the breadcrumb.
        if (setup == QLatin1String("same") || setup == QLatin1String("older") || setup == QLatin1String("garbage")
            || setup == QLatin1String("negative")) {
            // Dropped with its record, never run.
            QVERIFY(!QFileInfo::exists(installer));
            QVERIFY(!QFileInfo::exists(installer.chopped(4)));
            QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
            QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
            QVERIFY(!store->contains(QStringLiteral("UpdateInstallerVersionId")));
            QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
        }
    }

    void startupRefusals_data()
    {
        QTest::addColumn<QString>("setup");
        // false rows are refused before anything is unpacked, so no box is shown.
        QTest::addColumn<bool>("unpacked");  // the checks pass and the unpacking refuses the archive
        QTest::newRow("wrong digest") << "wrong digest" << false;
        QTest::newRow("no digest") << "no digest" << false;
        QTest::newRow("installer outside the update folder") << "outside" << false;
        QTest::newRow("breadcrumb naming a program outside") << "breadcrumb outside" << false;
        QTest::newRow("member ../evil") << "dotdot" << true;
        QTest::newRow("absolute member") << "absolute" << true;
        QTest::newRow("symbolic link as the program") << "symlink" << true;
        QTest::newRow("link member") << "link" << true;
    }

    // Nothing runs, nothing is written outside the target folder, and the
    // start-up goes on.
    void startupRefusals()
    {
        QFETCH(QString, setup);
        QFETCH(bool, unpacked);
        ApplicationUpdater* updater = makeUpdater(newStore());
        const QString folder = updater->updaterDownloadPath();
        // Removed first, along with the same name in the update folder, so no leftover from
        // another row can satisfy or fail the checks.
        const QString evil = mOutside.filePath(QStringLiteral("evil"));
        QFile::remove(evil);
        QFile::remove(folder + QStringLiteral("/evil"));
        QString installer = folder + QStringLiteral("/Mirrowscape-3.7.tgz");
        QList<Member> members{file(QStringLiteral("bin/linux-x86_64"), kInstallerScript),
                              file(QStringLiteral("share/payload.bin"), noise(3000))};
        // The bad member comes after the program, so an unpacking that stopped only at it would
        // already have written the program.
        if (setup == QLatin1String("dotdot"))
            members.insert(1, file(QStringLiteral("../evil"), "evil"));
        else if (setup == QLatin1String("absolute"))
            members.insert(1, file(evil, "evil"));
        else if (setup == QLatin1String("symlink"))
            members[0] = symlink(QStringLiteral("bin/linux-x86_64"), "/bin/true");
        else if (setup == QLatin1String("link"))
            members.insert(1, symlink(QStringLiteral("share/elsewhere"), QFile::encodeName(mOutside.path())));
        // The archive lies outside the update folder, named by the store keys or by the breadcrumb
        // only.
        if (setup == QLatin1String("outside") || setup == QLatin1String("breadcrumb outside"))
            installer = mOutside.filePath(QStringLiteral("Mirrowscape-3.7.tgz"));
        QVERIFY(writeTgz(installer, members));
        const QByteArray data = readAll(installer);

        QSettings* store = updater->settings();
        // The "no digest" row records no digest at all.
        if (setup != QLatin1String("no digest"))
            store->setValue(QStringLiteral("UpdateInstallerSha256"),
                            setup == QLatin1String("wrong digest") ? sha256Of(data + "x") : sha256Of(data));
        if (setup == QLatin1String("breadcrumb outside")) {
            QVERIFY(writeFile(updater->breadcrumbPath(), installer.toUtf8()));
        } else {
            store->setValue(QStringLiteral("UpdateAvailable"), true);
            store->setValue(QStringLiteral("UpdateInstallerPath"), installer);
        }

        // No row starts an installer.
        QCOMPARE(ApplicationUpdater::startupCheckForUpdates(false), false);
        // Only the rows that get as far as unpacking tell the user; the refusals before it are
        // silent.
        QCOMPARE(mAsked, unpacked ? (QStringList{kInstalling, installFailure("the installer cannot be unpacked.", false)})
                                  : QStringList());
        QVERIFY(!updater->installerStarted());
        QVERIFY(!QFileInfo::exists(evil));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/evil")));
        // No unpacked folder stays beside the archive.
        QVERIFY(!QFileInfo::exists(installer.chopped(4)));
        QVERIFY(!QFileInfo::exists(mOutside.filePath(QStringLiteral("installed.marker"))));
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), false);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), QString());
        QVERIFY(!QFileInfo::exists(updater->breadcrumbPath()));
        // The archive may lie in mOutside, which outlives the case.
        QFile::remove(installer);
    }

    void memberNames_data()
    {
        QTest::addColumn<QString>("name");
        // A null safe marks a refused name; "./" is accepted and gives the empty name of the top
        // folder.
        QTest::addColumn<QString>("safe");  // null: refused
        QTest::newRow("plain") << "bin/linux-x86_64" << "bin/linux-x86_64";
        // A leading "./" is dropped, and a folder's trailing "/" too.
        QTest::newRow("dot prefix") << "./bin/installer" << "bin/installer";
        QTest::newRow("top folder") << "./" << "";
        QTest::newRow("folder") << "share/" << "share";
        QTest::newRow("parent") << "../evil" << QString();
        QTest::newRow("inner parent") << "bin/../../evil" << QString();
        QTest::newRow("absolute") << "/etc/evil" << QString();
        QTest::newRow("empty") << "" << QString();
    }

    void memberNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, safe);
        QString result;
        // The return value says whether the name was accepted; result is compared only then.
        QCOMPARE(InstallerArchive::safeMemberName(name, &result), !safe.isNull());
        if (!safe.isNull())
            QCOMPARE(result, safe);
    }

    void archiveModes_data()
    {
        QTest::addColumn<int>("mode");       // in the archive
        QTest::addColumn<bool>("folder");
        QTest::addColumn<int>("expected");   // on disk, with no umask
        QTest::newRow("program") << 0755 << false << 0755;
        QTest::newRow("owner-only program") << 0700 << false << 0700;
        QTest::newRow("data file") << 0644 << false << 0644;
        QTest::newRow("read-only file") << 0444 << false << 0444;
        QTest::newRow("group-writable file") << 0664 << false << 0664;
        // Set-uid and set-gid bits are dropped; 0666 loses the others' write bit, becoming 0664.
        QTest::newRow("set-uid program") << 04755 << false << 0755;
        QTest::newRow("set-gid program") << 02755 << false << 0755;
        QTest::newRow("writable by everyone") << 0666 << false << 0664;
        QTest::newRow("folder") << 0750 << true << 0750;
        // 01777 loses the sticky bit and the others' write bit, becoming 0775.
        QTest::newRow("sticky folder writable by everyone") << 01777 << true << 0775;
        // A folder of 0555 gets the owner's write and becomes 0755.
        QTest::newRow("folder closed to its owner") << 0555 << true << 0755;
    }

    // Members keep the modes of the archive, less the special and
    // everyone-writable bits.
    void archiveModes()
    {
        QFETCH(int, mode);
        QFETCH(bool, folder);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString archivePath = dir.filePath(QStringLiteral("modes.tgz"));
        // For a folder the mode is set on the next line, since the folder helper always gives
        // 0755.
        Member member = folder ? ArchiveFixtures::folder(QStringLiteral("tools/"))
                               : file(QStringLiteral("tools/member"), "#!/bin/sh\nexit 0\n", mode);
        member.mode = mode;
        QList<Member> members{member};
        if (folder)
            members << file(QStringLiteral("tools/inside"), "data");
        QVERIFY(writeTgz(archivePath, members));
        const QString target = dir.filePath(QStringLiteral("unpacked"));
        // With umask 0 the modes on disk are those the unpacking sets; the old mask is put back
        // right after.
        const mode_t oldMask = ::umask(0);
        QString why;
        const bool unpacked = InstallerArchive::unpack(archivePath, target, &why);
        ::umask(oldMask);
        QVERIFY2(unpacked, qPrintable(why));
        const QString path = target + (folder ? QStringLiteral("/tools") : QStringLiteral("/tools/member"));
        struct stat info;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
        // st_mode & 07777 keeps the permission and special bits and drops the file type; octal
        // strings make a mismatch readable.
        QCOMPARE(QString::number(info.st_mode & 07777, 8), QString::number(expected, 8));
        if (folder)
            QCOMPARE(readAll(target + QStringLiteral("/tools/inside")), QByteArray("data"));
    }

    void unpackBounds_data()
    {
        QTest::addColumn<QList<Member>>("members");
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<int>("maxMembers");
        QTest::addColumn<bool>("unpacked");
        // One folder and two files of 1000 bytes: 2000 bytes of files in three members.
        const QList<Member> three{folder(QStringLiteral("bin/")), file(QStringLiteral("bin/a"), noise(1000, 1)),
                                  file(QStringLiteral("bin/b"), noise(1000, 2))};
        // Exactly 2000 bytes and three members pass; one member fewer allowed or one byte less
        // refuses.
        QTest::newRow("within the bounds") << three << qint64(2000) << 3 << true;
        QTest::newRow("one member more") << three << qint64(2000) << 2 << false;
        QTest::newRow("files one byte past the bound") << three << qint64(1999) << 3 << false;
        QTest::newRow("one file past the bound") << QList<Member>{file(QStringLiteral("big"), noise(2001, 3))}
                                                 << qint64(2000) << 3 << false;
        // A few bytes on the wire for a file of 64 MiB on the disk.
        QTest::newRow("sparse file past the bound")
            << QList<Member>{sparseFile(QStringLiteral("holes"), 64 * 1024 * 1024, "end")} << qint64(1024 * 1024)
            << 3 << false;
        QTest::newRow("sparse file within the bound")
            << QList<Member>{sparseFile(QStringLiteral("holes"), 64 * 1024, "end")} << qint64(1024 * 1024) << 3
            << true;
        // The program's own bounds (-1): 5 GiB is more than an installer
        // unpacks to.
        QTest::newRow("sparse file past the program's bound")
            << QList<Member>{sparseFile(QStringLiteral("holes"), qint64(5) * 1024 * 1024 * 1024, "end")} << qint64(-1)
            << -1 << false;
    }

    // An archive that would unpack to more members or bytes than the bounds
    // is refused whole: nothing of it stays.
    void unpackBounds()
    {
        QFETCH(QList<Member>, members);
        QFETCH(qint64, maxBytes);
        QFETCH(int, maxMembers);
        QFETCH(bool, unpacked);
        QTemporaryDir dir;
        const QString archivePath = dir.filePath(QStringLiteral("bounded.tgz"));
        QVERIFY(writeTgz(archivePath, members));
        const QString target = dir.filePath(QStringLiteral("unpacked"));
        QString why;
        // The two calls differ only in whether the bounds are passed.
        const bool done = maxBytes < 0 ? InstallerArchive::unpack(archivePath, target, &why)
                                       : InstallerArchive::unpack(archivePath, target, &why, maxBytes, maxMembers);
        QCOMPARE(done, unpacked);
        // A refused archive leaves no target folder at all.
        QCOMPARE(QFileInfo::exists(target), unpacked);
        if (unpacked) {
            const Member& last = members.last();
            // The size on disk counts a sparse file's hole: 64 KiB for the sparse row.
            QCOMPARE(QFileInfo(target + QLatin1Char('/') + last.name).size(),
                     last.sparseSize > 0 ? last.sparseSize : qint64(last.data.size()));
            QVERIFY(readAll(target + QLatin1Char('/') + last.name).endsWith(last.data));
        } else {
            // Every refusal explains itself starting with "the archive ".
            QVERIFY2(why.startsWith(QLatin1String("the archive ")), qPrintable(why));
        }
    }

    void unreadableDescriptionOffersNothing_data()
    {
        QTest::addColumn<QByteArray>("text");
        // Uses the server's address, which initTestCase has already started.
        const QByteArray offered = description(101, mServer.url(QStringLiteral("/downloads/")),
                                               QStringLiteral("linux-x86_64"), QStringLiteral("setup.bin"), QString());
        // The version comes through an entity whose references would expand
        // to 64 MB.
        QByteArray entity = offered;
        // 8192 spaces referenced 8192 times expand to 67,108,864 bytes, 64 MiB.
        entity.replace("<updateInfo>", "<!DOCTYPE updateInfo [<!ENTITY v \"" + QByteArray(8192, ' ')
                                           + "\">]>\n<updateInfo><note>" + QByteArray("&v;").repeated(8192)
                                           + "</note>");
        // The version can only be read by expanding the entity, so a reader refusing entities
        // finds none.
        entity.replace("<versionId>101</versionId>", "<versionId>&v;101</versionId>");
        QTest::newRow("entity declaration") << entity;
        QByteArray oversized = offered;
        // A comment of 1 MiB of spaces pushes the description past 1 MiB, with the version left
        // intact.
        oversized.replace("<updateInfo>", "<updateInfo><!--" + QByteArray(1024 * 1024, ' ') + "-->");
        QTest::newRow("over 1 MiB") << oversized;
    }

    // A description the reader refuses announces no version: nothing is
    // offered or fetched.
    void unreadableDescriptionOffersNothing()
    {
        QFETCH(QByteArray, text);
        ApplicationUpdater* updater = makeUpdater(newStore());
        mServer.setRoute(QString::fromLatin1(kDescriptionPath), MwTest::HttpRoute::text(200, text));
        runCheck(updater, false);
        // A description that is refused reads as no newer version: kLatest, with only the
        // description requested.
        QCOMPARE(mAsked, QStringList{kLatest});
        QCOMPARE(mServer.requestCount(), 1);
    }

    void hugeDescriptionIsRefused_data() { HugeAnswers::addForms(); }

    // Over TLS, as the update server speaks: a description far beyond its
    // bound is refused as it arrives, the process grows by no more than a
    // few tens of MB, and the user hears that the check failed and that the
    // update downloaded earlier still waits, which it does.
    void hugeDescriptionIsRefused()
    {
        QFETCH(bool, chunked);
        MwTest::TestServer tls;
        QVERIFY(HugeAnswers::startTrustedTls(tls));
        // The shared settings now name the TLS server; the last line of the case points them back
        // at mServer.
        QVERIFY(writeShared("UpdateServerUrl=\"" + tls.httpsUrl(QString()).toUtf8() + "\"\n"));
        ApplicationUpdater* updater = makeUpdater(newStore());
        tls.setRoute(QString::fromLatin1(kDescriptionPath),
                     MwTest::HttpRoute::text(200, description(101, tls.httpsUrl(QStringLiteral("/downloads/")),
                                                              QStringLiteral("linux-x86_64"),
                                                              QStringLiteral("Mirrowscape-3.7.tgz"), sha256Of(mArchive))));
        tls.setRoute(QStringLiteral("/downloads/Mirrowscape-3.7.tgz"),
                     MwTest::HttpRoute::text(200, mArchive, "application/gzip"));
        // The first check over TLS leaves an installer waiting.
        runCheck(updater, false);
        QCOMPARE(mAsked, (QStringList{kOffer, kRequestedRestart}));
        const QString installer = updater->updaterDownloadPath() + QStringLiteral("/Mirrowscape-3.7.tgz");
        expectWaiting(updater, installer, mArchive);

        tls.setRoute(QString::fromLatin1(kDescriptionPath),
                     MwTest::HttpRoute::generated(200, HugeAnswers::kHugeBytes, chunked));
        mAsked.clear();
        // Growth is measured from here, over the check alone.
        const HugeAnswers::PeakGrowth growth;
        runCheck(updater, false);
        QVERIFY2(growth.bytes() < HugeAnswers::kMaxGrowthBytes, qPrintable(QString::number(growth.bytes())));
        QVERIFY(updater->downloadManager()->lastDownloadTooLarge());
        // The check fails, and the box says the waiting installer still waits.
        QCOMPARE(mAsked, QStringList{QStringLiteral("Sorry.  The update check for Travlen Mirrowscape failed.  ")
                                     + QString::fromLatin1(kStillWaits)});
        expectWaiting(updater, installer, mArchive);
        // Nothing of the refused description is left in the update folder.
        QVERIFY(!QFileInfo::exists(updater->updaterDownloadPath() + QStringLiteral("/updateInfo.xml")));
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\n"));
    }

    // The test INI replaces the installed one at the next start, and back.
    void testHookSwapsUpdateIni()
    {
        QTemporaryDir data;
        const QString ini = data.filePath(QStringLiteral("update.ini"));
        QVERIFY(writeFile(ini, "[Update]\nversion_id=306021043\n"));
        ApplicationUpdater* updater = makeUpdater(newStore());
        // With doTestAppUpdates=true, setting the application folder swaps the INIs.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\ndoTestAppUpdates=true\n"));
        QString folder = data.path();
        updater->setUpdaterApplicationDirectory(&folder);
        // The installed INI moves to "installed" and a test INI takes its place, naming a test
        // description whose address is not fetchable.
        QVERIFY(!updater->updateIni());
        QCOMPARE(readAll(data.filePath(QStringLiteral("installed"))), QByteArray("[Update]\nversion_id=306021043\n"));
        QSettings test(ini, QSettings::IniFormat);
        QCOMPARE(test.value(QStringLiteral("Update/version_id")).toInt(), 300000000);
        QCOMPARE(QUrl(test.value(QStringLiteral("Update/url")).toString()).path(),
                 QStringLiteral("/mirrowscape/updateInfoTest.xml"));
        QVERIFY(!VUpdater::isFetchableUrl(test.value(QStringLiteral("Update/url")).toString()));

        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\ndoTestAppUpdates=false\n"));
        // With doTestAppUpdates=false the installed INI is put back and nothing of the swap stays,
        // no "update.ini0" either.
        updater->setUpdaterApplicationDirectory(&folder);
        QCOMPARE(readAll(ini), QByteArray("[Update]\nversion_id=306021043\n"));
        QVERIFY(!QFileInfo::exists(data.filePath(QStringLiteral("installed"))));
        QVERIFY(!QFileInfo::exists(ini + QLatin1Char('0')));

        // Without the key, updateIni returns true again.
        QVERIFY(writeShared("UpdateServerUrl=\"" + mServer.baseUrl().toUtf8() + "\"\n"));
        updater->setUpdaterApplicationDirectory(&folder);
        QVERIFY(updater->updateIni());
    }

private:
    QSettings* newStore()
    {
        // A new numbered file per call, so no store carries keys from another case; parented to
        // the test object.
        const QString path = mScratch.filePath(QStringLiteral("store-%1.conf").arg(++mStores));
        return new QSettings(path, QSettings::IniFormat, this);
    }

    // A new updater (as of a new run) over store; its update folder emptied
    // unless emptyFolder is false.
    ApplicationUpdater* makeUpdater(QSettings* store, bool emptyFolder = true)
    {
        // createUpdater takes the title and suffix as references, hence the local copies.
        QString title = QString::fromLatin1(kTitle);
        QString suffix;
        ApplicationUpdater* updater = ApplicationUpdater::createUpdater(store, title, suffix, nullptr);
        QString folder = mDataDir.path();
        // Each updater reads mDataDir's update.ini, version 100.
        updater->setUpdaterApplicationDirectory(&folder);
        // Each case starts with an empty update folder.
        if (!emptyFolder)
            return updater;
        // Removed and made again, so any file or breadcrumb from earlier cases is gone.
        QDir(updater->updaterDownloadPath()).removeRecursively();
        QDir().mkpath(updater->updaterDownloadPath());
        return updater;
    }

    // The program's main window over one module that watches the quit, made
    // once: the application is initialised with it.
    ApplicationWindow* restartWindow()
    {
        if (mWindow)
            return mWindow;
        mWindow = new ApplicationWindow();
        // The factory is registered before initializeApplication, which builds the modules of the
        // types listed below and so sets mQuitModule.
        app->registerModuleType(QuitWatchingModule::kModuleType, [this](VModuleManager* manager, QWidget* parent) {
            mQuitModule = new QuitWatchingModule(manager, parent);
            return mQuitModule;
        });
        const char* const types[] = {QuitWatchingModule::kModuleType};
        // One module type is listed; on failure null is returned and restartNow fails.
        if (!app->initializeApplication(QString::fromLatin1(kTitle), mWindow, QString(), types, 1))
            return nullptr;
        return mWindow;
    }

    // Queues the updater, enabled, with an enabled updater behind it.
    NextUpdater* queueWithNext(ApplicationUpdater* updater)
    {
        QString title = QStringLiteral("Next");
        // The NextUpdater gets a store of its own.
        auto* next = new NextUpdater(newStore(), &title, nullptr, nullptr, nullptr);
        updater->mEnabled = true;
        next->mEnabled = true;
        // The updater goes into the queue before next, so its check runs first.
        VUpdaterList::getUpdaterList()->addUpdater(updater, nullptr);
        VUpdaterList::getUpdaterList()->addUpdater(next, nullptr);
        return next;
    }

    // The description offering version with fileName and the digest of
    // data, and data.
    void offer(const QString& fileName, const QByteArray& data, int version = 101)
    {
        // Both routes at once: the description of version with the digest of data, and data under
        // its file name.
        mServer.setRoute(QString::fromLatin1(kDescriptionPath),
                         MwTest::HttpRoute::text(200, description(version, mServer.url(QStringLiteral("/downloads/")),
                                                                  QStringLiteral("linux-x86_64"), fileName, sha256Of(data))));
        mServer.setRoute(QStringLiteral("/downloads/") + fileName, MwTest::HttpRoute::text(200, data, "application/gzip"));
    }

    // The installer waits for the next start: its file, its record and its
    // breadcrumb.
    void expectWaiting(ApplicationUpdater* updater, const QString& installer, const QByteArray& data)
    {
        // Each of the three places must name the same installer with the digest of data.
        QSettings* store = updater->settings();
        QCOMPARE(readAll(installer), data);
        QCOMPARE(readAll(updater->breadcrumbPath()), installer.toUtf8());
        QCOMPARE(store->value(QStringLiteral("UpdateAvailable")).toBool(), true);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerPath")).toString(), installer);
        QCOMPARE(store->value(QStringLiteral("UpdateInstallerSha256")).toString(), sha256Of(data));
    }

    void runCheck(ApplicationUpdater* updater, bool automatic)
    {
        // The spy exists before the check starts, so an emission during the call is not missed.
        QSignalSpy complete(updater, &VUpdater::updateComplete);
        updater->startUpdateAvailableCheck(automatic);
        QTRY_VERIFY_WITH_TIMEOUT(complete.count() == 1, 20000);
        // Every check run here ends with false.
        QCOMPARE(complete.first().at(0).toBool(), false);
    }

    bool writeShared(const QByteArray& content)
    {
        // The shared settings file of the program folder is rewritten.
        const QString path = QDir(mProgramDir.path()).filePath(QStringLiteral("travlenSettings.ini"));
        if (!MwTest::rewriteFile(path, content))
            return false;
        // A new shared settings file is read afresh.
        VAppSettings::resetForTesting();
        VAppSettings::setProgramDirPathForTesting(mProgramDir.path());
        VAppSettings::initApplicationSettings(QString(), VAppSettings::sharedSettingsFilePath(), nullptr);
        // True only when the settings now come from the rewritten file.
        return VAppSettings::applicationSettings()->fileName() == path;
    }

    // Started once in initTestCase and shared by every case.
    MwTest::TestServer mServer;
    // Holds the shared settings file.
    QTemporaryDir mProgramDir;
    // The application folder of every updater, with the update.ini of version 100.
    QTemporaryDir mDataDir;
    // Holds the stores and the archives built by cases.
    QTemporaryDir mScratch;
    // A folder apart from the update folder, for installers and links that point outside it.
    QTemporaryDir mOutside;
    QByteArray mArchive;
    // Box texts in order, prefixed "after the quit: " once the watching module was closed.
    QStringList mAsked;
    // The boxes asked while a progress dialog was over them (or about to be).
    QStringList mUnderProgress;
    QStringList mTitles;
    // Made once by restartWindow and kept for the rest of the run.
    ApplicationWindow* mWindow = nullptr;
    QuitWatchingModule* mQuitModule = nullptr;
    QMessageBox::StandardButton mOfferAnswer = QMessageBox::Yes;
    QMessageBox::StandardButton mRestartAnswer = QMessageBox::No;
    // Counts stores, giving each its own file name.
    int mStores = 0;
};

// Runs the cases under the program's own application object.
MW_UPDATE_TEST_MAIN(TestApplicationUpdater)

#include "tst_applicationupdater.moc"
