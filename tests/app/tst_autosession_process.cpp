// The program as a process running a session of file, movie and report
// tasks against a library of its own.

#include "../autosession/FileFixtures.h"
#include "../autosession/GpsMovieFixture.h"
#include "ProgramRun.h"

#include <MediaFixtures.h>
#include <MwTestSupport.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QtTest>

namespace
{
using SessionTest::fileBytes;
using SessionTest::writeText;

// A side-car below the library's data folder that names the movie file.
bool hasSideCarFor(const QString& library, const QByteArray& fileName)
{
    // Walks every .xmp file at any depth below the data folder and stops at the first whose bytes
    // hold the name; if the folder is absent the iterator yields nothing and the result is false.
    QDirIterator it(library + QStringLiteral("/Mirrowscape-Data"), {QStringLiteral("*.xmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // This is a plain byte search over the whole side-car, so the name counts as found
        // wherever it appears in the file, not just in one field.
        if (fileBytes(it.next()).contains(fileName))
            return true;
    }
    return false;
}
// Makes the account's library folder, with logging that shows every line;
// its path, or empty on failure.
QString libraryOf(const ProgramAccount& account)
{
    // The library folder is a path inside the account, so every test gets its own library and none
    // shares one with the user or with another run.
    const QString library = account.path(QStringLiteral("library"));
    // The checks run in order and stop at the first failure: an invalid account, a settings write
    // that fails, or a folder that cannot be made each give an empty string, and every caller
    // checks for that.
    if (!account.isValid() || !account.writeSharedSettings("LoggingLaunches=1000\n") || !QDir().mkpath(library))
        return QString();
    // The program is pointed at this folder through its stored preference; several tests later
    // read this value back to see whether a run changed it.
    account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), library);
    return library;
}

// A GPX file of three timed fixes.
const QByteArray kGpx =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<gpx version=\"1.1\" creator=\"test\" xmlns=\"http://www.topografix.com/GPX/1/1\"><trk><trkseg>\n"
    "<trkpt lat=\"47.0\" lon=\"8.0\"><time>2020-05-01T10:00:00Z</time></trkpt>\n"
    "<trkpt lat=\"47.0001\" lon=\"8.0001\"><time>2020-05-01T10:00:01Z</time></trkpt>\n"
    "<trkpt lat=\"47.0002\" lon=\"8.0002\"><time>2020-05-01T10:00:02Z</time></trkpt>\n"
    "</trkseg></trk></gpx>\n";

// A session file in the account whose one task, once it runs, makes the
// account's file "ran"; root is the root element's start tag without its
// closing bracket.
QString markingSession(const ProgramAccount& account, const QByteArray& root,
                       const QByteArray& taskAttributes = QByteArray())
{
    // The session file always sits at the same path in the account, so each call overwrites the
    // one before.
    const QString session = account.path(QStringLiteral("session.xml"));
    // The text is put together as bytes: root is followed by ">", so callers can add attributes to
    // it, as in "<autosession version=\"1.0\" quitAppAfterFinished=\"true\"". The closing tag is
    // always </autosession>, so root must open that element. taskAttributes goes into the task
    // tag, for example enabled="false". The touch command's only argument is the account's "ran"
    // path, so that file exists only if the task actually ran.
    if (!writeText(session, root + "><task type=\"ShellCommand\" caption=\"t\" " + taskAttributes
                                + "><parameters><executable>touch</executable><param>"
                                + account.path(QStringLiteral("ran")).toUtf8()
                                + "</param></parameters></task></autosession>\n"))
        return QString();
    // An empty string means the write failed, and callers check for it.
    return session;
}

// A line the program writes once its event loop runs: the start-up's update
// queue has begun.
const QByteArray kEventLoopRuns = "Starting updater: ";
} // namespace

// Each slot starts the program as its own process with a fresh ProgramAccount and judges the run
// by its exit code, its merged output, and the files and settings it leaves behind; mFixtures
// holds the input files that every slot shares.
class TestAutoSessionProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;

