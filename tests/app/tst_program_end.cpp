// The program as a process, ended on each of its roads out while its
// library's picture loader is busy: a library of a few dozen movies whose
// thumbnails an earlier run stored. Every road ends with exactly the code
// the run means, never with a signal, keeps what the run wrote to its
// settings, and runs no task of its session after the user's quit.

#include "../autosession/FileFixtures.h"
#include "ProgramRun.h"

#include <MediaFixtures.h>
#include <MwTestServer.h>
#include <MwTestSupport.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

namespace
{
using SessionTest::writeText;

const int kMovies = 40;
// Runs of each road: a fault seen in one run of three fails the test.
const int kRuns = 3;

bool copyFolder(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(target) : !QFile::copy(path, target))
            return false;
    }
    return true;
}

// Every file below folder, with its size: what the library holds.
QStringList listing(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".xmp")))
            files << path.mid(folder.size()) + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    files.sort();
    return files;
}

int thumbnailCount(const QString& library)
{
    return QDir(library + QStringLiteral("/Mirrowscape-Data/Thumbnails"))
        .entryList({QStringLiteral("*.jpg")}, QDir::Files | QDir::Hidden)
        .size();
}

QByteArray tail(const ProgramRun& run)
{
    return run.output.right(4000);
}
} // namespace

class TestProgramEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    QString mLibrary;

    QString program(const char* name = "MW_PROGRAM") const { return qEnvironmentVariable(name); }

    // An account whose library is the fixture's (or a copy of it), with
    // logging that shows every line.
    bool prepare(const ProgramAccount& account, const QByteArray& settings = QByteArray(), bool copy = false,
                 QString* library = nullptr) const
    {
        QString folder = mLibrary;
        if (copy) {
            folder = account.path(QStringLiteral("library"));
            if (!copyFolder(mLibrary, folder))
                return false;
        }
        if (library)
            *library = folder;
        if (!account.isValid() || !account.writeSharedSettings("LoggingLaunches=1000\n" + settings))
            return false;
        account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), folder);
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

