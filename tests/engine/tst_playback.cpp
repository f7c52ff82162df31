// Playback through the engine's interface: movies playing into a host
// widget, the position and playing callbacks, seeks, rates, steps, loops,
// clip lists, full screen and closing while playing. The movies carry a
// burned-in counter (a grey level per second or per frame) that the host's
// pictures are read by. Most cases drive the engine's clock by hand.

#include "EngineLibrary.h"
#include "HandDrivenClock.h"
#include "MovieFixtures.h"

#include <MwTestSupport.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <cmath>

namespace
{

struct Events
{
    QStringList list;
    QList<qint64> at; // ms since the watch started
    QElapsedTimer watch;
    int count(const QString& event) const { return list.count(event); }
    void add(const QString& event)
    {
        list << event;
        at << (watch.isValid() ? watch.elapsed() : 0);
    }
};

void onStarted(void* context)
{
    static_cast<Events*>(context)->add("started");
}
void onStopped(void* context)
{
    static_cast<Events*>(context)->add("stopped");
}
void onTime(void* context, float seconds)
{
    static_cast<Events*>(context)->add(QString("time %1").arg(double(seconds)));
}

// Grey levels come back from the encoder within a step or two.
bool levelNear(int level, int expected)
{
    return std::abs(level - expected) <= 2;
}

// Grey level of the upper half of what the host shows (the red channel).
// The threads of this process.
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

int hostLevel(QWidget* host)
{
    const QImage picture = host->grab().toImage();
    return qRed(picture.pixel(picture.width() / 2, picture.height() / 4));
}
} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playsToTheEndIntoTheHost();
    void endSoonAfterTheLastSecondStopsOnce();
    void seekShowsTheTargetPicture();
    void seekWhilePlayingGoesOnFromThere();
    void pausedSeekInReorderedMovieStepsOnPictureByPicture();
    void rateSetWhilePausedWaitsForPlay();
    void volumeAndMuteReadBack();
    void stalledClockStopsOnceAfterTheRecheck();
    void clipListsPlayOneAfterAnother();
    void stepsLoopAndTimeIndexes();
    void soundAndPictureStayInStep();
    void fullScreenAndBack();
    void closeWhilePlayingBringsNothingLater();
    void hostDestroyedWhileOpen();
    void openWithViewFromAnotherThread();
    // Last: once the engine's playback has ended, nothing plays any more.
    void endOfPlaybackEndsEveryPlayersThreads();

private:
    QString fixture(const QString& name) const { return mDir.filePath(name); }
    int32_t openInHost(const QString& name, QWidget* host, bool fakeClock);
    QTKitCall* controllerOf(int32_t movie) { return mFindMovie(movie); }
    // Moves the hand-driven clock on.
    void advance(double seconds) { HandDrivenClock::move(seconds); }
    // Nudges the hand-driven clock until the movie's clock runs (after a
    // play or seek it waits for its first picture).
    bool clockRuns(int32_t movie)
    {
        const float before = mExactTime(movie);
        HandDrivenClock::move(0.001);
        return mExactTime(movie) > before;
    }

    EngineLibrary mEngine;
    QTemporaryDir mDir;
    decltype(&::FindMovie) mFindMovie = nullptr;
    decltype(&::VideoPlayer_setClock) mSetClock = nullptr;
    decltype(&::VideoPlayer_presentedTimes) mPresentedTimes = nullptr;
    decltype(&::VideoPlayer_setMovieFullScreen) mSetFullScreen = nullptr;
    decltype(&::QTP_StepMovie) mStep = nullptr;
    decltype(&::QTP_SetLoop) mSetLoop = nullptr;
    decltype(&::QTP_IsPlaying) mIsPlaying = nullptr;
    decltype(&::QTP_GetExactMediaTime) mExactTime = nullptr;
    decltype(&::QTP_GetMovieTimeScale) mTimeScale = nullptr;
    decltype(&::QTP_GetMovieTimeIndex) mTimeIndex = nullptr;
    decltype(&::QTP_SetMovieTimeIndex) mSetTimeIndex = nullptr;
    decltype(&::QTP_GetMovieLengthIndex) mLengthIndex = nullptr;
    std::unique_ptr<QWidget> mHost;
    Events mEvents;
    QList<int32_t> mOpened;
};

