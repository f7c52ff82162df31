/*
 * Starts the program as separate processes and checks, from their output, how a second start hands
 * over to a running one and how stale lock files are handled. It also covers how auto sessions
 * named on the command line are loaded, asked for, run or refused, and how start-up benchmark
 * reports are written. start() builds each Run, optionally inside an account folder of its own,
 * and waitForOutput(), waitForExit() and stop() read its output in bounded steps into Run::output.
 * initTestCase() writes the shared settings for runs without a home, and accountDataFolder()
 * writes them for each account. Runs started without a home share the test's environment, which is
 * how such instances find each other.
 */
#include <MwTestSupport.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The program as a process: the single-instance hand-over and auto sessions
// named on the command line.
class TestProcesses : public QObject
{
    Q_OBJECT

    struct Run
    {
        // Held by pointer so start() can build the process and hand the Run back; tests call
        // stop() to end it and collect its last output.
        std::unique_ptr<QProcess> process;
        QByteArray output;
    };

    // Full logging on every run, and statistics to a closed loopback port.
    static constexpr const char* kSharedSettings = "[General]\nLoggingLaunches=1000\n"
                                                   "CheckServerUrl=http://127.0.0.1:9/check/\n"
                                                   "EventTrackerServerUrl=http://127.0.0.1:9/feedback/\n";

    QString program() const { return qEnvironmentVariable("MW_PROGRAM"); }

