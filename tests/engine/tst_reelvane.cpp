// The engine library as the program uses it: handles, opening, sizes,
// durations, thumbnails, position reporting and the threads it may be called
// from.

#include "EngineLibrary.h"
#include "MovieFixtures.h"

#include <MwSlowReads.h>
#include <MwTestSupport.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>

namespace
{
struct MediaTimeCalls
{
    QList<float> values;
    QList<QThread*> threads;
};

void recordMediaTime(void* context, float seconds)
{
    auto* calls = static_cast<MediaTimeCalls*>(context);
    calls->values << seconds;
    calls->threads << QThread::currentThread();
}

// Playback callbacks in the order they arrive.
QStringList gEvents;
void recordStarted(void*)
{
    gEvents << "started";
}
void recordStopped(void*)
{
    gEvents << "stopped";
}
void recordTime(void*, float seconds)
{
    gEvents << QString("time %1").arg(double(seconds));
}

struct FreeBuffer
{
    void operator()(unsigned char* p) const { std::free(p); }
};
using Picture = std::unique_ptr<unsigned char, FreeBuffer>;

// Grey level (the red channel) of a pixel of a packed RGB24 picture.
int levelAt(const unsigned char* rgb, int width, int x, int y)
{
    return rgb[(y * width + x) * 3];
}

// A caller's stop: a flag another thread sets, and how often the engine
// asked it.
struct StopFlag
{
    std::atomic<bool> asked{false};
    std::atomic<int> calls{0};
};

int32_t askStop(void* context)
{
    auto* flag = static_cast<StopFlag*>(context);
    ++flag->calls;
    return flag->asked.load() ? 1 : 0;
}

} // namespace

class TestReelvane : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { QCoreApplication::processEvents(); } // lets closed movies release their timers
    void handlesAreIssuedOnceInOrder();
    void everyInterfaceNameResolves();
    void startLeavesTheAllocatorAlone();
    void openReportsDurationAndNaturalSize_data();
    void openReportsDurationAndNaturalSize();
    void viewSizeFollowsRequestAndRectangle();
    void thumbnailShowsFrameOfWholeSecond_data();
    void thumbnailShowsFrameOfWholeSecond();
    void thumbnailIsTurnedUpright();
    void thumbnailIsThePictureShownAtTheTime_data();
    void thumbnailIsThePictureShownAtTheTime();
    void thumbnailFromPathAndOddSizes();
    void thumbnailAtTwoSizesFromOneDecode();
    void thumbnailOfEveryPictureLayout_data();
    void thumbnailOfEveryPictureLayout();
    void thumbnailRefusesBadRequests_data();
    void thumbnailRefusesBadRequests();
    void damagedPictureHoldsNothingOfTheMovieBefore_data();
    void damagedPictureHoldsNothingOfTheMovieBefore();
    void mediaTimeCallbackAndPositionRefresh();
    void positionTimerReportsChangesAndStalls();
    void workerThreadNeverWaitsForMainThread();
    void closeWhileAnotherThreadUsesTheMovie();
    void stopEndsThePictureOfASlowMovie();
    void stopBeforeTheOpenReadsNothing();
    void traceGoesToLogFolder();

private:
    QString fixture(const QString& name) const { return mDir.filePath(name); }

    EngineLibrary mEngine;
    QTemporaryDir mDir;
};

