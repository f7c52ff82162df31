// The movie widget over the engine built with the program: answers before
// init, opening and closing, the position reports and the end notice, seeks
// and frame steps read from the burned-in counters of the fixtures, rate,
// volume and mute across a reopen, clicks, and moving between windows.

#include <HandDrivenClock.h>
#include <MovieFixtures.h>
#include <MovieInterface.h>
#include <MoviePlayerModule.h>
#include <MoviePlayerQTMac.h>
#include <MoviePlayerView.h>
#include <MwTestSupport.h>
#include <VModuleManager.h>
#include <VUiUtils.h>
#include <VideoPlayer.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLibrary>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <memory>

namespace
{

// Grey levels read from a compressed picture drift a little, so a level passes within 2 either
// way: 24 accepts 22 to 26.
bool levelNear(int level, int expected)
{
    return std::abs(level - expected) <= 2;
}

// Grey level of the upper half of what a widget shows (the red channel).
int upperLevel(QWidget* widget)
{
    // The point read is at half the width and a quarter of the height, inside the upper half where
    // the fixtures burn their level.
    const QImage picture = widget->grab().toImage();
    return qRed(picture.pixel(picture.width() / 2, picture.height() / 4));
}

// Whether this process holds a descriptor of the file.
bool holdsFile(const QString& path)
{
    // The canonical path is compared against each symlink target in /proc/self/fd, so this check
    // only works on Linux.
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo& fd : fds) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

// Gives 0 when the back end is not a MoviePlayerQTMac or has no view widget yet, for example
// before a movie is open.
int32_t handleOf(MoviePlayerView& view)
{
    auto* backEnd = qobject_cast<MoviePlayerQTMac*>(view.currentBackEnd());
    return backEnd && backEnd->viewWidget() ? backEnd->viewWidget()->movieHandle() : 0;
}

// One tick of the 100 ms timer, run at once.
void tick(MoviePlayerView& view)
{
    // The slot is found by name and runs synchronously, so a test can force a tick without waiting
    // for the timer; if the name stops matching a slot, the call silently does nothing.
    QMetaObject::invokeMethod(&view, "generateSyncMovieEvents", Qt::DirectConnection);
}
} // namespace

// Each test makes its own view on the fixtures that initTestCase writes into mDir, so every test
// depends on initTestCase having passed.
class TestMoviePlayerView : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // The engine library is loaded a second time from REELVANE_PATH only to resolve the two
    // functions below; their types come from the headers' declarations through decltype.
    QLibrary mEngine;
    decltype(&::FindMovie) mFindMovie = nullptr;
    decltype(&::VideoPlayer_setClock) mSetClock = nullptr;

    QString path(const QString& name) const { return mDir.filePath(name); }

    // Returns null if init or the open fails, so callers QVERIFY the result. The 320x180 size
    // matches the fixtures' natural size, which opensAndCloses checks.
    std::unique_ptr<MoviePlayerView> makeView(const QString& fixture = QString())
    {
        auto view = std::make_unique<MoviePlayerView>();
        view->resize(320, 180);
        if (view->init(MoviePlayerView::PlayerTypeQTKit) != MoviePlayerView::NoError)
            return nullptr;
        view->show();
        if (!fixture.isEmpty() && !view->open(path(fixture)))
            return nullptr;
        return view;
    }

    // Looks up the engine's movie for the view's handle and installs HandDrivenClock::now as its
    // clock, so from then on its time moves only with HandDrivenClock::move. It needs an open
    // movie and the pointers resolved in initTestCase.
    void useFakeClock(MoviePlayerView& view)
    {
        mSetClock(mFindMovie(handleOf(view)), HandDrivenClock::now, nullptr);
    }

    // Nudges the hand-driven clock until the movie's position moves (after
    // a play the engine waits for its first picture).
    static bool clockRuns(MoviePlayerView& view)
    {
        // Each call moves the clock 1 ms, and inside a QTRY loop it runs on every retry, so the
        // position may end up a few ms ahead of the explicit moves.
        const float before = QuickTime::QTP_GetExactMediaTime(handleOf(view));
        HandDrivenClock::move(0.001);
        return QuickTime::QTP_GetExactMediaTime(handleOf(view)) > before;
    }

