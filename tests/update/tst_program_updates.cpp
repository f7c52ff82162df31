/*
 * Starts the program named by MW_PROGRAM as a separate process with remote settings switched off,
 * and checks that it sends no remote settings request. A loopback server answers every path with
 * 404 and records each request. The shared settings point both the remote settings URL and the
 * update server at that server.
 */
#include <MwTestServer.h>
#include <MwTestSupport.h>
#include <ProgramRun.h>

// The program as a process: which update requests a start-up sends.
class TestProgramUpdates : public QObject
{
    Q_OBJECT

private slots:
    void noRemoteSettingsRequestWhenOff()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setDefaultRoute(MwTest::HttpRoute::text(404, "none"));
        ProgramAccount account;
        // The remote settings URL still names the loopback server, so a request made despite the
        // switch would be recorded under /conf/.
        QVERIFY(account.writeSharedSettings("UseRemoteSettings=false\nRemoteSettingsUrl=\""
                                            + server.url(QStringLiteral("/conf/mw-{version}.ini")).toUtf8()
                                            + "\"\nUpdateServerUrl=\"" + server.baseUrl().toUtf8() + "\"\n"));
        const ProgramRun run = ProgramRun::run(QString::fromLocal8Bit(qgetenv("MW_PROGRAM")), account,
                                               {QStringLiteral("-autosession"), account.quittingSession()});
        QVERIFY2(run.finished, run.output.constData());
        if (run.exitCode != 0) {
            // The program's own log tells how far it got.
            QFile log(account.dataFolder() + QStringLiteral("/Mirrowscape_log.txt"));
            if (log.open(QIODevice::ReadOnly))
                qWarning("%s", log.readAll().constData());
        }
        QVERIFY2(run.exitCode == 0, run.output.constData());
        QVERIFY2(!run.output.contains("Updater added: Remote Settings Updater"), run.output.constData());
        // The recorded paths catch a fetch even if the program never logs that it added the
        // updater.
        for (const MwTest::RecordedRequest& request : server.requests())
            QVERIFY2(!request.path.startsWith("/conf/"), request.target.constData());
    }
};

MW_TEST_MAIN(TestProgramUpdates)

#include "tst_program_updates.moc"