void TestReelvane::initTestCase()
{
    QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
    QVERIFY(mDir.isValid());
    QVERIFY(MovieFixtures::makePatternMovie(fixture("pattern.mp4"), "320x240", 10, "10.7"));
    QVERIFY(MovieFixtures::makePatternMovie(fixture("wide-pixels.mp4"), "320x180", 10, "2", "setsar=2"));
    QVERIFY(MovieFixtures::makeCounterMovie(fixture("counter.mp4"), 14));
    QVERIFY(MovieFixtures::ffmpeg({"-i", fixture("counter.mp4"), "-c", "copy", "-metadata:s:v:0", "rotate=90",
                                   fixture("rotated.mp4")}));
    QVERIFY(MovieFixtures::ffmpeg({"-i", fixture("counter.mp4"), "-c", "copy", fixture("counter.mkv")}));
    // One key frame for 10 s of 720p at some 330 KB a second: a picture in
    // its middle is decoded from 1.6 MB of the file.
    QVERIFY(MovieFixtures::ffmpeg({"-f", "lavfi", "-i", "testsrc2=s=1280x720:r=20:d=10,noise=alls=3:allf=t", "-c:v",
                                   "libx264", "-preset", "ultrafast", "-crf", "30", "-g", "1000", "-keyint_min",
                                   "1000", "-sc_threshold", "0", "-pix_fmt", "yuv420p", "-movflags", "+faststart",
                                   fixture("slowcard-one-key.mp4")}));
    QFile junk(fixture("not-a-movie.mp4"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(4096, 'x'));
}

// Runs first: the handle counter belongs to the process.
void TestReelvane::handlesAreIssuedOnceInOrder()
{
    const QByteArray path = fixture("pattern.mp4").toUtf8();
    const int32_t first = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    const int32_t second = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    QCOMPARE(first, 1);
    QCOMPARE(second, 2);
    QCOMPARE(mEngine.QTP_CloseMovie(first), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(first), 0);
    const int32_t third = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    QCOMPARE(third, 3);
    QCOMPARE(mEngine.QTP_CloseMovie(second), 1);
    QCOMPARE(mEngine.GetNumberOfMovies(), 3);

    // A closed handle is "no movie" for every call.
    QCOMPARE(mEngine.QTP_GetNaturalWidth(first), 0);
    QCOMPARE(mEngine.QTP_GetMediaDuration(first), 0.0f);
    QVERIFY(!mEngine.QTP_GetThumbnail(first, 1.0f, 32, 18, 0, 0));
    QCOMPARE(mEngine.QTP_PlayMovie(first), 0);
    QCOMPARE(mEngine.QTP_UpdateMovie(third), 0);
    QCOMPARE(mEngine.QTP_CloseMovie(third), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(0), 0);
}

void TestReelvane::everyInterfaceNameResolves()
{
    // load() resolved every name; initialisation succeeds and leaves the
    // caller's error variable alone.
    int32_t error = 77;
    QCOMPARE(mEngine.QTP_InitializeMoviesAndReturnError(0, &error), 0);
    QCOMPARE(error, 77);
    QCOMPARE(mEngine.QTP_InitializeMovies(nullptr), 0);
}

// The engine's start sets nothing for the process that loads it: the C
// library keeps its own bounds, so a large buffer freed once is taken again
// from the heap instead of being mapped afresh (and its pages faulted in
// again) every time.
void TestReelvane::startLeavesTheAllocatorAlone()
{
    int32_t error = 0;
    QCOMPARE(mEngine.QTP_InitializeMoviesAndReturnError(0, &error), 0);
    QCOMPARE(mEngine.QTP_InitializeMovies(nullptr), 0);
    // 6 MB, the size of a decoded 1080p frame's planes.
    const size_t size = 6u << 20;
    void* first = std::malloc(size);
    QVERIFY(first);
    std::free(first);
    const int mappedBefore = mallinfo2().hblks;
    void* again = std::malloc(size);
    QVERIFY(again);
    const int mappedAfter = mallinfo2().hblks;
    std::free(again);
    QCOMPARE(mappedAfter, mappedBefore);
}

void TestReelvane::openReportsDurationAndNaturalSize_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<float>("duration");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("hasThumbnail");

    QTest::newRow("10.7 s, fraction cut") << "pattern.mp4" << 10.0f << 320 << 240 << true;
    QTest::newRow("pixels twice as wide") << "wide-pixels.mp4" << 2.0f << 640 << 180 << true;
    QTest::newRow("turned a quarter") << "rotated.mp4" << 14.0f << 180 << 320 << true;
    QTest::newRow("Matroska") << "counter.mkv" << 14.0f << 320 << 180 << true;
    QTest::newRow("missing file") << "missing.mp4" << 0.0f << 0 << 0 << false;
    QTest::newRow("not a movie") << "not-a-movie.mp4" << 0.0f << 0 << 0 << false;
}

void TestReelvane::openReportsDurationAndNaturalSize()
{
    QFETCH(QString, file);
    QFETCH(float, duration);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, hasThumbnail);

    const QByteArray path = fixture(file).toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    QVERIFY(movie > 0); // also a file that cannot be opened gets a handle
    QCOMPARE(mEngine.QTP_GetMediaDuration(movie), duration);
    QCOMPARE(mEngine.QTP_GetNaturalWidth(movie), width);
    QCOMPARE(mEngine.QTP_GetNaturalHeight(movie), height);
    Picture picture(mEngine.QTP_GetThumbnail(movie, 1.0f, 64, 36, 0, 0));
    QCOMPARE(bool(picture), hasThumbnail);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestReelvane::viewSizeFollowsRequestAndRectangle()
{
    const QByteArray path = fixture("pattern.mp4").toUtf8();
    // Without a view the controller is registered unopened.
    const int32_t unopened = mEngine.QTP_OpenMovie(nullptr, path.constData(), 640, 480);
    QVERIFY(unopened > 0);
    QCOMPARE(mEngine.QTP_GetNaturalWidth(unopened), 0);
    QVERIFY(!mEngine.QTP_GetThumbnail(unopened, 0.0f, 32, 18, 0, 0));
    QCOMPARE(mEngine.QTP_CloseMovie(unopened), 1);

    int hostView = 0; // any non-null view
    const int32_t movie = mEngine.QTP_OpenMovie(&hostView, path.constData(), 640, 0);
    QCOMPARE(mEngine.QTP_GetWidth(movie), 640);
    QCOMPARE(mEngine.QTP_GetHeight(movie), 240); // a side of 0 takes the natural one
    QCOMPARE(mEngine.QTP_SetMovieRect(movie, 10, 20, 420, 310), 1);
    QCOMPARE(mEngine.QTP_GetWidth(movie), 400);
    QCOMPARE(mEngine.QTP_GetHeight(movie), 300);
    QCOMPARE(mEngine.QTP_SetMute(movie, 5), 1);
    QCOMPARE(mEngine.QTP_GetMute(movie), 5);
    QCOMPARE(mEngine.QTP_GetLevel(movie), 1.0f);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestReelvane::thumbnailShowsFrameOfWholeSecond_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<int>("frame"); // frame number of the burned-in counter (2 per second)

    QTest::newRow("12.9 s shows 12 s") << 12.9f << 24;
    QTest::newRow("start") << 0.0f << 0;
    QTest::newRow("0.9 s shows 0 s") << 0.9f << 0;
    QTest::newRow("7 s") << 7.0f << 14;
    QTest::newRow("13.99 s, last whole second") << 13.99f << 26;
    QTest::newRow("past the end: last frame") << 100.0f << 27;
    QTest::newRow("before the start: first frame") << -3.0f << 0;
}

