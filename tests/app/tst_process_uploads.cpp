/*
 * Runs the program as a child process against a loopback test server and checks its launch
 * check-in and its usage-statistics upload. Each test builds a throwaway account with prepare()
 * and points the program into it through environment(), usually running it via runOnce() with a
 * session that quits at once. It then inspects the requests the server recorded and the settings
 * and files the run left behind. init() resets the routes before every test, so each test sets the
 * feedback route it needs. RunningProgram serves the test where two runs overlap, reading merged
 * output in bounded waits while the test steers the server between them.
 */
#include <MwTestServer.h>
#include <MwTestSupport.h>

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

// A program whose output is read as it comes (bounded waits).
struct RunningProgram
{
    // Started by the test itself; the destructor below kills it if it is still running, so a
    // failing check never leaves it behind.
    QProcess process;
    // Everything read from the merged channels so far; every helper appends to it, so text seen
    // once stays available to later checks and failure messages.
    QByteArray output;

    // Until the output holds the text, the program ended or timeoutMs passed.
    bool waitFor(const QByteArray& text, int timeoutMs)
    {
        QElapsedTimer timer;
        timer.start();
        // Stops on the first of three conditions: text found, program ended, or time spent; with
        // timeoutMs 60000 and text printed after 3 s, about 30 rounds of at most 100 ms run.
        while (!output.contains(text) && process.state() != QProcess::NotRunning && timer.elapsed() < timeoutMs) {
            // Waiting at most 100 ms per round keeps both the time-out and the exit check
            // responsive.
            process.waitForReadyRead(100);
            output += process.readAll();
        }
        // A last read after the loop catches output written just before the program ended, so text
        // printed on the way out is still found.
        output += process.readAll();
        return output.contains(text);
    }
    // What it said so far.
    const QByteArray& said()
    {
        // Draining the channel here lets a caller poll this inside QTRY_* and see new output
        // without any other wait.
        output += process.readAll();
        return output;
    }
    bool waitForEnd(int timeoutMs)
    {
        // The short-circuit matters because Qt's waitForFinished returns false for a process that
        // is no longer running, which would report an ended program as not ended.
        const bool ended = process.state() == QProcess::NotRunning || process.waitForFinished(timeoutMs);
        output += process.readAll();
        return ended;
    }
    ~RunningProgram()
    {
        // Only a still-running process is killed; the bounded wait lets QProcess collect it before
        // the object goes away.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// The program's launch check-in and usage-statistics upload, seen by the
// loopback test server.
class TestProcessUploads : public QObject
{
    Q_OBJECT

    MwTest::TestServer mServer;

    // One test's account: every folder handed to the program lives below a QTemporaryDir, removed
    // when the Account leaves scope.
    struct Account
    {
        QTemporaryDir dir;
        // Joins with a slash without creating anything; callers make the folders they need.
        QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    };

    // Writes the shared settings with both URLs on the test server, a 2-second response time-out
    // and a fixed form token, and sets the tracking preference in the user's store. Calling it
    // again on the same account rewrites both, which optedOutSendsOnlyTheCheckIn relies on.
    void prepare(Account& account, bool trackingEnabled)
    {
        const QByteArray base = mServer.baseUrl().toUtf8();
        const QString data = account.path(QStringLiteral("data/TRAVLEN/Mirrowscape"));
        QDir().mkpath(data);
        QFile ini(data + QStringLiteral("/travlenSettings.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[General]\n"
                  "CheckServerUrl=" + base + "/clientconnect/check/\n"
                  "EventTrackerServerUrl=" + base + "/clientconnect/feedback/\n"
                  "TravlenComCheckResponseTimeout=2\n"
                  "EventTrackerFormToken=form-token-123\n");
        ini.close();
        // This path is where the program finds its store once environment() sets XDG_CONFIG_HOME;
        // QSettings writes the value when preferences is destroyed at the end of prepare.
        QSettings preferences(account.path(QStringLiteral("config/TRAVLEN/Mirrowscape.conf")), QSettings::IniFormat);
        preferences.setValue(QStringLiteral("PREFERENCES/enableMirrowscapeEventTracking"), trackingEnabled);
    }

    // A session that quits at once.
    static QString quittingSession(Account& account)
    {
        // Returns the path even if the file could not be written.
        const QString session = account.path(QStringLiteral("quit.xml"));
        QFile file(session);
        if (file.open(QIODevice::WriteOnly))
            file.write("<autosession version=\"1.0\" quitAppAfterFinished=\"true\"/>\n");
        return session;
    }

    // The account's own home, settings, data, cache and runtime folders.
    static QProcessEnvironment environment(Account& account)
    {
        // Starts from the test's own environment, so MW_PROGRAM and everything else pass through,
        // then moves HOME and every XDG folder into the account.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), account.path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), account.path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), account.path(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), account.path(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), account.path(QStringLiteral("runtime")));
        // The runtime folder must exist and be limited to its owner, the mode the XDG base
        // directory rules expect of XDG_RUNTIME_DIR.
        QDir().mkpath(account.path(QStringLiteral("runtime")));
        QFile::setPermissions(account.path(QStringLiteral("runtime")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return env;
    }

    // Runs the program once with a session that quits at once; its exit code.
    int runOnce(Account& account, QByteArray* output = nullptr)
    {
        const QString session = quittingSession(account);
        QProcess process;
        process.setProcessEnvironment(environment(account));
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(qEnvironmentVariable("MW_PROGRAM"), {QStringLiteral("-autosession"), session});
        // A run outliving 20 s is killed and reported as -1, as is a crash through the exit-status
        // check below, so QCOMPARE(runOnce(...), 0) fails for both.
        if (!process.waitForFinished(20000)) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        // Output is read only after the end; merged channels keep standard output and error in one
        // buffer.
        if (output)
            *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Matches on the recorded path alone; the query is a separate field that the tests check
    // themselves.
    QList<MwTest::RecordedRequest> requestsTo(const QByteArray& path) const
    {
        QList<MwTest::RecordedRequest> found;
        for (const MwTest::RecordedRequest& request : mServer.requests()) {
            if (request.path == path)
                found << request;
        }
        return found;
    }

    // Processor time used by the finished child processes so far.
    static qint64 childCpuMs()
    {
        // RUSAGE_CHILDREN counts only children that have ended and been waited for, so the
        // difference taken around runOnce covers just that run.
        struct rusage usage = {};
        getrusage(RUSAGE_CHILDREN, &usage);
        // User and system times are summed per unit: 1 s + 0 s and 250000 µs + 500000 µs give 1000
        // + 750 = 1750 ms.
        return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
            + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
    }

    QString usageFile(Account& account) const
    {
        // Where the program recorded its pending usage file; empty until the program has written
        // the key.
        QSettings settings(account.path(QStringLiteral("config/TRAVLEN/Mirrowscape.conf")), QSettings::IniFormat);
        return settings.value(QStringLiteral("USAGEDATA/usageTrackingFilePath")).toString();
    }

private slots:
    void initTestCase() { QVERIFY(mServer.start()); }

    void init()
    {
        // Every test starts with no routes and no recorded requests, then gets an answering
        // check-in; tests wanting a silent one override it.
        mServer.clearRoutes();
        mServer.clearRequests();
        mServer.setRoute(QStringLiteral("/clientconnect/check/"), MwTest::HttpRoute::text(200, "ok"));
    }

    void checkInAtStartAndStatisticsAtQuit()
    {
        Account account;
        prepare(account, true);
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(200, "ok"));
        // Launches of the maker's other programs, left in the organisation's store.
        const QString common = account.path(QStringLiteral("config/TRAVLEN.conf"));
        {
            QSettings shared(common, QSettings::IniFormat);
            // Counts left by other programs: the upload must carry them as
            // ApplicationLaunchesConfig=2, ApplicationLaunchesConfigNoCameras=3 and
            // ApplicationLaunchesUpload=4, then reset them to 0.
            shared.setValue(QStringLiteral("ConfigureApplicationLaunchedWithCameras"), 2);
            shared.setValue(QStringLiteral("ConfigureApplicationLaunchedWithNoCameras"), 3);
            shared.setValue(QStringLiteral("UploadApplicationLaunched"), 4);
        }
        QByteArray output;
        QCOMPARE(runOnce(account, &output), 0);
        const auto checkIns = requestsTo("/clientconnect/check/");
        QCOMPARE(checkIns.size(), 1);
        QCOMPARE(checkIns.at(0).method, QByteArray("GET"));
        // A fresh account has had one launch, so the counter reads 1.
        QVERIFY(checkIns.at(0).query.contains("ApplicationLaunches=1"));
        // One anonymous identifier for the check-in and the statistics.
        QSettings settings(account.path(QStringLiteral("config/TRAVLEN/Mirrowscape.conf")), QSettings::IniFormat);
        const QByteArray uid = settings.value(QStringLiteral("USAGEDATA/usageTrackingGuid")).toByteArray();
        QVERIFY(!uid.isEmpty());
        // The check-in's uid must equal the stored GUID, the same value the statistics file
        // carries below.
        QVERIFY2(checkIns.at(0).query.contains("uid=" + uid), checkIns.at(0).query.constData());
        const auto posts = requestsTo("/clientconnect/feedback/");
        QCOMPARE(posts.size(), 1);
        const QByteArray body = posts.at(0).body;
        QVERIFY2(body.contains("name=\"token\""), body.constData());
        // In the multipart body a part's value follows the blank line after its headers, so the
        // token sits between CRLF CRLF and CRLF.
        QVERIFY2(body.contains("\r\n\r\nform-token-123\r\n"), body.constData());
        QVERIFY(body.contains("name=\"file\""));
        // The file part holds one entry per line: a type letter, a comma, then key=value.
        QVERIFY(body.contains("u,FileVersion=1\n"));
        QVERIFY2(body.contains("c,ApplicationLaunches=1\n"), body.constData());
        QVERIFY(body.contains("s,ApplicationID=Mirrowscape\n"));
        QVERIFY(body.contains("s,uid=" + uid + "\n"));
        QVERIFY(body.contains("c,ApplicationLaunchesConfig=2\nc,ApplicationLaunchesConfigNoCameras=3\n"
                              "c,ApplicationLaunchesUpload=4\n"));
        QSettings shared(common, QSettings::IniFormat);
        for (const char* key : {"ConfigureApplicationLaunchedWithCameras", "ConfigureApplicationLaunchedWithNoCameras",
                                "UploadApplicationLaunched"})
            QCOMPARE(shared.value(QString::fromLatin1(key)).toInt(), 0);
        // Accepted: nothing is kept for the next run.
        QVERIFY(!QFileInfo::exists(usageFile(account)));
    }

    void failedUploadKeepsCountsForTheNextRun()
    {
        Account account;
        prepare(account, true);
        // A 500 answer counts as a failed upload: the usage file stays, and the next run's
        // accepted upload carries both launches, ApplicationLaunches=2, and removes it.
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(500, "error"));
        QCOMPARE(runOnce(account), 0);
        QVERIFY(QFileInfo::exists(usageFile(account)));
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(200, "ok"));
        QCOMPARE(runOnce(account), 0);
        const auto posts = requestsTo("/clientconnect/feedback/");
        // One post per run; the first is the refused one.
        QCOMPARE(posts.size(), 2);
        QVERIFY2(posts.at(1).body.contains("c,ApplicationLaunches=2\n"), posts.at(1).body.constData());
        QVERIFY(!QFileInfo::exists(usageFile(account)));
    }

    void silentServerDoesNotHoldTheQuit()
    {
        // What the whole run may cost in processor time. Under
        // AddressSanitizer the program's own start and leak check at the end
        // cost some seconds more; the plain build checks that the wait does
        // not spin.
#ifdef __SANITIZE_ADDRESS__
        const qint64 kMaxQuitCpuMs = 8000;
#else
        // The silent route never answers, so the program waits out the 2-second time-out from
        // prepare. The 1500 ms lower bound shows it did wait, and this CPU cap shows the wait
        // sleeps rather than polls.
        const qint64 kMaxQuitCpuMs = 1500;
#endif
        Account account;
        prepare(account, true);
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::silent());
        QElapsedTimer timer;
        timer.start();
        // Read before and after: runOnce waits for the child, so the difference is this one run's
        // processor time.
        const qint64 cpuBefore = childCpuMs();
        QCOMPARE(runOnce(account), 0);
        const qint64 cpu = childCpuMs() - cpuBefore;
        // The statistics time-out is two seconds here; the wait does not spin.
        QVERIFY2(timer.elapsed() >= 1500, QByteArray::number(timer.elapsed()).constData());
        QVERIFY2(timer.elapsed() < 60000, QByteArray::number(timer.elapsed()).constData());
        // cpu > 0 confirms the run was counted at all, so a zero cannot pass the cap by accident.
        QVERIFY2(cpu > 0 && cpu < kMaxQuitCpuMs, QByteArray::number(cpu).constData());
        QCOMPARE(requestsTo("/clientconnect/feedback/").size(), 1);
        // The unanswered upload leaves its file for the next run.
        QVERIFY(QFileInfo::exists(usageFile(account)));
    }

    void unansweredCheckInDoesNotHoldTheQuit()
    {
        Account account;
        prepare(account, true);
        // Only the check-in goes silent: at quit the program cancels it and logs the count, and
        // the statistics upload still goes out once.
        mServer.setRoute(QStringLiteral("/clientconnect/check/"), MwTest::HttpRoute::silent());
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(200, "ok"));
        QByteArray output;
        QCOMPARE(runOnce(account, &output), 0);
        QVERIFY2(output.contains("Cancelling 1 unanswered data uploads."), output.constData());
        QCOMPARE(requestsTo("/clientconnect/feedback/").size(), 1);
    }

    // A program that is quitting sends its statistics (up to the response
    // time-out with a slow server) before it ends. A start meanwhile, by the
    // user or by the installer that "Restart now" ran, is not handed over to
    // it: the start waits for its end and comes up; the quitting program
    // shows nothing again.
    void startDuringTheStatisticsWaitComesUp_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("start after a quit") << false;
        QTest::newRow("start by the installer of Restart now") << true;
    }