private slots:
    // All four fixtures are written once here and shared by every test; their burned-in grey
    // levels are what upperLevel reads back.
    void initTestCase()
    {
        QVERIFY(QuickTime::MovieInterface::initReelvane());
        mEngine.setFileName(qEnvironmentVariable("REELVANE_PATH"));
        QVERIFY2(mEngine.load(), qPrintable(mEngine.errorString()));
        mFindMovie = reinterpret_cast<decltype(mFindMovie)>(mEngine.resolve("FindMovie"));
        mSetClock = reinterpret_cast<decltype(mSetClock)>(mEngine.resolve("VideoPlayer_setClock"));
        QVERIFY(mFindMovie && mSetClock);
        QVERIFY(mDir.isValid());
        // 10.7 s, a grey level 8 s per second s.
        QVERIFY(MovieFixtures::makeSecondsMovie(path("seconds.mp4"), 10.7));
        // 2 s of the same, to play to its end.
        QVERIFY(MovieFixtures::makeSecondsMovie(path("short.mp4"), 2.0));
        // 2 s of pictures with 2.6 s of sound.
        QVERIFY(MovieFixtures::makeLongSoundMovie(path("longsound.mp4"), 2.0, 2.6));
        // 2 pictures a second, a grey level 8 n per picture n.
        QVERIFY(MovieFixtures::makeCounterMovie(path("counter.mp4"), 8));
    }

    // Before init, every call must fail or answer zero, and the size must come back as (-1, -1),
    // without a crash.
    void answersBeforeInit()
    {
        MoviePlayerView view;
        QVERIFY(!view.open(path("seconds.mp4")));
        QVERIFY(!view.isOpen());
        QVERIFY(!view.close());
        QVERIFY(!view.play());
        QVERIFY(!view.pause());
        QVERIFY(!view.isPlaying());
        QVERIFY(!view.isPaused());
        QVERIFY(!view.isMuted());
        QVERIFY(!view.loop());
        QVERIFY(!view.stepFrameForward());
        QVERIFY(!view.stepFrameBack());
        QVERIFY(!view.setCurrentMovieTimeInSeconds(1.0f));
        QVERIFY(!view.setVolume(0.5f));
        QVERIFY(!view.setMute(true));
        QVERIFY(!view.setPlaybackRate(0.5f));
        QCOMPARE(view.movieTimeInSeconds(), 0.0f);
        QCOMPARE(view.currentMovieTimeInSeconds(), 0.0f);
        QCOMPARE(view.volume(), 0.0f);
        QCOMPARE(view.playbackRate(), 0.0f);
        QCOMPARE(view.movieNaturalSize(), QSize(-1, -1));
        // These calls return nothing; they only need to do no harm on a view that has no back end.
        view.startScrubbing();
        view.endScrubbing();
        view.setLoop(true);
        QVERIFY(!view.syncTimerActive());
        QCOMPARE(view.currentPlayer(), MoviePlayerView::PlayerTypeNone);

        QCOMPARE(view.init(MoviePlayerView::PlayerTypeQTKit), MoviePlayerView::NoError);
        QCOMPARE(view.currentPlayer(), MoviePlayerView::PlayerTypeQTKit);
        // A second init with the same type succeeds and still leaves a single back end.
        QCOMPARE(view.init(MoviePlayerView::PlayerTypeQTKit), MoviePlayerView::NoError);
        QCOMPARE(view.findChildren<MoviePlayerQTMac*>().size(), 1);
        auto* stack = view.findChild<QStackedWidget*>();
        // With no movie open the picture stack stays hidden and no sync timer runs, yet an
        // initialized view already counts as paused.
        QVERIFY(stack && stack->isHidden());
        QVERIFY(!view.syncTimerActive());
        QCOMPARE(view.palette().color(QPalette::Window), QColor(38, 38, 38));
        QCOMPARE(view.currentBackEnd()->palette().color(QPalette::Window), QColor(Qt::black));
        QVERIFY(!view.isOpen());
        QVERIFY(view.isPaused());
    }

    // A failed open must leave every state unchanged, both with no movie and with a movie open.
    void opensAndCloses()
    {
        auto view = makeView();
        QVERIFY(view);
        // A missing file changes nothing.
        QVERIFY(!view->open(path("missing.mp4")));
        QVERIFY(!view->isOpen());
        QVERIFY(view->findChild<QStackedWidget*>()->isHidden());
        QVERIFY(!view->syncTimerActive());

        QVERIFY(view->open(path("seconds.mp4")));
        QVERIFY(view->isOpen());
        // The length has its fraction.
        QVERIFY2(std::fabs(view->movieTimeInSeconds() - 10.7f) < 0.06f, qPrintable(QString::number(view->movieTimeInSeconds())));
        QVERIFY(view->movieTimeInSeconds() != std::floor(view->movieTimeInSeconds()));
        QCOMPARE(view->movieNaturalSize(), QSize(320, 180));
        QVERIFY(view->findChild<QStackedWidget*>()->isVisible());
        QVERIFY(view->syncTimerActive());
        // The back end reports the path in native separators, not as it was given.
        QCOMPARE(view->currentBackEnd()->moviePath(), QDir::toNativeSeparators(path("seconds.mp4")));
        QVERIFY(holdsFile(path("seconds.mp4")));

        // A missing file while a movie is open keeps that movie.
        const int32_t handle = handleOf(*view);
        QVERIFY(!view->open(path("missing.mp4")));
        QVERIFY(view->isOpen());
        QCOMPARE(handleOf(*view), handle);
        QCOMPARE(view->currentBackEnd()->moviePath(), QDir::toNativeSeparators(path("seconds.mp4")));
        QVERIFY(view->movieTimeInSeconds() > 10.0f);

        QVERIFY(view->close());
        QVERIFY(!view->isOpen());
        QCOMPARE(view->movieTimeInSeconds(), 0.0f);
        QCOMPARE(view->cachedLengthIndex(), 0);
        QVERIFY(!view->syncTimerActive());
        QVERIFY(view->findChild<QStackedWidget*>()->isHidden());
        QVERIFY(view->currentBackEnd()->moviePath().isEmpty());
        // The descriptor may be released some time after close returns, so this polls for up to 5
        // s.
        QTRY_VERIFY_WITH_TIMEOUT(!holdsFile(path("seconds.mp4")), 5000);
        QVERIFY(!view->play());
    }

    // Each row holds seconds, the length as an index and the length in seconds. Per second, the
    // scale is lengthIndex / lengthInSeconds: 6420 / 10.7 gives 600, so 1.0 s maps to 600. With
    // 600 per second, 0.999 s gives 599.4, truncated to 599. A length of 0 gives 0, and nothing
    // clamps the result, so -1 s gives -600 and 21.4 s gives 214.
    void seekMapping_data()
    {
        QTest::addColumn<float>("seconds");
        QTest::addColumn<int>("lengthIndex");
        QTest::addColumn<float>("lengthInSeconds");
        QTest::addColumn<int>("index");
        QTest::newRow("no length") << 5.0f << 0 << 0.0f << 0;
        QTest::newRow("exact length") << 10.7f << 107 << 10.7f << 107;
        QTest::newRow("twice the length") << 21.4f << 107 << 10.7f << 214;
        QTest::newRow("scale times seconds") << 1.0f << 6420 << 10.7f << 600;
        QTest::newRow("fraction truncated") << 0.999f << 600 << 1.0f << 599;
        QTest::newRow("negative") << -1.0f << 600 << 1.0f << -600;
    }

    void seekMapping()
    {
        QFETCH(float, seconds);
        QFETCH(int, lengthIndex);
        QFETCH(float, lengthInSeconds);
        QFETCH(int, index);
        QCOMPARE(MoviePlayerView::timeIndexFor(seconds, lengthIndex, lengthInSeconds), index);
    }

    // Unlike timeIndexFor, a seek on the view is clamped: -0.3 lengths lands on index 0, and 1 or
    // 2 lengths land on the last index.
    void seeksBeyondTheEndsAreBounded_data()
    {
        // Targets as multiples of the movie's length.
        QTest::addColumn<float>("lengths");
        QTest::addColumn<bool>("toEnd");
        QTest::newRow("negative") << -0.3f << false;
        QTest::newRow("exact length") << 1.0f << true;
        QTest::newRow("twice the length") << 2.0f << true;
    }

    void seeksBeyondTheEndsAreBounded()
    {
        QFETCH(float, lengths);
        QFETCH(bool, toEnd);
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        MoviePlayerBase* backEnd = view->currentBackEnd();
        const int length = backEnd->movieLengthIndex();
        QVERIFY(length > 0);
        QCOMPARE(view->cachedLengthIndex(), length);
        // Index = time scale x seconds.
        QVERIFY(view->setCurrentMovieTimeInSeconds(1.0f));
        // One second is exactly one time scale of index, so the index after a 1 s seek equals
        // movieTimeScale().
        QCOMPARE(backEnd->currentMovieTimeIndex(), backEnd->movieTimeScale());
        QCOMPARE(double(backEnd->currentMovieTimeInSeconds()), 1.0);
        QVERIFY(view->setCurrentMovieTimeInSeconds(lengths * view->movieTimeInSeconds()));
        QCOMPARE(backEnd->currentMovieTimeIndex(), toEnd ? length : 0);
    }

    void reportsWhilePlayingOnly()
    {
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        QSignalSpy times(view.get(), &MoviePlayerView::movieTimeChanged);
        QSignalSpy ends(view.get(), &MoviePlayerView::playingStoppedAtEnd);
        QElapsedTimer watch;
        watch.start();
        QVERIFY(view->play());
        QVERIFY(view->isPlaying());
        // At most one report comes per 100 ms tick, plus one: 650 ms elapsed allows up to 7. The
        // loop after it checks that each reported time is later than the one before.
        QTRY_VERIFY_WITH_TIMEOUT(times.count() >= 6, 10000);
        const qint64 elapsed = watch.elapsed();
        QVERIFY2(times.count() <= elapsed / 100 + 1, qPrintable(QString("%1 in %2 ms").arg(times.count()).arg(elapsed)));
        for (int i = 1; i < times.count(); ++i)
            QVERIFY(times.at(i).at(0).toFloat() > times.at(i - 1).at(0).toFloat());

        // Dragging: no reports until it ends.
        view->startScrubbing();
        QVERIFY(!view->syncTimerActive());
        view->endScrubbing();
        QVERIFY(view->syncTimerActive());

        // Paused: neither the pause nor a seek is echoed.
        QVERIFY(view->pause());
        QVERIFY(!view->isPlaying());
        QVERIFY(view->isPaused());
        // A second pause on a paused movie answers false.
        QVERIFY(!view->pause());
        times.clear();
        QVERIFY(view->setCurrentMovieTimeInSeconds(3.0f));
        // The ticks are forced by hand so that a report, if one were sent, would show up before
        // the count is checked.
        tick(*view);
        tick(*view);
        QCOMPARE(times.count(), 0);
        QCOMPARE(ends.count(), 0);
        // The view shows the picture of second 3.
        QTRY_VERIFY_WITH_TIMEOUT(levelNear(upperLevel(view.get()), 24), 10000);
        QVERIFY(std::fabs(view->currentMovieTimeInSeconds() - 3.0f) < 0.01f);
    }

    void stopsAtTheEndOnce()
    {
        auto view = makeView("short.mp4");
        QVERIFY(view);
        QSignalSpy ends(view.get(), &MoviePlayerView::playingStoppedAtEnd);
        QVERIFY(view->play());
        // The end notice comes exactly once; the forced ticks after it must not send it again.
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 15000);
        QVERIFY(!view->isPlaying());
        tick(*view);
        tick(*view);
        QCOMPARE(ends.count(), 1);

        // Playing at the end starts from the beginning.
        QVERIFY(view->play());
        // A play at the end restarts from 0, so the position seen while playing stays under 1.5 s
        // for a 2 s movie.
        QTRY_VERIFY_WITH_TIMEOUT(view->isPlaying() && view->currentMovieTimeInSeconds() < 1.5f, 5000);
        QVERIFY(view->pause());
        tick(*view);
        QCOMPARE(ends.count(), 1);
    }

    // The loop set with the movie open, or before any movie was open (as
    // the GPS editor sets it right after init), holds for the movie.
    void loopsBackToTheStart_data()
    {
        QTest::addColumn<bool>("beforeOpen");
        QTest::newRow("set with the movie open") << false;
        QTest::newRow("set before the movie opened") << true;
    }

    // Starting from 1.5 s in a 2 s movie, the position first passes 1.7 s and then falls under 1.0
    // s, which can only happen by wrapping; a loop sends no end notice.
    void loopsBackToTheStart()
    {
        QFETCH(bool, beforeOpen);
        auto view = makeView(beforeOpen ? QString() : QStringLiteral("short.mp4"));
        QVERIFY(view);
        QSignalSpy ends(view.get(), &MoviePlayerView::playingStoppedAtEnd);
        view->setLoop(true);
        QVERIFY(view->loop());
        if (beforeOpen)
            QVERIFY(view->open(path("short.mp4")));
        QVERIFY(view->loop());
        QVERIFY(view->setCurrentMovieTimeInSeconds(1.5f));
        QVERIFY(view->play());
        QTRY_VERIFY_WITH_TIMEOUT(view->currentMovieTimeInSeconds() >= 1.7f, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(view->currentMovieTimeInSeconds() < 1.0f, 10000);
        QVERIFY(view->isPlaying());
        QCOMPARE(ends.count(), 0);
        QVERIFY(view->pause());
    }

    void stepsPauseAndMoveOnePicture()
    {
        auto view = makeView("counter.mp4");
        QVERIFY(view);
        QSignalSpy times(view.get(), &MoviePlayerView::movieTimeChanged);
        QSignalSpy ends(view.get(), &MoviePlayerView::playingStoppedAtEnd);
        QVERIFY(view->play());
        // Playing has gone past 0.2 s, so the step below starts on a moving movie.
        QTRY_VERIFY_WITH_TIMEOUT(view->currentMovieTimeInSeconds() > 0.2f, 10000);
        times.clear();
        // A step while playing pauses and tells nothing.
        QVERIFY(view->stepFrameForward());
        QVERIFY(!view->isPlaying());
        tick(*view);
        QCOMPARE(times.count(), 0);
        QCOMPARE(ends.count(), 0);

        // From picture 4 (level 32) to 5 and back.
        QVERIFY(view->setCurrentMovieTimeInSeconds(2.0f));
        QTRY_VERIFY_WITH_TIMEOUT(levelNear(upperLevel(view.get()), 32), 10000);
        QVERIFY(view->stepFrameForward());
        QTRY_VERIFY_WITH_TIMEOUT(levelNear(upperLevel(view.get()), 40), 10000);
        QVERIFY(view->stepFrameBack());
        QTRY_VERIFY_WITH_TIMEOUT(levelNear(upperLevel(view.get()), 32), 10000);
        QCOMPARE(times.count(), 0);
        QCOMPARE(ends.count(), 0);
    }

    // A rate set while paused is stored but does not start the movie: 2 s of fake clock leave the
    // position at 0.
    void rateWaitsForPlay()
    {
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        useFakeClock(*view);
        QVERIFY(view->setPlaybackRate(0.5f));
        QCOMPARE(view->playbackRate(), 0.5f);
        HandDrivenClock::move(2.0);
        QVERIFY(!view->isPlaying());
        QCOMPARE(view->currentMovieTimeInSeconds(), 0.0f);

        QVERIFY(view->play());
        QVERIFY(view->isPlaying());
        // After the first picture the movie follows the fake clock, and at rate 0.5, 3 s of clock
        // move it 1.5 s, within 0.02.
        QTRY_VERIFY_WITH_TIMEOUT(clockRuns(*view), 5000);
        const float before = QuickTime::QTP_GetExactMediaTime(handleOf(*view));
        HandDrivenClock::move(3.0);
        const float after = QuickTime::QTP_GetExactMediaTime(handleOf(*view));
        QVERIFY2(std::fabs((after - before) - 1.5f) < 0.02f, qPrintable(QString("%1 %2").arg(before).arg(after)));
        QVERIFY(view->pause());
    }

    // Volume, mute state and rate hold for every movie opened afterwards,
    // also when they were set while no movie was open.
    void settingsSurviveAReopen()
    {
        auto view = makeView();
        QVERIFY(view);
        QVERIFY(view->setVolume(0.5f));
        QVERIFY(view->setMute(true));
        QVERIFY(view->open(path("seconds.mp4")));
        QCOMPARE(view->volume(), 0.5f);
        QVERIFY(view->isMuted());
        // The engine's own level and mute are read through the handle, so the settings were passed
        // to the new movie and are not only the view's copy.
        QCOMPARE(QuickTime::QTP_GetLevel(handleOf(*view)), 0.5f);
        QVERIFY(QuickTime::QTP_GetMute(handleOf(*view)) != 0);

        QVERIFY(view->setVolume(0.25f));
        QVERIFY(view->setMute(true));
        QVERIFY(view->setPlaybackRate(0.5f));
        QVERIFY(view->close());
        QVERIFY(view->open(path("short.mp4")));
        QCOMPARE(view->volume(), 0.25f);
        QVERIFY(view->isMuted());
        QCOMPARE(view->playbackRate(), 0.5f);
        const int32_t handle = handleOf(*view);
        QCOMPARE(QuickTime::QTP_GetLevel(handle), 0.25f);
        QVERIFY(QuickTime::QTP_GetMute(handle) != 0);

        // What is set between two movies holds for the next one.
        QVERIFY(view->close());
        QVERIFY(view->setVolume(0.75f));
        QVERIFY(view->setMute(false));
        QVERIFY(view->open(path("seconds.mp4")));
        QCOMPARE(view->volume(), 0.75f);
        QVERIFY(!view->isMuted());
        QCOMPARE(QuickTime::QTP_GetLevel(handleOf(*view)), 0.75f);
        QCOMPARE(QuickTime::QTP_GetMute(handleOf(*view)), 0);
    }

    // A movie whose pictures have ended while its sound still plays stands
    // at its end and still plays (the moment a view may switch): a play
    // then changes nothing, and does not start it again. Once the engine
    // has stopped there, a play starts it from the beginning.
    void playAtTheEndWhilePlayingChangesNothing()
    {
        // The longsound fixture has 2 s of pictures and 2.6 s of sound. From 1.8 s, 0.3 s of clock
        // reaches 2.1 s: past the pictures but inside the sound, so the movie is at its end yet
        // still playing.
        auto view = makeView("longsound.mp4");
        QVERIFY(view);
        useFakeClock(*view);
        QSignalSpy ends(view.get(), &MoviePlayerView::playingStoppedAtEnd);
        QVERIFY(view->setCurrentMovieTimeInSeconds(1.8f));
        QVERIFY(!view->atEnd());
        QVERIFY(view->play());
        QTRY_VERIFY_WITH_TIMEOUT(clockRuns(*view), 5000);
        HandDrivenClock::move(0.3);
        QTRY_VERIFY_WITH_TIMEOUT(view->atEnd(), 5000);
        QVERIFY(view->isPlaying());

        QVERIFY(view->play());
        QVERIFY(view->isPlaying());
        QVERIFY(view->atEnd());
        QCOMPARE(view->currentMovieTimeInSeconds(), view->movieTimeInSeconds());

        // The sound has ended: the engine stops at the end, once.
        HandDrivenClock::move(1.0);
        QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, 5000);
        QVERIFY(!view->isPlaying());
        QVERIFY(view->atEnd());
        QVERIFY(view->play());
        QTRY_VERIFY_WITH_TIMEOUT(clockRuns(*view), 5000);
        // The restart begins at 0, and a reading under 0.5 s allows for the nudges clockRuns
        // makes.
        QVERIFY2(view->currentMovieTimeInSeconds() < 0.5f, qPrintable(QString::number(view->currentMovieTimeInSeconds())));
        QVERIFY(!view->atEnd());
        QVERIFY(view->pause());
        QCOMPARE(ends.count(), 1);
    }

    // Opening the path that is already open keeps the same handle and position; any other path
    // gets a new handle.
    void openingTheOpenPathKeepsTheMovie()
    {
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        QVERIFY(view->setCurrentMovieTimeInSeconds(4.0f));
        const int32_t handle = handleOf(*view);
        const int position = view->currentBackEnd()->currentMovieTimeIndex();
        QVERIFY(view->open(path("seconds.mp4")));
        QCOMPARE(handleOf(*view), handle);
        QCOMPARE(view->currentBackEnd()->currentMovieTimeIndex(), position);
        // Another movie replaces it.
        QVERIFY(view->open(path("short.mp4")));
        QVERIFY(handleOf(*view) != handle);
        QVERIFY(view->movieTimeInSeconds() < 2.5f);
    }

    void hostedViewFollowsTheBackEndsSize()
    {
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        auto* backEnd = qobject_cast<MoviePlayerQTMac*>(view->currentBackEnd());
        view->resize(500, 260);
        // The back end follows the view's size after the event loop runs, and the engine's movie
        // view follows in turn, so both are polled.
        QTRY_COMPARE_WITH_TIMEOUT(backEnd->size(), QSize(500, 260), 5000);
        QCOMPARE(backEnd->viewWidget()->size(), QSize(500, 260));
        QWidget* engineView = view->findChild<QWidget*>(QStringLiteral("ReelvaneMovieView"));
        QVERIFY(engineView);
        QTRY_COMPARE_WITH_TIMEOUT(engineView->size(), QSize(500, 260), 5000);
    }

    void clicksChangeNothing()
    {
        auto view = makeView("seconds.mp4");
        QVERIFY(view);
        QWidget other;
        other.resize(100, 100);
        other.show();
        // Another window is made active first, so that the view becoming active afterwards shows
        // that the click raised it.
        other.activateWindow();
        QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), 5000);
        auto* backEnd = qobject_cast<MoviePlayerQTMac*>(view->currentBackEnd());
        QTMovieViewWidget* movieView = backEnd->viewWidget();
        // The movie view refuses context menus, so the right click opens nothing.
        QCOMPARE(movieView->contextMenuPolicy(), Qt::PreventContextMenu);
        QVERIFY(view->setCurrentMovieTimeInSeconds(2.0f));
        const int position = backEnd->currentMovieTimeIndex();
        QTest::mouseClick(movieView, Qt::LeftButton);
        QTest::mouseClick(movieView, Qt::RightButton);
        QTest::mouseDClick(movieView, Qt::LeftButton);
        QVERIFY(!view->isPlaying());
        QCOMPARE(backEnd->currentMovieTimeIndex(), position);
        // The first click brought its window forward.
        QTRY_VERIFY_WITH_TIMEOUT(view->isActiveWindow(), 5000);
    }

    void movesBetweenWindowsWhilePlaying()
    {
        QWidget first;
        QWidget second;
        first.resize(400, 260);
        second.resize(500, 300);
        auto* view = new MoviePlayerView;
        QCOMPARE(view->init(MoviePlayerView::PlayerTypeQTKit), MoviePlayerView::NoError);
        // The view is created without a parent and put into the first window, and a movie is
        // opened only after both windows are exposed.
        VUiUtils::insertWidget(&first, view, 0);
        first.show();
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&first));
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QVERIFY(view->open(path("seconds.mp4")));
        QVERIFY(view->play());
        QTRY_VERIFY_WITH_TIMEOUT(view->currentMovieTimeInSeconds() > 0.5f, 10000);

        // Inserting the view into the second window moves it out of the first, so it now belongs
        // to the second window.
        VUiUtils::insertWidget(&second, view, 0);
        QCOMPARE(view->window(), &second);
        QVERIFY(view->isPlaying());
        QVERIFY(view->findChild<QWidget*>(QStringLiteral("ReelvaneMovieView")));
        // It paints on: the counter reaches second 2 in the new window.
        QTRY_VERIFY_WITH_TIMEOUT(upperLevel(&second) >= 14, 15000);
        QVERIFY(view->isPlaying());

        // No widget in the view's tree, the view included, may become a native window, since a
        // reparent while playing must not give any of them a window id.
        QList<QWidget*> tree = view->findChildren<QWidget*>();
        tree << view;
        for (QWidget* widget : tree) {
            QVERIFY2(!widget->testAttribute(Qt::WA_NativeWindow), qPrintable(widget->objectName()));
            QVERIFY2(widget->internalWinId() == 0, qPrintable(widget->objectName()));
        }
        QVERIFY(view->close());
    }

    // The module reports its type both as the literal "MoviePlayerModule" and as kModuleType, and
    // adds nothing to the joined style sheet.
    void moduleHasNoStyleSheet()
    {
        VModuleManager manager;
        MoviePlayerModule module(&manager, nullptr);
        QCOMPARE(QByteArray(module.type()), QByteArray("MoviePlayerModule"));
        QCOMPARE(module.type(), MoviePlayerModule::kModuleType);
        QVERIFY(module.styleSheet().isEmpty());
        // shutdown is called while the manager is still alive.
        module.shutdown();
    }
};

MW_TEST_MAIN(TestMoviePlayerView)
#include "tst_movieplayerview.moc"