void TestReelvane::thumbnailShowsFrameOfWholeSecond()
{
    QFETCH(float, seconds);
    QFETCH(int, frame);

    const QByteArray path = fixture("counter.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    Picture picture(mEngine.QTP_GetThumbnail(movie, seconds, 320, 180, 0, 0));
    QVERIFY(picture);
    QCOMPARE(malloc_usable_size(picture.get()) >= size_t(172800), true);
    // Top row first: the upper half carries 8 n, the lower half 255 - 8 n.
    const unsigned char* rgb = picture.get();
    const int upper = levelAt(rgb, 320, 160, 10);
    const int lower = levelAt(rgb, 320, 160, 170);
    QVERIFY2(qAbs(upper - frame * 8) <= 4, qPrintable(QString("upper %1, frame %2").arg(upper).arg(frame)));
    QVERIFY2(qAbs(lower - (255 - frame * 8)) <= 4, qPrintable(QString("lower %1").arg(lower)));
    // Grey in, grey out: the three channels agree.
    QVERIFY(qAbs(rgb[(10 * 320 + 160) * 3 + 1] - upper) <= 2);
    QVERIFY(qAbs(rgb[(10 * 320 + 160) * 3 + 2] - upper) <= 2);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestReelvane::thumbnailIsThePictureShownAtTheTime_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("29.97 fps in time scale 600") << QStringList{"-r", "30000/1001", "-bf", "3",
                                                                "-video_track_timescale", "600"}
                                                 << "mov";
    // Every fifth picture left out, the others keep their times.
    QTest::newRow("variable rate") << QStringList{"-r", "25", "-vf", "select='not(eq(mod(n,5),2))'", "-fps_mode",
                                                  "vfr", "-bf", "2"}
                                   << "mp4";
}

// At whole seconds the thumbnail is ffmpeg's picture shown then: the last one
// starting at or before the time, compared pixel by pixel.
void TestReelvane::thumbnailIsThePictureShownAtTheTime()
{
    QFETCH(QStringList, encoding);
    QFETCH(QString, suffix);
    const int width = 96;
    const int height = 64;
    const QString path = fixture(QString("shown-%1.%2").arg(QTest::currentDataTag(), suffix).replace(' ', '-'));
    QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc=s=96x64:r=30:d=6", "-c:v", "libx264",
                                              "-preset", "veryfast", "-g", "60"}
                                  << encoding << path));
    // Every decoded picture: its start and its pixels.
    bool ok = false;
    const QByteArray hashes = MovieFixtures::run(
        "ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-f", "framemd5",
                   "-"},
        &ok);
    QVERIFY(ok);
    const QByteArray pixels = MovieFixtures::run(
        "ffmpeg", {"-nostdin", "-v", "error", "-i", path, "-map", "0:v", "-fps_mode", "passthrough", "-pix_fmt",
                   "rgb24", "-f", "rawvideo", "-"},
        &ok);
    QVERIFY(ok);
    QVector<double> starts;
    double timeBase = 0.0;
    for (const QByteArray& line : hashes.split('\n')) {
        if (line.startsWith("#tb 0:")) {
            const QList<QByteArray> q = line.mid(6).trimmed().split('/');
            timeBase = q.value(0).toDouble() / q.value(1).toDouble();
        } else if (!line.startsWith('#') && !line.trimmed().isEmpty()) {
            starts.append(line.split(',').value(2).trimmed().toLongLong() * timeBase);
        }
    }
    const int frameBytes = width * height * 3;
    QCOMPARE(pixels.size(), starts.size() * frameBytes);

    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.toUtf8().constData(), 1);
    for (int second = 1; second <= 5; ++second) {
        int shown = -1;
        for (int i = 0; i < starts.size(); ++i)
            if (starts[i] <= second + 1e-9)
                shown = i;
        QVERIFY(shown > 0);
        Picture picture(mEngine.QTP_GetThumbnail(movie, float(second), width, height, 0, 0));
        QVERIFY(picture);
        // Pixels far off any picture's: the one shown has none, its
        // neighbours have many (the counter and the moving pattern).
        auto farOff = [&](int frame) {
            const auto* expected = reinterpret_cast<const unsigned char*>(pixels.constData()) + frame * frameBytes;
            int count = 0;
            for (int b = 0; b < frameBytes; ++b)
                count += qAbs(int(picture.get()[b]) - int(expected[b])) > 40;
            return count;
        };
        int best = shown;
        for (int i = qMax(0, shown - 3); i < qMin(int(starts.size()), shown + 4); ++i)
            if (farOff(i) < farOff(best))
                best = i;
        QVERIFY2(best == shown && farOff(shown) < frameBytes / 200,
                 qPrintable(QString("at %1 s: picture from %2 s, shown is from %3 s (%4 bytes off)")
                                .arg(second)
                                .arg(starts[best])
                                .arg(starts[shown])
                                .arg(farOff(shown))));
    }
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestReelvane::thumbnailIsTurnedUpright()
{
    // The movie is shown turned a quarter counter-clockwise: its upper half
    // (8 n) is on the left.
    const QByteArray path = fixture("rotated.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    Picture picture(mEngine.QTP_GetThumbnail(movie, 5.0f, 90, 160, 0, 0));
    QVERIFY(picture);
    const int left = levelAt(picture.get(), 90, 10, 80);
    const int right = levelAt(picture.get(), 90, 80, 80);
    QVERIFY2(qAbs(left - 80) <= 4 && qAbs(right - 175) <= 4,
             qPrintable(QString("left %1 right %2").arg(left).arg(right)));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// A small picture asked right after a whole one of the same time is made
// from the picture decoded for it; a later time is decoded afresh. Either
// is the very picture a movie opened for it alone gives.
void TestReelvane::thumbnailAtTwoSizesFromOneDecode()
{
    const QByteArray path = fixture("pattern.mp4").toUtf8();
    const auto alone = [&](float seconds, int width, int height) {
        const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
        Picture picture(mEngine.QTP_GetThumbnail(movie, seconds, width, height, 0, 0));
        mEngine.QTP_CloseMovie(movie);
        return picture ? QByteArray(reinterpret_cast<const char*>(picture.get()), width * height * 3) : QByteArray();
    };
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    const int width = mEngine.QTP_GetNaturalWidth(movie);
    const int height = mEngine.QTP_GetNaturalHeight(movie);
    QCOMPARE(QSize(width, height), QSize(320, 240));
    struct Ask
    {
        float seconds;
        int width;
        int height;
    };
    // Whole then small at 3 s; small at 9 s; whole again at 3 s; small at
    // 0.5 s and at 0.9 s (the same whole second, asked as two times).
    const QList<Ask> asks{{3.0f, width, height}, {3.0f, 64, 48}, {9.0f, 64, 48},
                          {3.0f, width, height}, {0.5f, 32, 24}, {0.9f, 32, 24}};
    for (const Ask& ask : asks) {
        Picture picture(mEngine.QTP_GetThumbnail(movie, ask.seconds, ask.width, ask.height, 0, 0));
        QVERIFY(picture);
        const QByteArray bytes(reinterpret_cast<const char*>(picture.get()), ask.width * ask.height * 3);
        QVERIFY2(bytes == alone(ask.seconds, ask.width, ask.height),
                 qPrintable(QString("%1 s at %2 x %3").arg(double(ask.seconds)).arg(ask.width).arg(ask.height)));
    }
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// The decoders' pictures lie in the engine's own buffers: each plane layout
// (subsampling, depth, grey, a size off the macroblocks, codecs that align
// differently)
// comes out as ffmpeg's own decode of the same picture, also when movies of
// several layouts are taken in turn and their buffers reused.
void TestReelvane::thumbnailOfEveryPictureLayout_data()
{
    QTest::addColumn<QStringList>("encoding");
    QTest::newRow("4:2:0 H.264 off the macroblocks") << QStringList{"-s", "322x242", "-c:v", "libx264", "-pix_fmt", "yuv420p"};
    QTest::newRow("4:2:2 H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv422p"};
    QTest::newRow("4:4:4 H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv444p"};
    QTest::newRow("10-bit H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p10le"};
    QTest::newRow("grey H.264") << QStringList{"-c:v", "libx264", "-pix_fmt", "gray"};
    QTest::newRow("MPEG-4 part 2") << QStringList{"-c:v", "mpeg4", "-q:v", "2"};
    QTest::newRow("MJPEG") << QStringList{"-c:v", "mjpeg", "-q:v", "2", "-pix_fmt", "yuvj422p"};
}

void TestReelvane::thumbnailOfEveryPictureLayout()
{
    QFETCH(QStringList, encoding);
    const QString path = mDir.filePath(QString("layout-%1.mov").arg(QTest::currentDataTag()).replace(' ', '_'));
    QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "testsrc2=s=320x240:r=10:d=3"} + encoding
                                  + QStringList{"-g", "10", path}));
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.toUtf8().constData(), 1);
    const int width = mEngine.QTP_GetNaturalWidth(movie);
    const int height = mEngine.QTP_GetNaturalHeight(movie);
    QVERIFY(width > 0 && height > 0);
    // Twice: the second picture is decoded into buffers the first let go.
    for (int pass = 0; pass < 2; ++pass) {
        Picture picture(mEngine.QTP_GetThumbnail(movie, 1.0f + pass, width, height, 0, 0));
        QVERIFY(picture);
        bool ok = false;
        const QByteArray expected = MovieFixtures::run(
            "ffmpeg", {"-nostdin", "-v", "error", "-ss", QString::number(1 + pass), "-i", path, "-frames:v", "1",
                       "-pix_fmt", "rgb24", "-f", "rawvideo", "-"},
            &ok);
        QVERIFY(ok);
        QCOMPARE(expected.size(), width * height * 3);
        qint64 difference = 0;
        for (int b = 0; b < expected.size(); ++b)
            difference += qAbs(int(picture.get()[b]) - int(static_cast<unsigned char>(expected[b])));
        const double mean = double(difference) / expected.size();
        QVERIFY2(mean < 4.0, qPrintable(QString("pass %1: %2 levels off on average").arg(pass).arg(mean)));
    }
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestReelvane::thumbnailFromPathAndOddSizes()
{
    const QByteArray path = fixture("counter.mp4").toUtf8();
    const int issued = mEngine.GetNumberOfMovies();
    // 161 x 91: rows of 483 bytes, packed without padding.
    Picture picture(mEngine.QTP_GetThumbnailFromPath(path.constData(), 3.0f, 161, 91, 0, 0));
    QVERIFY(picture);
    QCOMPARE(mEngine.GetNumberOfMovies(), issued); // no handle is used
    QVERIFY(qAbs(levelAt(picture.get(), 161, 80, 5) - 48) <= 4);
    QVERIFY(qAbs(levelAt(picture.get(), 161, 160, 90) - (255 - 48)) <= 4); // the last pixel
    QVERIFY(!mEngine.QTP_GetThumbnailFromPath(fixture("missing.mp4").toUtf8().constData(), 3.0f, 16, 9, 0, 0));
}

