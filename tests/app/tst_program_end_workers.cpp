// The program as a process, ended while its workers run: the user opens a
// camera whose movies are slow to picture and quits while they are listed.
// Every end stops the camera's scan at once and ends with 0, never with a
// signal, and no picture is written to the card after the quit; a scan that
// never comes back ends the process at the end's bound with its code, the
// settings written; and a start of the program during such an end is not
// handed over to the instance that is ending: it opens once that is over.
// And while a scan makes a picture, the camera's view goes (the camera
// unplugged, put back) or its card is listed again, over and over: the
// program goes on, the window shows the card's movies, and the quit ends
// with 0. And a quit while the scan pictures a 4K movie from a slow card
// ends at once, without waiting for the rest of the picture.

#include "CardPictures.h"
#include "ProgramRun.h"

#include <MediaFixtures.h>
#include <MwSlowReads.h>
#include <MwTestSupport.h>

#include <QtTest>

#include <csignal>
#include <cstdio>

namespace
{
// Movies on the card; each takes half a second to picture, so the listing
// takes far longer than the end's bound for the workers (15 s).
const int kCardMovies = 40;
const char kPictureMs[] = "500";
// Runs of each road: a fault seen in one run of three fails the test.
const int kRuns = 3;
// A card whose view is removed or listed anew while a picture is made: a
// picture that is slow takes longer than a second, which the view's removal
// once waited for the scan.
const int kListedMovies = 4;
const char kSlowPictureMs[] = "2500";

QByteArray tail(const ProgramRun& run)
{
    return run.output.right(4000);
}

// Writes the end of a run's output whole to standard error when the test
// failed meanwhile: a failure's message is cut short.
struct ShownOnFailure
{
    const QByteArray& output;
    ~ShownOnFailure()
    {
        if (QTest::currentTestFailed())
            std::fprintf(stderr, "--- the end of the run's output:\n%s\n---\n", output.right(8000).constData());
    }
};

// The time of the first log line that holds text; invalid without one.
QDateTime lineTime(const QByteArray& output, const QByteArray& text)
{
    const int at = output.indexOf(text);
    if (at < 0)
        return QDateTime();
    const int start = output.lastIndexOf('\n', at) + 1;
    static const QRegularExpression stamp(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}"));
    const QRegularExpressionMatch match = stamp.match(QString::fromUtf8(output.mid(start, at - start)));
    return match.hasMatch() ? QDateTime::fromString(match.captured(), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"))
                            : QDateTime();
}

// The files below folder written after time (its line's milliseconds
// counted whole), with their times.
QStringList filesWrittenAfter(const QString& folder, const QDateTime& time)
{
    QStringList late;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        if (file.lastModified() > time.addMSecs(1))
            late << file.filePath() + QLatin1Char(' ') + file.lastModified().toString(Qt::ISODateWithMs);
    }
    return late;
}

// The number at the end of the first line that holds text; -1 without one.
int numberAfter(const QByteArray& output, const QByteArray& text)
{
    const int at = output.indexOf(text);
    if (at < 0)
        return -1;
    const int end = output.indexOf('\n', at);
    bool ok = false;
    const int value = output.mid(at + text.size(), end < 0 ? -1 : end - at - text.size()).trimmed().toInt(&ok);
    return ok ? value : -1;
}
} // namespace

class TestProgramEndWorkers : public QObject
{
    Q_OBJECT

    QTemporaryDir mFixtures;
    QString mMovie;
    QString mSlowMovie;

    QString program() const { return qEnvironmentVariable("MW_ENDING_PROGRAM"); }

