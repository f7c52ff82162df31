// Clip saving through the engine library: the single clip written on a worker
// thread with its callbacks on the main thread, and clip lists.

#include "EngineLibrary.h"
#include "MovieFixtures.h"

#include <MwTestSupport.h>

#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

namespace
{
// What one save reported, in order of arrival.
struct SaveReport
{
    EngineLibrary* engine = nullptr;
    int32_t movie = 0;
    QList<int> progress;
    QList<int> done;
    bool offMainThread = false;
    bool closeInDone = false;
    int closeResult = -99;
};

void onProgress(void* context, int32_t percent)
{
    auto* report = static_cast<SaveReport*>(context);
    report->progress << percent;
    report->offMainThread |= QThread::currentThread() != qApp->thread();
}

void onDone(void* context, int32_t code)
{
    auto* report = static_cast<SaveReport*>(context);
    report->done << code;
    report->offMainThread |= QThread::currentThread() != qApp->thread();
    // The exporter deletes itself here, closing the handle of the save.
    if (report->closeInDone)
        report->closeResult = report->engine->QTP_CloseMovie(report->movie);
}
} // namespace

class TestClips : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QCoreApplication::processEvents(); }
    void singleClipIsWrittenInWholeSeconds_data();
    void singleClipIsWrittenInWholeSeconds();
    void missingSourceReportsFailureToLateCallback();
    void closingRightAfterTheSaveCall();
    void clipPresentsExactlyItsRange_data();
    void clipPresentsExactlyItsRange();
    void clipListsAreJoined();
    void clipListsRefuseNothingToWrite();
    // Last: the end of the clip saves holds for the rest of the process.
    void endOfTheEngineEndsItsClipSaves();

private:
    QString path(const QString& name) const { return mDir.filePath(name); }

    EngineLibrary mEngine;
    QTemporaryDir mDir;
};

void TestClips::initTestCase()
{
    QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
    QVERIFY(mDir.isValid());
    QVERIFY(MovieFixtures::makeSecondsMovie(path("source.mp4"), 20));
    QVERIFY(MovieFixtures::makeSecondsMovie(path("sparse-keys.mov"), 12, 4));
    QVERIFY(MovieFixtures::ffmpeg({"-i", path("source.mp4"), "-t", "6", "-c:v", "copy", "-c:a", "pcm_s16le",
                                   path("pcm.mov")}));
}

void TestClips::singleClipIsWrittenInWholeSeconds_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("destination");
    QTest::addColumn<float>("start");
    QTest::addColumn<float>("end");
    QTest::addColumn<float>("writtenStart"); // the range of the source written
    QTest::addColumn<float>("writtenEnd");
    QTest::addColumn<int>("streams");

    // 3.7 .. 9.2 s: from 3 s, lasting 5 s.
    QTest::newRow("cut to whole seconds") << "source.mp4" << "clip.mp4" << 3.7f << 9.2f << 3.0f << 8.0f << 2;
    QTest::newRow("to a QuickTime movie") << "source.mp4" << "clip.mov" << 10.0f << 12.0f << 10.0f << 12.0f << 2;
    QTest::newRow("end past the movie") << "source.mp4" << "tail.mp4" << 17.0f << 25.0f << 17.0f << 20.0f << 2;
    // Key frames only every 4 s: the pictures from the one before 6 s are
    // there for decoding, but the clip presents 6 s on.
    QTest::newRow("between key frames") << "sparse-keys.mov" << "sparse.mp4" << 6.0f << 9.5f << 6.0f << 9.0f << 2;
    // MP4 cannot hold the PCM sound of this QuickTime movie: pictures only.
    QTest::newRow("sound the destination cannot hold") << "pcm.mov" << "pcm.mp4" << 2.0f << 4.0f << 2.0f << 4.0f << 1;
}