void TestReelvane::thumbnailRefusesBadRequests_data()
{
    QTest::addColumn<float>("seconds");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    QTest::newRow("no width") << 1.0f << 0 << 90;
    QTest::newRow("negative height") << 1.0f << 160 << -90;
    QTest::newRow("too large") << 1.0f << 100000 << 100000;
}

void TestReelvane::thumbnailRefusesBadRequests()
{
    QFETCH(float, seconds);
    QFETCH(int, width);
    QFETCH(int, height);
    const QByteArray path = fixture("counter.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    QVERIFY(!mEngine.QTP_GetThumbnail(movie, seconds, width, height, 0, 0));
    // The movie still serves a sound request afterwards.
    Picture picture(mEngine.QTP_GetThumbnail(movie, seconds, 16, 9, 0, 0));
    QVERIFY(picture);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// A key frame that lost slices (a bad card sector) leaves a band its decoder
// never writes. Its picture, made right after another movie's in the buffers
// that movie's decoder let go, is the very picture a process that made no
// picture before gives: nothing of the other movie's picture (or of its
// colour planes) shows in the band. At the key frame and at a picture
// decoded from it.
void TestReelvane::damagedPictureHoldsNothingOfTheMovieBefore_data()
{
    QTest::addColumn<QString>("codec");
    QTest::addColumn<int>("keyFrameFrames");
    QTest::addColumn<QStringList>("before");
    // Whether the decoder fills the lost band itself.
    QTest::addColumn<bool>("concealed");
    const QStringList h264{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
    const QStringList hevc{"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p"};
    QTest::newRow("H.264 after a movie of its size") << "h264" << 10 << h264 << false;
    // Its colour planes are the size of the damaged movie's brightness.
    QTest::newRow("H.264 after a 4:4:4 movie")
        << "h264" << 10 << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv444p"} << false;
    // Decoded by frame-parallel threads; H.264's then fill the band from
    // its edges.
    QTest::newRow("H.264 with key frames far apart") << "h264" << 100 << h264 << true;
    QTest::newRow("HEVC after a movie of its size") << "hevc" << 10 << hevc << false;
    QTest::newRow("HEVC with key frames far apart") << "hevc" << 100 << hevc << false;
}

void TestReelvane::damagedPictureHoldsNothingOfTheMovieBefore()
{
    QFETCH(QString, codec);
    QFETCH(int, keyFrameFrames);
    QFETCH(QStringList, before);
    QFETCH(bool, concealed);
    const int width = 320;
    const int height = 240;
    const int bytes = width * height * 3;
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-').replace(':', '-');
    const QString damaged = fixture(QString("damaged-%1.mp4").arg(tag));
    QVERIFY(MovieFixtures::makeDamagedMovie(damaged, codec, keyFrameFrames > 48 ? 7 : 3, keyFrameFrames));
    // Bright, busy and unlike the damaged movie in every part.
    const QString other = fixture(QString("before-%1.mp4").arg(tag));
    QVERIFY(MovieFixtures::ffmpeg(QStringList{"-f", "lavfi", "-i", "mandelbrot=s=320x240:r=10", "-t", "3", "-g",
                                              QString::number(keyFrameFrames)}
                                  + before + QStringList{other}));
    const QByteArray damagedPath = damaged.toUtf8();
    const QByteArray otherPath = other.toUtf8();

    for (const float seconds : {0.0f, 1.0f}) {
        const QString label = QString("at %1 s").arg(double(seconds));
        const QString aloneFile = fixture(QString("alone-%1-%2.rgb").arg(tag).arg(double(seconds)));
        QProcess helper;
        helper.start(QCoreApplication::applicationDirPath() + "/enginepicture_helper",
                     {damaged, QString::number(double(seconds)), QString::number(width), QString::number(height),
                      aloneFile});
        QVERIFY(helper.waitForFinished(120000));
        QVERIFY2(helper.exitStatus() == QProcess::NormalExit && helper.exitCode() == 0, qPrintable(label));
        QFile aloneRead(aloneFile);
        QVERIFY(aloneRead.open(QIODevice::ReadOnly));
        const QByteArray alone = aloneRead.readAll();
        QCOMPARE(alone.size(), bytes);
        if (seconds == 0.0f && !concealed) {
            // The fixture is damaged as meant: across the lost band the
            // picture is mostly one flat colour (the intact pattern has
            // bars of many).
            const QByteArray row = alone.mid(height / 2 * width * 3, width * 3);
            int flat = 0;
            for (int x = 0; x < width; ++x)
                flat += row.mid(x * 3, 3) == row.mid(width / 2 * 3, 3);
            QVERIFY2(flat > width / 2, qPrintable(QString("%1 of %2 pixels flat").arg(flat).arg(width)));
        }

        const int32_t first = mEngine.QTP_OpenMovieWithoutWindow(otherPath.constData(), 1);
        Picture firstPicture(mEngine.QTP_GetThumbnail(first, seconds, width, height, 0, 0));
        QVERIFY(firstPicture);
        QCOMPARE(mEngine.QTP_CloseMovie(first), 1);
        firstPicture.reset();
        const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(damagedPath.constData(), 1);
        Picture picture(mEngine.QTP_GetThumbnail(movie, seconds, width, height, 0, 0));
        QVERIFY(picture);
        QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
        const QByteArray after(reinterpret_cast<const char*>(picture.get()), bytes);
        int rowsOff = 0;
        for (int y = 0; y < height; ++y)
            rowsOff += after.mid(y * width * 3, width * 3) != alone.mid(y * width * 3, width * 3);
        QVERIFY2(rowsOff == 0, qPrintable(QString("%1: %2 rows differ from the picture made alone")
                                              .arg(label)
                                              .arg(rowsOff)));
    }
}

void TestReelvane::mediaTimeCallbackAndPositionRefresh()
{
    const QByteArray path = fixture("counter.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    MediaTimeCalls calls;
    mEngine.QTP_SetCallBackMediaTimeChanged(movie, &calls, recordMediaTime);
    // Once, at once, on the registering thread, with 0.0.
    QCOMPARE(calls.values, QList<float>{0.0f});
    QCOMPARE(calls.threads.first(), QThread::currentThread());

    // A seek stores the target; the refresh reports whole seconds later, on
    // the main thread.
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 2.5f), 1);
    QCOMPARE(mEngine.QTP_GetMediaTime(movie), 2.5f);
    QCOMPARE(calls.values.size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(calls.values.size(), 2, 30000);
    QCOMPARE(calls.values.last(), 2.0f);
    QCOMPARE(calls.threads.last(), qApp->thread());
    QCOMPARE(mEngine.QTP_GetMediaTime(movie), 2.0f);
    QTRY_COMPARE_WITH_TIMEOUT(calls.values.size(), 3, 30000);

    // A null function is stored and not called.
    mEngine.QTP_SetCallBackMediaTimeChanged(movie, &calls, nullptr);
    mEngine.QTP_GetMediaTime(movie);
    QCoreApplication::processEvents();
    QCOMPARE(calls.values.size(), 3);

    // A report still queued when the handle is closed never arrives.
    mEngine.QTP_SetCallBackMediaTimeChanged(movie, &calls, recordMediaTime);
    QCOMPARE(calls.values.size(), 4);
    mEngine.QTP_GetMediaTime(movie);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QTest::qWait(50);
    QCOMPARE(calls.values.size(), 4);
}

void TestReelvane::positionTimerReportsChangesAndStalls()
{
    const QByteArray path = fixture("counter.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    gEvents.clear();
    mEngine.QTP_SetCallBackPlaybackStarted(movie, nullptr, recordStarted);
    mEngine.QTP_SetCallBackPlaybackStopped(movie, nullptr, recordStopped);
    mEngine.QTP_SetCallBackMediaTimeChanged(movie, nullptr, recordTime);
    QCOMPARE(gEvents, QStringList{"time 0"});

    // The timer sees the position move, counts the movie as playing and,
    // when the position then stands still, re-checks a second later.
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 3.7f), 1);
    QTRY_COMPARE_WITH_TIMEOUT(gEvents.size(), 3, 30000);
    QCOMPARE(gEvents, (QStringList{"time 0", "started", "time 3"}));
    QTRY_COMPARE_WITH_TIMEOUT(gEvents.size(), 4, 30000);
    QCOMPARE(gEvents.last(), QString("stopped"));

    // Reaching the duration stops at once, and only once.
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 14.0f), 1);
    QTRY_COMPARE_WITH_TIMEOUT(gEvents.size(), 7, 30000);
    QCOMPARE(gEvents.mid(4), (QStringList{"started", "time 14", "stopped"}));
    QTest::qWait(1700);
    QCOMPARE(gEvents.size(), 7);

    // A closed movie reports nothing more.
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QTest::qWait(700);
    QCOMPARE(gEvents.size(), 7);
}