    // An account with an empty library, logging every line, and a camera on
    // a fake volume whose card holds the movies; the volumes' root goes into
    // env.
    bool prepare(const ProgramAccount& account, QProcessEnvironment* env, QString* card,
                 int cardMovies = kCardMovies) const
    {
        const QString library = account.path(QStringLiteral("library"));
        const QString volumes = account.path(QStringLiteral("volumes"));
        *card = volumes + QStringLiteral("/CAM");
        const QString movies = *card + QStringLiteral("/DCIM/100MEDIA");
        if (!account.isValid() || !QDir().mkpath(library) || !QDir().mkpath(movies)
            || !account.writeSharedSettings("LoggingLaunches=1000\n"))
            return false;
        account.setProgramValue(QStringLiteral("PREFERENCES/libraryLocation"), library);
        QFile volume(*card + QStringLiteral("/volume.ini"));
        QFile settings(*card + QStringLiteral("/FW_RTC.txt"));
        if (!volume.open(QIODevice::WriteOnly) || volume.write("label=CAM\nvid=0D64\npid=1900\n") <= 0
            || !settings.open(QIODevice::WriteOnly)
            || settings.write("FW version:1900 V3.00\r\nCAMERA NAME:Alpha\r\nCUID:1111\r\n") <= 0)
            return false;
        for (int i = 0; i < cardMovies; ++i) {
            if (!QFile::copy(mMovie, movies + QStringLiteral("/MOV%1.MOV").arg(i, 4, 10, QLatin1Char('0'))))
                return false;
        }
        env->insert(QStringLiteral("MIRROWSCAPE_FAKE_VOLUMES"), volumes);
        return true;
    }

    // Starts the program in the account and reads its output into said
    // until it holds text.
    void startUntil(QProcess& process, const ProgramAccount& account, const QStringList& args,
                    const QProcessEnvironment& env, const QByteArray& text, QByteArray* said) const
    {
        ProgramRun::start(process, program(), account, args, env);
        QVERIFY(process.waitForStarted(10000));
        while (!said->contains(text) && process.state() != QProcess::NotRunning && process.waitForReadyRead(60000))
            *said += process.readAll();
        QVERIFY2(said->contains(text), said->right(4000).constData());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mFixtures.isValid());
        QVERIFY(!program().isEmpty());
        QVERIFY(MediaFixtures::ffmpegAvailable());
        mMovie = mFixtures.filePath(QStringLiteral("movie.mov"));
        QVERIFY(MediaFixtures::makeVideo(mMovie, 20));
        // A camera's 4K movie with one key frame: 8 s of some 3.5 MB a
        // second, its index at its end. The picture in its middle is decoded
        // from the 14 MB before it.
        mSlowMovie = mFixtures.filePath(QStringLiteral("slow4k.mov"));
        QVERIFY(MediaFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=3840x2160:r=25:d=8,noise=alls=2:allf=t", "-c:v",
                                       "libx264", "-preset", "ultrafast", "-crf", "30", "-g", "1000", "-keyint_min",
                                       "1000", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-f", "mov",
                                       mSlowMovie}));
    }

    // The user opens a camera whose card reads 400 KB a second and that
    // holds one 4K movie with few key frames, and quits by closing the
    // window, by File > Quit or by SIGTERM a second into the reads of its
    // picture (which would take some 35 s: the end's bound for the workers
    // is 15 s). The picture hears the stop between two short reads of the
    // card, within a second: the program ends with 0 at once, the end waits
    // for no worker, and nothing is written on the card: no picture, no
    // side-car.
    void quitDuringThePictureOfASlowMovie_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("window closed") << QString();
        QTest::newRow("File > Quit") << QStringLiteral("MW_USER_QUIT_BY_MENU");
        QTest::newRow("SIGTERM") << QStringLiteral("MW_USER_QUIT_BY_SIGNAL");
    }

    void quitDuringThePictureOfASlowMovie()
    {
        QFETCH(QString, road);
        const qint64 bytesPerSecond = 400 * 1000;
        const QString preload = qEnvironmentVariable("MW_SLOW_READS");
        for (const QString& library : preload.split(QLatin1Char(':')))
            QVERIFY2(QFileInfo::exists(library), qPrintable(preload));
        const qint64 movieBytes = QFileInfo(mSlowMovie).size();
        QVERIFY(movieBytes > 20 * bytesPerSecond);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card, 0));
            const QString movie = card + QStringLiteral("/DCIM/100MEDIA/SLOWCARD-0001.MOV");
            QVERIFY(QFile::copy(mSlowMovie, movie));
            const QStringList onCard = filesBelow(card, {QStringLiteral("*")});
            const QString progress = account.path(QStringLiteral("slow-progress"));
            const QString quitNow = account.path(QStringLiteral("quit-now"));
            env.insert(QStringLiteral("LD_PRELOAD"), preload);
            env.insert(QStringLiteral("MW_SLOW_READS_MARKER"), QStringLiteral("SLOWCARD-"));
            env.insert(QStringLiteral("MW_SLOW_READS_FAST"), QStringLiteral("0"));
            env.insert(QStringLiteral("MW_SLOW_READS_RATE"), QString::number(bytesPerSecond));
            env.insert(QStringLiteral("MW_SLOW_READS_PROGRESS"), progress);
            env.insert(QStringLiteral("MW_USER_QUIT_ON_FILE"), quitNow);
            if (!road.isEmpty())
                env.insert(road, QStringLiteral("1"));

            QProcess process;
            QByteArray output;
            const ShownOnFailure shown{output};
            ProgramRun::start(process, program(), account, QStringList(), env);
            QVERIFY(process.waitForStarted(10000));
            // The picture's reads are a second into the movie's data (its
            // index, read by the open, lies at its end).
            const auto askedUpTo = [&progress]() { return MwTest::slowReadAskedUpTo(progress); };
            QElapsedTimer waited;
            waited.start();
            while (!(askedUpTo() >= bytesPerSecond && askedUpTo() < movieBytes / 2)
                   && process.state() != QProcess::NotRunning && !waited.hasExpired(60000)) {
                process.waitForReadyRead(20);
                output += process.readAll();
            }
            QVERIFY2(process.state() != QProcess::NotRunning && !waited.hasExpired(60000),
                     output.right(4000).constData());
            QVERIFY(output.contains("The listing starts."));
            QFile quit(quitNow);
            QVERIFY(quit.open(QIODevice::WriteOnly));
            quit.close();
            QElapsedTimer sinceQuit;
            sinceQuit.start();
            // The end's own work (the window, the library, the settings)
            // takes about a second on a machine that runs many builds at
            // once, and some seconds more under AddressSanitizer (its leak
            // check); a picture not stopped would hold it to the end's
            // bound for the workers, 15 s.