void TestPlayback::initTestCase()
{
    QVERIFY2(mEngine.load(), qPrintable(mEngine.library.errorString() + mEngine.missing.join(' ')));
#define RESOLVE(member, name)                                                                              \
    member = reinterpret_cast<decltype(member)>(mEngine.library.resolve(#name));                           \
    QVERIFY2(member, #name);
    RESOLVE(mFindMovie, FindMovie)
    RESOLVE(mSetClock, VideoPlayer_setClock)
    RESOLVE(mPresentedTimes, VideoPlayer_presentedTimes)
    RESOLVE(mSetFullScreen, VideoPlayer_setMovieFullScreen)
    RESOLVE(mStep, QTP_StepMovie)
    RESOLVE(mSetLoop, QTP_SetLoop)
    RESOLVE(mIsPlaying, QTP_IsPlaying)
    RESOLVE(mExactTime, QTP_GetExactMediaTime)
    RESOLVE(mTimeScale, QTP_GetMovieTimeScale)
    RESOLVE(mTimeIndex, QTP_GetMovieTimeIndex)
    RESOLVE(mSetTimeIndex, QTP_SetMovieTimeIndex)
    RESOLVE(mLengthIndex, QTP_GetMovieLengthIndex)
#undef RESOLVE
    QVERIFY(mDir.isValid());
    // 10.7 s, a grey level per second, a steady tone.
    QVERIFY(MovieFixtures::makeSecondsMovie(fixture("seconds.mp4"), 10.7));
    // 14 s at 2 pictures a second, a grey level per picture, no sound.
    QVERIFY(MovieFixtures::makeCounterMovie(fixture("counter.mp4"), 14));
    // The same with B-pictures referring to each other and a key picture
    // every 4 s: decoding order differs from showing order.
    QVERIFY(MovieFixtures::makeCounterMovie(fixture("counter-b.mp4"), 14,
                                            {"-x264-params", "bframes=3:b-pyramid=normal:b-adapt=0:keyint=8:"
                                                             "min-keyint=8:scenecut=0"}));
    // 10.2 s: the last whole second begins just before the end.
    QVERIFY(MovieFixtures::makeSecondsMovie(fixture("short-end.mp4"), 10.2));
    // 6 s with a beep on every second.
    QVERIFY(MovieFixtures::makeBeepMovie(fixture("beeps.mp4"), 6.0));
}

void TestPlayback::init()
{
    mHost = std::make_unique<QWidget>();
    mHost->resize(320, 180);
    mEvents = Events();
}

void TestPlayback::cleanup()
{
    // Movies a failed check left open stop here, before the next case.
    for (int32_t movie : mOpened)
        mEngine.QTP_CloseMovie(movie);
    mOpened.clear();
    mHost.reset();
    QCoreApplication::processEvents();
}

int32_t TestPlayback::openInHost(const QString& name, QWidget* host, bool fakeClock)
{
    const QByteArray path = fixture(name).toUtf8();
    const int32_t movie = mEngine.QTP_OpenMovie(host, path.constData(), 0, 0);
    mOpened << movie;
    if (movie && fakeClock)
        mSetClock(controllerOf(movie), HandDrivenClock::now, nullptr);
    mEngine.QTP_SetCallBackMediaTimeChanged(movie, &mEvents, onTime);
    mEngine.QTP_SetCallBackPlaybackStarted(movie, &mEvents, onStarted);
    mEngine.QTP_SetCallBackPlaybackStopped(movie, &mEvents, onStopped);
    mEvents.list.clear(); // the registration's own 0.0
    mEvents.at.clear();
    return movie;
}

void TestPlayback::playsToTheEndIntoTheHost()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), false);
    QVERIFY(movie > 0);
    QCOMPARE(mEngine.QTP_GetMediaDuration(movie), 10.0f);
    // The first picture is on show before playing.
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);

    mEvents.watch.start();
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 3"), 10000);
    const int atThree = hostLevel(mHost.get());
    QVERIFY2(atThree >= 3 * 8 - 2 && atThree <= 4 * 8 + 2, qPrintable(QString::number(atThree)));
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 7"), 10000);
    const int atSeven = hostLevel(mHost.get());
    QVERIFY2(atSeven >= 7 * 8 - 2 && atSeven <= 8 * 8 + 2, qPrintable(QString::number(atSeven)));
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("stopped"), 10000);
    // Whatever comes late comes within the next ticks.
    QTest::qWait(1500);

    QStringList expected{"started"};
    for (int second = 0; second <= 10; ++second)
        expected << QString("time %1").arg(second);
    expected << "stopped";
    QCOMPARE(mEvents.list, expected);
    // The positions come with the clock: 10 about ten seconds after play.
    const qint64 atTen = mEvents.at.at(expected.indexOf("time 10"));
    QVERIFY2(atTen >= 9500 && atTen <= 12500, qPrintable(QString::number(atTen)));
    QCOMPARE(mIsPlaying(movie), 0);
    // The last picture stays on show.
    const int last = hostLevel(mHost.get());
    QVERIFY2(std::abs(last - 80) <= 2, qPrintable(QString::number(last)));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::endSoonAfterTheLastSecondStopsOnce()
{
    // The position ticks come every half second: the end of the movie comes
    // between the tick that sees 9 and the one that would see 10.
    const int32_t movie = openInHost("short-end.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 8.0f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 64), 10000);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.85);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 9"), 5000);
    const int before = mEvents.list.size();
    advance(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("stopped"), 5000);
    // The ticks that follow see the movie standing at its end.
    QTest::qWait(1500);
    const QStringList after = mEvents.list.mid(before);
    QCOMPARE(after, QStringList({"time 10", "stopped"}));
    QCOMPARE(mIsPlaying(movie), 0);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::seekShowsTheTargetPicture()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 2.5f), 1);
    QCOMPARE(mEngine.QTP_GetMediaTime(movie), 2.5f);
    QTRY_VERIFY_WITH_TIMEOUT(!mEvents.list.isEmpty(), 5000);
    QCOMPARE(mEvents.list.first(), QString("time 2"));
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 16), 10000);
    QCOMPARE(mExactTime(movie), 2.5f);
    // Back to a picture before, in another second.
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 0.95f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);
    QCOMPARE(mEvents.count("started"), 0);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::seekWhilePlayingGoesOnFromThere()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.2);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8), 10000);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 6.2f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 48), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.0);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 56), 10000);
    QVERIFY2(std::fabs(mExactTime(movie) - 7.2f) < 0.1f, qPrintable(QString::number(mExactTime(movie))));
    QCOMPARE(mIsPlaying(movie), 1);
    QCOMPARE(mEvents.count("started"), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::pausedSeekInReorderedMovieStepsOnPictureByPicture()
{
    // counter-b.mp4: picture n (grey 8 n) shows from n / 2 seconds.
    const int32_t movie = openInHost("counter-b.mp4", mHost.get(), true);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);
    // Targets early, in the middle and late in a key-picture interval, each
    // followed by steps well past the pictures decoded for the seek.
    for (const int picture : {13, 5, 19, 10}) {
        QCOMPARE(mEngine.QTP_SetMediaTime(movie, picture / 2.0f + 0.2f), 1);
        QTRY_VERIFY2_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8 * picture),
                                  qPrintable(QString("seek to %1: grey %2").arg(picture).arg(hostLevel(mHost.get()))),
                                  10000);
        for (int next = picture + 1; next <= picture + 7; ++next) {
            QCOMPARE(mStep(movie, 1), 1);
            QTRY_VERIFY2_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8 * next),
                                      qPrintable(QString("seek to %1, step to %2: grey %3")
                                                     .arg(picture)
                                                     .arg(next)
                                                     .arg(hostLevel(mHost.get()))),
                                      10000);
        }
    }
    // Playing on after a paused seek shows the pictures that follow.
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 3.2f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 48), 10000);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.5);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 72), 10000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::rateSetWhilePausedWaitsForPlay()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);
    QCOMPARE(mEngine.QTP_SetPlaybackRate(movie, 0.5f), 1);
    advance(2.0);
    QCOMPARE(mExactTime(movie), 0.0f);
    QCOMPARE(mIsPlaying(movie), 0);

    // Rates at or below 0 are refused: half speed stays.
    QCOMPARE(mEngine.QTP_SetPlaybackRate(movie, 0.0f), 1);
    QCOMPARE(mEngine.QTP_SetPlaybackRate(movie, -1.0f), 1);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QCOMPARE(mIsPlaying(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    const float before = mExactTime(movie);
    advance(3.0);
    const float after = mExactTime(movie);
    QVERIFY2(std::fabs((after - before) - 1.5f) < 0.02f, qPrintable(QString("%1 %2").arg(before).arg(after)));
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8), 10000);

    // Back to full speed while playing.
    QCOMPARE(mEngine.QTP_SetPlaybackRate(movie, 1.0f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    const float full = mExactTime(movie);
    advance(2.0);
    QVERIFY2(std::fabs((mExactTime(movie) - full) - 2.0f) < 0.02f, qPrintable(QString::number(mExactTime(movie))));
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::volumeAndMuteReadBack()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_GetLevel(movie), 1.0f);
    QCOMPARE(mEngine.QTP_SetMute(movie, 5), 1);
    QCOMPARE(mEngine.QTP_GetMute(movie), 5);
    QCOMPARE(mEngine.QTP_SetLevel(movie, 0.25f), 1);
    QCOMPARE(mEngine.QTP_GetLevel(movie), 0.25f);
    // Muted sound still keeps the clock: it plays on.
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.5);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8), 10000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::stalledClockStopsOnceAfterTheRecheck()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.5);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 1"), 5000);
    // The clock stands still from here: two ticks see the same position, and
    // a second later the re-check reports the stop.
    QElapsedTimer frozen;
    frozen.start();
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("stopped"), 5000);
    QVERIFY2(frozen.elapsed() >= 900, qPrintable(QString::number(frozen.elapsed())));
    QTest::qWait(2500);
    QCOMPARE(mEvents.count("stopped"), 1);
    QCOMPARE(mEvents.count("started"), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::clipListsPlayOneAfterAnother()
{
    // counter.mp4: picture n (grey 8 n) shows from n / 2 seconds.
    const int32_t movie = openInHost("counter.mp4", mHost.get(), true);
    QTCLip first[] = {{1, 2}};
    QTCLip second[] = {{5, 6}};
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 1, 1, first), 1);
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 1, 1, second), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 16), 10000);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    // Pictures 2 and 3 of the first range, then 10 and 11 of the second.
    advance(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 24), 10000);
    advance(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 80), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(0.5);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 88), 10000);
    advance(0.5);
    QTRY_COMPARE_WITH_TIMEOUT(mIsPlaying(movie), 0, 5000);
    QVERIFY(levelNear(hostLevel(mHost.get()), 88));
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("stopped"), 5000);
    // The positions are those of the movie itself.
    QVERIFY2(std::fabs(mExactTime(movie) - 6.0f) < 0.01f, qPrintable(QString::number(mExactTime(movie))));

    // With the flag clear the whole movie plays again.
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 0, 0, nullptr), 1);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 3.0f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 48), 10000);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(3.0);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 96), 10000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    // A handle that is not open.
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(movie, 1, 1, first), 0);
    const int32_t unopened = mEngine.QTP_OpenMovie(nullptr, "", 0, 0);
    QCOMPARE(mEngine.QTP_ApplyClipsToMovie(unopened, 1, 1, first), 0);
    QCOMPARE(mEngine.QTP_CloseMovie(unopened), 1);
}