    void startDuringTheStatisticsWaitComesUp()
    {
        QFETCH(bool, restart);
        Account account;
        {
            // The statistics wait would end only after two minutes.
            const QByteArray base = mServer.baseUrl().toUtf8();
            // Written by hand instead of through prepare: the 120-second time-out keeps the first
            // program waiting far longer than any wait in this test, and the update URL points at
            // the test server.
            const QString data = account.path(QStringLiteral("data/TRAVLEN/Mirrowscape"));
            QDir().mkpath(data);
            QFile ini(data + QStringLiteral("/travlenSettings.ini"));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[General]\nCheckServerUrl=" + base + "/clientconnect/check/\nEventTrackerServerUrl=" + base
                      + "/clientconnect/feedback/\nTravlenComCheckResponseTimeout=120\nUpdateServerUrl=\"" + base
                      + "\"\nUseRemoteSettings=false\n");
        }
        // The first statistics upload is held until the test lets it go.
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::stopReadingAfterBytes(0));
        const QString session = quittingSession(account);
        const QString laterOutput = account.path(QStringLiteral("later-start.txt"));
        // The test relies on this second executable answering modal boxes itself, here with the
        // button named in MW_PREFERRED_BUTTON.
        const QString answering = qEnvironmentVariable("MW_ANSWERING_PROGRAM");
        QVERIFY(QFileInfo(answering).isExecutable());
        QProcessEnvironment env = environment(account);

        RunningProgram first;
        first.process.setProcessEnvironment(env);
        first.process.setProcessChannelMode(QProcess::MergedChannels);
        if (restart) {
            // An update newer than any build is offered; its installer starts
            // the program again.
            const QByteArray installer = "#!/bin/sh\nexec '" + answering.toUtf8() + "' -autosession '"
                                         + session.toUtf8() + "' > '" + laterOutput.toUtf8() + "' 2>&1\n"
                                         + QByteArray(1200, '#') + "\n";
            // The digest is taken over the exact bytes served below, so the hash in the update
            // info matches the download; any change to installer must come before this line.
            const QByteArray digest = QCryptographicHash::hash(installer, QCryptographicHash::Sha256).toHex();
            mServer.setRoute(QStringLiteral("/mirrowscape/updateInfo.xml"),
                             MwTest::HttpRoute::text(200, "<updateInfo><versionId>999999999</versionId><url>"
                                                              + mServer.url(QStringLiteral("/downloads/")).toUtf8()
                                                              + "</url><package><platform>linux-x86_64</platform>"
                                                                "<filename>Mirrowscape-3.7.run</filename><sha256>"
                                                              + digest + "</sha256></package></updateInfo>\n"));
            mServer.setRoute(QStringLiteral("/downloads/Mirrowscape-3.7.run"),
                             MwTest::HttpRoute::text(200, installer, "application/octet-stream"));
            // "Yes" to the offer and to "restart now".
            env.insert(QStringLiteral("MW_PREFERRED_BUTTON"), QStringLiteral("Yes"));
            // Set again because env gained MW_PREFERRED_BUTTON after the first call; QProcess
            // keeps its own copy of the environment.
            first.process.setProcessEnvironment(env);
            first.process.start(answering, QStringList());
        } else {
            first.process.start(qEnvironmentVariable("MW_PROGRAM"), {QStringLiteral("-autosession"), session});
        }
        QVERIFY(first.process.waitForStarted(10000));
        // The first program has quit and waits for the statistics server.
        QVERIFY2(first.waitFor("Quitting: a later start of the program waits", 60000), first.output.right(900).constData());
        // The held upload has reached the server, and the first program is still alive because its
        // answer is held.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo("/clientconnect/feedback/").size() == 1, 30000);
        QVERIFY(first.process.state() == QProcess::Running);

        // The later start: by the installer, or by the user.
        RunningProgram later;
        // In the restart case the installer script, not the test, starts the later program, so its
        // output comes from the file the script redirects into.
        QByteArray laterSaid;
        auto readLater = [&]() {
            if (!restart)
                return later.said();
            QFile file(laterOutput);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        if (!restart) {
            later.process.setProcessEnvironment(env);
            later.process.setProcessChannelMode(QProcess::MergedChannels);
            later.process.start(qEnvironmentVariable("MW_PROGRAM"), {QStringLiteral("-autosession"), session});
            QVERIFY(later.process.waitForStarted(10000));
        }
        // QTRY retries the whole expression, so each try rereads the full output; laterSaid keeps
        // the last read for the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT((laterSaid = readLater()).contains("is quitting: waiting for it to end"),
                                  laterSaid.right(900).constData(), 60000);
        // Nothing offers the update to the later start.
        mServer.setRoute(QStringLiteral("/mirrowscape/updateInfo.xml"), MwTest::HttpRoute::text(404, "none"));

        // The statistics server answers: the first program ends, the later
        // start comes up in its place and runs its session.
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(200, "ok"));
        // Lets the held request go on to a route that now answers 200, so the first program's
        // upload succeeds and it can end.
        mServer.resumeReading();
        QVERIFY2(first.waitForEnd(30000), first.output.right(900).constData());
        QCOMPARE(first.process.exitCode(), 0);
        QTRY_VERIFY2_WITH_TIMEOUT((laterSaid = readLater()).contains("Event loop ended with"), laterSaid.right(900).constData(),
                                  60000);
        QVERIFY2(laterSaid.contains("this start runs in its place"), laterSaid.right(900).constData());
        QVERIFY2(laterSaid.contains("Main window built"), laterSaid.right(900).constData());
        QVERIFY2(laterSaid.contains("Event loop ended with 0"), laterSaid.right(900).constData());
        // The later start never takes the hand-over path, neither here nor while the first program
        // was still up.
        QVERIFY(!laterSaid.contains("Switching to it."));
        if (!restart) {
            QVERIFY(later.waitForEnd(30000));
            QCOMPARE(later.process.exitCode(), 0);
        }
        // The quitting program took no hand-over (and so raised no window).
        QVERIFY2(first.output.contains("Message from another instance not taken: this instance is quitting"),
                 first.output.right(900).constData());
        // No message was taken, so the hand-over raised no window.
        QVERIFY(!first.output.contains("Message from another instance: "));
        if (restart)
            QVERIFY2(first.output.contains("installer started:"), first.output.right(900).constData());
        // Both programs' statistics arrived.
        QTRY_VERIFY_WITH_TIMEOUT(requestsTo("/clientconnect/feedback/").size() >= 2, 30000);
    }

    void optedOutSendsOnlyTheCheckIn()
    {
        Account account;
        // A run whose upload failed leaves its file behind.
        prepare(account, true);
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(500, "error"));
        // With tracking on, a refused upload leaves its file; clearing the requests afterwards
        // isolates the second run.
        QCOMPARE(runOnce(account), 0);
        QVERIFY(QFileInfo::exists(usageFile(account)));
        mServer.clearRequests();

        // Tracking off: the second run still checks in, sends no statistics, and removes the
        // leftover file while the stored path stays set.
        prepare(account, false);
        mServer.setRoute(QStringLiteral("/clientconnect/feedback/"), MwTest::HttpRoute::text(200, "ok"));
        QCOMPARE(runOnce(account), 0);
        QCOMPARE(requestsTo("/clientconnect/check/").size(), 1);
        QCOMPARE(requestsTo("/clientconnect/feedback/").size(), 0);
        QVERIFY(!usageFile(account).isEmpty());
        QVERIFY(!QFileInfo::exists(usageFile(account)));
    }
};

MW_TEST_MAIN(TestProcessUploads)

#include "tst_process_uploads.moc"
