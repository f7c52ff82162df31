// The program as a process, asked to end while a session task blocks on a
// command it started, while a quit waits for an import, and by the signals
// a desktop's log-out, a shutdown or a terminal send: each ends through the
// program's one ending, with the code the run means and never by the
// signal, no task of the session starts after the quit, what a task
// reported as done is kept, and no process the program started outlives it.

#include "../autosession/FileFixtures.h"
#include "ProgramRun.h"

#include <MediaFixtures.h>
#include <MwSlowReads.h>
#include <MwTestSupport.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>

#include <memory>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace
{
using SessionTest::writeText;

// Runs of each timing-sensitive row: a fault seen in one run of three fails
// the test.
const int kRuns = 3;

// The movie files of the library folder, with their sizes (its data folder,
// where the first start writes the movies' pictures, left out).
QStringList movieFiles(const QString& folder)
{
    QStringList files;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : entries)
        files << file.fileName() + QLatin1Char(' ') + QString::number(file.size());
    return files;
}

// A side-car below the folder records a movie as in the Trash.
bool anyMovieInTrash(const QString& folder)
{
    QDirIterator it(folder, {QStringLiteral("*.xmp")}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (SessionTest::fileBytes(it.next()).contains("<deleted>"))
            return true;
    }
    return false;
}

// The processes of this machine that have argument as one of their
// command-line arguments.
QList<qint64> processesWithArgument(const QByteArray& argument)
{
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains(argument))
            found << pid;
    }
    return found;
}

// None of them left, looked at until a bound (a killed process takes a
// moment to go).
bool noProcessWithArgument(const QByteArray& argument)
{
    return QTest::qWaitFor([&] { return processesWithArgument(argument).isEmpty(); }, 10000);
}

// The program running as a child process, watched while it runs.
class RunningProgram
{
public:
    RunningProgram(const QString& program, const ProgramAccount& account, const QStringList& args,
                   const QProcessEnvironment& extra = QProcessEnvironment())
    {
        QProcessEnvironment env = account.environment();
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        mProcess.setProcessEnvironment(env);
        mProcess.setProcessChannelMode(QProcess::MergedChannels);
        mProcess.start(program, args);
    }

    ~RunningProgram()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.kill();
            mProcess.waitForFinished(10000);
        }
    }

    qint64 pid() const { return mProcess.processId(); }
    const QByteArray& output() const { return mOutput; }
    QByteArray tail() const { return mOutput.right(4000); }

    // Reads the output until condition holds, the program ends or timeoutMs
    // have passed; whether the condition holds.
    bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 60000)
    {
        QElapsedTimer timer;
        timer.start();
        for (;;) {
            mOutput += mProcess.readAll();
            if (condition())
                return true;
            if (mProcess.state() == QProcess::NotRunning || timer.elapsed() > timeoutMs)
                return false;
            mProcess.waitForReadyRead(50);
        }
    }

    bool waitForOutput(const QByteArray& text, int timeoutMs = 60000)
    {
        return waitUntil([&] { return mOutput.contains(text); }, timeoutMs);
    }

    // Waits for the end; true when the program ended by itself (not by a
    // signal) within timeoutMs.
    bool waitForNormalEnd(int timeoutMs = 60000)
    {
        // Seen ended already (waitUntil()), or ending within the bound.
        const bool ended = mProcess.state() == QProcess::NotRunning || mProcess.waitForFinished(timeoutMs);
        mOutput += mProcess.readAll();
        return ended && mProcess.exitStatus() == QProcess::NormalExit;
    }

    int exitCode() const { return mProcess.exitCode(); }
    bool isRunning() const { return mProcess.state() != QProcess::NotRunning; }

private:
    QProcess mProcess;
    QByteArray mOutput;
};
// A named pipe fed at a slow pace, as a share or a card that gives few
// bytes a second: feed() writes what is due by now since the first feed.
class SlowSource
{
public:
    SlowSource(const QString& path, qint64 bytesPerSecond) : mBytesPerSecond(bytesPerSecond)
    {
        const QByteArray name = QFile::encodeName(path);
        // Held open for reading too: the program's open of the pipe does
        // not wait for a writer, and a write never fails for want of a reader.
        if (::mkfifo(name.constData(), 0600) == 0)
            mFd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    ~SlowSource()
    {
        if (mFd >= 0)
            ::close(mFd);
    }

    bool isOpen() const { return mFd >= 0; }

    void feed()
    {
        if (!mPace.isValid())
            mPace.start();
        const QByteArray bytes(int(qMin<qint64>(mPace.elapsed() * mBytesPerSecond / 1000 - mFed, 65536)), 'm');
        if (bytes.isEmpty())
            return;
        const ssize_t written = ::write(mFd, bytes.constData(), size_t(bytes.size()));
        if (written > 0)
            mFed += written;
    }

    // The bytes the program has read from the pipe.
    qint64 taken() const
    {
        int waiting = 0;
        return ::ioctl(mFd, FIONREAD, &waiting) == 0 ? mFed - waiting : 0;
    }

private:
    const qint64 mBytesPerSecond;
    int mFd = -1;
    qint64 mFed = 0;
    QElapsedTimer mPace;
};

// A private X server on one of this test's display numbers (81 to 89): the
// first one free. Started when it writes its number (-displayfd), which it
// does once it takes connections.
class PrivateXServer
{
public:
    ~PrivateXServer()
    {
        if (mProcess.state() != QProcess::NotRunning) {
            mProcess.terminate();
            if (!mProcess.waitForFinished(10000))
                mProcess.kill();
            mProcess.waitForFinished(10000);
        }
    }