private slots:
    void initTestCase()
    {
        // Every later slot reads its input from this temporary folder, so the whole case stops
        // here if it cannot be made.
        QVERIFY(mFixtures.isValid());
        // The movie fixtures below are made with ffmpeg, so without it none of them can exist.
        QVERIFY(MediaFixtures::ffmpegAvailable());
        // gps.mov carries picture, sound and a GPS track; it is the source for copies, imports and
        // the track report.
        QVERIFY(SessionTest::makeSoundGpsMovie(mFixtures.filePath(QStringLiteral("gps.mov")), 47.0));
        // plain.mp4 has no GPS track, so a track export from it writes nothing;
        // libraryFailuresEndWithOne also uses it as a regular file in a place where a folder is
        // expected.
        QVERIFY(MediaFixtures::makeVideo(mFixtures.filePath(QStringLiteral("plain.mp4")), 10));
        // 4096 'x' bytes with a movie extension give a file that no movie reader can open.
        QVERIFY(writeText(mFixtures.filePath(QStringLiteral("broken.mov")), QByteArray(4096, 'x')));
        // The GPX track is the input for ImportGpsTrack tasks.
        QVERIFY(writeText(mFixtures.filePath(QStringLiteral("track.gpx")), kGpx));
    }

    // An unattended run tells its caller by its exit code whether every task
    // did its work: 0 when every one did, 1 when one failed, also when later
    // ones succeeded. Nothing waits for a click: every run ends by itself.
    void exitCodeTellsTheCaller_data()
    {
        // Only the task elements come from each row; exitCodeTellsTheCaller wraps them in the same
        // unattended root element every time.
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<int>("exitCode");
        // Each entry only has to occur somewhere in the output; the order of entries is not
        // checked.
        QTest::addColumn<QList<QByteArray>>("lines");

        // Source and destination are names relative to the session's data-dir, which the test sets
        // to the fixtures folder, so the copy goes to out/copy.mov there.
        const QByteArray copy = "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>gps.mov</src>"
                                "<dest>out/copy.mov</dest></parameters></task>";
        // All three tasks succeed, so the expected code is 0 and each caption is reported with
        // SUCCEEDED.
        QTest::newRow("every task succeeds")
            << copy + "<task type=\"ShellCommand\" caption=\"check\"><parameters><executable>true</executable>"
                      "</parameters></task><task type=\"ReportMovieTracks\" caption=\"report\"><parameters>"
                      "<movie-path>gps.mov</movie-path></parameters></task>"
            << 0 << QList<QByteArray>{"\"copy: SUCCEEDED\"", "\"check: SUCCEEDED\"", "\"report: SUCCEEDED\""};
        // gone.mov does not exist among the fixtures, so the copy has no source.
        QTest::newRow("FileCopy of a missing file")
            << QByteArray("<task type=\"FileCopy\" caption=\"t\"><parameters><src>gone.mov</src><dest>out/x.mov</dest>"
                          "</parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
        // Both lines are expected, so the task after a failure still runs and succeeds; the exit
        // code is still 1.
        QTest::newRow("a failure followed by a success")
            << QByteArray("<task type=\"FileCopy\" caption=\"t\"><parameters><src>gone.mov</src><dest>out/x.mov</dest>"
                          "</parameters></task>")
                   + copy
            << 1 << QList<QByteArray>{"\"t: FAILED\"", "\"copy: SUCCEEDED\""};
        // plain.mp4 has no track to export, so the task has to fail instead of reporting success
        // with no file written.
        QTest::newRow("ExportGpsTrack that writes nothing")
            << QByteArray("<task type=\"ExportGpsTrack\" caption=\"t\"><parameters><movie-path>plain.mp4</movie-path>"
                          "<gps-track>out/track.gpx</gps-track><format>gpx</format></parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
        // This row expects a line that ends in "finished: FAILED" and not the caption form, so the
        // failure is reported through the movie open that did not work.
        QTest::newRow("ImportGpsTrack into a missing folder")
            << QByteArray("<task type=\"ImportGpsTrack\" caption=\"t\"><parameters><movie-path>nowhere</movie-path>"
                          "<gps-track>track.gpx</gps-track></parameters></task>")
            << 1 << QList<QByteArray>{"MovieMedia::open() FAILED\"", "finished: FAILED\""};
        // broken.mov is the 4096-byte file of 'x' made in initTestCase.
        QTest::newRow("DeleteGpsTrack on an unreadable movie")
            << QByteArray("<task type=\"DeleteGpsTrack\" caption=\"t\"><parameters><movie-path>broken.mov</movie-path>"
                          "</parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
        QTest::newRow("ImportMovie of a missing file")
            << QByteArray("<task type=\"ImportMovie\" caption=\"t\"><parameters><movie-path>gone.mov</movie-path>"
                          "</parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
        // Both the lookup message and the task's FAILED line must appear.
        QTest::newRow("DeleteMovie of an unknown movie")
            << QByteArray("<task type=\"DeleteMovie\" caption=\"t\"><parameters><movie-name>nowhere.mov</movie-name>"
                          "</parameters></task>")
            << 1 << QList<QByteArray>{"Movie \"nowhere.mov\" not found.", "\"t: FAILED\""};
        QTest::newRow("ShellCommand that tells a failure")
            << QByteArray("<task type=\"ShellCommand\" caption=\"t\"><parameters><executable>false</executable>"
                          "</parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
        // With no user there, nobody can answer the question; the task fails, and the check on
        // asked.mov in exitCodeTellsTheCaller shows that the copy never happened.
        QTest::newRow("a task that asks before it runs")
            << QByteArray("<task type=\"FileCopy\" caption=\"t\" askToRun=\"yes\"><parameters><src>gps.mov</src>"
                          "<dest>out/asked.mov</dest></parameters></task>")
            << 1 << QList<QByteArray>{"\"t: FAILED\""};
    }

    void exitCodeTellsTheCaller()
    {
        QFETCH(QByteArray, tasks);
        QFETCH(int, exitCode);
        QFETCH(QList<QByteArray>, lines);
        // When the variable is missing the slot fails; it does not skip.
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        // A fresh account for each row means no library or settings carry over from one row to the
        // next.
        QVERIFY(!libraryOf(account).isEmpty());
        const QString session = account.path(QStringLiteral("session.xml"));
        // quitAppAfterFinished="true" together with showGui="0" makes the run unattended, so the
        // process has to end by itself within the limit.
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"0\" "
                                   "data-dir=\"" + mFixtures.path().toUtf8() + "\">\n" + tasks + "\n</autosession>\n"));
        // out is cleared before every row, so a file left by an earlier row cannot satisfy or
        // break this row's checks, the asked.mov check most of all.
        QDir(mFixtures.filePath(QStringLiteral("out"))).removeRecursively();

        // run.finished tells whether the process ended within the 120000 limit; the exit code is
        // only checked after that.
        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        // On failure the message is the last 4000 bytes of output, which is enough to show the
        // tail of the run.
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QVERIFY2(run.exitCode == exitCode, run.output.right(4000).constData());
        for (const QByteArray& line : lines)
            QVERIFY2(run.output.contains(line), line.constData());
        // The summary line must appear exactly when the expected code is 0: for the success row it
        // must be present, and for every failure row it must be absent.
        QCOMPARE(run.output.contains("GenericAutoSession: the session has ended; every task succeeded."), exitCode == 0);
        // This holds for every row, but only the askToRun row names this file.
        QVERIFY(!QFileInfo::exists(mFixtures.filePath(QStringLiteral("out/asked.mov"))));
    }

    // The session sets neither quitAppAfterFinished nor showGui, so the program does not quit when
    // it is done; the test watches the output and the library and ends the process itself.
    void sessionCopiesImportsAndReports()
    {
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        QVERIFY(MediaFixtures::ffmpegAvailable());
        ProgramAccount account;
        const QString library = libraryOf(account);
        QVERIFY(!library.isEmpty());

        // The session's data: a movie of picture, sound and a GPS track.
        const QString data = account.path(QStringLiteral("session"));
        // The copy task's destination folder is made in advance.
        QVERIFY(QDir().mkpath(data + QStringLiteral("/incoming")));
        const QString movie = data + QStringLiteral("/fixture.mov");
        QVERIFY(SessionTest::makeSoundGpsMovie(movie, 47.0));
        const QString session = data + QStringLiteral("/session.xml");
        QVERIFY(writeText(session,
                          "<autosession version=\"1.0\" data-dir=\"" + data.toUtf8() + "\">\n"
                          "<task type=\"FileCopy\" caption=\"copy\"><parameters><src>fixture.mov</src>"
                          "<dest>incoming/copy.mov</dest></parameters></task>\n"
                          "<task type=\"ImportMovie\" caption=\"import\"><parameters>"
                          "<movie-path>incoming/copy.mov</movie-path></parameters></task>\n"
                          "<task type=\"ReportMovieTracks\" caption=\"report\"><parameters>"
                          "<movie-path>fixture.mov</movie-path></parameters></task>\n"
                          "</autosession>\n"));

        QProcess process;
        process.setProcessEnvironment(account.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        // The option is spelled -AutoSession here, unlike -autosession in the other slots, and the
        // run must still carry out the session.
        process.start(program, {QStringLiteral("-AutoSession"), session});
        QByteArray output;
        // The import goes on in the background after the last task: the
        // run is over once the library holds the movie.
        QElapsedTimer timer;
        timer.start();
        bool imported = false;
        // Each pass waits up to 100 ms for output and then tests the end condition again; the loop
        // stops after 120000 ms, when the process exits, or once the import is seen.
        while (timer.elapsed() < 120000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAll();
            // The report line on its own is not enough, because the import can still be working
            // after it: the copy must also be in the library root and have a side-car.
            imported = output.contains("report: SUCCEEDED")
                && QFileInfo::exists(library + QStringLiteral("/copy.mov")) && hasSideCarFor(library, "copy.mov");
            if (imported)
                break;
        }
        // The process is expected to still be running here, because the session does not quit; it
        // is killed so that it does not outlive the test.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        // Output written between the last read and the process's end is collected before the
        // checks.
        output += process.readAll();
        QVERIFY2(imported, output.right(4000).constData());

        // The copy in incoming and the one in the library must both match the source byte for
        // byte.
        QCOMPARE(fileBytes(data + QStringLiteral("/incoming/copy.mov")), fileBytes(movie));
        QCOMPARE(fileBytes(library + QStringLiteral("/copy.mov")), fileBytes(movie));
        const QList<QByteArray> finished{"\"copy:\" \"copy: SUCCEEDED\"", "\"import:\" \"import: SUCCEEDED\"",
                                         "\"report:\" \"report: SUCCEEDED\""};
        // Each search starts where the previous line was found, so the lines must appear in this
        // order: if "import" came before "copy", the second search would return -1 and the check
        // would fail.
        int at = 0;
        for (const QByteArray& line : finished) {
            const int found = output.indexOf(line, at);
            QVERIFY2(found >= 0, line.constData());
            at = found;
        }
        // The report is framed by exactly two rules of 72 '=' characters: the heading comes after
        // the first one, tracks 0, 1 and 2 follow in order, and the second rule comes after the
        // text track.
        const QByteArray rule(72, '=');
        QCOMPARE(output.count(rule), 2);
        // The heading names the full path of the fixture, not the copy.
        const int heading = output.indexOf("Reporting tracks for movie \"" + movie.toUtf8() + "\"");
        QVERIFY(heading > output.indexOf(rule));
        QVERIFY(output.indexOf("Track #0: type=video") > heading);
        QVERIFY(output.indexOf("Track #1: type=audio") > output.indexOf("Track #0: type=video"));
        QVERIFY(output.indexOf("Track #2: type=text, text track content=NMEA") > output.indexOf("Track #1: type=audio"));
        QVERIFY(output.lastIndexOf(rule) > output.indexOf("Track #2: type=text"));
        // A run can show all three SUCCEEDED lines and still have logged a task error or a failed
        // lookup, so those are checked for as well.
        QVERIFY(!output.contains("ERROR AutoSessionTask"));
        QVERIFY(!output.contains("Unable to find movie"));
    }

    // The session's import task ends when its import ends: the session,
    // and the quit after it, wait for the import, with no box in between,
    // and the program ends by itself.
    void importThenQuitEndsByItself()
    {
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        QVERIFY(MediaFixtures::ffmpegAvailable());
        ProgramAccount account;
        const QString library = libraryOf(account);
        QVERIFY(!library.isEmpty());
        const QString data = account.path(QStringLiteral("session"));
        QVERIFY(QDir().mkpath(data));
        // The movie is made inside the account's session folder, so this slot does not rely on the
        // shared fixtures.
        QVERIFY(SessionTest::makeSoundGpsMovie(data + QStringLiteral("/fixture.mov"), 47.0));
        const QString session = data + QStringLiteral("/session.xml");
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" data-dir=\""
                                       + data.toUtf8() + "\">\n"
                                       "<task type=\"ImportMovie\" caption=\"import\"><parameters>"
                                       "<movie-path>fixture.mov</movie-path></parameters></task>\n"
                                       "</autosession>\n"));

        // The run must end by itself within the limit; no kill is needed because the session quits
        // once it is done.
        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        // Exit code 0 means every task succeeded, the import included.
        QCOMPARE(run.exitCode, 0);
        // The session ended after its import: the quit met none.
        QVERIFY2(!run.output.contains("ApplicationWindow::quitApplication(): Movies are being imported"),
                 run.output.right(4000).constData());
        QVERIFY(run.output.contains("GenericAutoSession: the session has ended; every task succeeded."));
        // The library's copy matches the source byte for byte, and its side-car exists, so the
        // import had finished before the quit.
        QCOMPARE(fileBytes(library + QStringLiteral("/fixture.mov")), fileBytes(data + QStringLiteral("/fixture.mov")));
        QVERIFY(hasSideCarFor(library, "fixture.mov"));
        // The import task reports exactly one line, so it finishes only once.
        QCOMPARE(run.linesWith("\"import: ").size(), 1);
    }

    // A library switch that succeeds: the import after it goes into the
    // named library, which stays the user's library, and not into the one
    // open before.
    void switchThenImportGoesIntoTheNamedLibrary()
    {
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        const QString library = libraryOf(account);
        QVERIFY(!library.isEmpty());
        // The named library starts as an empty folder inside the account.
        const QString named = account.path(QStringLiteral("named"));
        QVERIFY(QDir().mkpath(named));
        const QString session = account.path(QStringLiteral("session.xml"));
        // The switch comes first, so the import that follows must use the library it opened.
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"0\" "
                                   "data-dir=\"" + mFixtures.path().toUtf8() + "\">\n"
                                   "<task type=\"SwitchToStorageLocation\" caption=\"t\"><parameters><dir>"
                                   + named.toUtf8() + "</dir></parameters></task>\n"
                                   "<task type=\"ImportMovie\" caption=\"i\"><parameters><movie-path>gps.mov"
                                   "</movie-path></parameters></task>\n</autosession>\n"));

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QVERIFY2(run.exitCode == 0, run.output.right(4000).constData());
        QVERIFY(run.output.contains("\"i: SUCCEEDED\""));
        // The movie arrives in the named library with its side-car, and the library the account
        // started with gets no copy.
        QCOMPARE(fileBytes(named + QStringLiteral("/gps.mov")), fileBytes(mFixtures.filePath(QStringLiteral("gps.mov"))));
        QVERIFY(hasSideCarFor(named, "gps.mov"));
        QVERIFY(!QFileInfo::exists(library + QStringLiteral("/gps.mov")));
        // After the run the stored preference is the named library, so the switch outlives the
        // process.
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), named);
    }

    // Work that fails after the task has handed it on, or a library that is
    // not the one named: exit code 1, FAILED, and the library untouched.
    void libraryFailuresEndWithOne_data()
    {
        QTest::addColumn<QByteArray>("tasks");
        QTest::addColumn<bool>("blockDataFolder");  // a file where the library's data folder belongs
        QTest::addColumn<QList<QByteArray>>("lines");

        // The data-folder path is blocked by a file, so the import cannot store the movie even
        // though the task has handed it on.
        QTest::newRow("ImportMovie that the library does not keep")
            << QByteArray("<task type=\"ImportMovie\" caption=\"t\"><parameters><movie-path>gps.mov</movie-path>"
                          "</parameters></task>")
            << true << QList<QByteArray>{"\"t: FAILED\"", "the import ended with movies that were not imported."};
        // "@" is replaced with the fixtures path before the session is written, so dir names the
        // plain.mp4 file.
        QTest::newRow("SwitchToStorageLocation to a regular file")
            << QByteArray("<task type=\"SwitchToStorageLocation\" caption=\"t\"><parameters><dir>@/plain.mp4</dir>"
                          "</parameters></task>")
            << false << QList<QByteArray>{"\"t: FAILED\"", "no other library was opened in its place."};
        // The import would go into a library that is not the named one.
        QTest::newRow("SwitchToStorageLocation below a regular file, then an import")
            << QByteArray("<task type=\"SwitchToStorageLocation\" caption=\"t\"><parameters>"
                          "<dir>@/plain.mp4/library</dir></parameters></task>"
                          "<task type=\"ImportMovie\" caption=\"i\"><parameters><movie-path>gps.mov</movie-path>"
                          "</parameters></task>")
            << false << QList<QByteArray>{"\"t: FAILED\"", "1 tasks after it are not run."};
    }

    void libraryFailuresEndWithOne()
    {
        QFETCH(QByteArray, tasks);
        QFETCH(bool, blockDataFolder);
        QFETCH(QList<QByteArray>, lines);
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        const QString library = libraryOf(account);
        QVERIFY(!library.isEmpty());
        // The file is written before the program starts, so the program finds it where it expects
        // its data folder.
        if (blockDataFolder)
            QVERIFY(writeText(library + QStringLiteral("/Mirrowscape-Data"), "not a folder\n"));
        // Every "@" becomes the fixtures path; rows with no "@" are left as they are.
        tasks.replace("@", mFixtures.path().toUtf8());
        const QString session = account.path(QStringLiteral("session.xml"));
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"0\" "
                                   "data-dir=\"" + mFixtures.path().toUtf8() + "\">\n" + tasks + "\n</autosession>\n"));

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        // Every row must end with 1, even though the program got past loading the session.
        QVERIFY2(run.exitCode == 1, run.output.right(4000).constData());
        for (const QByteArray& line : lines)
            QVERIFY2(run.output.contains(line), line.constData());
        QVERIFY(!run.output.contains("every task succeeded"));
        // The user's library stays the library, and holds nothing of the run.
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), library);
        QVERIFY(!QFileInfo::exists(library + QStringLiteral("/gps.mov")));
        // For the row with a later import, this shows that the task i never started; for the other
        // rows it holds trivially.
        QVERIFY(!run.output.contains("\"i: "));
    }

    // A run without a user whose session file names a session the program
    // does not run ends by itself with 1, saying why, and runs no task: it
    // never waits with an open window that nobody closes.
    void unattendedSessionThatDoesNotLoadEnds_data()
    {
        QTest::addColumn<QByteArray>("root");
        QTest::addColumn<QByteArray>("reason");
        // Version 2.0 and a missing version give the same reason; an unknown type names the type
        // in quotes.
        QTest::newRow("version 2.0") << QByteArray("<autosession version=\"2.0\"")
                                     << QByteArray("The file doesn't have the right version.");
        QTest::newRow("no version") << QByteArray("<autosession") << QByteArray("The file doesn't have the right version.");
        QTest::newRow("unknown type") << QByteArray("<autosession version=\"1.0\" type=\"Special\"")
                                      << QByteArray("Unknown auto session type \"Special\"");
    }

    void unattendedSessionThatDoesNotLoadEnds()
    {
        QFETCH(QByteArray, root);
        QFETCH(QByteArray, reason);
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        QVERIFY(!libraryOf(account).isEmpty());
        const QString marker = account.path(QStringLiteral("ran"));
        // The attributes are appended to the row's root, and markingSession adds the ">" that
        // closes the tag, so the run is unattended and asks to quit.
        const QString session = markingSession(account, root + " quitAppAfterFinished=\"true\" showGui=\"0\"");
        QVERIFY(!session.isEmpty());

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 60000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QVERIFY2(run.exitCode == 1, run.output.right(4000).constData());
        // The message contains the session's full path followed by the row's reason.
        QVERIFY2(run.output.contains("The auto session \"" + session.toUtf8() + "\" was not run: it could not be "
                                     "loaded: " + reason),
                 run.output.right(4000).constData());
        // The box nobody would close was not shown.
        QVERIFY(run.output.contains("Message box not shown, the program runs unattended"));
        QVERIFY(!run.output.contains("Event loop ended"));
        // The marker file is absent, so the touch task did not run.
        QVERIFY(!QFileInfo::exists(marker));
    }

    // A session that is not enabled runs no task, nor does one that asks
    // before it runs with nobody there to answer. Without a user the run
    // ends by itself with 1 and says why, whatever word turns the session
    // off and whether or not it asks to quit; nobody would close its window.
    // With a user the window stays, as without a session.
    void disabledSession_data()
    {
        QTest::addColumn<QByteArray>("attributes");
        QTest::addColumn<QByteArray>("taskAttributes");
        QTest::addColumn<bool>("unattended");
        // Here askToRun is set on the session root, not on a task.
        QTest::newRow("asks to run, nobody there") << QByteArray("askToRun=\"1\"") << QByteArray() << true;
        QTest::newRow("false, quits") << QByteArray("enabled=\"false\" quitAppAfterFinished=\"true\"") << QByteArray()
                                      << true;
        QTest::newRow("no") << QByteArray("enabled=\"no\"") << QByteArray() << true;
        QTest::newRow("0, quits") << QByteArray("enabled=\"0\" quitAppAfterFinished=\"true\"") << QByteArray()
                                  << true;
        // This row and the next two count as not enabled: an empty value, "on", and " true" with a
        // leading blank each turn the session off.
        QTest::newRow("empty") << QByteArray("enabled=\"\"") << QByteArray() << true;
        QTest::newRow("a word that is no yes") << QByteArray("enabled=\"on\"") << QByteArray() << true;
        QTest::newRow("true with a blank") << QByteArray("enabled=\" true\"") << QByteArray() << true;
        // The session is left as is and only its one task gets enabled="false"; the slot then
        // expects the same "not enabled" line as for a disabled session.
        QTest::newRow("every task disabled") << QByteArray() << QByteArray("enabled=\"false\"") << true;
        // This is the only row with a user: showGui becomes "1" and the slot takes the interactive
        // branch.
        QTest::newRow("false, with a user") << QByteArray("enabled=\"false\" quitAppAfterFinished=\"true\"")
                                            << QByteArray() << false;
    }

    void disabledSession()
    {
        QFETCH(QByteArray, attributes);
        QFETCH(QByteArray, taskAttributes);
        QFETCH(bool, unattended);
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        QVERIFY(!libraryOf(account).isEmpty());
        const QString marker = account.path(QStringLiteral("ran"));
        // showGui is "0" for unattended rows and "1" otherwise, and taskAttributes goes onto the
        // task that touches the marker.
        const QString session = markingSession(account, "<autosession version=\"1.0\" " + attributes + " showGui=\""
                                                             + QByteArray(unattended ? "0" : "1") + "\"",
                                               taskAttributes);
        QVERIFY(!session.isEmpty());
        const QStringList args{QStringLiteral("-autosession"), session};
        if (unattended) {
            const ProgramRun run = ProgramRun::run(program, account, args, QProcessEnvironment(), 60000);
            QVERIFY2(run.finished, run.output.right(4000).constData());
            QVERIFY2(run.exitCode == 1, run.output.right(4000).constData());
            // Only the askToRun row leaves out the "not enabled" line and gives the reason that
            // the session ended with tasks not run; every other unattended row, the one with every
            // task disabled included, gives "it is not enabled."
            const bool asks = attributes.contains("askToRun");
            QCOMPARE(run.output.contains("VApplication::startAutoSession(): the auto session is not enabled."), !asks);
            const QByteArray reason = asks ? "it ended with tasks not run, and does not quit by itself."
                                           : "it is not enabled.";
            QVERIFY2(run.output.contains("The auto session \"" + session.toUtf8() + "\" was not run: " + reason),
                     run.output.right(4000).constData());
            QVERIFY(!run.output.contains("Event loop ended"));
            QVERIFY(!QFileInfo::exists(marker));
            // Unattended rows end here; the code below handles only the row with a user.
            return;
        }
        // The window stays once the event loop runs (the start-up's update
        // queue has begun), until the user closes it.
        QProcess process;
        process.setProcessEnvironment(account.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, args);
        QByteArray output;
        QElapsedTimer timer;
        timer.start();
        // The loop polls in 100 ms steps until the event-loop line appears, the process ends, or
        // 60000 ms pass.
        while (timer.elapsed() < 60000 && process.state() != QProcess::NotRunning
               && !output.contains(kEventLoopRuns)) {
            process.waitForReadyRead(100);
            output += process.readAll();
        }
        // The state is read before the kill, because the kill ends the process either way.
        const bool running = process.state() == QProcess::Running;
        process.kill();
        process.waitForFinished(10000);
        output += process.readAll();
        // A process that exited before the line appeared fails this check, even if it printed the
        // line first.
        QVERIFY2(running && output.contains(kEventLoopRuns), output.right(4000).constData());
        QVERIFY(output.contains("VApplication::startAutoSession(): the auto session is not enabled."));
        QVERIFY(output.contains("Main window built"));
        // With a user, the refusal message that unattended runs print must not appear, and the
        // task still must not run.
        QVERIFY(!output.contains("was not run"));
        QVERIFY(!QFileInfo::exists(marker));
    }

    // The user's library cannot be opened (an external disk not mounted, a
    // file in its place): a run without a user works in no other library.
    // It runs no task, ends with 1 naming the library, and the user's choice
    // of library stays. A start with a user opens the default library in
    // its place, and says so (answered here by the answering program).
    void storedLibraryThatCannotBeOpened_data()
    {
        QTest::addColumn<bool>("regularFile");
        QTest::addColumn<bool>("unattended");
        // No row combines a regular file with a user.
        QTest::newRow("missing folder, unattended") << false << true;
        QTest::newRow("a regular file, unattended") << true << true;
        QTest::newRow("missing folder, with a user") << false << false;
    }

    void storedLibraryThatCannotBeOpened()
    {
        QFETCH(bool, regularFile);
        QFETCH(bool, unattended);
        // With a user, the answering program is started so that its message box gets an answer;
        // unattended rows use the normal program.
        const QString program = qEnvironmentVariable(unattended ? "MW_PROGRAM" : "MW_ANSWERING_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM or MW_ANSWERING_PROGRAM is not set");
        ProgramAccount account;
        QVERIFY(!libraryOf(account).isEmpty());
        // The stored path is inside the account and is never created as a folder; in the
        // regular-file row a file is written there instead.
        const QString stored = account.path(QStringLiteral("mnt/external/Travlen Library"));
        if (regularFile)
            QVERIFY(writeText(stored, "not a folder\n"));
        // This overwrites the preference libraryOf set, so the program starts with a library it
        // cannot open.
        account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), stored);
        // This is the default library that the run with a user is expected to fall back to.
        const QString defaultLibrary = account.path(QStringLiteral("home/Videos/Travlen Library"));
        const QString session = account.path(QStringLiteral("session.xml"));
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\""
                                       + QByteArray(unattended ? "0" : "1") + "\" data-dir=\""
                                       + mFixtures.path().toUtf8() + "\">\n<task type=\"ImportMovie\" caption=\"i\">"
                                       "<parameters><movie-path>gps.mov</movie-path></parameters></task>\n"
                                       "</autosession>\n"));

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        // With a user the run succeeds: the box is answered, the import goes into the default
        // library, and the preference moves to it.
        if (!unattended) {
            // The fall-back of a start with a user, told in its box.
            QVERIFY2(run.exitCode == 0, run.output.right(4000).constData());
            QVERIFY(run.output.contains("Modal box answered: QMessageBox | Travlen | Your last selected movie library "
                                        "could not be opened."));
            QVERIFY(run.output.contains("\"i: SUCCEEDED\""));
            QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), defaultLibrary);
            QVERIFY(QFileInfo::exists(defaultLibrary + QStringLiteral("/gps.mov")));
            return;
        }
        // Unattended, the run ends with 1, names the stored path, starts no task, and leaves both
        // the preference and the default library untouched.
        QVERIFY2(run.exitCode == 1, run.output.right(4000).constData());
        QVERIFY2(run.output.contains("The library location \"" + stored.toUtf8() + "\" could not be opened; the "
                                     "program runs unattended, so no other library is opened in its place."),
                 run.output.right(4000).constData());
        QVERIFY(run.output.contains("was not run: no movie library could be opened."));
        QVERIFY(!run.output.contains("starting task"));
        QVERIFY(!run.output.contains("\"i: "));
        QCOMPARE(account.programValue(QStringLiteral("PREFERENCES/libraryLocation")).toString(), stored);
        QVERIFY(!QFileInfo::exists(defaultLibrary + QStringLiteral("/gps.mov")));
        // With a missing folder, isFile is false, which equals regularFile, and the next check
        // requires the path to still not exist; with a file, the file must still be there.
        QCOMPARE(QFileInfo(stored).isFile(), regularFile);
        QVERIFY(regularFile || !QFileInfo::exists(stored));
    }

    // The GPS import of a session with its user interface goes through the
    // window's editor for the library movie the task names: a movie the
    // library does not hold, or none named, opens no editor and imports
    // nothing, and the task fails.
    void gpsImportForAMovieNotInTheLibraryFails_data()
    {
        QTest::addColumn<QByteArray>("movie");
        // One row names a movie that exists only among the fixtures; the other leaves out the
        // movie element entirely.
        QTest::newRow("a movie not in the library") << QByteArray("<movie>gps.mov</movie>");
        QTest::newRow("no movie named") << QByteArray();
    }

    void gpsImportForAMovieNotInTheLibraryFails()
    {
        QFETCH(QByteArray, movie);
        const QString program = qEnvironmentVariable("MW_PROGRAM");
        QVERIFY2(!program.isEmpty(), "MW_PROGRAM is not set");
        ProgramAccount account;
        QVERIFY(!libraryOf(account).isEmpty());
        // The fixture's bytes are saved first so the slot can show that nothing was written into
        // it.
        const QByteArray before = fileBytes(mFixtures.filePath(QStringLiteral("gps.mov")));
        const QString session = account.path(QStringLiteral("session.xml"));
        // showGui="1" sends the GPS import through the window, and quitAppAfterFinished lets the
        // run end by itself with the failure.
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" showGui=\"1\" "
                                   "data-dir=\"" + mFixtures.path().toUtf8() + "\">\n<task type=\"ImportGpsTrack\" "
                                   "caption=\"g\"><parameters>" + movie + "<gps-track>track.gpx</gps-track>"
                                   "</parameters></task>\n</autosession>\n"));

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 60000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QVERIFY2(run.exitCode == 1, run.output.right(4000).constData());
        QVERIFY(run.output.contains("ApplicationWindow::onImportGPS(): no movie selected or specified."));
        QVERIFY(run.output.contains("the library holds no such movie; nothing was imported."));
        QVERIFY(run.output.contains("\"g: FAILED\""));
        QVERIFY(!run.output.contains("every task succeeded"));
        // The fixture movie must be byte for byte as it was before the run.
        QCOMPARE(fileBytes(mFixtures.filePath(QStringLiteral("gps.mov"))), before);
    }
};

MW_TEST_MAIN(TestAutoSessionProcess)
#include "tst_autosession_process.moc"
