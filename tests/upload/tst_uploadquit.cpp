// Quitting with an upload under way, as a process: after the Yes the
// program ends by itself, with exit code 0 and without destroying a running
// upload thread.

#include "FakeVideoSite.h"
#include "MwTestServer.h"
#include "ProgramRun.h"

#include <QtTest>

class TestUploadQuit : public QObject
{
    Q_OBJECT

private slots:
    void quittingDuringAnUploadEndsCleanly()
    {
        MwTest::TestServer server;
        QVERIFY(server.start());
        MwTest::FakeVideoSite site(server);
        site.addAccount(QStringLiteral("rider@example.org"), QStringLiteral("Pw-7731-rider"),
                        QStringLiteral("Tok-9913-yt"));
        // The site reads the whole file and never answers: the upload runs
        // until the program ends it.
        MwTest::HttpRoute silent = MwTest::HttpRoute::silent();
        silent.bodyMode = MwTest::HttpRoute::BodyMode::Discard;
        server.setRoute("POST", QString::fromLatin1(MwTest::FakeVideoSite::kUploadPath), silent);

        ProgramAccount account;
        QVERIFY(account.isValid());
        QVERIFY(account.writeSharedSettings(site.settingsLines()));
        const QString movie = account.path(QStringLiteral("ride.mp4"));
        QFile file(movie);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(512LL * 1024 * 1024));
        file.close();

        const ProgramRun run = ProgramRun::run(QString::fromLocal8Bit(qgetenv("MW_UPLOAD_QUIT_PROGRAM")), account,
                                               {movie, QStringLiteral("rider@example.org"),
                                                QStringLiteral("Pw-7731-rider")},
                                               QProcessEnvironment(), 60000);
        QVERIFY2(run.finished, run.output.right(3000).constData());
        QVERIFY2(run.output.contains("upload under way"), run.output.right(3000).constData());
        QVERIFY(run.output.contains("Modal box answered: QMessageBox | There are currently movies in the upload "
                                    "list.  Are you sure you want to quit?"));
        QVERIFY(!run.output.contains("QThread: Destroyed while thread is still running"));
        QCOMPARE(run.exitCode, 0);
    }
};

QTEST_GUILESS_MAIN(TestUploadQuit)
#include "tst_uploadquit.moc"
