#include <MwTestSupport.h>
#include <VSingleApplication.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

// The test program is also its own second instance: started with
// "--send <message> <timeout>" it sends the message to the first and exits
// with 0 (delivered), 1 (no other instance) or 2 (not acknowledged).
static int runAsSender(VSingleApplication& application, const QString& message, int timeoutMs)
{
    if (!application.isRunning())
        return 1;
    return application.sendMessage(message, timeoutMs) ? 0 : 2;
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    VSingleApplication* single() { return static_cast<VSingleApplication*>(qApp); }

    // Starts a second instance that sends the message; returns its exit code.
    int sendFromSecondInstance(const QString& message, int timeoutMs, qint64* elapsedMs = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--send"), message, QString::number(timeoutMs)});
        if (!process.waitForStarted(5000))
            return -1;
        // The first instance must keep its event loop running to answer.
        for (int i = 0; i < 1500 && process.state() != QProcess::NotRunning; ++i)
            QTest::qWait(10);
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(2000);
            return -1;
        }
        if (elapsedMs)
            *elapsedMs = timer.elapsed();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(!single()->isRunning());
        QVERIFY(QFileInfo::exists(single()->lockFilePath()));
        // Asking again does not change the answer.
        QVERIFY(!single()->isRunning());
    }

    void secondInstanceDeliversMessage_data()
    {
        QTest::addColumn<QString>("message");
        QTest::newRow("program message") << QStringLiteral("mirrowscape");
        QTest::newRow("empty") << QString();
        QTest::newRow("non-ASCII") << QStringLiteral("Gr\u00f6\u00dfe \u2713 \u65e5\u672c");
        QTest::newRow("long") << QString(20000, QLatin1Char('x'));
    }

    void secondInstanceDeliversMessage()
    {
        QFETCH(QString, message);
        QSignalSpy spy(single(), &VSingleApplication::messageReceived);
        QCOMPARE(sendFromSecondInstance(message, 5000), 0);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), message);
    }

    void messageRestoresMinimisedWindow()
    {
        QWidget window;
        window.showMinimized();
        window.setWindowState(Qt::WindowMinimized);
        single()->setActivationWindow(&window, true);
        QSignalSpy spy(single(), &VSingleApplication::messageReceived);
        QCOMPARE(sendFromSecondInstance(QStringLiteral("mirrowscape"), 5000), 0);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        QVERIFY(window.isVisible());
        single()->setActivationWindow(nullptr, false);
    }

    void malformedInputIsDropped_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("oversized length") << QByteArray("\xff\xff\xff\xff", 4) + QByteArray(64, 'a');
        QTest::newRow("truncated body") << QByteArray("\x00\x00\x00\x10" "abc", 7);
        QTest::newRow("truncated length") << QByteArray("\x00\x00", 2);
    }

    void malformedInputIsDropped()
    {
        QFETCH(QByteArray, bytes);
        QSignalSpy spy(single(), &VSingleApplication::messageReceived);
        {
            QLocalSocket socket;
            socket.connectToServer(single()->serverName());
            QVERIFY(socket.waitForConnected(2000));
            socket.write(bytes);
            socket.flush();
            QTest::qWait(100);
            socket.disconnectFromServer();
        }
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);
        // The server still serves well-formed messages.
        QCOMPARE(sendFromSecondInstance(QStringLiteral("after"), 5000), 0);
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("after"));
    }

    void silentFirstInstanceEndsWithinTimeout()
    {
        // The first instance holds the lock but does not listen: the sender
        // gives up after its time-out.
        auto* server = single()->findChild<QLocalServer*>();
        QVERIFY(server);
        server->close();
        qint64 elapsed = 0;
        QCOMPARE(sendFromSecondInstance(QStringLiteral("mirrowscape"), 800, &elapsed), 2);
        QVERIFY2(elapsed < 5000, QByteArray::number(elapsed).constData());
        QLocalServer::removeServer(single()->serverName());
        QVERIFY(server->listen(single()->serverName()));
        QCOMPARE(sendFromSecondInstance(QStringLiteral("again"), 5000), 0);
    }
};

int main(int argc, char* argv[])
{
    VSingleApplication application(argc, argv);
    MwTest::setApplicationIdentity();
    const QStringList args = application.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--send"))
        return runAsSender(application, args.at(2), args.at(3).toInt());
    TestSingleInstance tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstance.moc"
