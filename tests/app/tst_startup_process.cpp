/*
 * Runs the built program as a child process through ProgramRun, each case in a fresh
 * ProgramAccount, and judges the start by exit code, log lines and the values left in the
 * account's stores. Cases that meet a box use the answering variant, whose "Modal box answered:"
 * and "File dialog answered:" lines show what was asked; MW_ACCEPT_DIALOGS, MW_PREFERRED_BUTTON,
 * MW_CHOSEN_FOLDER and MW_STORE_INIT_FAILS steer it. Early ends are expected to exit with 1 and
 * log a "was not run:" line naming the cause, while runs of the quitting session that get through
 * exit with 0. The helpers waitingInstaller and logsBelowError prepare and read state that several
 * cases share.
 */
#include "ProgramRun.h"

#include <MwTestSupport.h>

#include <QCryptographicHash>
#include <QtTest>

// The start-up of the program as a process: its early ends, the window of
// verbose launches and the queue of updaters. Runs that meet a box use the
// answering variant of the program, which answers boxes in place of a user.
class TestStartupProcess : public QObject
{
    Q_OBJECT

    QString program() const { return qEnvironmentVariable("MW_PROGRAM"); }
    // Both program paths come from the environment, and initTestCase fails at once when either is
    // not an executable file, so no case runs against a missing program.
    QString answeringProgram() const { return qEnvironmentVariable("MW_ANSWERING_PROGRAM"); }

    // Puts the exit code ahead of the captured output; this is used as the failure message, so a
    // wrong code and the log that led to it are seen together.
    static QByteArray dump(const ProgramRun& run)
    {
        return "exit " + QByteArray::number(run.exitCode) + "\n" + run.output;
    }

    // Whether the launch logged anything below ERROR before its auto session
    // started (which changes the level).
    static bool logsBelowError(const ProgramRun& run)
    {
        // Collects the levels of the lines logged before the auto session; removing ERROR and
        // FATAL leaves only lower levels, so {INFO, ERROR} becomes {INFO} and gives true, while a
        // launch that logged only errors gives an empty set and false.
        QSet<QByteArray> levels = ProgramRun::levelsIn(run.beforeAutoSession());
        levels.subtract({"ERROR", "FATAL"});
        return !levels.isEmpty();
    }

    // A verified installer waiting in the account's private update folder,
    // as a download leaves it; its path. It leaves a marker beside itself
    // when it runs.
    static QString waitingInstaller(const ProgramAccount& account)
    {
        // The folder lies under the account's cache; pendingInstallerEnds shows that an installer
        // outside it, with no stored digest, is not run.
        const QString folder = account.path(QStringLiteral("cache/TRAVLEN/Mirrowscape/updates/Travlen/Update"));
        const QString installer = folder + QStringLiteral("/installer-program");
        // The script writes a marker beside its own path ($0), so a test can see that the program
        // started it without holding on to the child.
        const QByteArray script = "#!/bin/sh\necho ran > \"$0.marker\"\n";
        QFile file(installer);
        // A folder that cannot be made or a short write yields an empty path, which every caller
        // checks with isEmpty.
        if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(script) != script.size())
            return QString();
        file.close();
        // Without the owner execute bit the script could not be launched, so this too counts as a
        // failure.
        if (!file.setPermissions(file.permissions() | QFileDevice::ExeOwner))
            return QString();
        // The flag, the path and the SHA-256 of the exact bytes written, as lowercase hex,
        // together describe a finished download; the digest matches the file only as long as the
        // script is not changed after this point.
        account.setProgramValue(QStringLiteral("update/UpdateAvailable"), true);
        account.setProgramValue(QStringLiteral("update/UpdateInstallerPath"), installer);
        account.setProgramValue(QStringLiteral("update/UpdateInstallerSha256"),
                                QString::fromLatin1(QCryptographicHash::hash(script, QCryptographicHash::Sha256).toHex()));
        return installer;
    }