    // False when no Xvfb could be started (none installed, or every number taken).
    bool start()
    {
        mProcess.setStandardErrorFile(QProcess::nullDevice());
        for (int number = 81; number <= 89; ++number) {
            mProcess.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"),
                                                    QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                    QStringLiteral("tcp"), QStringLiteral("-noreset"),
                                                    QStringLiteral("-screen"), QStringLiteral("0"),
                                                    QStringLiteral("1280x800x24")});
            if (!mProcess.waitForStarted(10000))
                return false;
            // Ready, or gone because the number is taken.
            const bool said = QTest::qWaitFor(
                [&] { return mProcess.state() == QProcess::NotRunning || mProcess.canReadLine(); }, 30000);
            if (said && mProcess.state() != QProcess::NotRunning
                && mProcess.readLine().trimmed() == QByteArray::number(number)) {
                mSocket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
                return true;
            }
            mProcess.kill();
            mProcess.waitForFinished(10000);
        }
        return false;
    }

    // Its local socket.
    QString socketPath() const { return mSocket; }

private:
    QProcess mProcess;
    QString mSocket;
};

// A display forwarded to an X server (as over ssh): a loopback port that
// passes every byte between a client and the server's socket in both
// directions, until it goes silent (stall()): from then on nothing is
// passed either way, and the connections stay open. The bytes go while the
// test's event loop runs.
class ForwardedDisplay : public QObject
{
public:
    explicit ForwardedDisplay(const QString& serverSocket) : mServerSocket(serverSocket)
    {
        connect(&mListener, &QTcpServer::newConnection, this, &ForwardedDisplay::forwardNew);
    }

    // Listens on the first free port of display numbers 300 to 399; false
    // when none is free.
    bool listen()
    {
        for (int number = 300; number < 400; ++number) {
            if (mListener.listen(QHostAddress::LocalHost, quint16(6000 + number))) {
                mDisplay = number;
                return true;
            }
        }
        return false;
    }

    // DISPLAY for a client.
    QString display() const { return QStringLiteral("127.0.0.1:%1").arg(mDisplay); }
    void stall() { mStalled = true; }

private:
    void forwardNew()
    {
        while (QTcpSocket* client = mListener.nextPendingConnection()) {
            client->setParent(this);
            auto* server = new QLocalSocket(this);
            server->connectToServer(mServerSocket);
            if (!server->waitForConnected(10000)) {
                client->abort();
                continue;
            }
            connect(client, &QTcpSocket::readyRead, this, [this, client, server] { pass(client, server); });
            connect(server, &QLocalSocket::readyRead, this, [this, client, server] { pass(server, client); });
            connect(client, &QTcpSocket::disconnected, server, &QLocalSocket::abort);
            connect(server, &QLocalSocket::disconnected, client, &QTcpSocket::abort);
            // Bytes that came with the connection.
            pass(client, server);
        }
    }

    void pass(QIODevice* from, QIODevice* to)
    {
        if (!mStalled)
            to->write(from->readAll());
    }

    const QString mServerSocket;
    QTcpServer mListener;
    int mDisplay = -1;
    bool mStalled = false;
};

// The account's quitting session, or (deep) the same moved into a folder
// about 800 bytes below the account's, as a session kept deep in a tree of
// folders; empty when it could not be moved there.
QString quittingSessionAt(const ProgramAccount& account, bool deep)
{
    const QString session = account.quittingSession();
    if (!deep)
        return session;
    QString folder = account.path(QStringLiteral("deep"));
    for (char letter : {'a', 'b', 'c', 'd'})
        folder += QLatin1Char('/') + QString(200, QLatin1Char(letter));
    const QString moved = folder + QStringLiteral("/quit.xml");
    return QDir().mkpath(folder) && QFile::rename(session, moved) ? moved : QString();
}

// The first library the environment variable names for the program to
// preload (the shim, after the sanitizer's runtime in a sanitized build)
// that is not there; empty when all are.
QString missingPreload(const char* variable)
{
    for (const QString& preload : qEnvironmentVariable(variable).split(QLatin1Char(':'))) {
        if (!QFileInfo::exists(preload))
            return preload.isEmpty() ? QStringLiteral("%1 names none").arg(QLatin1String(variable)) : preload;
    }
    return QString();
}
} // namespace

