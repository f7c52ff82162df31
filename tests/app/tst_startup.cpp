/*
 * Tests the start-up helpers: how version strings become numbers, how the verbose-logging launches
 * are counted down, how the update country is chosen, and the start-up update check that either
 * runs a pending installer or queues the updaters. The slots share state through the user
 * preferences in VAppSettings, the QSettings store under "TRAVLEN"/"Mirrowscape" and the updater
 * list singleton. Each slot that depends on stored values sets or clears those values first.
 * pendingInstallerEndsStartUp expects the updater list to be empty, so it must run before
 * updatersQueuedInOrder fills the list.
 */
#include "AppTestMain.h"

#include <ApplicationUpdater.h>
#include <Startup.h>
#include <UpdateTemporaryLocation.h>
#include <VAppSettings.h>
#include <VModalResponder.h>
#include <VUpdater.h>
#include <VUpdaterList.h>

#include <QCryptographicHash>
#include <QMessageBox>
#include <QSettings>
#include <QTemporaryDir>

// Start-up steps: the verbose-logging window, the update country and the
// creation and queueing of the updaters.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void versionNumber_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("number");
        // Major, minor and patch each take two decimal digits and the build part is dropped:
        // 3.6.2.1043 gives 3*10000 + 6*100 + 2 = 30602.
        QTest::newRow("program") << "3.6.2.1043" << 30602;
        QTest::newRow("two-digit minor") << "3.10.2.1" << 31002;
        QTest::newRow("two-digit patch") << "3.6.12.1" << 30612;
        QTest::newRow("next") << "3.7.0" << 30700;
    }

    void versionNumber()
    {
        QFETCH(QString, version);
        QFETCH(int, number);
        QCOMPARE(Startup::applicationVersionNumber(version), number);
    }

    void verboseLaunches()
    {
        // Clearing both keys makes this a first launch, so the count starts from the launches
        // argument given.
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeLoggingVersion"), QVariant());
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount"), QVariant());
        // A fresh installation: five full launches, then errors only.
        for (int launch = 1; launch <= 5; ++launch) {
            // Each verbose launch uses one launch from the stored count: after launch 1 it holds
            // 4, and after launch 5 it holds 0.
            QVERIFY2(Startup::nextLaunchIsVerbose(30602, 5), QByteArray::number(launch).constData());
            QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount")).toInt(),
                     5 - launch);
        }
        // The count is used up and the version is unchanged, so this launch is not verbose.
        QVERIFY(!Startup::nextLaunchIsVerbose(30602, 5));
        // An older version changes only the stored version.
        QVERIFY(!Startup::nextLaunchIsVerbose(30500, 5));
        // Going back to an older version does not start a new count; only the stored version
        // becomes 30500.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingVersion")).toInt(), 30500);
        // A newer version starts a new count whatever it was.
        QVERIFY(Startup::nextLaunchIsVerbose(30700, 5));
        // A newer version resets the count to 5, and this launch uses one of them, leaving 4.
        QCOMPARE(VAppSettings::userPreferenceValue(QStringLiteral("enableMirrowscapeLoggingCount")).toInt(), 4);
        // No verbose launch at all when the count is 0.
        QVERIFY(!Startup::nextLaunchIsVerbose(30800, 0));
        // Repeating 30800 with a zero count stays non-verbose, so storing the version never starts
        // a count by itself.
        QVERIFY(!Startup::nextLaunchIsVerbose(30800, 0));
    }

    // The look a handing-over start takes: the same verdict as the launch
    // would have, without counting it.
    void verboseLookCountsNothing()
    {
        const QString countKey = QStringLiteral("enableMirrowscapeLoggingCount");
        const QString versionKey = QStringLiteral("enableMirrowscapeLoggingVersion");
        VAppSettings::setUserPreferenceValue(versionKey, QVariant());
        VAppSettings::setUserPreferenceValue(countKey, QVariant());
        const struct
        {
            int version;
            int launches;
        } launches[] = {{30602, 2}, {30602, 2}, {30602, 2}, {30500, 2}, {30700, 2}, {30800, 0}, {30800, 3}};
        for (const auto& launch : launches) {
            // The values are read before each look, so the check proves that launchWouldBeVerbose
            // writes nothing; the counting call that follows then moves the state on for the next
            // row.
            const QVariant count = VAppSettings::userPreferenceValue(countKey);
            const QVariant version = VAppSettings::userPreferenceValue(versionKey);
            const bool look = Startup::launchWouldBeVerbose(launch.version, launch.launches);
            QCOMPARE(VAppSettings::userPreferenceValue(countKey), count);
            QCOMPARE(VAppSettings::userPreferenceValue(versionKey), version);
            QCOMPARE(Startup::nextLaunchIsVerbose(launch.version, launch.launches), look);
        }
    }

    void countryCode_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("skus");
        QTest::addColumn<QString>("code");
        QTest::newRow("listed") << "ja_JP" << "" << "jp" << "jp";
        QTest::newRow("not listed") << "de_DE" << "" << "jp" << "";
        QTest::newRow("override") << "de_DE" << "jp" << "jp" << "jp";
        // An override applies only when the locale itself has a country part; "C" has none, so the
        // result is empty.
        QTest::newRow("no country part") << "C" << "jp" << "jp" << "";
        // The override replaces the locale's country ("jp" would be listed), and "fr" is not in
        // the list.
        QTest::newRow("override not listed") << "ja_JP" << "fr" << "jp" << "";
        QTest::newRow("substring of the list") << "en_US" << "" << "jp,us" << "us";
        // Matching is case-sensitive: "US" does not match the lowercase "us" in the list.
        QTest::newRow("case counts") << "en_US" << "US" << "jp,us" << "";
    }

    void countryCode()
    {
        QFETCH(QString, locale);
        QFETCH(QString, override);
        QFETCH(QString, skus);
        QFETCH(QString, code);
        QCOMPARE(Startup::updateCountryCode(locale, override, skus), code);
    }

    // A verified installer waiting in the private update folder is started
    // (after its information box) and ends the start-up before anything is
    // queued.
    void pendingInstallerEndsStartUp()
    {
        const QString folder = UpdateTemporaryLocation::subFolder(QStringLiteral("/Travlen/Update"));
        QVERIFY(!folder.isEmpty());
        const QString installer = folder + QStringLiteral("/installer-program");
        // The script writes a marker file next to itself, so the test can tell that the installer
        // was actually started.
        const QByteArray program = "#!/bin/sh\necho ran > \"$0.marker\"\n";
        QFile file(installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(program);
        file.close();
        QVERIFY(file.setPermissions(file.permissions() | QFileDevice::ExeOwner));
        QSettings state(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"));
        state.setValue(QStringLiteral("update/UpdateAvailable"), true);
        state.setValue(QStringLiteral("update/UpdateInstallerPath"), installer);
        // The stored digest is taken from the exact bytes that were written, so the installer
        // passes verification.
        state.setValue(QStringLiteral("update/UpdateInstallerSha256"),
                       QString::fromLatin1(QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex()));
        state.sync();

        QStringList boxes;
        // Every modal box is answered with Ok and its text is recorded, so no dialog blocks the
        // test.
        VModalResponder::setResponder([&boxes](const VModalResponder::Request& request) {
            boxes << request.text;
            return int(QMessageBox::Ok);
        });
        // True means the start-up ends here instead of going on to queue the updaters.
        const bool ended = startupCheckForUpdatesAvailable();
        VModalResponder::clearResponder();
        QVERIFY(ended);
        QCOMPARE(boxes.size(), 1);
        QVERIFY(boxes.first().startsWith(QStringLiteral("An update to Travlen Mirrowscape is available.")));
        QVERIFY(VUpdaterList::getUpdaterList()->updaters().isEmpty());
        // The installer runs in its own process, so the test polls for the marker for up to 20
        // seconds.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installer + QStringLiteral(".marker")), 20000);
        state.sync();
        // Once the installer has been started, the pending-update state is cleared so it does not
        // run again at the next start.
        QCOMPARE(state.value(QStringLiteral("update/UpdateAvailable")).toBool(), false);
        QCOMPARE(state.value(QStringLiteral("update/UpdateInstallerPath")).toString(), QString());
    }

    void updatersQueuedInOrder()
    {
        // Turning application updates off shows up as the single false entry in the enabled list
        // checked below.
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableMirrowscapeUpdates"), false);
        VAppSettings::setUserPreferenceValue(QStringLiteral("enableFirmwareUpdates"), true);
        // An unverified installer outside the private update folder is
        // ignored and forgotten; the start-up goes on.
        QTemporaryDir dir;
        // The installer lies outside the private update folder and has no stored digest, so it
        // fails both checks.
        const QString installer = dir.filePath(QStringLiteral("installer.tgz"));
        QFile file(installer);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(2000, 'i'));
        file.close();
        QSettings state(QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"));
        state.setValue(QStringLiteral("update/UpdateAvailable"), true);
        state.setValue(QStringLiteral("update/UpdateInstallerPath"), installer);
        state.sync();
        // False means the start-up goes on to create and queue the updaters.
        QVERIFY(!startupCheckForUpdatesAvailable());
        state.sync();
        QCOMPARE(state.value(QStringLiteral("update/UpdateAvailable")).toBool(), false);
        QCOMPARE(state.value(QStringLiteral("update/UpdateInstallerPath")).toString(), QString());
        QStringList names;
        QList<bool> enabled;
        for (VUpdater* updater : VUpdaterList::getUpdaterList()->updaters()) {
            names << updater->updateName();
            enabled << updater->mEnabled;
        }
        // The list order is the queue order in which a run handles the updaters.
        QCOMPARE(names, (QStringList{"Remote Settings Updater", "Travlen Application Updater", "Firmware Updater",
                                     "AssistNow Updater", "Camera Updater", "Tag List Updater", "QM Files Updater"}));
        // Only the application updater is disabled, following the enableMirrowscapeUpdates
        // preference set above; the firmware updater stays enabled.
        QCOMPARE(enabled, (QList<bool>{true, false, true, true, true, true, true}));
        // Every updater is named after the application.
        for (VUpdater* updater : VUpdaterList::getUpdaterList()->updaters())
            QVERIFY(!updater->title().isEmpty());
        // A run passes over the disabled updater and ends.
        QVERIFY(VUpdaterList::getUpdaterList()->startUpdates());
        QVERIFY(!VUpdaterList::getUpdaterList()->isRunning());
    }
};

MW_APP_TEST_MAIN(TestStartup)

#include "tst_startup.moc"