private slots:
    void initTestCase()
    {
        // All three variables must be set before any case; the QM file is the second language
        // copied into the data folder by the language cases.
        QVERIFY2(QFileInfo(program()).isExecutable(), "MW_PROGRAM is not set");
        QVERIFY2(QFileInfo(answeringProgram()).isExecutable(), "MW_ANSWERING_PROGRAM is not set");
        QVERIFY2(QFileInfo::exists(qEnvironmentVariable("MW_TEST_QM")), "MW_TEST_QM is not set");
    }

    void engineNotBoundEnds()
    {
        // A copy of the program away from the build tree finds no engine library.
        ProgramAccount account;
        QVERIFY(account.isValid());
        QVERIFY(QDir().mkpath(account.path(QStringLiteral("bin"))));
        const QString copy = account.path(QStringLiteral("bin/mirrowscape"));
        // The answering variant is copied, not the plain one, so the single expected box is
        // answered and shows up in the log.
        QVERIFY(QFile::copy(answeringProgram(), copy));
        const ProgramRun run = ProgramRun::run(copy, account, {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, run.output.constData());
        // The session named did not run: the caller is told.
        QCOMPARE(run.exitCode, 1);
        // Only the tail of the message is checked, since it begins with the session's name in
        // quotes and that path differs for each account.
        QVERIFY(run.output.contains("\" was not run: the movie engine could not be loaded."));
        const QList<QByteArray> boxes = run.linesWith("Modal box answered:");
        // Exactly one box: the engine error, with no other box before the program ends and no main
        // window built.
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.at(0).startsWith("Modal box answered: QMessageBox | Travlen Mirrowscape | "),
                 boxes.at(0).constData());
        QVERIFY(boxes.at(0).endsWith("| Travlen Mirrowscape can not initialize the movie player."));
        QVERIFY(!run.output.contains("Main window built"));
    }

    // A verified installer in the private update folder is installed at the
    // start (its box answered) and the program ends before its event loop,
    // telling the caller that its session did not run; an unverified one
    // outside that folder is ignored and forgotten.
    void pendingInstallerEnds()
    {
        ProgramAccount account;
        const QString installer = waitingInstaller(account);
        QVERIFY(!installer.isEmpty());

        const ProgramRun run =
            ProgramRun::run(answeringProgram(), account, {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exitCode, 1);
        QVERIFY(run.output.contains("\" was not run: a waiting update installer was started."));
        QVERIFY2(run.output.contains("ApplicationUpdater - app update found."), run.output.constData());
        QVERIFY(run.output.contains("Modal box answered: QMessageBox | Travlen Mirrowscape | An update to Travlen "
                                    "Mirrowscape is available."));
        // No updater queued, no startup info sent and no main window built: the end comes before
        // all of these steps.
        QVERIFY(!run.output.contains("Updater added:"));
        QVERIFY(!run.output.contains("sending startup info."));
        QVERIFY(!run.output.contains("Main window built"));
        // The installer runs apart from the program, so its marker is polled for up to 20 s rather
        // than checked once.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(installer + QStringLiteral(".marker")), 20000);
        // Taken over by the installer: the next start finds nothing pending.
        QCOMPARE(account.programValue(QStringLiteral("update/UpdateAvailable")).toBool(), false);
        // A plain run after the takeover: the update flag is cleared, so the start finds no update
        // and exits with 0.
        const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"), account.quittingSession()});
        QCOMPARE(next.exitCode, 0);
        QVERIFY2(next.output.contains("ApplicationUpdater - no app update found."), next.output.constData());

        // The old form: an unchecked archive beside the account.
        const QString unchecked = account.path(QStringLiteral("installer.tgz"));
        QFile old(unchecked);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(1000, 'i'));
        old.close();
        account.setProgramValue(QStringLiteral("update/UpdateAvailable"), true);
        account.setProgramValue(QStringLiteral("update/UpdateInstallerPath"), unchecked);
        const ProgramRun ignored =
            ProgramRun::run(program(), account, {QStringLiteral("-autosession"), account.quittingSession()});
        QCOMPARE(ignored.exitCode, 0);
        QVERIFY2(ignored.output.contains("ApplicationUpdater - no app update found."), ignored.output.constData());
        // The ignored path is also cleared from the store, so the next start does not look at it
        // again.
        QCOMPARE(account.programValue(QStringLiteral("update/UpdateInstallerPath")).toString(), QString());
    }

    void languageDialog_data()
    {
        QTest::addColumn<bool>("translation");  // a second language besides English
        QTest::addColumn<QString>("chosen");    // the stored language key, if any
        QTest::addColumn<bool>("alwaysShow");
        QTest::addColumn<bool>("shown");
        // The dialog is expected only with a second language present, and then on a first start
        // with no stored key or when the shared setting forces it; with English only it stays
        // hidden even when forced.
        QTest::newRow("first start, two languages") << true << QString() << false << true;
        QTest::newRow("language chosen before") << true << QStringLiteral("en") << false << false;
        QTest::newRow("always shown") << true << QStringLiteral("en") << true << true;
        QTest::newRow("first start, English only") << false << QString() << false << false;
        QTest::newRow("always shown, English only") << false << QString() << true << false;
    }

    void languageDialog()
    {
        QFETCH(bool, translation);
        QFETCH(QString, chosen);
        QFETCH(bool, alwaysShow);
        QFETCH(bool, shown);
        ProgramAccount account;
        if (translation) {
            QVERIFY(QDir().mkpath(account.dataFolder() + QStringLiteral("/Translations")));
            QVERIFY(QFile::copy(qEnvironmentVariable("MW_TEST_QM"),
                                account.dataFolder() + QStringLiteral("/Translations/mirrowscape.de.qm")));
        }
        if (!chosen.isEmpty())
            account.setCommonValue(QStringLiteral("PREFERENCES/UserSelectedLocale"), chosen);
        // The shared settings hold the forcing line only for the rows that want it.
        QVERIFY(account.writeSharedSettings(alwaysShow ? "AlwaysShowLanguageDialog=true\n" : ""));

        const ProgramRun run =
            ProgramRun::run(answeringProgram(), account, {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, dump(run).constData());
        // Cancelled, the dialog ends the start before the session named.
        QCOMPARE(run.exitCode, shown ? 1 : 0);
        QCOMPARE(run.output.contains("\" was not run: the language dialog was cancelled."), shown);
        const QList<QByteArray> dialogs = run.linesWith("Modal box answered: SelectLanguageDlg");
        // With no MW_ACCEPT_DIALOGS the dialog is cancelled, as the expected "cancelled" line
        // shows, so a shown dialog always goes with exit code 1.
        QCOMPARE(dialogs.size(), shown ? 1 : 0);
        // Cancelled: the program ends before usage statistics and the main window.
        QCOMPARE(run.output.contains("Main window built"), !shown);
        // The usage tracking GUID is stored only when the start gets past the dialog, so it is
        // empty exactly when the dialog was shown.
        QCOMPARE(account.programValue(QStringLiteral("USAGEDATA/usageTrackingGuid")).toString().isEmpty(), shown);
    }

    void chosenLanguageIsKept()
    {
        ProgramAccount account;
        QVERIFY(QDir().mkpath(account.dataFolder() + QStringLiteral("/Translations")));
        QVERIFY(QFile::copy(qEnvironmentVariable("MW_TEST_QM"),
                            account.dataFolder() + QStringLiteral("/Translations/mirrowscape.de.qm")));
        QProcessEnvironment env;
        // MW_ACCEPT_DIALOGS makes the answering variant accept the dialog, so the start goes on to
        // the main window and exits with 0.
        env.insert(QStringLiteral("MW_ACCEPT_DIALOGS"), QStringLiteral("1"));
        const QStringList args{QStringLiteral("-autosession"), account.quittingSession()};
        const ProgramRun first = ProgramRun::run(answeringProgram(), account, args, env);
        QVERIFY2(first.finished, dump(first).constData());
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.linesWith("Modal box answered: SelectLanguageDlg").size(), 1);
        QVERIFY(first.output.contains("Main window built"));
        // The key is read straight from the common store file, where the first run's choice must
        // have been written.
        const QString chosen =
            QSettings(account.commonStorePath(), QSettings::IniFormat).value(QStringLiteral("PREFERENCES/UserSelectedLocale")).toString();
        QVERIFY(!chosen.isEmpty());

        // Same account and environment: with a key stored and no forcing setting, no box of any
        // kind is answered.
        const ProgramRun second = ProgramRun::run(answeringProgram(), account, args, env);
        QCOMPARE(second.exitCode, 0);
        QVERIFY(second.linesWith("Modal box answered:").isEmpty());
    }

    void storeNotInitialisedEnds()
    {
        // The check-in is on its way when this end comes; the process must
        // still end cleanly (a request left at work on its network thread
        // made the end crash now and then), so run it a few times.
        for (int attempt = 0; attempt < 5; ++attempt) {
            ProgramAccount account;
            QProcessEnvironment env;
            // Makes the library storage initialisation fail in the answering variant.
            env.insert(QStringLiteral("MW_STORE_INIT_FAILS"), QStringLiteral("1"));
            const ProgramRun run = ProgramRun::run(answeringProgram(), account,
                                                   {QStringLiteral("-autosession"), account.quittingSession()}, env);
            QVERIFY2(run.finished, dump(run).constData());
            // The session named did not run: the caller is told.
            QCOMPARE(run.exitCode, 1);
            QVERIFY(run.output.contains("was not run: the library storage system could not be initialised."));
            const QList<QByteArray> boxes = run.linesWith("Modal box answered:");
            QCOMPARE(boxes.size(), 1);
            // The box text is compared exactly, spelling included, so any change to the message
            // shows up here.
            QCOMPARE(boxes.at(0), QByteArray("Modal box answered: QMessageBox | Travlen | The application's library "
                                             "storage system could not be intialized."));
            // Startup info was sent and the main window built before this end, yet no library was
            // opened and no session was found.
            QVERIFY(run.output.contains("sent startup info."));
            QVERIFY(run.output.contains("Main window built"));
            QVERIFY(!run.output.contains("Library location opened"));
            QVERIFY(!run.output.contains("VApplication::startAutoSession(): session found"));
        }
    }

    // The default library cannot be made (a file stands where its folder
    // belongs): the user chooses another folder and the program runs with
    // the library there, or quits and the program ends, telling the caller
    // that its session did not run. It never runs on without a library.
    void blockedDefaultLibrary_data()
    {
        QTest::addColumn<bool>("choose");
        QTest::newRow("the user quits") << false;
        QTest::newRow("the user chooses another folder") << true;
    }

    void blockedDefaultLibrary()
    {
        QFETCH(bool, choose);
        ProgramAccount account;
        // A regular file at the default library path keeps the folder from being created there.
        const QString blocked = account.path(QStringLiteral("home/Videos/Travlen Library"));
        QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a folder\n");
        file.close();
        const QString elsewhere = account.path(QStringLiteral("home/Elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QProcessEnvironment env;
        if (choose) {
            // Without these the user's answer is to quit; with them the box's Open button is
            // pressed and the file dialog returns the other folder.
            env.insert(QStringLiteral("MW_PREFERRED_BUTTON"), QStringLiteral("Open"));
            env.insert(QStringLiteral("MW_CHOSEN_FOLDER"), elsewhere);
        }
        const ProgramRun run =
            ProgramRun::run(answeringProgram(), account, {QStringLiteral("-autosession"), account.quittingSession()}, env);
        QVERIFY2(run.finished, dump(run).constData());
        QCOMPARE(run.exitCode, choose ? 0 : 1);
        const QList<QByteArray> boxes = run.linesWith("Modal box answered:");
        // Both rows see the same two boxes in order: the failure to open the default library, then
        // the choice between another folder and quitting, which names the blocked path.
        QVERIFY2(boxes.size() == 2, dump(run).constData());
        QCOMPARE(boxes.at(0), QByteArray("Modal box answered: QMessageBox | Travlen | The application's default movie "
                                         "library could not be opened."));
        QCOMPARE(boxes.at(1), "Modal box answered: QMessageBox | Travlen | Travlen Mirrowscape needs a folder for its "
                              "movie library, and the folder " + blocked.toUtf8() + " cannot be used.  Choose another "
                              "folder for the library, or quit Travlen Mirrowscape.");
        // The blocking file is left in place in both rows.
        QVERIFY(QFileInfo(blocked).isFile());
        if (choose) {
            QVERIFY2(run.output.contains("File dialog answered: Select a library location | " + elsewhere.toUtf8()),
                     dump(run).constData());
            QVERIFY2(run.output.contains("Opening library location \"" + elsewhere.toUtf8() + "\"."),
                     dump(run).constData());
            QVERIFY(run.output.contains("VApplication::startAutoSession(): session found"));
            QVERIFY(run.output.contains("Event loop ended with 0"));
            // The next start opens it at once.
            QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), elsewhere);
            const ProgramRun next =
                ProgramRun::run(answeringProgram(), account, {QStringLiteral("-autosession"), account.quittingSession()});
            QVERIFY2(next.finished && next.exitCode == 0, dump(next).constData());
            QCOMPARE(next.linesWith("Modal box answered:").size(), 0);
            QVERIFY(next.output.contains("Event loop ended with 0"));
        } else {
            QVERIFY(!run.output.contains("File dialog answered:"));
            QVERIFY2(run.output.contains("no other folder was chosen: the program ends."), dump(run).constData());
            QVERIFY(run.output.contains("was not run: no movie library could be opened."));
            QVERIFY(!run.output.contains("VApplication::startAutoSession(): session found"));
            // No event loop ran at all, unlike the chosen row, whose loop ends with 0.
            QVERIFY(!run.output.contains("Event loop ended"));
        }
    }

    // A session without its user interface meets no box from the first line
    // of the start on, with the plain program (nobody answers): a blocked
    // default library ends the run with 1 and no task run; a first start
    // with two languages keeps its language and runs the session; a waiting
    // installer is not started (nobody saw its box) and keeps waiting, and
    // the session runs.
    void unattendedStartWaitsOnNoBox_data()
    {
        QTest::addColumn<bool>("blockLibrary");
        QTest::addColumn<bool>("translation");
        QTest::addColumn<bool>("installer");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("line");
        // Each row sets up one thing that raises a box with a user present, plus the log line that
        // shows how the start handled it without one.
        QTest::newRow("default library blocked")
            << true << false << false << 1 << QByteArray("was not run: no movie library could be opened.");
        QTest::newRow("first start, two languages")
            << false << true << false << 0 << QByteArray("Language dialog not shown, the program runs unattended");
        QTest::newRow("an installer waits")
            << false << false << true << 0
            << QByteArray("the waiting installer is not started, the program runs unattended");
    }

    void unattendedStartWaitsOnNoBox()
    {
        QFETCH(bool, blockLibrary);
        QFETCH(bool, translation);
        QFETCH(bool, installer);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, line);
        ProgramAccount account;
        QVERIFY(account.isValid());
        const QString installerPath = installer ? waitingInstaller(account) : QString();
        QCOMPARE(installerPath.isEmpty(), !installer);
        if (blockLibrary) {
            const QString blocked = account.path(QStringLiteral("home/Videos/Travlen Library"));
            QVERIFY(QDir().mkpath(QFileInfo(blocked).path()));
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a folder\n");
        }
        if (translation) {
            QVERIFY(QDir().mkpath(account.dataFolder() + QStringLiteral("/Translations")));
            QVERIFY(QFile::copy(qEnvironmentVariable("MW_TEST_QM"),
                                account.dataFolder() + QStringLiteral("/Translations/mirrowscape.de.qm")));
        }
        // The session's single task touches this file, so its existence shows whether the session
        // ran.
        const QString marker = account.path(QStringLiteral("ran"));
        const QString session = account.path(QStringLiteral("session.xml"));
        QFile file(session);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // showGui="0" marks a session without its user interface; quitAppAfterFinished ends the
        // program after the task.
        file.write("<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"0\">"
                   "<task type=\"ShellCommand\" caption=\"t\"><parameters><executable>touch</executable>"
                   "<param>" + marker.toUtf8() + "</param></parameters></task></autosession>\n");
        file.close();

        const ProgramRun run =
            ProgramRun::run(program(), account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 60000);
        QVERIFY2(run.finished, dump(run).constData());
        QVERIFY2(run.exitCode == exitCode, dump(run).constData());
        QVERIFY2(run.output.contains(line), dump(run).constData());
        // The marker exists exactly when the row expects exit code 0, so the blocked library row
        // ran no task.
        QCOMPARE(QFileInfo::exists(marker), exitCode == 0);
        // The GUID is stored in all three rows, including the one that ends with 1.
        QCOMPARE(account.programValue(QStringLiteral("USAGEDATA/usageTrackingGuid")).toString().isEmpty(), false);
        // No row starts an installer, not even the one in which one waits.
        QVERIFY(!run.output.contains("installer started:"));
        if (installer) {
            // Still recorded for the next start with a user.
            QCOMPARE(account.programValue(QStringLiteral("update/UpdateAvailable")).toBool(), true);
            QCOMPARE(account.programValue(QStringLiteral("update/UpdateInstallerPath")).toString(), installerPath);
            QVERIFY(QFileInfo::exists(installerPath));
            QVERIFY(!QFileInfo::exists(installerPath + QStringLiteral(".marker")));
        }
    }

    void freshInstallLogsFullyFiveTimes()
    {
        ProgramAccount account;
        // Six launches on one fresh account: launches 1 to 5 log below ERROR and print "Settings
        // initialized.", the sixth does not; the stored count after launch n is max(0, 5 - n), so
        // 4, 3, 2, 1, 0, 0.
        for (int launch = 1; launch <= 6; ++launch) {
            const ProgramRun run =
                ProgramRun::run(program(), account, {QStringLiteral("-autosession"), account.quittingSession()});
            QVERIFY2(run.finished, run.output.constData());
            QCOMPARE(run.exitCode, 0);
            QCOMPARE(logsBelowError(run), launch <= 5);
            QCOMPARE(run.output.contains("Settings initialized."), launch <= 5);
            QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/enableMirrowscapeLoggingCount")).toInt(),
                     qMax(0, 5 - launch));
        }
    }

    void verboseLaunches_data()
    {
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<QVariant>("storedVersion");
        QTest::addColumn<QVariant>("storedCount");
        QTest::addColumn<bool>("verbose");
        QTest::addColumn<int>("countAfter");
        // A stored value of 30500 gives a verbose run and leaves the count at 4; 30700 gives a
        // quiet run with 0; 30602 with count 2 is verbose and counts down to 1; LoggingLaunches=0
        // in the shared settings keeps the launch quiet with count 0, fresh or with 30500 and
        // count 3.
        QTest::newRow("new version") << QByteArray() << QVariant(30500) << QVariant(0) << true << 4;
        QTest::newRow("older version") << QByteArray() << QVariant(30700) << QVariant(0) << false << 0;
        QTest::newRow("same version, counting down") << QByteArray() << QVariant(30602) << QVariant(2) << true << 1;
        QTest::newRow("LoggingLaunches=0, fresh") << QByteArray("LoggingLaunches=0\n") << QVariant() << QVariant()
                                                  << false << 0;
        QTest::newRow("LoggingLaunches=0, new version")
            << QByteArray("LoggingLaunches=0\n") << QVariant(30500) << QVariant(3) << false << 0;
    }

    void verboseLaunches()
    {
        QFETCH(QByteArray, shared);
        QFETCH(QVariant, storedVersion);
        QFETCH(QVariant, storedCount);
        QFETCH(bool, verbose);
        QFETCH(int, countAfter);
        ProgramAccount account;
        QVERIFY(account.writeSharedSettings(shared));
        // An invalid QVariant in the row leaves the key unset, as on a fresh install.
        if (storedVersion.isValid())
            account.setProgramValue(QStringLiteral("PREFERENCES/enableMirrowscapeLoggingVersion"), storedVersion);
        if (storedCount.isValid())
            account.setProgramValue(QStringLiteral("PREFERENCES/enableMirrowscapeLoggingCount"), storedCount);
        const ProgramRun run = ProgramRun::run(program(), account, {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exitCode, 0);
        // The auto session turns full logging on when it starts; the lines
        // before it tell the launch's level.
        QCOMPARE(logsBelowError(run), verbose);
        QCOMPARE(run.output.contains("Settings initialized."), verbose);
        // Whatever was stored before, every row expects 30602 to be stored after the run.
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/enableMirrowscapeLoggingVersion")).toInt(), 30602);
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/enableMirrowscapeLoggingCount")).toInt(), countAfter);
    }

    void updaterQueue_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QByteArray>("shared");
        QTest::addColumn<bool>("updates");   // the two preferences
        QTest::addColumn<QStringList>("queued");
        QTest::addColumn<QStringList>("started");
        QTest::addColumn<QByteArray>("country");

        // The seven updater names in the order they are expected to be queued; withoutRemote drops
        // only the first.
        const QStringList all{"Remote Settings Updater", "Travlen Application Updater", "Firmware Updater",
                              "AssistNow Updater",      "Camera Updater",              "Tag List Updater",
                              "QM Files Updater"};
        const QStringList withoutRemote = all.mid(1);
        // These four start even with both update preferences off, as the second row expects.
        const QStringList alwaysOn{"AssistNow Updater", "Camera Updater", "Tag List Updater", "QM Files Updater"};
        // Rows: a ja_JP locale with jp listed queues and starts all seven and reports "jp";
        // UseRemoteSettings=false drops the remote settings updater, and with the preferences off
        // only the four always-on ones start; the override gives "jp" under a de_DE locale; a C
        // locale reports an empty country even with the override set.
        QTest::newRow("defaults, listed country")
            << "ja_JP.UTF-8" << QByteArray("MirrowscapeCountrySkuList=\"us,jp\"\n") << true << all << all
            << QByteArray("\"jp\"");
        QTest::newRow("no remote settings, updates off")
            << "de_DE.UTF-8" << QByteArray("UseRemoteSettings=false\nMirrowscapeCountrySkuList=jp\n") << false
            << withoutRemote << alwaysOn << QByteArray("\"\"");
        QTest::newRow("override listed")
            << "de_DE.UTF-8" << QByteArray("UseRemoteSettings=false\nUpdateCountryOverride=jp\nMirrowscapeCountrySkuList=jp\n")
            << true << withoutRemote << withoutRemote << QByteArray("\"jp\"");
        QTest::newRow("locale without country")
            << "C.UTF-8" << QByteArray("UpdateCountryOverride=jp\nMirrowscapeCountrySkuList=jp\n") << true << all << all
            << QByteArray("\"\"");
    }

    void updaterQueue()
    {
        QFETCH(QString, locale);
        QFETCH(QByteArray, shared);
        QFETCH(bool, updates);
        QFETCH(QStringList, queued);
        QFETCH(QStringList, started);
        QFETCH(QByteArray, country);
        ProgramAccount account;
        QVERIFY(account.writeSharedSettings(shared));
        account.setProgramValue(QStringLiteral("PREFERENCES/enableMirrowscapeUpdates"), updates);
        account.setProgramValue(QStringLiteral("PREFERENCES/enableFirmwareUpdates"), updates);
        QProcessEnvironment env;
        // LC_ALL sets the child's locale, which each row pairs with the country it expects.
        env.insert(QStringLiteral("LC_ALL"), locale);
        const ProgramRun run = ProgramRun::run(program(), account,
                                               {QStringLiteral("-autosession"), account.quittingSession()}, env);
        QVERIFY2(run.finished, run.output.constData());
        QCOMPARE(run.exitCode, 0);

        // Takes the trimmed text after the prefix from each matching line in log order, so the
        // comparisons also check the order of queueing and starting.
        auto names = [&run](const QByteArray& prefix) {
            QStringList found;
            for (const QByteArray& line : run.linesWith(prefix))
                found << QString::fromUtf8(line.mid(prefix.size()).trimmed());
            return found;
        };
        QCOMPARE(names("Updater added:"), queued);
        QCOMPARE(names("Starting updater:"), started);
        // Exactly one country line is expected; the value keeps its quotes, so an empty one reads
        // "".
        QCOMPARE(run.linesWith("Update country code:"), QList<QByteArray>{"Update country code: " + country});
    }
};

MW_TEST_MAIN(TestStartupProcess)

#include "tst_startup_process.moc"