void TestPlayback::stepsLoopAndTimeIndexes()
{
    const int32_t movie = openInHost("counter.mp4", mHost.get(), true);
    const int32_t scale = mTimeScale(movie);
    QVERIFY(scale > 0);
    QCOMPARE(mLengthIndex(movie), 14 * scale);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);

    QCOMPARE(mStep(movie, 1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8), 10000);
    QCOMPARE(mStep(movie, 1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 16), 10000);
    QCOMPARE(mTimeIndex(movie), scale);
    QCOMPARE(mStep(movie, -1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8), 10000);
    // A step back reports the time of the picture it shows, as a step
    // forward does.
    QTRY_COMPARE_WITH_TIMEOUT(mExactTime(movie), 0.5f, 5000);
    QCOMPARE(mTimeIndex(movie), scale / 2);

    // A position in time units: picture 7 shows from 3.5 s.
    QCOMPARE(mSetTimeIndex(movie, scale * 7 / 2), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 56), 10000);
    QCOMPARE(mTimeIndex(movie), scale * 7 / 2);
    QCOMPARE(mExactTime(movie), 3.5f);

    // A step while playing pauses.
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QCOMPARE(mIsPlaying(movie), 1);
    QCOMPARE(mStep(movie, 1), 1);
    QCOMPARE(mIsPlaying(movie), 0);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 64), 10000);

    // Looping: past the end it plays on from the start.
    QCOMPARE(mSetLoop(movie, 1), 1);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 13.0f), 1);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 8 * 26), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(clockRuns(movie), 5000);
    advance(1.6);
    QTRY_VERIFY_WITH_TIMEOUT(hostLevel(mHost.get()) < 8 * 4, 10000);
    QCOMPARE(mIsPlaying(movie), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QCOMPARE(mStep(movie, 1), 0);
    QCOMPARE(mIsPlaying(movie), 0);
}