#ifdef __SANITIZE_ADDRESS__
            const int endBoundMs = 12000;
#else
            const int endBoundMs = 5000;
#endif
            process.waitForFinished(60000);
            const qint64 endedAfter = sinceQuit.elapsed();
            output += process.readAll();
            QVERIFY2(process.state() == QProcess::NotRunning, output.right(4000).constData());
            QVERIFY2(endedAfter < endBoundMs,
                     qPrintable(QStringLiteral("the program ended %1 ms after the quit; reads asked up to %2")
                                    .arg(endedAfter)
                                    .arg(askedUpTo())));
            QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0,
                     output.right(4000).constData());
            QVERIFY(output.contains("The user quits."));
            QVERIFY(output.contains("The program ends with exit code 0"));
            QVERIFY2(!output.contains("did not end"), output.right(4000).constData());
            // The picture heard the stop soon after the quit, as the
            // program's log times it: a read of the slow card lasts 40 ms,
            // the rest is the worker's turn on a busy machine (a picture that
            // did not hear it read on for 14 s).
            const QDateTime stopAsked = lineTime(output, "its worker threads are asked to stop.");
            const QDateTime stopped = lineTime(output, "SLOWCARD-0001.MOV\" was stopped.");
            QVERIFY2(stopAsked.isValid() && stopped.isValid(), output.right(4000).constData());
            QVERIFY2(stopAsked.msecsTo(stopped) < 3000, qPrintable(QStringLiteral("the picture stopped %1 ms after "
                                                                                 "the quit")
                                                                      .arg(stopAsked.msecsTo(stopped))));
            // The picture read no further than the stop.
            QVERIFY(askedUpTo() < movieBytes / 2);
            QCOMPARE(filesBelow(card, {QStringLiteral("*")}), onCard);
            QCOMPARE(picturesBelow(card), 0);
        }
    }

    // The user closes the window, chooses File > Quit, or the program gets
    // SIGTERM, a few seconds after the listing of the camera's movies
    // began; the window's closing takes long (as a large library's does).
    // The scan is asked to stop when the quit is decided: no picture begins
    // after it, and no file on the card is written after the quit's line.
    void quitWhileACameraIsListed_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("window closed") << QString();
        QTest::newRow("File > Quit") << QStringLiteral("MW_USER_QUIT_BY_MENU");
        QTest::newRow("SIGTERM") << QStringLiteral("MW_USER_QUIT_BY_SIGNAL");
    }

    void quitWhileACameraIsListed()
    {
        QFETCH(QString, road);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card));
            env.insert(QStringLiteral("MW_PICTURE_MS"), QString::fromLatin1(kPictureMs));
            env.insert(QStringLiteral("MW_QUIT_AT_PICTURE"), QStringLiteral("5"));
            env.insert(QStringLiteral("MW_SLOW_CLOSE"), QStringLiteral("1"));
            if (!road.isEmpty())
                env.insert(road, QStringLiteral("1"));

            const ProgramRun result = ProgramRun::run(program(), account, QStringList(), env, 90000);
            const ShownOnFailure shown{result.output};
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == 0, tail(result).constData());
            QVERIFY2(result.output.contains("The user quits."), tail(result).constData());
            QVERIFY(result.output.contains("The program ends with exit code 0"));
            // The scan stopped when asked: the end did not wait for it.
            QVERIFY2(!result.output.contains("did not end"), tail(result).constData());
            QVERIFY(!result.output.contains("the process ends without destroying"));
            // At most the picture being made at the quit is written after it,
            // and the listing was cut short.
            const int atQuit = numberAfter(result.output, "Pictures on the card at the quit:");
            QVERIFY2(atQuit >= 0, tail(result).constData());
            const int atEnd = picturesBelow(card);
            QVERIFY2(atEnd <= atQuit + 1, qPrintable(QStringLiteral("%1 pictures at the quit, %2 at the end")
                                                         .arg(atQuit)
                                                         .arg(atEnd)));
            QVERIFY(atEnd < kCardMovies);
            QVERIFY2(!result.output.contains("A picture began after the quit."), tail(result).constData());
            const QDateTime quitAt = lineTime(result.output, "Quitting: ");
            QVERIFY2(quitAt.isValid(), tail(result).constData());
            const QStringList late = filesWrittenAfter(card, quitAt);
            QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("written after the quit at %1: %2")
                                                    .arg(quitAt.toString(Qt::ISODateWithMs), late.join(", "))));
        }
    }

    // The camera's view goes, or its card is listed again, while the scan
    // that fills it makes a picture of one of its movies (a picture takes
    // seconds here): the steps of the user (see ending_main.cpp), then the
    // window once no scan runs any more.
    void cameraGoesOrIsListedAgainWhilePictured_data()
    {
        QTest::addColumn<QString>("steps");
        // How many of the first pictures take seconds; the later ones are
        // made at once.
        QTest::addColumn<int>("slowPictures");
        // How many of the first pictures never come back (a card read that
        // hangs): the scans they hold are left to the end's bound.
        QTest::addColumn<int>("hanging");
        // The movies the camera's view lists at the end; -1: no view.
        QTest::addColumn<int>("listed");
        QTest::addColumn<int>("cameraRows");
        // The most pictures all scans make at once: a card listed again
        // however often is pictured by one scan at a time, each picture of
        // a large movie holding the decoder's memory.
        QTest::addColumn<int>("atOnce");
        const QString relistTwice = QStringLiteral("select,picture=1,grow,select,listed,grow,select,listed");
        QTest::newRow("unplugged during the first picture")
            << QStringLiteral("select,picture=1,unplug") << 1 << 0 << -1 << 0 << 1;
        QTest::newRow("unplugged in the middle of the list")
            << QStringLiteral("select,picture=2,unplug") << 2 << 0 << -1 << 0 << 1;
        QTest::newRow("unplugged right after the selection") << QStringLiteral("select,unplug") << 1 << 0 << -1 << 0 << 1;
        // The old view's scan may still picture while the new one does.
        QTest::newRow("unplugged, put back 0.5 s later and selected again")
            << QStringLiteral("select,picture=1,unplug,pause=500,plug,select,listed") << 1 << 0 << kListedMovies << 1 << 2;
        QTest::newRow("listed again twice") << relistTwice << 1 << 0 << kListedMovies << 1 << 1;
        QTest::newRow("listed again three times")
            << relistTwice + QStringLiteral(",grow,select,listed") << 1 << 0 << kListedMovies << 1 << 1;
        QTest::newRow("listed again three times quickly, every picture slow")
            << QStringLiteral("select,picture=1,grow,select,grow,select,grow,select") << 3 << 0 << kListedMovies << 1
            << 1;
        QTest::newRow("listed again, then unplugged")
            << QStringLiteral("select,picture=1,grow,select,listed,unplug") << 1 << 0 << -1 << 0 << 1;
        // The card changed while the first picture was made, the camera
        // unplugged, put back, its card changed again and its row clicked:
        // the view on screen is listed again, whether the old view's scan
        // ends meanwhile or never comes back.
        const QString backAndChanged =
            QStringLiteral("select,picture=1,grow,select,unplug,plug,select,listed,grow,select");
        QTest::newRow("changed, put back and changed during the first picture")
            << backAndChanged << 1 << 0 << kListedMovies << 1 << 2;
        QTest::newRow("changed, put back and changed, the first picture never comes back")
            << backAndChanged << 0 << 1 << kListedMovies << 1 << 2;
        QTest::newRow("put back and changed during the first picture")
            << QStringLiteral("select,picture=1,unplug,plug,select,listed,grow,select") << 1 << 0 << kListedMovies
            << 1 << 2;
    }

    void cameraGoesOrIsListedAgainWhilePictured()
    {
        QFETCH(QString, steps);
        QFETCH(int, slowPictures);
        QFETCH(int, hanging);
        QFETCH(int, listed);
        QFETCH(int, cameraRows);
        QFETCH(int, atOnce);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card, kListedMovies));
            env.insert(QStringLiteral("MW_CAMERA_STEPS"), steps);
            env.insert(QStringLiteral("MW_PICTURE_MS"), QString::fromLatin1(kSlowPictureMs));
            env.insert(QStringLiteral("MW_SLOW_PICTURES"), QString::number(slowPictures));
            if (hanging > 0) {
                env.insert(QStringLiteral("MW_HANGING_PICTURES"), QString::number(hanging));
                env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), QStringLiteral("2000"));
            }

            const ProgramRun result = ProgramRun::run(program(), account, QStringList(), env, 90000);
            const ShownOnFailure shown{result.output};
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == 0, tail(result).constData());
            for (const QString& step : steps.split(QLatin1Char(',')))
                QVERIFY(result.output.contains("Step done: " + step.toUtf8()));
            QVERIFY2(!result.output.contains("could not"), tail(result).constData());
            QVERIFY2(result.output.contains(listed < 0
                                                ? QByteArray("No camera's view.")
                                                : QStringLiteral("The camera's view lists %1 movies.")
                                                      .arg(listed)
                                                      .toUtf8()),
                     tail(result).constData());
            // The view lists the card as it is now.
            if (listed >= 0)
                QVERIFY2(result.output.contains("Files changed since the listing: 0"), tail(result).constData());
            QVERIFY(result.output.contains(QStringLiteral("Camera rows: %1").arg(cameraRows).toUtf8()));
            QVERIFY(result.output.contains("Rows of a movie listed before: 0"));
            const QByteArray mostLine("Most pictures made at once: ");
            const int mostAt = result.output.indexOf(mostLine);
            QVERIFY2(mostAt >= 0, tail(result).constData());
            bool number = false;
            const int most =
                result.output.mid(mostAt + mostLine.size()).split('\n').first().trimmed().toInt(&number);
            QVERIFY2(number && most <= atOnce, tail(result).constData());
            QVERIFY(result.output.contains("The user quits."));
            QVERIFY(result.output.contains("The program ends with exit code 0"));
            // Only a picture that never comes back keeps its scan to the end's bound.
            QCOMPARE(result.output.contains("did not end"), hanging > 0);
        }
    }

    // The scan never comes back from a picture (a card read that hangs in
    // the kernel): the end waits its bound, writes the log and the
    // settings, and ends the process with its code, never with a signal.
    void hangingWorkerEndsTheProcessAtTheBound()
    {
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card));
            // Folded into the statistics and set to 0 after the main loop.
            account.setCommonValue(QStringLiteral("ConfigureApplicationLaunchedWithCameras"), 3);
            env.insert(QStringLiteral("MW_PICTURE_HANGS"), QStringLiteral("1"));
            env.insert(QStringLiteral("MW_QUIT_AT_PICTURE"), QStringLiteral("1"));
            env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), QStringLiteral("2000"));

            const ProgramRun result = ProgramRun::run(program(), account, QStringList(), env, 60000);
            const ShownOnFailure shown{result.output};
            QVERIFY2(result.finished, tail(result).constData());
            QVERIFY2(result.exitCode == 0, tail(result).constData());
            QVERIFY(result.output.contains("The user quits."));
            QVERIFY2(result.output.contains("ProgramEnding: a worker thread did not end: DevicesTask"),
                     tail(result).constData());
            QVERIFY(result.output.contains("The program ends with exit code 0"));
            QVERIFY(result.output.contains("the process ends without destroying the program's objects"));
            QCOMPARE(QSettings(account.commonStorePath(), QSettings::IniFormat)
                         .value(QStringLiteral("ConfigureApplicationLaunchedWithCameras"))
                         .toInt(),
                     0);
        }
    }

    // SIGTERM once the end is decided, whose waits take long: a worker never
    // comes back from its picture. A signal the program read (the user's
    // quit by SIGTERM), or one that came during the end, leaves the ending
    // as a whole its bound (made short here): past it the process ends at
    // once, with its line and the run's code, well before the end's own
    // bound for the workers. An end that is over within that bound runs
    // through to its own end, however long the signal waited unread.
    void signalDuringTheEnd_data()
    {
        QTest::addColumn<bool>("quitBySignal");
        QTest::addColumn<QString>("workerWaitMs");
        QTest::addColumn<QString>("answerMs");
        QTest::addColumn<QString>("endingMs");
        QTest::addColumn<bool>("endedAtTheBound");
        QTest::newRow("the quit's SIGTERM, the end held past its bound")
            << true << QStringLiteral("120000") << QString() << QStringLiteral("3000") << true;
        QTest::newRow("SIGTERM during the user's end, held past its bound")
            << false << QStringLiteral("120000") << QString() << QStringLiteral("3000") << true;
        QTest::newRow("SIGTERM during the user's end, longer than a signal waits")
            << false << QStringLiteral("3000") << QStringLiteral("300") << QString() << false;
    }

    void signalDuringTheEnd()
    {
        QFETCH(bool, quitBySignal);
        QFETCH(QString, workerWaitMs);
        QFETCH(QString, answerMs);
        QFETCH(QString, endingMs);
        QFETCH(bool, endedAtTheBound);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card));
            env.insert(QStringLiteral("MW_PICTURE_HANGS"), QStringLiteral("1"));
            env.insert(QStringLiteral("MW_QUIT_AT_PICTURE"), QStringLiteral("1"));
            env.insert(QStringLiteral("MW_USER_QUIT_BY_SIGNAL"), quitBySignal ? QStringLiteral("1") : QStringLiteral("0"));
            env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), workerWaitMs);
            env.insert(QStringLiteral("MW_SIGNAL_ANSWER_MS"), answerMs);
            env.insert(QStringLiteral("MW_SIGNAL_ENDING_MS"), endingMs);
            QProcess process;
            QByteArray said;
            const ShownOnFailure shown{said};
            // The end is decided.
            startUntil(process, account, QStringList(), env, "The program ends: its worker threads are asked to stop.",
                       &said);
            if (QTest::currentTestFailed())
                return;
            if (!quitBySignal)
                QVERIFY(::kill(pid_t(process.processId()), SIGTERM) == 0);
            // Well before the end's bound for the workers in the rows that
            // hold it past the ending's.
            QVERIFY(process.waitForFinished(60000));
            said += process.readAll();
            QCOMPARE(process.exitStatus(), QProcess::NormalExit);
            QVERIFY2(process.exitCode() == 0, said.right(4000).constData());
            QVERIFY(said.contains("The user quits."));
            QVERIFY(said.contains("The program ends with exit code 0"));
            QCOMPARE(said.contains("The program received SIGTERM and did not end within 3 s - it ends at once."),
                     endedAtTheBound);
            QCOMPARE(said.contains("ProgramEnding: a worker thread did not end: DevicesTask"), !endedAtTheBound);
            QVERIFY(!said.contains("did not answer"));
        }
    }

    // A start of the program while the running instance's end waits for a
    // worker longer than a start waits for an answer (5 s): the start is
    // not handed over to the instance that is ending; it opens once that
    // instance has ended.
    void nextStartDuringASlowEndOpens()
    {
        ProgramAccount account;
        QProcessEnvironment env;
        QString card;
        QVERIFY(prepare(account, &env, &card));
        env.insert(QStringLiteral("MW_PICTURE_HANGS"), QStringLiteral("1"));
        env.insert(QStringLiteral("MW_QUIT_AT_PICTURE"), QStringLiteral("1"));
        env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), QStringLiteral("12000"));
        QProcess first;
        QByteArray firstSaid;
        startUntil(first, account, QStringList(), env, "The user quits.", &firstSaid);
        if (QTest::currentTestFailed())
            return;

        // The next start: no camera, a session that quits as soon as the
        // program has opened.
        const ProgramRun next = ProgramRun::run(program(), account, {QStringLiteral("-autosession"),
                                                                     account.quittingSession()},
                                                QProcessEnvironment(), 90000);
        const ShownOnFailure shownFirst{firstSaid};
        const ShownOnFailure shownNext{next.output};
        QVERIFY(first.waitForFinished(60000));
        firstSaid += first.readAll();
        QCOMPARE(first.exitStatus(), QProcess::NormalExit);
        QVERIFY2(first.exitCode() == 0, firstSaid.right(4000).constData());
        QVERIFY2(firstSaid.contains("ProgramEnding: a worker thread did not end: DevicesTask"),
                 firstSaid.right(4000).constData());

        QVERIFY2(next.finished && next.exitCode == 0, tail(next).constData());
        // It came while the first was ending, waited, and ran in its place.
        QVERIFY2(next.output.contains("waiting for"), tail(next).constData());
        QVERIFY2(next.output.contains("this start runs in its place"), tail(next).constData());
        QVERIFY(!next.output.contains("Switching to it"));
        QVERIFY(next.output.contains("The program ends with exit code 0"));
    }

    // A start that waits for the running instance (here one whose end waits
    // for a worker, and does not answer meanwhile) gets SIGTERM or SIGHUP: it
    // ends at once as the ending does, with its lines and 0, never by the
    // signal, while the instance it waited for is still ending; it does not
    // run in that instance's place.
    void signalToAStartThatWaitsEndsIt_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("SIGTERM") << int(SIGTERM) << QByteArray("SIGTERM");
        QTest::newRow("SIGHUP") << int(SIGHUP) << QByteArray("SIGHUP");
    }

    void signalToAStartThatWaitsEndsIt()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, name);
        for (int run = 0; run < kRuns; ++run) {
            ProgramAccount account;
            QProcessEnvironment env;
            QString card;
            QVERIFY(prepare(account, &env, &card, kListedMovies));
            env.insert(QStringLiteral("MW_PICTURE_HANGS"), QStringLiteral("1"));
            env.insert(QStringLiteral("MW_QUIT_AT_PICTURE"), QStringLiteral("1"));
            // Far longer than the test waits for the start to end.
            env.insert(QStringLiteral("MW_WORKER_WAIT_MS"), QStringLiteral("120000"));
            QProcess first;
            QByteArray firstSaid;
            const ShownOnFailure shownFirst{firstSaid};
            startUntil(first, account, QStringList(), env, "The user quits.", &firstSaid);
            QProcess next;
            QByteArray nextSaid;
            const ShownOnFailure shownNext{nextSaid};
            // It waits for the running instance's answer or its end.
            if (!QTest::currentTestFailed())
                startUntil(next, account, QStringList(), QProcessEnvironment(), "waiting for", &nextSaid);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(::kill(pid_t(next.processId()), signal) == 0);
            // Ends well before the instance it waited for.
            QVERIFY2(next.waitForFinished(30000), nextSaid.right(4000).constData());
            nextSaid += next.readAll();
            QVERIFY2(first.state() != QProcess::NotRunning, firstSaid.right(4000).constData());
            QCOMPARE(next.exitStatus(), QProcess::NormalExit);
            QVERIFY2(next.exitCode() == 0, nextSaid.right(4000).constData());
            QVERIFY2(nextSaid.contains("The program received " + name + " - it ends as on a quit."),
                     nextSaid.right(4000).constData());
            QVERIFY(nextSaid.contains("The program ends with exit code 0"));
            QVERIFY(!nextSaid.contains("this start runs in its place"));
            QVERIFY(!nextSaid.contains("Switching to it"));
            QVERIFY(!nextSaid.contains("Opening library location"));

            // The instance that was ending is not waited for here.
            first.kill();
            QVERIFY(first.waitForFinished(10000));
        }
    }
};

MW_TEST_MAIN(TestProgramEndWorkers)
#include "tst_program_end_workers.moc"