void TestClips::singleClipIsWrittenInWholeSeconds()
{
    QFETCH(QString, source);
    QFETCH(QString, destination);
    QFETCH(float, start);
    QFETCH(float, end);
    QFETCH(float, writtenStart);
    QFETCH(float, writtenEnd);
    QFETCH(int, streams);

    SaveReport report;
    report.engine = &mEngine;
    const QString target = path(destination);
    report.movie = mEngine.QTP_SaveClipToMovie(path(source).toUtf8().constData(), target.toUtf8().constData(),
                                               start, end, 0);
    QVERIFY(report.movie > 0);
    // It returned at once: nothing is written before the callbacks are in.
    QVERIFY(!QFile::exists(target));
    mEngine.QTP_SetCallBackSaveClipDone(report.movie, &report, onDone);
    mEngine.QTP_SetCallBackSaveClipProgress(report.movie, &report, onProgress);

    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 1, 30000);
    QCOMPARE(report.done.first(), 1);
    QVERIFY(!report.offMainThread);
    QVERIFY(report.progress.size() >= 2);
    QCOMPARE(report.progress.first(), 0);
    QCOMPARE(report.progress.last(), 100);
    QVERIFY(std::is_sorted(report.progress.begin(), report.progress.end()));

    float from = -1.0f;
    float to = -1.0f;
    QCOMPARE(mEngine.QTP_GetSavedClipRange(report.movie, &from, &to), 1);
    QVERIFY2(qAbs(from - writtenStart) < 0.01f && qAbs(to - writtenEnd) < 0.15f,
             qPrintable(QString("written %1 .. %2").arg(double(from)).arg(double(to))));

    // The clip decodes, holds picture and sound, lasts the range written and
    // begins with the picture of its first second.
    QVERIFY(qAbs(MovieFixtures::probeDuration(target) - (writtenEnd - writtenStart)) < 0.15);
    QCOMPARE(MovieFixtures::probeStreamCount(target), streams);
    bool decoded = false;
    MovieFixtures::run("ffmpeg", {"-nostdin", "-v", "error", "-xerror", "-i", target, "-f", "null", "-"}, &decoded);
    QVERIFY(decoded);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 0.05) - int(writtenStart) * 8) <= 4);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 1.05) - (int(writtenStart) + 1) * 8) <= 4);

    // Exactly one done code; the handle stays until it is closed.
    QTest::qWait(200);
    QCOMPARE(report.done.size(), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(report.movie), 1);
}

void TestClips::missingSourceReportsFailureToLateCallback()
{
    SaveReport report;
    report.engine = &mEngine;
    report.closeInDone = true;
    const QString target = path("never.mp4");
    report.movie = mEngine.QTP_SaveClipToMovie(path("missing.mp4").toUtf8().constData(), target.toUtf8().constData(),
                                               1.0f, 3.0f, 0);
    QVERIFY(report.movie > 0);
    // Only the progress callback comes in time; the done code waits for its
    // callback, which arrives late.
    mEngine.QTP_SetCallBackSaveClipProgress(report.movie, &report, onProgress);
    QTest::qWait(2600);
    QVERIFY(report.done.isEmpty());
    mEngine.QTP_SetCallBackSaveClipDone(report.movie, &report, onDone);
    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 1, 30000);
    QCOMPARE(report.done.first(), -128);
    // Closing the handle from inside the done callback is safe.
    QCOMPARE(report.closeResult, 1);
    QTest::qWait(100);
    QCOMPARE(report.done.size(), 1);
    QVERIFY(report.progress.isEmpty());
    QVERIFY(!QFile::exists(target));
    float from = 0.0f;
    QCOMPARE(mEngine.QTP_GetSavedClipRange(report.movie, &from, nullptr), 0);
}

void TestClips::closingRightAfterTheSaveCall()
{
    // The controller lives on until its save has finished; no callback can
    // reach a caller that closed the handle before registering.
    const QString target = path("closed.mp4");
    const int32_t movie = mEngine.QTP_SaveClipToMovie(path("source.mp4").toUtf8().constData(),
                                                      target.toUtf8().constData(), 1.0f, 4.0f, 0);
    QVERIFY(movie > 0);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QTest::qWait(300);
    QVERIFY(!QFile::exists(target));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 0);
}

