#include <MwTestSupport.h>
#include <VSingleApplication.h>

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QWidget>
#include <QsLog.h>
#include <QsLogDest.h>
#include <QtTest>

#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>

// The test program is also its own second instance: started with
// "--send <message> <timeout> [<quit wait>]" it sends the message to the
// first and exits with 0 (delivered), 1 (no other instance), 2 (not
// acknowledged) or 3 (the first was quitting and has ended: this one runs
// in its place). Its log goes to standard error.
static int runAsSender(VSingleApplication& application, const QString& message, int timeoutMs, int quitWaitMs)
{
    if (!application.isRunning())
        return 1;
    const bool delivered = application.sendMessage(message, timeoutMs, quitWaitMs);
    if (!application.isRunning())
        return 3;
    return delivered ? 0 : 2;
}

// Started with "--hold-quitting" it is an instance that runs and is
// quitting; with "--hold-blocked" one whose event loop does not run for a
// while, as the program's end while it waits for its workers: it blocks
// reading its standard input, and a line there lets it run its event loop
// (it answers then, not quitting). Either says "holding" on standard output
// and ends, as the program does, without destroying its application object,
// once its standard input closes.
static int runAsHolder(VSingleApplication& application, bool blocked)
{
    if (application.isRunning())
        return 1;
    if (!blocked)
        application.setQuitting(true);
    std::fputs("holding\n", stdout);
    std::fflush(stdout);
    char line[64] = {};
    if (blocked && !std::fgets(line, sizeof line, stdin))
        return 0;
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&input]() {
        char byte = 0;
        if (::read(0, &byte, 1) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    return application.exec();
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    VSingleApplication* single() { return static_cast<VSingleApplication*>(qApp); }

    // Starts a second instance that sends the message; returns its exit code.
    int sendFromSecondInstance(const QString& message, int timeoutMs, qint64* elapsedMs = nullptr, int quitWaitMs = 0)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer timer;
        timer.start();
        process.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--send"), message, QString::number(timeoutMs), QString::number(quitWaitMs)});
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

    // An instance that is quitting takes no message and shows no window: the
    // start is told, waits (here only briefly, this instance goes on), and
    // is not handed over. Once the quit is taken back, messages are taken.
    void quittingInstanceTakesNoMessage()
    {
        QWidget window;
        window.showMinimized();
        window.setWindowState(Qt::WindowMinimized);
        single()->setActivationWindow(&window, true);
        QSignalSpy spy(single(), &VSingleApplication::messageReceived);
        single()->setQuitting(true);
        QVERIFY(single()->isQuitting());
        QCOMPARE(sendFromSecondInstance(QStringLiteral("mirrowscape"), 5000, nullptr, 300), 2);
        QCOMPARE(spy.count(), 0);
        QVERIFY(window.windowState() & Qt::WindowMinimized);

        single()->setQuitting(false);
        QCOMPARE(sendFromSecondInstance(QStringLiteral("mirrowscape"), 5000, nullptr, 300), 0);
        QTRY_COMPARE(spy.count(), 1);
        QVERIFY(!(window.windowState() & Qt::WindowMinimized));
        single()->setActivationWindow(nullptr, false);
    }

    // A quit taken back (the installer could not start, the program stays)
    // hands over the starts that were waiting for this instance to end: they
    // do not wait their whole time and then end with nothing shown.
    void quitTakenBackHandsWaitingStartsOver()
    {
        QSignalSpy spy(single(), &VSingleApplication::messageReceived);
        single()->setQuitting(true);
        QProcess sender;
        sender.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--send"), QStringLiteral("mirrowscape"), QStringLiteral("5000"),
                      QStringLiteral("60000")});
        QVERIFY(sender.waitForStarted(5000));
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += sender.readAllStandardError()).contains("waiting for it to end"), 20000);
        single()->setQuitting(false);
        QTRY_COMPARE_WITH_TIMEOUT(sender.state(), QProcess::NotRunning, 20000);
        said += sender.readAllStandardError();
        QCOMPARE(sender.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sender.exitCode() == 0, said.constData());
        QCOMPARE(spy.count(), 1);
    }

    // A start while another instance is quitting waits for its end and then
    // runs itself: whether that instance ends normally (its application
    // object never destroyed, as in the program) or is killed. One that
    // does not end within the wait gets no hand-over either. The same when
    // the instance does not answer at all (its end waits for its workers
    // outside its event loop, longer than the start's time-out): the start
    // is not handed over to it, and is handed over to one that answers at
    // last.
    void startWaitsForTheQuittingInstance_data()
    {
        QTest::addColumn<QString>("holderMode");
        QTest::addColumn<QByteArray>("waitLine");
        QTest::addColumn<QString>("end");
        QTest::addColumn<int>("quitWaitMs");
        QTest::addColumn<int>("expected");
        const QString quitting = QStringLiteral("--hold-quitting");
        const QByteArray told = "waiting for it to end";
        QTest::newRow("quitting instance ends") << quitting << told << "ends" << 60000 << 3;
        QTest::newRow("quitting instance killed") << quitting << told << "killed" << 60000 << 3;
        QTest::newRow("quitting instance stays past the wait") << quitting << told << "stays" << 1000 << 2;
        const QString blocked = QStringLiteral("--hold-blocked");
        const QByteArray silent = "not acknowledged in 5000 ms";
        QTest::newRow("silent instance ends") << blocked << silent << "ends" << 60000 << 3;
        QTest::newRow("silent instance killed") << blocked << silent << "killed" << 60000 << 3;
        QTest::newRow("silent instance answers at last") << blocked << silent << "answers" << 60000 << 0;
        QTest::newRow("silent instance stays past the wait") << blocked << silent << "stays" << 1000 << 2;
    }

    void startWaitsForTheQuittingInstance()
    {
        QFETCH(QString, holderMode);
        QFETCH(QByteArray, waitLine);
        QFETCH(QString, end);
        QFETCH(int, quitWaitMs);
        QFETCH(int, expected);
        // Their own runtime folder: the instances there are not this one's.
        QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());

        QProcess holder;
        holder.setProcessEnvironment(env);
        holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        holder.start(QCoreApplication::applicationFilePath(), {holderMode});
        QVERIFY(holder.waitForStarted(5000));
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("holding"));

        QProcess sender;
        sender.setProcessEnvironment(env);
        sender.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--send"), QStringLiteral("mirrowscape"), QStringLiteral("5000"),
                      QString::number(quitWaitMs)});
        QVERIFY(sender.waitForStarted(5000));
        QByteArray said;
        while (!said.contains(waitLine) && sender.state() != QProcess::NotRunning) {
            sender.waitForReadyRead(1000);
            said += sender.readAllStandardError();
        }
        QVERIFY2(said.contains(waitLine), said.constData());

        if (end == QLatin1String("ends")) {
            // The lock goes when the holder's main() returns, whether or
            // not its process has been reaped yet.
            holder.closeWriteChannel();
        } else if (end == QLatin1String("killed")) {
            // Its lock is left behind, and counts as stale once it is gone.
            holder.kill();
            QVERIFY(holder.waitForFinished(5000));
        } else if (end == QLatin1String("answers")) {
            QVERIFY(holder.write("answer\n") > 0 && holder.waitForBytesWritten(5000));
        }
        QVERIFY(sender.state() == QProcess::NotRunning || sender.waitForFinished(30000));
        said += sender.readAllStandardError();
        QCOMPARE(sender.exitStatus(), QProcess::NormalExit);
        QVERIFY2(sender.exitCode() == expected, said.constData());
        if (expected == 3)
            QVERIFY2(said.contains("this start runs in its place"), said.constData());
        else if (expected == 2)
            QVERIFY2(said.contains("did not end in"), said.constData());

        if (end != QLatin1String("killed"))
            holder.closeWriteChannel();
        if (!holder.waitForFinished(10000)) {
            holder.kill();
            holder.waitForFinished(5000);
        }
        if (end != QLatin1String("killed")) {
            QCOMPARE(holder.exitStatus(), QProcess::NormalExit);
            QCOMPARE(holder.exitCode(), 0);
        }
    }
};

int main(int argc, char* argv[])
{
    const bool blocked = argc >= 2 && std::strcmp(argv[1], "--hold-blocked") == 0;
    if (blocked || (argc >= 2 && std::strcmp(argv[1], "--hold-quitting") == 0)) {
        // Never destroyed, as in the program: the lock goes when main returns.
        auto* holder = new VSingleApplication(argc, argv);
        MwTest::setApplicationIdentity();
        return runAsHolder(*holder, blocked);
    }
    VSingleApplication application(argc, argv);
    MwTest::setApplicationIdentity();
    const QStringList args = application.arguments();
    if (args.size() >= 4 && args.at(1) == QLatin1String("--send")) {
        // The logger does not own its destinations.
        const std::unique_ptr<QsLogging::Destination> debugOutput(
            QsLogging::DestinationFactory::MakeDebugOutputDestination());
        QsLogging::Logger::instance().addDestination(debugOutput.get());
        QsLogging::Logger::instance().setLoggingLevel(QsLogging::InfoLevel);
        const int result = runAsSender(application, args.at(2), args.at(3).toInt(), args.value(4).toInt());
        QsLogging::Logger::instance().removeAllDestinations();
        return result;
    }
    TestSingleInstance tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_singleinstance.moc"