    // Starts the program; with home set, in a user account of its own there.
    std::unique_ptr<Run> start(const QStringList& args = QStringList(), const QString& home = QString(),
                               QProcess::ProcessChannelMode channels = QProcess::MergedChannels,
                               const QString& programPath = QString())
    {
        // With no home the child inherits the test's environment unchanged; with one, HOME and
        // every XDG folder move below it, so settings, logs, locks and sockets are that account's
        // own.
        auto run = std::make_unique<Run>();
        run->process.reset(new QProcess());
        run->process->setProcessChannelMode(channels);
        if (!home.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
            env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
            env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
            // The runtime folder must exist and be owner-only, the mode the XDG base directory
            // rules expect.
            QDir().mkpath(home + QStringLiteral("/runtime"));
            QFile::setPermissions(home + QStringLiteral("/runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            run->process->setProcessEnvironment(env);
        }
        // programPath picks another executable, such as the one from MW_ANSWERING_PROGRAM; the
        // start is not waited for, so callers wait on output or exit.
        run->process->start(programPath.isEmpty() ? program() : programPath, args);
        return run;
    }

    // The data folder of a user account of its own below home (see start()),
    // holding the shared settings file; empty when it cannot be written.
    static QString accountDataFolder(const QTemporaryDir& home)
    {
        // This matches XDG_DATA_HOME as start() sets it, plus the organisation and program folders
        // below it.
        const QString data = home.path() + QStringLiteral("/data/TRAVLEN/Mirrowscape");
        QFile settings(data + QStringLiteral("/travlenSettings.ini"));
        // A write() of 0 or -1 counts as failure too, so a caller only ever gets a folder whose
        // settings file holds text.
        if (!QDir().mkpath(data) || !settings.open(QIODevice::WriteOnly) || settings.write(kSharedSettings) <= 0)
            return QString();
        return data;
    }

    // A session script that ends the program once it has started.
    static QString quittingSession(const QTemporaryDir& dir)
    {
        // Returns the path even when the file could not be written.
        const QString path = dir.filePath(QStringLiteral("quit.xml"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write("<autosession version=\"1.0\" caption=\"Quit\" quitAppAfterFinished=\"true\"/>\n");
        return path;
    }

    // Waits (bounded) until the output holds the text; false on time-out or exit.
    static bool waitForOutput(Run& run, const QByteArray& text, int timeoutMs)
    {
        // Each round waits at most 50 ms for output. The text is checked before the exit state, so
        // output written just before the program ended still counts.
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            run.process->waitForReadyRead(50);
            run.output += run.process->readAll();
            if (run.output.contains(text))
                return true;
            // An ended program cannot say more, so the wait returns at once instead of running out
            // the time-out.
            if (run.process->state() == QProcess::NotRunning)
                return run.output.contains(text);
        }
        return false;
    }

    static bool waitForExit(Run& run, int timeoutMs)
    {
        // The final read after waiting keeps the output complete for the checks that follow.
        const bool done = run.process->waitForFinished(timeoutMs);
        run.output += run.process->readAll();
        return done;
    }

    static void stop(Run& run)
    {
        // Safe to call on an ended run: it only collects the rest of the output.
        if (run.process->state() != QProcess::NotRunning) {
            run.process->kill();
            run.process->waitForFinished(5000);
        }
        run.output += run.process->readAll();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(!program().isEmpty(), "MW_PROGRAM is not set");
        // Keep every run of the program logging in full: a shared settings
        // file in the private data folder allows many verbose launches.
        const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Written once for the whole test case; accountDataFolder writes the same text for runs
        // with a home of their own.
        QVERIFY(QDir().mkpath(data));
        QFile settings(data + QStringLiteral("/travlenSettings.ini"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(kSharedSettings);
    }

    void secondStartHandsOverAndEnds()
    {
        auto first = start();
        QVERIFY2(waitForOutput(*first, "Main window built", 15000), first->output.constData());

        QElapsedTimer timer;
        timer.start();
        // Same environment as first, so this start finds the running instance.
        auto second = start();
        QVERIFY(waitForExit(*second, 8000));
        const qint64 elapsed = timer.elapsed();
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->process->exitCode(), 0);
        // The hand-over must finish well inside the 8 s wait.
        QVERIFY2(elapsed < 6000, QByteArray::number(elapsed).constData());
        QVERIFY(second->output.contains("Another instance of Mirrowscape is running.  Switching to it."));
        QVERIFY(!second->output.contains("Main window built"));

        // The first instance names the message it received, the program name in quotes.
        QVERIFY2(waitForOutput(*first, "Message from another instance: \"mirrowscape\"", 5000),
                 first->output.constData());
        stop(*first);
    }

    // The first instance's log is the one a failed upload sends: a second
    // start hands over without emptying it, writing its own lines to standard
    // error only, and leaves the count of verbose launches alone.
    void secondStartKeepsTheRunningLog()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString data = accountDataFolder(home);
        QVERIFY(!data.isEmpty());
        const QString logPath = data + QStringLiteral("/Mirrowscape_log.txt");
        // The user's store below the account, where the count of verbose launches is kept.
        const QString store = home.path() + QStringLiteral("/config/TRAVLEN/Mirrowscape.conf");
        const QString countKey = QStringLiteral("PREFERENCES/enableMirrowscapeLoggingCount");

        auto readLog = [&logPath]() {
            QFile log(logPath);
            return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        };
        auto first = start(QStringList(), home.path());
        QVERIFY2(waitForOutput(*first, "Main window built", 15000), first->output.constData());
        // Standard error gets each line just before the file does.
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("Main window built"), 5000);
        const QByteArray before = readLog();
        // The count after the first start; the second start must leave it exactly as is.
        const QVariant countBefore = QSettings(store, QSettings::IniFormat).value(countKey);
        QVERIFY(countBefore.isValid());

        // Separate channels tell the second start's standard output from its standard error.
        auto second = start(QStringList(), home.path(), QProcess::SeparateChannels);
        QVERIFY(second->process->waitForFinished(8000));
        QCOMPARE(second->process->exitCode(), 0);
        const QByteArray secondOut = second->process->readAllStandardOutput();
        const QByteArray secondErr = second->process->readAllStandardError();
        QVERIFY2(secondErr.contains("Another instance of Mirrowscape is running.  Switching to it."),
                 secondErr.constData());
        QVERIFY(secondErr.contains("Settings initialized."));
        // Its lines went to standard error only, none to standard output.
        QVERIFY2(!secondOut.contains("Settings initialized."), secondOut.constData());

        QVERIFY2(waitForOutput(*first, "Message from another instance: \"mirrowscape\"", 5000),
                 first->output.constData());
        QTRY_VERIFY_WITH_TIMEOUT(readLog().contains("Message from another instance"), 5000);
        const QByteArray after = readLog();
        stop(*first);

        // The log only grew at its end: the first instance's earlier bytes stay as they were, and
        // no zero bytes appear, as they would if the file had been cut while another process kept
        // writing.
        QVERIFY2(after.startsWith(before), after.constData());
        QVERIFY(!after.contains('\0'));
        // Exactly one such line, the first instance's; the second start's went to standard error
        // only.
        QCOMPARE(after.count("Settings initialized."), 1);
        QVERIFY(!after.contains("Another instance of Mirrowscape is running."));
        QVERIFY2(after.contains("Message from another instance: \"mirrowscape\""), after.constData());
        QCOMPARE(QSettings(store, QSettings::IniFormat).value(countKey), countBefore);
    }

    // A start that is to run a session while the program is open: the open
    // program does not run it, so the start says so and ends with 1. A plain
    // start is handed over and ends with 0, as before.
    void secondStartWithSession_data()
    {
        QTest::addColumn<QByteArray>("session");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no session") << QByteArray() << 0;
        // A session given to a second start is never run by the open program, so both session rows
        // expect 1 whatever the task would do.
        QTest::newRow("a session that succeeds")
            << QByteArray("<task type=\"ShellCommand\" caption=\"t\"><parameters><executable>true</executable>"
                          "</parameters></task>")
            << 1;
        QTest::newRow("a session that fails")
            << QByteArray("<task type=\"ShellCommand\" caption=\"t\"><parameters><executable>false</executable>"
                          "</parameters></task>")
            << 1;
    }

    void secondStartWithSession()
    {
        QFETCH(QByteArray, session);
        QFETCH(int, exitCode);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(!accountDataFolder(home).isEmpty());
        QStringList args;
        if (!session.isEmpty()) {
            const QString path = home.filePath(QStringLiteral("session.xml"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"0\">\n" + session
                       + "\n</autosession>\n");
            file.close();
            args = QStringList{QStringLiteral("-autosession"), path};
        }

        auto first = start(QStringList(), home.path());
        QVERIFY2(waitForOutput(*first, "Main window built", 15000), first->output.constData());
        auto second = start(args, home.path());
        // Results are collected before both runs are stopped, so a failing check below cannot
        // leave a process running.
        const bool ended = waitForExit(*second, 15000);
        const bool handedOver = waitForOutput(*first, "Message from another instance: \"mirrowscape\"", 5000);
        stop(*first);
        stop(*second);
        QVERIFY2(ended, second->output.constData());
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(second->process->exitCode() == exitCode, second->output.constData());
        QVERIFY(handedOver);
        QVERIFY(second->output.contains("Another instance of Mirrowscape is running.  Switching to it."));
        // The not-run message appears exactly when a session was given.
        QCOMPARE(second->output.contains("\" was not run: another instance of Mirrowscape is running for this user."),
                 !session.isEmpty());
        QVERIFY(!second->output.contains("Main window built"));
        // The open program never starts the handed-over session.
        QVERIFY(!first->output.contains("Starting auto session"));
    }

    void crashedInstanceLeavesNoBlock()
    {
        // A killed instance leaves its lock and socket files behind.
        auto crashed = start();
        QVERIFY2(waitForOutput(*crashed, "Main window built", 15000), crashed->output.constData());
        // kill() ends the instance without any cleanup of its own.
        crashed->process->kill();
        QVERIFY(crashed->process->waitForFinished(5000));

        // Despite the leftover files, this start must come up as the first instance and then take
        // a hand-over itself.
        auto next = start();
        QVERIFY2(waitForOutput(*next, "Main window built", 15000), next->output.constData());
        auto second = start();
        QVERIFY(waitForExit(*second, 8000));
        QCOMPARE(second->process->exitCode(), 0);
        QVERIFY2(waitForOutput(*next, "Message from another instance: \"mirrowscape\"", 5000), next->output.constData());
        stop(*next);
    }

    // A run killed while writing its settings can leave their lock file
    // empty; the next start must not wait for it to age.
    void abandonedSettingsLockDoesNotHoldTheStart()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        QVERIFY(!accountDataFolder(home).isEmpty());
        // Beside the store QSettings uses under XDG_CONFIG_HOME; an empty file stands for one a
        // killed writer left.
        const QString lock = home.path() + QStringLiteral("/config/TRAVLEN/Mirrowscape.conf.lock");
        QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        auto run = start(QStringList(), home.path());
        // The result is kept and the run stopped before the checks, so a failure leaves nothing
        // running.
        const bool built = waitForOutput(*run, "Main window built", 15000);
        stop(*run);
        QVERIFY2(built, run->output.constData());
        QVERIFY(run->output.contains("Removed an abandoned lock file"));
    }

    void autoSessionFromCommandLine_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("-autosession") << QStringLiteral("-autosession");
        // Both spellings must load the same session.
        QTest::newRow("--AutoSession-file") << QStringLiteral("--AutoSession-file");
    }

    void autoSessionFromCommandLine()
    {
        QFETCH(QString, option);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("session.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"1.0\" caption=\"Smoke\" quitAppAfterFinished=\"true\">\n"
                   "  <task type=\"Wait\" caption=\"pause\"/>\n"
                   "</autosession>\n");
        file.close();

        // No home: the run uses the test's environment and its shared settings.
        auto run = start({option, path});
        QVERIFY2(waitForExit(*run, 15000), run->output.constData());
        // Its one task did not load: the run tells its caller so.
        QCOMPARE(run->process->exitCode(), 1);
        // The root's caption is not read: the session is named after its file.
        QVERIFY2(run->output.contains("Auto Session instantiated: \"Generic Auto Session loaded from <br>"),
                 run->output.constData());
        // The file's path appears in the session's name.
        QVERIFY2(run->output.contains(path.toUtf8()), run->output.constData());
        // The unknown task type is left out; with no task left the session quits.
        QVERIFY2(run->output.contains("Auto session task failed to load. type=\"Wait\", caption=\"pause\""),
                 run->output.constData());
    }

    void unloadableSessionBoxNamesTheReason()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("old.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"2.0\"/>\n");
        file.close();
        auto run = start({QStringLiteral("-autosession"), path}, QString(), QProcess::MergedChannels,
                         qEnvironmentVariable("MW_ANSWERING_PROGRAM"));
        // The answering program closes the box that follows, so the run does not hang on it.
        const bool found =
            waitForOutput(*run, "Failed to instantiate auto session. Error: The file doesn't have the right version.", 15000);
        stop(*run);
        QVERIFY2(found, run->output.constData());
        QVERIFY(run->output.contains("Modal box answered: QMessageBox"));
    }