namespace
{
struct DecodedFrame
{
    double seconds = 0.0;
    QByteArray md5;
};

// The pictures ffmpeg decodes from a movie (edit lists applied), with times
// and pixel hashes.
QVector<DecodedFrame> decodedFrames(const QString& path)
{
    bool ok = false;
    const QByteArray out = MovieFixtures::run(
        "ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-f", "framemd5", "-"}, &ok);
    QVector<DecodedFrame> frames;
    if (!ok)
        return frames;
    double timeBase = 0.0;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("#tb 0:")) {
            const QList<QByteArray> q = line.mid(6).trimmed().split('/');
            timeBase = q.value(0).toDouble() / q.value(1).toDouble();
        } else if (!line.startsWith('#') && !line.trimmed().isEmpty()) {
            const QList<QByteArray> f = line.split(',');
            if (f.size() >= 6)
                frames.append({f[2].trimmed().toLongLong() * timeBase, f[5].trimmed()});
        }
    }
    return frames;
}
} // namespace

void TestClips::clipPresentsExactlyItsRange_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::newRow("B-frames at 25 fps") << QStringList{"-r", "25", "-bf", "3", "-g", "50"};
    // Every seventh picture left out, the others keep their times.
    QTest::newRow("variable rate") << QStringList{"-vf", "select='not(eq(mod(n,7),3))'", "-fps_mode", "vfr", "-bf",
                                                  "2", "-g", "40"};
}

// A clip of 3.7 .. 9.2 s presents exactly the source's pictures from the one
// shown at 3 s up to 8 s: one unbroken run, the same pixels.
void TestClips::clipPresentsExactlyItsRange()
{
    QFETCH(QStringList, encoding);
    const QString source = path(QString("exact-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QString target = path(QString("exact-clip-%1.mp4").arg(QTest::currentDataTag()).replace(' ', '-'));
    QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=s=96x64:r=25:d=12", "-c:v", "libx264",
                                              "-preset", "veryfast"}
                                  << encoding << source));
    SaveReport report;
    report.engine = &mEngine;
    report.movie = mEngine.QTP_SaveClipToMovie(source.toUtf8().constData(), target.toUtf8().constData(), 3.7f, 9.2f, 0);
    QVERIFY(report.movie > 0);
    mEngine.QTP_SetCallBackSaveClipDone(report.movie, &report, onDone);
    mEngine.QTP_SetCallBackSaveClipProgress(report.movie, &report, onProgress);
    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 1, 30000);
    QCOMPARE(report.done.first(), 1);
    float from = -1.0f;
    float to = -1.0f;
    QCOMPARE(mEngine.QTP_GetSavedClipRange(report.movie, &from, &to), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(report.movie), 1);

    const QVector<DecodedFrame> all = decodedFrames(source);
    QVector<DecodedFrame> expected;
    for (const DecodedFrame& f : all)
        if (f.seconds >= double(from) - 1e-4 && f.seconds < double(to) - 1e-4)
            expected.append(f);
    QVERIFY(expected.size() > 50);
    // The start is the picture shown at 3 s; the end is 8 s.
    QVERIFY2(expected.first().seconds <= 3.0 + 1e-4 && qAbs(double(to) - 8.0) < 0.01,
             qPrintable(QString("reported %1 .. %2").arg(double(from)).arg(double(to))));
    const QVector<DecodedFrame> clip = decodedFrames(target);
    QCOMPARE(clip.size(), expected.size());
    for (int i = 0; i < clip.size(); ++i) {
        QVERIFY2(qAbs(clip[i].seconds + double(from) - expected[i].seconds) < 0.002,
                 qPrintable(QString("picture %1 at %2 s, expected %3 s")
                                .arg(i)
                                .arg(clip[i].seconds + double(from))
                                .arg(expected[i].seconds)));
        QCOMPARE(clip[i].md5, expected[i].md5);
    }
}