class TestProgramQuit : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    QString mLibrary;
    int mMarkers = 0;

    QString program(const char* name = "MW_PROGRAM") const { return qEnvironmentVariable(name); }

    // An argument no other process has: a sleep of this run alone, found
    // among the machine's processes by it.
    QByteArray uniqueSleep()
    {
        return QByteArray::number(40 + (++mMarkers % 10)) + '.' + QByteArray::number(QCoreApplication::applicationPid())
            + QByteArray::number(mMarkers);
    }

    // An account whose library is a copy of the fixture's, with logging
    // that shows every line.
    bool prepare(const ProgramAccount& account, QString* library) const
    {
        *library = account.path(QStringLiteral("library"));
        if (!QDir().mkpath(*library))
            return false;
        for (const QString& name : QDir(mLibrary).entryList(QDir::Files)) {
            if (!QFile::copy(mLibrary + QLatin1Char('/') + name, *library + QLatin1Char('/') + name))
                return false;
        }
        if (!account.isValid() || !account.writeSharedSettings("LoggingLaunches=1000\n"))
            return false;
        account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), *library);
        return true;
    }

    QString session(const ProgramAccount& account, const QByteArray& root, const QByteArray& tasks) const
    {
        const QString file = account.path(QStringLiteral("session.xml"));
        if (!writeText(file, "<autosession version=\"1.0\" " + root + " data-dir=\"" + mFixtures.path().toUtf8()
                                 + "\">\n" + tasks + "\n</autosession>\n"))
            return QString();
        return file;
    }

    static QByteArray sleepTask(const QByteArray& seconds)
    {
        return "<task type=\"ShellCommand\" caption=\"sleep\"><parameters><executable>sleep</executable>"
               "<timeout>120000</timeout><param>"
            + seconds + "</param></parameters></task>";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        QVERIFY(!program().isEmpty());
        QVERIFY(!program("MW_ANSWERING_PROGRAM").isEmpty());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        QVERIFY(!QStandardPaths::findExecutable(QStringLiteral("sleep")).isEmpty());
        mLibrary = mFixtures.filePath(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(mLibrary));
        for (int i = 0; i < 3; ++i)
            QVERIFY(MediaFixtures::makeVideo(mLibrary + QStringLiteral("/m%1.mov").arg(i, 2, 10, QLatin1Char('0')),
                                             10 + i));
        QVERIFY(MediaFixtures::makeVideo(mFixtures.filePath(QStringLiteral("extra.mov")), 17));
        // An import that takes a moment: a movie with a large free box at
        // its end.
        const QString large = mFixtures.filePath(QStringLiteral("large.mov"));
        QVERIFY(MediaFixtures::makeVideo(large, 19));
        QFile file(large);
        QVERIFY(file.open(QIODevice::Append));
        const qint64 size = 200ll * 1024 * 1024;
        QByteArray header = QByteArray::fromHex("00000001") + "free" + QByteArray(8, '\0');
        qToBigEndian<quint64>(quint64(size), header.data() + 8);
        QVERIFY(file.write(header) == header.size());
        QVERIFY(file.resize(file.size() + size - header.size()));
    }

    // The user closes the window, or chooses File > Quit, while the
    // session's command runs: the command's process is ended, its task ends
    // stopped, no task after it starts (the movie stays out of the Trash,
    // nothing is imported, the marker is not written), and the program ends
    // at once with 1 (its session did not run through), with or without
    // the session's own quit after its last task.
    void userQuitDuringABlockingCommand_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::addColumn<QByteArray>("root");
        QTest::newRow("window closed") << false << QByteArray("quitAppAfterFinished=\"true\" showGui=\"1\"");
        QTest::newRow("File > Quit") << true << QByteArray("quitAppAfterFinished=\"true\" showGui=\"1\"");
        QTest::newRow("window closed, the session does not quit") << false << QByteArray("showGui=\"1\"");
        QTest::newRow("File > Quit, the session does not quit") << true << QByteArray("showGui=\"1\"");
    }

    void userQuitDuringABlockingCommand()
    {
        QFETCH(bool, byMenu);
        QFETCH(QByteArray, root);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QStringList before = movieFiles(library);
            const QString marker = account.path(QStringLiteral("ran"));
            const QString quitNow = account.path(QStringLiteral("quit-now"));
            const QByteArray seconds = uniqueSleep();
            const QString file = session(
                account, root,
                sleepTask(seconds)
                    + "<task type=\"DeleteMovie\" caption=\"delete\"><parameters><movie-name>m00.mov</movie-name>"
                      "</parameters></task>"
                      "<task type=\"ImportMovie\" caption=\"import\"><parameters><movie-path>extra.mov</movie-path>"
                      "</parameters></task>"
                      "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch</executable>"
                      "<param>"
                    + marker.toUtf8() + "</param></parameters></task>");
            QProcessEnvironment env;
            env.insert(QStringLiteral("MW_USER_QUIT_ON_FILE"), quitNow);
            env.insert(QStringLiteral("MW_USER_QUIT_BY_MENU"), byMenu ? QStringLiteral("1") : QStringLiteral("0"));
            RunningProgram running(program("MW_ANSWERING_PROGRAM"), account, {QStringLiteral("-autosession"), file},
                                   env);
            // The user quits while the command runs.
            QVERIFY2(running.waitUntil([&] { return !processesWithArgument(seconds).isEmpty(); }),
                     running.tail().constData());
            QVERIFY(writeText(quitNow, "now"));
            // The command would take 40 s more; a quit not heard during it
            // shows below (a later task ran, the movie went to the Trash).
            QVERIFY2(running.waitForNormalEnd(120000), running.tail().constData());
            const QByteArray output = running.output();
            QVERIFY2(running.exitCode() == 1, running.tail().constData());
            const int quit = output.indexOf("The user quits.");
            QVERIFY2(quit > output.indexOf("Starting auto session \"sleep\""), running.tail().constData());
            QVERIFY2(output.contains("the task is stopped, and no task after it starts."), running.tail().constData());
            QVERIFY(output.contains("\"sleep: FAILED\""));
            for (const char* caption : {"delete", "import", "mark"})
                QVERIFY2(!output.contains("Starting auto session \"" + QByteArray(caption) + "\""), caption);
            QVERIFY(output.contains("The program ends with exit code 1"));
            QVERIFY(!QFileInfo::exists(marker));
            QCOMPARE(movieFiles(library), before);
            QVERIFY(!anyMovieInTrash(library));
            QVERIFY(noProcessWithArgument(seconds));
        }
    }

    // The user quits while the session's import runs, and nobody closes the
    // box that tells to wait for it: the box closes once the import is
    // complete, and the quit goes on. The session starts no task after the
    // quit; the import itself is whole, and its task tells it succeeded.
    void quitWaitingForAnImportGoesOnWhenItEnds()
    {
        ProgramAccount account;
        QString library;
        QVERIFY(prepare(account, &library));
        const QString marker = account.path(QStringLiteral("ran"));
        const QString file =
            session(account, "showGui=\"1\"",
                    "<task type=\"ImportMovie\" caption=\"import\"><parameters><movie-path>large.mov</movie-path>"
                    "</parameters></task>"
                    "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch</executable><param>"
                        + marker.toUtf8() + "</param></parameters></task>");
        QProcessEnvironment env;
        env.insert(QStringLiteral("MW_USER_QUIT_WHEN_IMPORTING"), QStringLiteral("1"));
        env.insert(QStringLiteral("MW_SHOWN_BOX_TEXT"), QStringLiteral("Please wait for import to complete."));
        RunningProgram running(program("MW_ANSWERING_PROGRAM"), account, {QStringLiteral("-autosession"), file}, env);
        QVERIFY2(running.waitForNormalEnd(60000), running.tail().constData());
        const QByteArray output = running.output();
        QVERIFY2(output.contains("Modal box answered: QMessageBox | Travlen Mirrowscape | <b>Movies are being imported"),
                 running.tail().constData());
        QVERIFY2(output.contains("the import is complete; the quit goes on."), running.tail().constData());
        QVERIFY(!output.contains("Starting auto session \"mark\""));
        QVERIFY(!QFileInfo::exists(marker));
        QVERIFY(QFileInfo(library + QStringLiteral("/large.mov")).size() == QFileInfo(mFixtures.filePath(
                                                                                 QStringLiteral("large.mov")))
                                                                                 .size());
        // The import was complete before the program ended: the session's
        // task says so; the task after it did not run, which fails the run.
        QVERIFY2(output.contains("\"import: SUCCEEDED\""), running.tail().constData());
        QVERIFY(!output.contains("import: stopped FAILED"));
        QVERIFY(output.contains("1 did not run (\"mark\")"));
        QVERIFY2(running.exitCode() == 1, running.tail().constData());
        QVERIFY(output.contains("The program ends with exit code 1"));
    }

    // SIGTERM during a session, after its switch to another library was
    // reported as done and while its command runs: the program ends as on a
    // quit, with 1 (the running task was stopped), the command's process
    // ends with it, and the next start opens the library switched to.
    void signalDuringASessionAfterASwitch_data()
    {
        QTest::addColumn<QByteArray>("showGui");
        QTest::newRow("unattended") << QByteArray("0");
        QTest::newRow("with its window") << QByteArray("1");
    }

    void signalDuringASessionAfterASwitch()
    {
        QFETCH(QByteArray, showGui);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QString named = account.path(QStringLiteral("named"));
            QVERIFY(QDir().mkpath(named));
            const QString marker = account.path(QStringLiteral("ran"));
            const QByteArray seconds = uniqueSleep();
            const QString file =
                session(account, "quitAppAfterFinished=\"true\" showGui=\"" + showGui + "\"",
                        "<task type=\"SwitchToStorageLocation\" caption=\"switch\"><parameters><dir>" + named.toUtf8()
                            + "</dir></parameters></task>" + sleepTask(seconds)
                            + "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch"
                              "</executable><param>"
                            + marker.toUtf8() + "</param></parameters></task>");
            RunningProgram running(program(), account, {QStringLiteral("-autosession"), file});
            QVERIFY2(running.waitUntil([&] { return !processesWithArgument(seconds).isEmpty(); }),
                     running.tail().constData());
            QVERIFY(running.output().contains("\"switch: SUCCEEDED\""));
            QVERIFY(::kill(pid_t(running.pid()), SIGTERM) == 0);
            QVERIFY2(running.waitForNormalEnd(30000), running.tail().constData());
            QVERIFY2(running.exitCode() == 1, running.tail().constData());
            const QByteArray output = running.output();
            QVERIFY(output.contains("The program received SIGTERM - it ends as on a quit."));
            QVERIFY(output.contains("\"sleep: FAILED\""));
            QVERIFY(!output.contains("Starting auto session \"mark\""));
            QVERIFY(output.contains("The program ends with exit code 1"));
            QVERIFY(!QFileInfo::exists(marker));
            QVERIFY(noProcessWithArgument(seconds));
            QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), named);

            const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"),
                                                                         account.quittingSession()},
                                                    QProcessEnvironment(), 60000);
            QVERIFY2(next.finished && next.exitCode == 0, next.output.right(4000).constData());
            QVERIFY2(next.output.contains("Opening library location \"" + named.toUtf8() + "\""),
                     next.output.right(4000).constData());
            QVERIFY(!next.output.contains(library.toUtf8()));
        }
    }

    // The user closes the window, chooses File > Quit, or the program gets
    // SIGTERM while the session copies a large file (2 GB, sparse: read
    // whole all the same) or a file whose read hangs (a named pipe nobody
    // writes, as a card or a share that stopped answering): the copy stops
    // at its next block, or is left to the end's bound; the program ends by
    // itself with 1 (its session did not run through), the copy says it was
    // stopped, no later task runs, nothing is written where the copy was to
    // go, and a next start opens. Also where the copy is written under a
    // name of its own until it is whole (a file system without unnamed
    // files): the end at the bound leaves no such name behind.
    void quitDuringASessionCopy_data()
    {
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<bool>("hangs");
        QTest::addColumn<bool>("namedTemporary");
        for (const char* road : {"window closed", "File > Quit", "SIGTERM"}) {
            QTest::newRow(QByteArray(road).append(", a large file").constData()) << QByteArray(road) << false
                                                                                  << false;
            QTest::newRow(QByteArray(road).append(", a read that hangs").constData()) << QByteArray(road) << true
                                                                                       << false;
            QTest::newRow(QByteArray(road).append(", a read that hangs, no unnamed files").constData())
                << QByteArray(road) << true << true;
        }
        QTest::newRow("SIGTERM, a large file, no unnamed files") << QByteArray("SIGTERM") << false << true;
    }

    void quitDuringASessionCopy()
    {
        QFETCH(QByteArray, road);
        QFETCH(bool, hangs);
        QFETCH(bool, namedTemporary);
        // What the program preloads: the shim, after the sanitizer's runtime
        // in a sanitized build.
        if (namedTemporary) {
            const QString missing = missingPreload("MW_NO_UNNAMED_FILES");
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QString source = account.path(hangs ? QStringLiteral("pipe") : QStringLiteral("large.mov"));
            // Held open for writing by the test, nothing written: the copy
            // opens its source and its target, and its first read hangs.
            struct Holder
            {
                int fd = -1;
                ~Holder()
                {
                    if (fd >= 0)
                        ::close(fd);
                }
            } writer;
            if (hangs) {
                QVERIFY(::mkfifo(QFile::encodeName(source).constData(), 0600) == 0);
                if (namedTemporary) {
                    writer.fd = ::open(QFile::encodeName(source).constData(), O_RDWR | O_CLOEXEC);
                    QVERIFY(writer.fd >= 0);
                }
            } else {
                QFile file(source);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(file.write("movie") == 5);
                QVERIFY(file.resize(2048ll * 1024 * 1024));
            }
            const QString out = account.path(QStringLiteral("out"));
            QVERIFY(QDir().mkpath(out));
            const QString marker = account.path(QStringLiteral("ran"));
            const QString quitNow = account.path(QStringLiteral("quit-now"));
            const QString file = session(
                account, "quitAppAfterFinished=\"true\" showGui=\"1\"",
                "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>" + source.toUtf8() + "</src><dest>"
                    + out.toUtf8()
                    + "/copy.mov</dest></parameters></task>"
                      "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch</executable>"
                      "<param>"
                    + marker.toUtf8() + "</param></parameters></task>");
            QProcessEnvironment env;
            env.insert(QStringLiteral("MW_USER_QUIT_ON_FILE"), quitNow);
            env.insert(QStringLiteral("MW_USER_QUIT_BY_MENU"), road == "File > Quit" ? QStringLiteral("1")
                                                                                    : QStringLiteral("0"));
            // The end's bound, short for the test.
            env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), QStringLiteral("3000"));
            if (namedTemporary)
                env.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable("MW_NO_UNNAMED_FILES"));
            RunningProgram running(program("MW_ANSWERING_PROGRAM"), account, {QStringLiteral("-autosession"), file},
                                   env);
            QVERIFY2(running.waitForOutput("Starting auto session \"copy\""), running.tail().constData());
            if (namedTemporary) {
                // The copy is being written under its own name beside the target.
                QVERIFY2(running.waitUntil([&] {
                    const QStringList names = QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System);
                    return names.size() == 1 && names.first().startsWith(QLatin1String("copy.mov."));
                }),
                         running.tail().constData());
            }
            if (road == "SIGTERM")
                QVERIFY(::kill(pid_t(running.pid()), SIGTERM) == 0);
            else
                QVERIFY(writeText(quitNow, "now"));
            QVERIFY2(running.waitForNormalEnd(60000), running.tail().constData());
            const QByteArray output = running.output();
            QVERIFY2(running.exitCode() == 1, running.tail().constData());
            QVERIFY2(output.contains("\"copy: stopped FAILED\""), running.tail().constData());
            QVERIFY(!output.contains("\"copy: SUCCEEDED\""));
            QVERIFY(!output.contains("Starting auto session \"mark\""));
            QVERIFY(output.contains("The program ends with exit code 1"));
            QVERIFY(!QFileInfo::exists(marker));
            // Only a read that hangs keeps a worker to the bound.
            QCOMPARE(output.contains("ProgramEnding: a worker thread did not end: FileCopy"), hangs);
            QVERIFY2(!output.contains("did not end") || hangs, running.tail().constData());
            QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());

            const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"),
                                                                         account.quittingSession()},
                                                    QProcessEnvironment(), 60000);
            QVERIFY2(next.finished && next.exitCode == 0, next.output.right(4000).constData());
            QVERIFY(!next.output.contains("Another instance of Mirrowscape is running"));
            QVERIFY(next.output.contains("Opening library location"));
            QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        }
    }

    // The user closes the window, chooses File > Quit, or the program gets
    // SIGTERM while the session copies from a source that gives 20 KB a
    // second: a named pipe the test feeds at that pace, as a slow share
    // does, or a file of 4 MiB whose first 1 MiB reads at once and the rest
    // at that pace, as a card that slows down (a read of a file waits until
    // its whole piece is there). The copy is in its slow part at the quit:
    // it hears the stop at once, the program ends within 2 s with 1 (its
    // session did not run through), and the copy's target is as it was,
    // nothing else written beside it.
    void quitDuringACopyFromASlowSource_data()
    {
        QTest::addColumn<QByteArray>("road");
        QTest::addColumn<bool>("pipe");
        for (const char* road : {"window closed", "File > Quit", "SIGTERM"}) {
            QTest::newRow(QByteArray(road).append(", a named pipe").constData()) << QByteArray(road) << true;
            QTest::newRow(QByteArray(road).append(", a file that slows down").constData()) << QByteArray(road)
                                                                                          << false;
        }
    }

    void quitDuringACopyFromASlowSource()
    {
        QFETCH(QByteArray, road);
        QFETCH(bool, pipe);
        const qint64 bytesPerSecond = 20 * 1024;
        const qint64 fastBytes = 1024 * 1024;
        const QString missing = missingPreload("MW_SLOW_READS");
        QVERIFY2(missing.isEmpty(), qPrintable(missing));
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QString sourcePath = account.path(pipe ? QStringLiteral("slow") : QStringLiteral("slows-down.mov"));
            std::unique_ptr<SlowSource> source;
            if (pipe) {
                source = std::make_unique<SlowSource>(sourcePath, bytesPerSecond);
                QVERIFY(source->isOpen());
            } else {
                QFile file(sourcePath);
                QVERIFY(file.open(QIODevice::WriteOnly));
                QVERIFY(file.write(QByteArray(4 * 1024 * 1024, 'm')) == 4 * 1024 * 1024);
            }
            const QString progress = account.path(QStringLiteral("slow-progress"));
            const QString out = account.path(QStringLiteral("out"));
            QVERIFY(QDir().mkpath(out));
            const QString target = out + QStringLiteral("/copy.mov");
            const QByteArray before("the movie the copy was to replace");
            QVERIFY(writeText(target, before));
            const QString quitNow = account.path(QStringLiteral("quit-now"));
            const QString file = session(account, "quitAppAfterFinished=\"true\" showGui=\"1\"",
                                         "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>"
                                             + sourcePath.toUtf8() + "</src><dest>" + target.toUtf8()
                                             + "</dest></parameters></task>");
            QProcessEnvironment env;
            env.insert(QStringLiteral("MW_USER_QUIT_ON_FILE"), quitNow);
            env.insert(QStringLiteral("MW_USER_QUIT_BY_MENU"), road == "File > Quit" ? QStringLiteral("1")
                                                                                    : QStringLiteral("0"));
            if (!pipe) {
                env.insert(QStringLiteral("LD_PRELOAD"), qEnvironmentVariable("MW_SLOW_READS"));
                env.insert(QStringLiteral("MW_SLOW_READS_MARKER"), QFileInfo(sourcePath).fileName());
                env.insert(QStringLiteral("MW_SLOW_READS_FAST"), QString::number(fastBytes));
                env.insert(QStringLiteral("MW_SLOW_READS_RATE"), QString::number(bytesPerSecond));
                env.insert(QStringLiteral("MW_SLOW_READS_PROGRESS"), progress);
            }
            RunningProgram running(program("MW_ANSWERING_PROGRAM"), account, {QStringLiteral("-autosession"), file},
                                   env);
            // The copy is a second into the source's slow pace at the quit:
            // the pipe's first second taken, the file's reads asked past its
            // fast part and a second of the slow one.
            QVERIFY2(running.waitUntil([&] {
                if (source)
                    source->feed();
                return running.output().contains("Starting auto session \"copy\"")
                    && (source ? source->taken() >= bytesPerSecond
                               : MwTest::slowReadAskedUpTo(progress) >= fastBytes + bytesPerSecond);
            }),
                     running.tail().constData());
            if (road == "SIGTERM")
                QVERIFY(::kill(pid_t(running.pid()), SIGTERM) == 0);
            else
                QVERIFY(writeText(quitNow, "now"));
            // The source goes on at its pace while the program ends. Under
            // AddressSanitizer the program's end (its leak check) costs some
            // seconds more; a copy that missed the stop would still read for
            // most of a minute.
#ifdef __SANITIZE_ADDRESS__
            const int endBoundMs = 10000;
#else
            const int endBoundMs = 2000;
#endif
            running.waitUntil(
                [&] {
                    if (source)
                        source->feed();
                    return false;
                },
                endBoundMs);
            const bool endedInTime = !running.isRunning();
            QVERIFY2(running.waitForNormalEnd(60000), running.tail().constData());
            QVERIFY2(endedInTime, running.tail().constData());
            const QByteArray output = running.output();
            QVERIFY2(running.exitCode() == 1, running.tail().constData());
            QVERIFY2(output.contains("\"copy: stopped FAILED\""), running.tail().constData());
            QVERIFY(output.contains("VFileUtils::copyFile(): the copy of"));
            QVERIFY(!output.contains("did not end"));
            QCOMPARE(SessionTest::fileBytes(target), before);
            QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"copy.mov"});
        }
    }

    // A signal to end in the first half second of a start, while the
    // application object is made and after: the start ends as the ending
    // does, with its line and 0, never by the signal. The delay counts from
    // the moment the program loads its display plugin (the application
    // object is being made: main() runs), so that a slow loader under load
    // does not move the signal before main().
    void signalDuringTheStart_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("delayMs");
        for (int delay : {0, 50, 100, 200, 300, 500})
            QTest::newRow(qPrintable(QStringLiteral("SIGTERM after %1 ms").arg(delay)))
                << int(SIGTERM) << QByteArray("SIGTERM") << delay;
        QTest::newRow("SIGHUP after 0 ms") << int(SIGHUP) << QByteArray("SIGHUP") << 0;
        QTest::newRow("SIGINT after 100 ms") << int(SIGINT) << QByteArray("SIGINT") << 100;
    }

    void signalDuringTheStart()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        QFETCH(int, delayMs);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            QProcess process;
            process.setProcessEnvironment(account.environment());
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program(), QStringList());
            QVERIFY(process.waitForStarted(60000));
            const pid_t pid = pid_t(process.processId());
            const QString maps = QStringLiteral("/proc/%1/maps").arg(pid);
            QVERIFY(QTest::qWaitFor(
                [&] {
                    QFile file(maps);
                    return process.state() == QProcess::NotRunning
                        || (file.open(QIODevice::ReadOnly) && file.readAll().contains("/platforms/"));
                },
                60000));
            QVERIFY(process.state() != QProcess::NotRunning);
            // The signal is the stimulus: sent that long after.
            QTimer::singleShot(delayMs, [pid, signal] { ::kill(pid, signal); });
            QVERIFY(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000));
            const QByteArray output = process.readAll();
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                     (QByteArray::number(process.exitCode()) + '\n' + output.right(4000)).constData());
            QVERIFY2(output.contains("The program received " + name), output.right(4000).constData());
            QVERIFY2(output.contains("The program ends with exit code 0"), output.right(4000).constData());
        }
    }

    // A start whose display does not answer (a forwarded display gone
    // silent: it takes the connection and never replies) gets SIGTERM,
    // SIGINT or SIGHUP while it waits for the display: it ends at once, as
    // an ended start does (0, or 1 when it was to run a session, which did
    // not run), with its lines, never by the signal.
    void signalToAStartHeldByItsDisplay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<bool>("deepSession");
        const QList<QPair<int, QByteArray>> quitSignals{
            {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto& signal : quitSignals) {
            QTest::newRow(signal.second.constData()) << signal.first << signal.second << false << false;
            QTest::newRow((signal.second + ", a session named").constData())
                << signal.first << signal.second << true << false;
        }
        QTest::newRow("SIGTERM, a session deep in its folders") << int(SIGTERM) << QByteArray("SIGTERM") << true
                                                                << true;
    }

    void signalToAStartHeldByItsDisplay()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        QFETCH(bool, withSession);
        QFETCH(bool, deepSession);
        // The display: a loopback port that takes connections and never
        // answers. Display n listens on port 6000 + n.
        QTcpServer silentDisplay;
        int display = -1;
        for (int number = 150; number < 250 && display < 0; ++number) {
            if (silentDisplay.listen(QHostAddress::LocalHost, quint16(6000 + number)))
                display = number;
        }
        QVERIFY2(display >= 0, "no free loopback port for the display");
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QString session = withSession ? quittingSessionAt(account, deepSession) : QString();
            QStringList args;
            if (withSession) {
                QVERIFY(!session.isEmpty());
                args << QStringLiteral("-autosession") << session;
            }
            QProcessEnvironment env = account.environment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), QStringLiteral("127.0.0.1:%1").arg(display));
            env.insert(QStringLiteral("XAUTHORITY"), account.path(QStringLiteral("no-xauthority")));
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program(), args);
            QVERIFY(process.waitForStarted(60000));
            // The start has connected to the display and waits for its answer.
            QVERIFY2(silentDisplay.waitForNewConnection(60000), process.readAll().constData());
            std::unique_ptr<QTcpSocket> connection(silentDisplay.nextPendingConnection());
            QVERIFY(connection);
            QVERIFY(process.state() != QProcess::NotRunning);
            QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
            const bool ended = process.waitForFinished(2000);
            const QByteArray output = process.readAll();
            if (!ended) {
                process.kill();
                process.waitForFinished(10000);
            }
            QVERIFY2(ended, ("alive 2 s after " + name + '\n' + output.right(4000)).constData());
            const int code = withSession ? 1 : 0;
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == code,
                     (QByteArray::number(process.exitCode()) + '\n' + output.right(4000)).constData());
            QVERIFY2(output.contains("The program received " + name + " during its start - it ends at once."),
                     output.right(4000).constData());
            // Each line whole and on its own.
            QVERIFY2(output.contains("\nThe program ends with exit code " + QByteArray::number(code) + '\n'),
                     output.right(4000).constData());
            QCOMPARE(output.contains("\nThe auto session \"" + session.toUtf8()
                                     + "\" was not run: the program was asked to end during its start.\n"),
                     withSession);
        }
    }

    // A start on a forwarded display gets SIGTERM, SIGINT or SIGHUP after its
    // event loop listens for them, while its GUI thread is outside any loop
    // (here held for a moment as the window is about to be made). When the
    // display goes silent just before (the window's making waits for the X
    // server's answer for good), the program ends by itself once the signal
    // has waited its bound (made short here), with the line and the code
    // of an ending it did not run through: 0, or 1 when it was to run a
    // session. When the display answers, the signal is read late and the
    // whole ending runs as on a quit.
    void signalToAStartBlockedOnASilentDisplay_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<bool>("withSession");
        QTest::addColumn<bool>("displayStalls");
        QTest::addColumn<bool>("deepSession");
        const QList<QPair<int, QByteArray>> quitSignals{
            {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
        for (const auto& signal : quitSignals) {
            QTest::newRow(signal.second + ", the display silent")
                << signal.first << signal.second << false << true << false;
        }
        QTest::newRow("SIGTERM, the display silent, a session named")
            << int(SIGTERM) << QByteArray("SIGTERM") << true << true << false;
        QTest::newRow("SIGTERM, the display silent, a session deep in its folders")
            << int(SIGTERM) << QByteArray("SIGTERM") << true << true << true;
        QTest::newRow("SIGTERM, the display answers")
            << int(SIGTERM) << QByteArray("SIGTERM") << false << false << false;
    }

    void signalToAStartBlockedOnASilentDisplay()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        QFETCH(bool, withSession);
        QFETCH(bool, displayStalls);
        QFETCH(bool, deepSession);
        PrivateXServer xServer;
        if (!xServer.start())
            QSKIP("no Xvfb could be started on the displays 81 to 89");
        const int answerMs = 1500;
        for (int run = 0; run < kRuns; ++run) {
            ForwardedDisplay display(xServer.socketPath());
            QVERIFY(display.listen());
            ProgramAccount account;
            QString library;
            QVERIFY(prepare(account, &library));
            const QString session = withSession ? quittingSessionAt(account, deepSession) : QString();
            QStringList args;
            if (withSession) {
                QVERIFY(!session.isEmpty());
                args << QStringLiteral("-autosession") << session;
            }
            const QString hold = account.path(QStringLiteral("go-on"));
            QProcessEnvironment env = account.environment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("DISPLAY"), display.display());
            env.insert(QStringLiteral("XAUTHORITY"), account.path(QStringLiteral("no-xauthority")));
            env.insert(QStringLiteral("MW_START_HOLD_FILE"), hold);
            if (displayStalls)
                env.insert(QStringLiteral("MW_SIGNAL_ANSWER_MS"), QString::number(answerMs));
            QProcess process;
            process.setProcessEnvironment(env);
            process.setProcessChannelMode(QProcess::MergedChannels);
            process.start(program("MW_ANSWERING_PROGRAM"), args);
            QVERIFY(process.waitForStarted(60000));
            QByteArray output;
            auto ended = [&] {
                output += process.readAll();
                return process.state() == QProcess::NotRunning;
            };
            // The display answers while the application object is made; the
            // start then listens for signals and is held.
            QVERIFY2(QTest::qWaitFor([&] { return ended() || output.contains("The start is held."); }, 60000),
                     output.right(4000).constData());
            QVERIFY2(process.state() != QProcess::NotRunning, output.right(4000).constData());
            if (displayStalls)
                display.stall();
            QVERIFY(::kill(pid_t(process.processId()), signal) == 0);
            QVERIFY(writeText(hold, "go on"));
            const bool endedInTime = QTest::qWaitFor(ended, displayStalls ? answerMs + 2000 : 60000);
            if (!endedInTime) {
                process.kill();
                process.waitForFinished(10000);
            }
            QVERIFY2(endedInTime, ("alive after " + name + '\n' + output.right(4000)).constData());
            const int code = withSession ? 1 : 0;
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == code,
                     (QByteArray::number(process.exitCode()) + '\n' + output.right(4000)).constData());
            QVERIFY(output.contains("The program ends with exit code " + QByteArray::number(code)));
            if (displayStalls) {
                // Each line of the end at once whole and on its own.
                QVERIFY2(output.contains("\nThe program ends with exit code " + QByteArray::number(code) + '\n'),
                         output.right(4000).constData());
                const QByteArray sessionLine = "\nThe auto session \"" + session.toUtf8() + '"';
                QVERIFY2(output.contains("The program received " + name + " and did not answer within 1.5 s - it ends "
                                                                          "at once."),
                         output.right(4000).constData());
                QVERIFY(!output.contains("it ends as on a quit"));
                QCOMPARE(output.contains(sessionLine + " did not run through: the program was asked to end and "
                                                       "ended at once, without its ending.\n"),
                         withSession);
            } else {
                QVERIFY2(output.contains("The program received " + name + " - it ends as on a quit."),
                         output.right(4000).constData());
                QVERIFY(!output.contains("did not answer"));
            }
        }
    }

    // A signal to end while the window waits for the user: the program ends
    // as on a quit, with the ending's line and 0, and keeps what a quit
    // keeps (the window's place).
    void signalOnAnIdleWindow_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
        QTest::newRow("SIGINT") << int(SIGINT) << QByteArray("SIGINT");
        QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("SIGHUP");
    }

    void signalOnAnIdleWindow()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        ProgramAccount account;
        QString library;
        QVERIFY(prepare(account, &library));
        RunningProgram running(program(), account, QStringList());
        // The library is open and the event loop runs the start-up steps:
        // the window waits for the user.
        QVERIFY2(running.waitForOutput("Opening library location"), running.tail().constData());
        QVERIFY2(running.waitForOutput("Starting updater: QM Files Updater"), running.tail().constData());
        QVERIFY(::kill(pid_t(running.pid()), signal) == 0);
        QVERIFY2(running.waitForNormalEnd(30000), running.tail().constData());
        QVERIFY2(running.exitCode() == 0, running.tail().constData());
        QVERIFY(running.output().contains("The program received " + name + " - it ends as on a quit."));
        QVERIFY(running.output().contains("The program ends with exit code 0"));
        QSettings store(account.programStorePath(), QSettings::IniFormat);
        QVERIFY2(!store.childKeys().isEmpty() || !store.childGroups().isEmpty(), running.tail().constData());
        QVERIFY2(store.childGroups().contains(QStringLiteral("MAINWINDOW")), qPrintable(store.childGroups().join(',')));
    }
};

MW_TEST_MAIN(TestProgramQuit)
#include "tst_program_quit.moc"