private slots:
    // The library: movies whose side-cars and thumbnails a run of the
    // program stored.
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        QVERIFY(!program().isEmpty());
        QVERIFY(!program("MW_ANSWERING_PROGRAM").isEmpty());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        mLibrary = mFixtures.filePath(QStringLiteral("library"));
        QVERIFY(QDir().mkpath(mLibrary));
        // Pictures with something in them: a thumbnail takes a moment to
        // read and scale.
        for (int i = 0; i < kMovies; ++i)
            QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-frames:v",
                                           QString::number(10 + i), "-c:v", "libx264", "-preset", "ultrafast",
                                           "-pix_fmt", "yuv420p",
                                           mLibrary + QStringLiteral("/m%1.mov").arg(i, 2, 10, QLatin1Char('0'))}));
        QVERIFY(MediaFixtures::makeVideo(mFixtures.filePath(QStringLiteral("extra.mov")), 12));

        ProgramAccount account;
        QVERIFY(prepare(account));
        QProcess process;
        process.setProcessEnvironment(account.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program(), QStringList());
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 120000 && process.state() != QProcess::NotRunning
               && thumbnailCount(mLibrary) < kMovies)
            process.waitForReadyRead(200);
        const QByteArray output = process.readAll();
        process.kill();
        process.waitForFinished(10000);
        QVERIFY2(thumbnailCount(mLibrary) == kMovies, output.right(4000).constData());
    }

    // A session that quits after its last task, with and without its
    // window: 0 when the task succeeded, 1 when it failed.
    void sessionQuit_data()
    {
        QTest::addColumn<QByteArray>("showGui");
        QTest::addColumn<QByteArray>("executable");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("unattended") << QByteArray("0") << QByteArray("true") << 0;
        QTest::newRow("with its window") << QByteArray("1") << QByteArray("true") << 0;
        QTest::newRow("unattended, the task fails") << QByteArray("0") << QByteArray("false") << 1;
    }

    void sessionQuit()
    {
        QFETCH(QByteArray, showGui);
        QFETCH(QByteArray, executable);
        QFETCH(int, exitCode);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QVERIFY(prepare(account));
            const QString file = session(account, "quitAppAfterFinished=\"true\" showGui=\"" + showGui + "\"",
                                         "<task type=\"ShellCommand\" caption=\"t\"><parameters><executable>"
                                             + executable + "</executable></parameters></task>");
            const ProgramRun result = ProgramRun::run(program(), account, {QStringLiteral("-autosession"), file},
                                                      QProcessEnvironment(), 60000);
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == exitCode, tail(result).constData());
            QVERIFY(result.output.contains("The program ends with exit code " + QByteArray::number(exitCode)));
        }
    }

    // The user closes the window, or chooses File > Quit, as soon as it
    // shows.
    void userQuitsAtOnce_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("window closed") << false;
        QTest::newRow("File > Quit") << true;
    }

    void userQuitsAtOnce()
    {
        QFETCH(bool, byMenu);
        QProcessEnvironment env;
        env.insert(QStringLiteral("MW_USER_QUIT_AFTER_MS"), QStringLiteral("0"));
        env.insert(QStringLiteral("MW_USER_QUIT_BY_MENU"), byMenu ? QStringLiteral("1") : QStringLiteral("0"));
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QVERIFY(prepare(account));
            const ProgramRun result =
                ProgramRun::run(program("MW_ANSWERING_PROGRAM"), account, QStringList(), env, 60000);
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == 0, tail(result).constData());
            QVERIFY(result.output.contains("The user quits."));
            QVERIFY(result.output.contains("The program ends with exit code 0"));
        }
    }

    // A run without a user whose session will not run, or ends with a task
    // that failed, and does not quit by itself: the program ends it with 1,
    // whether the failure came at once or later (an import of a file that
    // is not there), and says which tasks failed and which ran.
    void unattendedRunEndsByItself_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<QByteArray>("line");
        const QByteArray copy = "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>extra.mov</src>"
                                "<dest>out/copy.mov</dest></parameters></task>";
        QTest::newRow("not enabled") << QByteArray("enabled=\"false\"") << copy << QByteArray("was not run: it is not enabled.");
        QTest::newRow("a failure at once")
            << QByteArray() << copy + "<task type=\"ShellCommand\" caption=\"check\"><parameters><executable>false"
                                      "</executable></parameters></task>"
            << QByteArray("ended with tasks that failed or did not run: 1 of its tasks succeeded, 1 failed (\"check\")");
        QTest::newRow("a failure later")
            << QByteArray() << copy + "<task type=\"ImportMovie\" caption=\"import\"><parameters><movie-path>gone.mov"
                                      "</movie-path></parameters></task>"
            << QByteArray("ended with tasks that failed or did not run: 1 of its tasks succeeded, 1 failed (\"import\")");
    }

    void unattendedRunEndsByItself()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, tasks);
        QFETCH(QByteArray, line);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QVERIFY(prepare(account));
            QDir(mFixtures.filePath(QStringLiteral("out"))).removeRecursively();
            const QString file = session(account, root + " showGui=\"0\"", tasks);
            const ProgramRun result = ProgramRun::run(program(), account, {QStringLiteral("-autosession"), file},
                                                      QProcessEnvironment(), 60000);
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == 1, tail(result).constData());
            QVERIFY2(result.output.contains("The auto session \"" + file.toUtf8() + "\" " + line), tail(result).constData());
            QVERIFY(!result.output.contains("it ended with tasks not run"));
            QVERIFY(result.output.contains("The program ends with exit code 1"));
        }
    }

    // The same early end after a switch of the library: the next start
    // opens the library the run switched to.
    void switchedLibraryIsKeptOnTheEarlyEnd()
    {
        ProgramAccount account;
        QVERIFY(prepare(account));
        const QString named = account.path(QStringLiteral("named"));
        QVERIFY(QDir().mkpath(named));
        const QString file = session(account, "showGui=\"0\"",
                                     "<task type=\"SwitchToStorageLocation\" caption=\"switch\"><parameters><dir>"
                                         + named.toUtf8() + "</dir></parameters></task>"
                                         "<task type=\"ShellCommand\" caption=\"check\"><parameters><executable>false"
                                         "</executable></parameters></task>");
        const ProgramRun result = ProgramRun::run(program(), account, {QStringLiteral("-autosession"), file},
                                                  QProcessEnvironment(), 60000);
        QVERIFY2(result.finished, tail(result).constData());
        QVERIFY2(result.exitCode == 1, tail(result).constData());
        QVERIFY(result.output.contains("\"switch: SUCCEEDED\""));
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), named);

        const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"),
                                                                     account.quittingSession()},
                                                QProcessEnvironment(), 60000);
        QVERIFY2(next.finished && next.exitCode == 0, tail(next).constData());
        QVERIFY2(next.output.contains(named.toUtf8()), tail(next).constData());
        QVERIFY(!next.output.contains(mLibrary.toUtf8()));
    }

    // The user quits while the session's first task waits for a service
    // that never answers: the program ends within a few seconds, with 1
    // (its session did not run through), the task ends as stopped, no task
    // after it runs, the library stays as it was, and the next start is
    // not handed over to a process left behind.
    void userQuitDuringASessionWait_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("window closed") << false;
        QTest::newRow("File > Quit") << true;
    }

    void userQuitDuringASessionWait()
    {
        QFETCH(bool, byMenu);
        MwTest::TestServer server;
        QVERIFY(server.start());
        server.setDefaultRoute(MwTest::HttpRoute::silent());
        ProgramAccount account;
        QString library;
        QVERIFY(prepare(account,
                        "WebConnectStoriesUrl=" + server.url(QStringLiteral("/stories")).toUtf8()
                            + "\nTravlenComResponseTimeout=120\n",
                        true, &library));
        const QStringList before = listing(library);
        const QString marker = account.path(QStringLiteral("ran"));
        const QString file = session(
            account, "quitAppAfterFinished=\"true\" showGui=\"1\"",
            "<task type=\"GetObject\" caption=\"wait\"><parameters><object-type>story</object-type>"
            "<object-id>S1</object-id></parameters></task>"
            "<task type=\"ShellCommand\" caption=\"mark\"><parameters><executable>touch</executable><param>"
                + marker.toUtf8() + "</param></parameters></task>"
            "<task type=\"DeleteMovie\" caption=\"delete\"><parameters><movie-name>m00.mov</movie-name>"
            "</parameters></task>"
            "<task type=\"ImportMovie\" caption=\"import\"><parameters><movie-path>extra.mov</movie-path>"
            "</parameters></task>");
        QProcessEnvironment env;
        env.insert(QStringLiteral("MW_USER_QUIT_AFTER_MS"), QStringLiteral("3000"));
        env.insert(QStringLiteral("MW_USER_QUIT_BY_MENU"), byMenu ? QStringLiteral("1") : QStringLiteral("0"));

        // The service would keep the task waiting for 120 s: a run that the
        // quit does not end is still there at the bound, under load too.
        const ProgramRun result = ProgramRun::run(program("MW_ANSWERING_PROGRAM"), account,
                                                  {QStringLiteral("-autosession"), file}, env, 60000);
        QVERIFY2(result.finished, tail(result).constData());
        QVERIFY2(result.exitCode == 1, tail(result).constData());
        // The quit came while the task waited.
        const int started = result.output.indexOf("Starting auto session \"wait\"");
        const int quit = result.output.indexOf("The user quits.");
        QVERIFY2(started >= 0 && quit > started, tail(result).constData());
        QVERIFY(result.output.contains("the task is stopped, and no task after it starts."));
        QVERIFY(result.output.contains("\"wait: FAILED\""));
        for (const char* caption : {"mark", "delete", "import"})
            QVERIFY2(!result.output.contains("Starting auto session \"" + QByteArray(caption) + "\""), caption);
        QVERIFY(!QFileInfo::exists(marker));
        QCOMPARE(listing(library), before);

        const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"),
                                                                     account.quittingSession()},
                                                QProcessEnvironment(), 30000);
        QVERIFY2(next.finished && next.exitCode == 0, tail(next).constData());
        QVERIFY(!next.output.contains("Another instance of Mirrowscape is running"));
    }
};

MW_TEST_MAIN(TestProgramEnd)
#include "tst_program_end.moc"