void TestClips::clipListsAreJoined()
{
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path("source.mp4").toUtf8().constData(), 1);
    SaveReport report;
    mEngine.QTP_SetCallBackSaveClipDone(movie, &report, onDone);
    QTCLip clips[] = {{2, 4}, {7, 10}};
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 1, 2, clips), 1);
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 0x100 | 1, 1, clips), 1); // only the low byte counts

    const QString target = path("list.mp4");
    QCOMPARE(mEngine.QTP_SaveClipsToMovie(movie, target.toUtf8().constData(), 2, clips), 1);
    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 1, 30000);
    QCOMPARE(report.done.first(), 0);
    QVERIFY(!report.offMainThread);
    // 2 s and 3 s, one after the other.
    QVERIFY(qAbs(MovieFixtures::probeDuration(target) - 5.0) < 0.15);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 0.5) - 2 * 8) <= 4);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 1.5) - 3 * 8) <= 4);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 2.5) - 7 * 8) <= 4);
    QVERIFY(qAbs(MovieFixtures::upperLevelAt(target, 4.5) - 9 * 8) <= 4);
    // The movie itself is still open for other work.
    QCOMPARE(mEngine.QTP_GetMediaDuration(movie), 20.0f);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestClips::clipListsRefuseNothingToWrite()
{
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path("source.mp4").toUtf8().constData(), 1);
    SaveReport report;
    mEngine.QTP_SetCallBackSaveClipDone(movie, &report, onDone);
    QTCLip empty[] = {{5, 5}};
    QCOMPARE(mEngine.QTP_SaveClipsToMovie(movie, path("empty1.mp4").toUtf8().constData(), 0, empty), 1);
    QCOMPARE(mEngine.QTP_SaveClipsToMovie(movie, path("empty2.mp4").toUtf8().constData(), 1, empty), 1);
    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 2, 30000);
    QCOMPARE(report.done, (QList<int>{-1, -1}));
    QVERIFY(!QFile::exists(path("empty1.mp4")) && !QFile::exists(path("empty2.mp4")));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);

    // An unopened movie takes no list and calls nothing.
    const int32_t unopened = mEngine.QTP_OpenMovie(nullptr, path("source.mp4").toUtf8().constData(), 0, 0);
    mEngine.QTP_SetCallBackSaveClipDone(unopened, &report, onDone);
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(unopened, 1, 1, empty), 0);
    QCOMPARE(mEngine.QTP_SaveClipsToMovie(unopened, path("x.mp4").toUtf8().constData(), 1, empty), 0);
    QCoreApplication::processEvents();
    QCOMPARE(report.done.size(), 2);
    QCOMPARE(mEngine.QTP_CloseMovie(unopened), 1);
}

void TestClips::endOfTheEngineEndsItsClipSaves()
{
    // A save that has not begun to write (its caller has not registered its
    // callbacks yet) when the program ends: the end waits for it, and it
    // writes nothing.
    const QString waiting = path("ending.mp4");
    const int32_t first = mEngine.QTP_SaveClipToMovie(path("source.mp4").toUtf8().constData(),
                                                      waiting.toUtf8().constData(), 1.0f, 4.0f, 0);
    QVERIFY(first > 0);
    QCOMPARE(mEngine.QTP_EndClipSaves(10000), 1);
    QVERIFY(!QFile::exists(waiting));

    // A save asked after the end reports that it was cancelled, and writes
    // nothing.
    SaveReport report;
    const QString late = path("late.mp4");
    report.movie = mEngine.QTP_SaveClipToMovie(path("source.mp4").toUtf8().constData(), late.toUtf8().constData(),
                                               1.0f, 4.0f, 0);
    QVERIFY(report.movie > 0);
    mEngine.QTP_SetCallBackSaveClipDone(report.movie, &report, onDone);
    mEngine.QTP_SetCallBackSaveClipProgress(report.movie, &report, onProgress);
    QTRY_COMPARE_WITH_TIMEOUT(report.done.size(), 1, 30000);
    QCOMPARE(report.done.first(), -1);
    QVERIFY(!QFile::exists(late));
    QCOMPARE(mEngine.QTP_EndClipSaves(10000), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(first), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(report.movie), 1);
}

MW_TEST_MAIN(TestClips)
#include "tst_clips.moc"