void TestReelvane::workerThreadNeverWaitsForMainThread()
{
    // The export thread opens, reads and closes movies while the main thread
    // waits for it without running its event loop.
    const QByteArray path = fixture("counter.mp4").toUtf8();
    std::atomic<int> ok{0};
    QThread* worker = QThread::create([&] {
        for (int i = 0; i < 3; ++i) {
            const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
            Picture picture(mEngine.QTP_GetThumbnail(movie, float(i), 32, 18, 0, 0));
            if (picture && mEngine.QTP_GetMediaDuration(movie) == 14.0f && mEngine.QTP_CloseMovie(movie) == 1)
                ++ok;
        }
    });
    worker->start();
    QVERIFY(worker->wait(30000));
    delete worker;
    QCOMPARE(ok.load(), 3);
}

void TestReelvane::closeWhileAnotherThreadUsesTheMovie()
{
    const QByteArray path = fixture("pattern.mp4").toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindow(path.constData(), 1);
    // The worker asks for frames until one asked after the close has been
    // answered, however the two threads are scheduled: bounded by time, not
    // by a count of requests, which fail fast once the movie is closed and
    // could all be used up before this thread runs again.
    std::atomic<bool> started{false};
    std::atomic<bool> closed{false};
    std::atomic<int> askedAfterClose{0};
    std::atomic<int> picturesAfterClose{0};
    QThread* worker = QThread::create([&] {
        const QDeadlineTimer deadline(60000);
        for (int i = 0; !deadline.hasExpired() && askedAfterClose.load() == 0; ++i) {
            const bool afterClose = closed.load();
            started = true;
            Picture picture(mEngine.QTP_GetThumbnail(movie, float(i % 10), 64, 48, 0, 0));
            if (afterClose) {
                ++askedAfterClose;
                if (picture)
                    ++picturesAfterClose;
            }
        }
    });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(started.load(), 30000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    closed = true;
    QVERIFY(worker->wait(120000));
    delete worker;
    // A request after the close found no movie; none crashed.
    QCOMPARE(askedAfterClose.load(), 1);
    QCOMPARE(picturesAfterClose.load(), 0);
    QVERIFY(!mEngine.QTP_GetThumbnail(movie, 1.0f, 64, 48, 0, 0));
}

// The movie on a card that slowed down: 100 KB a second past its first
// 64 KiB (the movie's header). Its picture at 5 s reads some 1.6 MB from its
// only key frame, which takes 16 s. The caller's stop, asked by another
// thread a second into the slow reads, ends the picture within about a
// second: one short read and one packet's decode. The thumbnail is NULL, not
// a picture of an earlier time; the handle gives the right picture once
// nothing stops it and the card is fast again.
void TestReelvane::stopEndsThePictureOfASlowMovie()
{
    const qint64 fastBytes = 64 * 1024;
    const qint64 bytesPerSecond = 100 * 1024;
    const QByteArray path = fixture("slowcard-one-key.mp4").toUtf8();
    QVERIFY(QFileInfo(fixture("slowcard-one-key.mp4")).size() > fastBytes + 8 * bytesPerSecond);
    Picture fast(mEngine.QTP_GetThumbnailFromPath(path.constData(), 5.0f, 64, 36, 0, 0));
    QVERIFY(fast);

    MwTest::SlowReads card("slowcard-", fastBytes, bytesPerSecond, fixture("slow-progress"));
    StopFlag stop;
    const int32_t movie = mEngine.QTP_OpenMovieWithoutWindowAndStop(path.constData(), &stop, &askStop);
    QVERIFY(movie > 0);
    QCOMPARE(mEngine.QTP_GetNaturalWidth(movie), 1280);
    QVERIFY(stop.calls.load() > 0);

    Picture stopped;
    std::atomic<bool> returned{false};
    QThread* worker = QThread::create([&] {
        stopped.reset(mEngine.QTP_GetThumbnail(movie, 5.0f, 64, 36, 0, 0));
        returned = true;
    });
    // Whatever fails, the reads are fast again before the worker goes.
    auto fastAgain = qScopeGuard([&] {
        card.fast();
        worker->wait(60000);
        delete worker;
    });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(card.askedUpTo() >= fastBytes + bytesPerSecond, 30000);
    QVERIFY(!returned.load());
    stop.asked = true;
    QElapsedTimer sinceStop;
    sinceStop.start();
    // A generous bound for a busy machine; the rest of the picture's reads
    // alone would take over 10 s.
    QVERIFY2(worker->wait(2000), qPrintable(QStringLiteral("the picture went on for %1 ms after the stop; "
                                                           "reads asked up to %2")
                                                .arg(sinceStop.elapsed())
                                                .arg(card.askedUpTo())));
    QVERIFY(!stopped);
    // The decode did not read on to the picture.
    QVERIFY(card.askedUpTo() < fastBytes + 4 * bytesPerSecond);

    stop.asked = false;
    card.fast();
    Picture again(mEngine.QTP_GetThumbnail(movie, 5.0f, 64, 36, 0, 0));
    QVERIFY(again);
    QVERIFY(std::equal(again.get(), again.get() + 64 * 36 * 3, fast.get()));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

// A stop asked before the open: the open reads nothing of the slow file
// and the handle's movie stays unopened (size 0, no thumbnail), at once.
// Without a stop (a null function) the same open reads the movie.
void TestReelvane::stopBeforeTheOpenReadsNothing()
{
    const QString progress = fixture("open-progress");
    const QByteArray path = fixture("slowcard-one-key.mp4").toUtf8();
    MwTest::SlowReads card("slowcard-", 0, 1024 * 1024, progress);
    StopFlag stop;
    stop.asked = true;
    const int32_t unopened = mEngine.QTP_OpenMovieWithoutWindowAndStop(path.constData(), &stop, &askStop);
    QVERIFY(unopened > 0);
    QVERIFY(stop.calls.load() > 0);
    QCOMPARE(mEngine.QTP_GetNaturalWidth(unopened), 0);
    QVERIFY(!mEngine.QTP_GetThumbnail(unopened, 5.0f, 64, 36, 0, 0));
    QVERIFY(!QFile::exists(progress));
    QCOMPARE(mEngine.QTP_CloseMovie(unopened), 1);

    const int32_t opened = mEngine.QTP_OpenMovieWithoutWindowAndStop(path.constData(), nullptr, nullptr);
    QCOMPARE(mEngine.QTP_GetNaturalWidth(opened), 1280);
    QVERIFY(card.askedUpTo() > 0);
    QCOMPARE(mEngine.QTP_CloseMovie(opened), 1);
}

void TestReelvane::traceGoesToLogFolder()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile trace(QDir(folder).filePath("videoplayer.log"));
    QVERIFY2(trace.open(QIODevice::ReadOnly), qPrintable(trace.fileName()));
    const QByteArray text = trace.readAll();
    QVERIFY(text.contains("VideoPlayer_openWithoutWindow >>\n\rOpenMovie >>\n\rOpenMovieDelegate >>\n\r"
                          "OpenMovieDelegate: QTMovie established\n\rOpenMovieDelegate: QTMovieView alloc'd\n\r"
                          "OpenMovieDelegate <<\n\rOpenMovie <<\n\rVideoPlayer_openWithoutWindow <<\n\r"));
    QVERIFY(text.contains("GetThumbnailDelegate >>\n\rclipMovie >>\n\rthumbImage >>"));
    QVERIFY(text.contains("CloseMovieDelegate >>\n\rCloseMovieDelegate <<\n\r"));
    QVERIFY(!QFile::exists(QDir::current().filePath("videoplayer.log")));
}

MW_TEST_MAIN(TestReelvane)
#include "tst_reelvane.moc"