void TestPlayback::soundAndPictureStayInStep()
{
    // On the hand-driven clock: each time the clock moves to the middle of
    // a picture's time (0.1 s at 10 pictures a second), the engine shows
    // that picture and the sink has played the sound up to the clock, so
    // the sound heard lies within the picture's time. Also after a seek
    // while playing. (The real-time figure is the "sync" mode of the
    // reelvane_playback benchmark.)
    const int32_t movie = openInHost("beeps.mp4", mHost.get(), true);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    double picture = -1.0;
    double sound = -1.0;
    auto presented = [&] { return mPresentedTimes(controllerOf(movie), &picture, &sound) == 1; };
    // Nudges the clock (a millisecond at a time) until the sink plays sound:
    // it starts counting with its first tick after the clock runs.
    auto soundRuns = [&] {
        HandDrivenClock::move(0.001);
        return presented();
    };
    auto checkSteps = [&](int steps) {
        const double start = double(mExactTime(movie));
        double lastPicture = -1.0;
        for (int step = 1; step <= steps; ++step) {
            const double due = std::floor(start * 10.0 + 1e-6) / 10.0 + 0.1 * step;
            advance(due + 0.05 - double(mExactTime(movie)));
            const double clock = double(mExactTime(movie));
            // The engine has caught up once the due picture is on show and
            // the sound has reached its time.
            QTRY_VERIFY2_WITH_TIMEOUT(presented() && std::fabs(picture - due) < 0.01 && sound >= due,
                                      qPrintable(QString("due %1, clock %2: picture %3, sound %4")
                                                     .arg(due)
                                                     .arg(clock)
                                                     .arg(picture)
                                                     .arg(sound)),
                                      10000);
            QVERIFY2(sound <= due + 0.1 && sound <= clock + 0.001,
                     qPrintable(QString("due %1, clock %2: sound %3 ahead").arg(due).arg(clock).arg(sound)));
            QVERIFY(picture > lastPicture);
            lastPicture = picture;
        }
    };

    QTRY_VERIFY_WITH_TIMEOUT(soundRuns(), 10000);
    checkSteps(25);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(mIsPlaying(movie), 1);

    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 3.3f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(soundRuns(), 10000);
    // The sound starts at the target, not where it was before the seek.
    QVERIFY2(sound >= 3.3 && sound < 3.4, qPrintable(QString::number(sound)));
    checkSteps(15);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(mIsPlaying(movie), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::fullScreenAndBack()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), true);
    QWidget* view = mHost->findChild<QWidget*>("ReelvaneMovieView");
    QVERIFY(view);
    QVERIFY(!view->testAttribute(Qt::WA_NativeWindow));
    QCOMPARE(view->geometry(), QRect(0, 0, 320, 180));
    QCOMPARE(mEngine.QTP_SetMovieRect(movie, 0, 0, 200, 100), 1);
    QCOMPARE(view->geometry(), QRect(0, 0, 200, 100));

    QCOMPARE(mSetFullScreen(controllerOf(movie), 1), 1);
    QVERIFY(view->window() != mHost.get());
    QVERIFY(view->window()->isFullScreen());
    QCOMPARE(mSetFullScreen(controllerOf(movie), 0), 1);
    QCOMPARE(view->parentWidget(), mHost.get());
    QCOMPARE(view->geometry(), QRect(0, 0, 200, 100));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::topLevelWidgets().size(), 1, 5000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::closeWhilePlayingBringsNothingLater()
{
    const int32_t movie = openInHost("seconds.mp4", mHost.get(), false);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 1"), 10000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    const int events = mEvents.list.size();
    // The view left the host at once.
    QVERIFY(!mHost->findChild<QWidget*>("ReelvaneMovieView"));
    QTest::qWait(1500);
    QCOMPARE(mEvents.list.size(), events);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 0);
}

