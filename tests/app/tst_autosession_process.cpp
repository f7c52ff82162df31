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
    QDirIterator it(library + QStringLiteral("/Mirrowscape-Data"), {QStringLiteral("*.xmp")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (fileBytes(it.next()).contains(fileName))
            return true;
    }
    return false;
}
// Makes the account's library folder, with logging that shows every line;
// its path, or empty on failure.
QString libraryOf(const ProgramAccount& account)
{
    const QString library = account.path(QStringLiteral("library"));
    if (!account.isValid() || !account.writeSharedSettings("LoggingLaunches=1000\n") || !QDir().mkpath(library))
        return QString();
    account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), library);
    return library;
}
} // namespace

class TestAutoSessionProcess : public QObject
{
    Q_OBJECT

private slots:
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
        process.start(program, {QStringLiteral("-AutoSession"), session});
        QByteArray output;
        // The import goes on in the background after the last task: the
        // run is over once the library holds the movie.
        QElapsedTimer timer;
        timer.start();
        bool imported = false;
        while (timer.elapsed() < 120000 && process.state() != QProcess::NotRunning) {
            process.waitForReadyRead(100);
            output += process.readAll();
            imported = output.contains("report: SUCCEEDED")
                && QFileInfo::exists(library + QStringLiteral("/copy.mov")) && hasSideCarFor(library, "copy.mov");
            if (imported)
                break;
        }
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
        output += process.readAll();
        QVERIFY2(imported, output.right(4000).constData());

        QCOMPARE(fileBytes(data + QStringLiteral("/incoming/copy.mov")), fileBytes(movie));
        QCOMPARE(fileBytes(library + QStringLiteral("/copy.mov")), fileBytes(movie));
        const QList<QByteArray> finished{"\"copy:\" \"copy: SUCCEEDED\"", "\"import:\" \"import: SUCCEEDED\"",
                                         "\"report:\" \"report: SUCCEEDED\""};
        int at = 0;
        for (const QByteArray& line : finished) {
            const int found = output.indexOf(line, at);
            QVERIFY2(found >= 0, line.constData());
            at = found;
        }
        const QByteArray rule(72, '=');
        QCOMPARE(output.count(rule), 2);
        const int heading = output.indexOf("Reporting tracks for movie \"" + movie.toUtf8() + "\"");
        QVERIFY(heading > output.indexOf(rule));
        QVERIFY(output.indexOf("Track #0: type=video") > heading);
        QVERIFY(output.indexOf("Track #1: type=audio") > output.indexOf("Track #0: type=video"));
        QVERIFY(output.indexOf("Track #2: type=text, text track content=NMEA") > output.indexOf("Track #1: type=audio"));
        QVERIFY(output.lastIndexOf(rule) > output.indexOf("Track #2: type=text"));
        QVERIFY(!output.contains("ERROR AutoSessionTask"));
        QVERIFY(!output.contains("Unable to find movie"));
    }

    // The session ends with an import still running: the quit waits for the
    // import, with no box in between, and the program ends by itself.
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
        QVERIFY(SessionTest::makeSoundGpsMovie(data + QStringLiteral("/fixture.mov"), 47.0));
        const QString session = data + QStringLiteral("/session.xml");
        QVERIFY(writeText(session, "<autosession version=\"1.0\" quitAppAfterFinished=\"true\" data-dir=\""
                                       + data.toUtf8() + "\">\n"
                                       "<task type=\"ImportMovie\" caption=\"import\"><parameters>"
                                       "<movie-path>fixture.mov</movie-path></parameters></task>\n"
                                       "</autosession>\n"));

        const ProgramRun run =
            ProgramRun::run(program, account, {QStringLiteral("-autosession"), session}, QProcessEnvironment(), 120000);
        QVERIFY2(run.finished, run.output.right(4000).constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY2(run.output.contains("ApplicationWindow::quitApplication(): Movies are being imported"),
                 run.output.right(4000).constData());
        QCOMPARE(fileBytes(library + QStringLiteral("/fixture.mov")), fileBytes(data + QStringLiteral("/fixture.mov")));
        QVERIFY(hasSideCarFor(library, "fixture.mov"));
        QCOMPARE(run.linesWith("\"import: ").size(), 1);
    }
};

MW_TEST_MAIN(TestAutoSessionProcess)
#include "tst_autosession_process.moc"