    void sessionRunsItsTasks()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("hold.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"1.0\" quitAppAfterFinished=\"true\">\n"
                   "  <task type=\"Generic\" caption=\"hold\"/>\n"
                   "</autosession>\n");
        file.close();
        // The option is also accepted in this capitalisation.
        auto run = start({QStringLiteral("-AutoSession"), path});
        // A "Generic" task holds the session: the program stays up.
        const bool found = waitForOutput(*run, "***AS_TEST*** type=Generic, caption=hold", 15000);
        // Read before stop(): a Generic task keeps the program up.
        const bool running = run->process->state() == QProcess::Running;
        stop(*run);
        QVERIFY2(found, run->output.constData());
        QVERIFY(running);
        QVERIFY2(run->output.contains("Starting auto session \"hold\""), run->output.constData());
    }

    void declinedSessionRunsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("ask.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"1.0\" askToRun=\"\" quitAppAfterFinished=\"true\">\n"
                   "  <task type=\"Generic\" caption=\"hold\"/>\n"
                   "</autosession>\n");
        file.close();
        // The answering program closes the Yes/No box with OK, which is not Yes.
        auto run = start({QStringLiteral("-autosession"), path}, QString(), QProcess::MergedChannels,
                         qEnvironmentVariable("MW_ANSWERING_PROGRAM"));
        const bool asked = waitForOutput(*run, "Do you want to run this Auto Session:", 15000);
        // The session is still found after the refusal; only its start is skipped.
        const bool started = waitForOutput(*run, "VApplication::startAutoSession(): session found", 5000);
        const bool running = run->process->state() == QProcess::Running;
        stop(*run);
        QVERIFY2(asked && started, run->output.constData());
        QVERIFY(running);
        QVERIFY2(!run->output.contains("Starting auto session"), run->output.constData());
    }

    void disabledSessionStillStarts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("disabled.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A disabled session must not quit even though quitAppAfterFinished is set.
        file.write("<autosession version=\"1.0\" caption=\"Off\" enabled=\"no\" quitAppAfterFinished=\"1\"/>\n");
        file.close();
        auto run = start({QStringLiteral("-autosession"), path});
        // A disabled session asks nothing, runs nothing and does not quit.
        const bool found = waitForOutput(*run, "the auto session is not enabled.", 15000);
        // Read before stop(), so it shows the program stayed up.
        const bool running = run->process->state() == QProcess::Running;
        stop(*run);
        QVERIFY2(found, run->output.constData());
        QVERIFY(running);
        QVERIFY(!run->output.contains("Starting auto session"));
        QVERIFY(!run->output.contains("GenericAutoSession::startNextTask()"));
    }

    void unloadableAutoSessionIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("old.xml"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<autosession version=\"2.0\"/>\n");
        file.close();
        auto run = start({QStringLiteral("-autosession"), path});
        // The box that follows waits for the user; the log line comes first.
        const bool found = waitForOutput(*run, "The file doesn't have the right version.", 15000);
        stop(*run);
        QVERIFY2(found, run->output.constData());
        QVERIFY(!run->output.contains("Auto Session instantiated"));
    }

    void benchmarkReport_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("text") << QStringLiteral("text");
        QTest::newRow("csv") << QStringLiteral("CSV");
        QTest::newRow("html") << QStringLiteral("html");
    }

    void benchmarkReport()
    {
        QFETCH(QString, format);
        QTemporaryDir home;
        const QString report = home.filePath(QStringLiteral("report.txt"));
        const QString data = accountDataFolder(home);
        QVERIFY(!data.isEmpty());
        QFile config(data + QStringLiteral("/benchmark-config.txt"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // Stopwatch names follow the key=value lines, one per line; report_path and format take
        // this row's values.
        config.write(QStringLiteral("# start-up stopwatches\nname=start-up\nreport_path=%1\nformat=%2\n"
                                    "AppLaunch\nInitApp\nInitReelvane\n")
                         .arg(report, format)
                         .toUtf8());
        config.close();
        // Run in its own home so the config written into accountDataFolder is read, with a session
        // that quits.
        auto run = start({QStringLiteral("-autosession"), quittingSession(home)}, home.path());
        QVERIFY(waitForExit(*run, 15000));
        QCOMPARE(run->process->exitCode(), 0);
        QFile file(report);
        QVERIFY2(file.open(QIODevice::ReadOnly), run->output.constData());
        const QString text = QString::fromUtf8(file.readAll());

        // All three were measured (the first two start before logging does).
        // A stopwatch that measured 0 ms is left out of the report, and binding
        // the small engine library of this build often takes less than a
        // millisecond: then only the log tells that it was measured.
        for (const char* name : {"AppLaunch", "InitApp", "InitReelvane"})
            QVERIFY2(run->output.contains(QByteArray("Stopping benchmark ") + name + '.'), name);
        QVERIFY(run->output.contains("Starting benchmark InitReelvane."));
        // AppLaunch and InitApp must be reported; InitReelvane only if it measured more than 0 ms.
        QStringList reported{QStringLiteral("AppLaunch"), QStringLiteral("InitApp")};
        if (text.contains(QLatin1String("InitReelvane")))
            reported << QStringLiteral("InitReelvane");

        // Digits, a colon, two digits, then optionally a colon and three digits, for example
        // 0:03:250 or 12:07.
        const QRegularExpression time(QStringLiteral("^\\d+:\\d\\d(:\\d\\d\\d)?$"));
        if (format == QLatin1String("text")) {
            const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // A 77-dash rule, one name: time line per reported stopwatch in order, and a closing
            // rule; with three reported, 5 lines.
            QCOMPARE(lines.size(), reported.size() + 2);
            QCOMPARE(lines.first(), QString(77, QLatin1Char('-')));
            QCOMPARE(lines.last(), QString(77, QLatin1Char('-')));
            for (int i = 0; i < reported.size(); ++i) {
                QVERIFY2(lines.at(i + 1).startsWith(reported.at(i) + QStringLiteral(": ")), qPrintable(text));
                QVERIFY2(time.match(lines.at(i + 1).section(QStringLiteral(": "), 1)).hasMatch(), qPrintable(text));
            }
        } else if (format == QLatin1String("CSV")) {
            const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            // A header and one data row; with two reported, the row has 3 + 2 = 5 fields: name,
            // date, version and two times.
            QCOMPARE(lines.size(), 2);
            QCOMPARE(lines.at(0), QStringLiteral("Name,Date,Version,") + reported.join(QLatin1Char(',')));
            const QStringList fields = lines.at(1).split(QLatin1Char(','));
            QCOMPARE(fields.size(), 3 + reported.size());
            QCOMPARE(fields.at(0), QStringLiteral("start-up"));
            QVERIFY(QDateTime::fromString(fields.at(1), QStringLiteral("yyyy-MM-dd hh:mm")).isValid());
            QCOMPARE(fields.at(2), QStringLiteral("3.6.2.1043"));
            for (int i = 3; i < fields.size(); ++i)
                QVERIFY2(time.match(fields.at(i)).hasMatch(), qPrintable(text));
        } else {
            // Each reported stopwatch must open a paragraph of its own, in order, all on one line.
            QStringList paragraphs;
            for (const QString& name : reported)
                paragraphs << QStringLiteral("<p>%1:").arg(name);
            QVERIFY2(text.startsWith(paragraphs.first()), qPrintable(text));
            int from = 0;
            for (const QString& paragraph : paragraphs) {
                // Searching from one past the last match checks the order; a paragraph found
                // earlier or not at all (-1) fails at >= from.
                const int at = text.indexOf(paragraph, from);
                QVERIFY2(at >= from, qPrintable(text));
                from = at + 1;
            }
            QCOMPARE(text.count(QStringLiteral("<p>")), reported.size());
            QCOMPARE(text.trimmed().count(QLatin1Char('\n')), 0);
        }
    }

    void missingAutoSessionFileIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("absent.xml"));
        auto run = start({QStringLiteral("-autosession"), path});
        // The box that follows waits for the user; the log line comes first.
        const bool found = waitForOutput(*run, "specified, but script was not found.", 15000);
        stop(*run);
        QVERIFY2(found, run->output.constData());
        // The message names the missing path.
        QVERIFY(run->output.contains(path.toUtf8()));
        QVERIFY(run->output.contains("ERROR"));
    }
};

MW_TEST_MAIN(TestProcesses)

#include "tst_processes.moc"