void TestPlayback::hostDestroyedWhileOpen()
{
    auto* host = new QWidget();
    host->resize(160, 90);
    QPointer<QWidget> view;
    const int32_t movie = openInHost("seconds.mp4", host, false);
    view = host->findChild<QWidget*>("ReelvaneMovieView");
    QVERIFY(view);
    QCOMPARE(mEngine.QTP_PlayMovie(movie), 1);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 1"), 10000);
    delete host;
    QVERIFY(!view);
    // The movie goes on without a view; nothing reaches the gone host.
    QCOMPARE(mEngine.QTP_SetMovieRect(movie, 0, 0, 10, 10), 1);
    QCOMPARE(mSetFullScreen(controllerOf(movie), 1), 1);
    QCOMPARE(mSetFullScreen(controllerOf(movie), 0), 1);
    QTest::qWait(300);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
    QCOMPARE(QApplication::topLevelWidgets().size(), 1); // mHost
}

void TestPlayback::openWithViewFromAnotherThread()
{
    const QByteArray path = fixture("seconds.mp4").toUtf8();
    std::atomic<int32_t> movie{0};
    QThread* worker = QThread::create([&] { movie = mEngine.QTP_OpenMovie(mHost.get(), path.constData(), 0, 0); });
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 10000);
    delete worker;
    mOpened << movie.load();
    QVERIFY(movie.load() > 0);
    QVERIFY(mHost->findChild<QWidget*>("ReelvaneMovieView"));
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 0), 10000);
    QCOMPARE(mEngine.QTP_SetMediaTime(movie, 4.0f), 1);
    QTRY_VERIFY_WITH_TIMEOUT(levelNear(hostLevel(mHost.get()), 32), 10000);
    QCOMPARE(mEngine.QTP_CloseMovie(movie), 1);
}

