#include <MwTestSupport.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// The program started from a folder without the engine library beside it:
// the binding fails, the start-up stops at its box and builds no window.
class TestStartupWithoutEngine : public QObject
{
    Q_OBJECT

private slots:
    void startupStopsWithoutEngine()
    {
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.path() + QStringLiteral("/bin")));
        const QString copy = root.path() + QStringLiteral("/bin/mirrowscape");
        QVERIFY(QFile::copy(program, copy));

        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(copy, QStringList());
        QVERIFY(process.waitForStarted(10000));

        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        const QByteArray failed = "Loading Reelvane library  - failed.";
        while (timer.elapsed() < 20000 && !output.contains(failed) && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAll();
        }
        output += process.readAll();
        // The box waits for the user: the program is still there and has gone
        // no further than the binding.
        QTest::qWait(300);
        output += process.readAll();
        const bool stillRunning = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished(5000);

        QVERIFY2(output.contains(failed), output.constData());
        const QByteArray searched =
            "Loading Reelvane library from path: \"" + QDir::cleanPath(root.path() + "/lib/mirrowscape").toUtf8();
        QVERIFY2(output.contains(searched), output.constData());
        QVERIFY2(stillRunning, output.constData());
        QVERIFY(!output.contains("Main window built"));
        QVERIFY(!output.contains("Loading Reelvane library - success."));
    }
};

MW_TEST_MAIN(TestStartupWithoutEngine)

#include "tst_StartupWithoutEngine.moc"