void TestPlayback::endOfPlaybackEndsEveryPlayersThreads()
{
    // Two players at work, one with sound: each has its reader, decoders
    // and presenter, the one with sound also its sound output's thread.
    const int before = threadCount();
    const int32_t withSound = openInHost("beeps.mp4", mHost.get(), false);
    const int32_t withoutSound = openInHost("seconds.mp4", mHost.get(), false);
    QCOMPARE(mEngine.QTP_PlayMovie(withSound), 1);
    QCOMPARE(mEngine.QTP_PlayMovie(withoutSound), 1);
    QTRY_VERIFY_WITH_TIMEOUT(mEvents.list.contains("time 1"), 10000);
    QVERIFY2(threadCount() >= before + 6, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(threadCount())));

    // The end of the program ends them all within its bound, the players
    // still open.
    QCOMPARE(mEngine.QTP_EndPlayback(10000), 1);
    QVERIFY2(threadCount() <= before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(threadCount())));
    // Nothing plays again, nor does a movie opened now.
    mEngine.QTP_PlayMovie(withSound);
    const int32_t late = openInHost("seconds.mp4", mHost.get(), false);
    mEngine.QTP_PlayMovie(late);
    QCoreApplication::processEvents();
    QVERIFY2(threadCount() <= before, qPrintable(QStringLiteral("%1 -> %2").arg(before).arg(threadCount())));
    // The players close as usual.
    QCOMPARE(mEngine.QTP_CloseMovie(withSound), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(withoutSound), 1);
    QCOMPARE(mEngine.QTP_CloseMovie(late), 1);
    mOpened.clear();
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
