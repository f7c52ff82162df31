// The player page inside its player view: opening a movie, the positions of
// the movie, the transport bar, the track map and the graphs in step, and the
// clip written to the movie.

#include "MovieFixtures.h"
#include "PlayerFixtures.h"

#include <GpsGraphStack.h>
#include <MainStackedWidget.h>
#include <MapGPSWidget.h>
#include <MapLocationWidget.h>
#include <Player.h>
#include <PlayerFloatingWidget.h>
#include <PlayerFloatingWindow.h>
#include <PlayerView.h>
#include <ScrubberSlider.h>
#include <ScrubberWidget.h>
#include <VGpsTrack.h>

#include <MwUnwritableLibrary.h>

#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>

using namespace PlayerTest;

namespace
{
// A player view over a movie, shown at a size, whose movie has opened.
struct ShownView
{
    // The movie is only handed to the view here. The opening is scheduled by the show and checked
    // later by waitOpen.
    explicit ShownView(VMovie* movie)
    {
        view.resize(1000, 700);
        view.setMovieFile(movie);
        view.show();
    }
    bool waitOpen(VMovie* movie)
    {
        // This polls for up to 10 s until the page has this movie open and is playing. It returns
        // false if either never happens.
        return QTest::qWaitFor([&] { return page()->openMovieObject() == movie && page()->isPlaying(); }, 10000);
    }
    Player* page() const { return view.player(); }
    ScrubberWidget* scrubber() const { return page()->scrubber(); }
    MoviePlayerView* facade() const { return page()->facade(); }
    // The graph stack is looked up in the inset content each time, so it may be null.
    GpsGraphStack* graphs() const { return page()->insetContent()->findChild<GpsGraphStack*>(); }
    // This is the facade's current movie time in seconds, as a float.
    float movieTime() const { return facade()->currentMovieTimeInSeconds(); }

    PlayerView view;
};

// Whether a and b differ by at most tolerance.
bool near(double a, double b, double tolerance)
{
    // The tolerance is inclusive: near(2.0, 2.1, 0.1) holds.
    return qAbs(a - b) <= tolerance;
}
} // namespace

class TestPlayerPage : public QObject
{
    Q_OBJECT

private:
    // The library is built once in initTestCase, and every slot takes movies from it.
    Library mLibrary;
    QString mSeconds; // 10 s, the grey level of its upper half 8 s in second s
    // The counter is incremented before use, so the library movies are named m1, m2 and so on, and
    // no two slots share a copy.
    int mNext = 0;

    // A fresh library movie (its own copy and side-car).
    VMovie* movie(QObject* owner, bool withTrack)
    {
        // Each call makes its own copy of the movie with its own side-car, owned by owner. The
        // clip or location changes made in one slot therefore stay out of the others.
        return mLibrary.movie(owner, withTrack, QStringLiteral("m%1").arg(++mNext));
    }

private slots:
    void initTestCase()
    {
        // Without ffmpeg the fixture movies cannot be made, so the whole class is skipped.
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
        QVERIFY(mLibrary.make());
        mSeconds = mLibrary.dir.filePath(QStringLiteral("seconds.mp4"));
        // This makes the 10 s seconds movie. Its grey level encodes the second shown, and
        // clipEditLeavesThePictureWhereThePositionIs reads it.
        QVERIFY(MovieFixtures::makeSecondsMovie(mSeconds, 10));
    }

    void gpsMovieOpensAfterTheDelayWithTheInsetTopRight()
    {
        WindowScope scope;
        QVERIFY(scope.services.ok());
        QObject owner;
        VMovie* gps = movie(&owner, true);
        QVERIFY(gps);
        ShownView shown(gps);
        // Nothing opens on the show itself.
        QVERIFY(!shown.page()->openMovieObject());
        QVERIFY(!shown.facade()->isOpen());
        QVERIFY(shown.waitOpen(gps));

        QVERIFY(shown.page()->hasGps());
        QVERIFY(near(shown.page()->movieLength(), 32.0, 0.2));
        // The movie's stored length in ms equals the page's length in seconds times 1000,
        // truncated to qint64. The scrubber's total time is compared the same way.
        QCOMPARE(gps->lengthInMilliSeconds(), qint64(shown.page()->movieLength() * 1000.0f));
        QCOMPARE(shown.scrubber()->totalTime(), qint64(shown.page()->movieLength() * 1000.0f));
        QVERIFY(shown.scrubber()->isPlaying());
        // Index 2 is also the value seen after swapping back with the movie in the main area.
        QCOMPARE(int(shown.page()->insetContent()->currentWidget()), 2);
        QVERIFY(shown.scrubber()->showInsetButtonState());
        QVERIFY(shown.scrubber()->showInsetVisible());
        QVERIFY(shown.graphs() && shown.graphs()->isVisibleTo(shown.page()->insetContent()));

        // The inset sits in the top right corner of the main area.
        PlayerFloatingWindow* inset = shown.page()->insetWindow();
        QTRY_VERIFY(inset->isVisible());
        QWidget* area = shown.page()->mainViewFrame();
        const QRect areaOnScreen(area->mapToGlobal(QPoint(0, 0)), area->size());
        // Both rectangles are compared by QRect::topRight, so the right edges of the inset and the
        // area coincide on screen.
        QTRY_COMPARE(QRect(inset->mapToGlobal(QPoint(0, 0)), inset->size()).topRight(), areaOnScreen.topRight());

        // The inset completed the track to this movie's length.
        const VGpsTrack* shownTrack = shown.graphs()->track();
        QVERIFY(shownTrack && !shownTrack->isEmpty());
        // The track's last point lies no more than 1 s past the movie's length.
        QVERIFY(shownTrack->dataList().last().mediaTime().timeInSeconds() <= shown.page()->movieLength() + 1.0);

        // Hiding the page hides the inset.
        shown.view.hide();
        // Hiding the view hides the inset, which belongs to the page.
        QVERIFY(!inset->isVisible());
    }

    void locationOnlyMovieHidesTheInset()
    {
        WindowScope scope;
        QObject owner;
        VMovie* placed = movie(&owner, false);
        QVERIFY(placed);
        // A place name with no GPS track makes hasLocation true while hasGps stays false.
        placed->setLocation(QStringLiteral("Seattle"));
        ShownView shown(placed);
        QVERIFY(shown.waitOpen(placed));
        QVERIFY(!shown.page()->hasGps());
        QVERIFY(shown.page()->hasLocation());
        // With only a location, the inset content sits at index 0 and the inset and its show
        // button stay hidden.
        QCOMPARE(int(shown.page()->insetContent()->currentWidget()), 0);
        QVERIFY(!shown.page()->insetWindow()->isVisible());
        QVERIFY(!shown.scrubber()->showInsetButtonState());
        QVERIFY(!shown.scrubber()->showInsetVisible());
    }

    void storedClipOpensAsClipAndEnablesExportThroughTheStack()
    {
        WindowScope scope;
        QObject owner;
        VMovie* clipped = movie(&owner, false);
        QVERIFY(clipped);
        // The clip is stored in seconds, 12 to 30. The scrubber reports it in milliseconds, 12000
        // to 30000.
        clipped->setStartTimeOffset(12.0f);
        clipped->setStopTimeOffset(30.0f);
        MainStackedWidget stack;
        stack.resize(1000, 700);
        QSignalSpy exportClip(&stack, &MainStackedWidget::clipPointsChangedSignal);
        stack.show();
        stack.openView(MainViewPlayer, clipped);
        PlayerView* view = stack.playerView();
        QVERIFY(view);
        // The export signal is checked before the movie has opened, so openView reports the
        // movie's clip at once, here as true.
        QCOMPARE(exportClip.count(), 1);
        QCOMPARE(exportClip.at(0).at(0).toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(view->player()->openMovieObject() == clipped, 10000);
        QCOMPARE(view->player()->scrubber()->currentClipStartValue(), qint64(12000));
        QCOMPARE(view->player()->scrubber()->currentClipEndValue(), qint64(30000));

        // A movie without a clip disables the action.
        // (The page opens a movie when it is shown.)
        VMovie* plain = movie(&owner, false);
        // The view is hidden before openView, so showing it afterwards triggers the scheduled
        // opening of the new movie.
        view->hide();
        stack.openView(MainViewPlayer, plain);
        view->show();
        // A movie without a clip sends false with the next export signal.
        QCOMPARE(exportClip.last().at(0).toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(view->player()->openMovieObject() == plain, 10000);
        QVERIFY(!view->player()->scrubber()->hasClips());
    }

    void pauseCommandOfTheStackPausesThePlayer()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        MainStackedWidget stack;
        stack.resize(1000, 700);
        stack.show();
        stack.openView(MainViewPlayer, gps);
        Player* page = stack.playerView()->player();
        QTRY_VERIFY_WITH_TIMEOUT(page->openMovieObject() == gps && page->isPlaying(), 10000);
        QList<VObject*> none;
        // An empty object list with the pause command is handled, returns true, and pauses both
        // the page and its scrubber.
        QVERIFY(stack.handleObjects(none, HandleObjectPause));
        QVERIFY(!page->isPlaying());
        QVERIFY(!page->scrubber()->isPlaying());
    }

    void theOpenMovieHandedInAgainIsNotReopened()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        shown.view.pauseMovie();
        QVERIFY(!shown.page()->isPlaying());
        // The movie is paused at 5 s so that any reopening would show up as a changed time or as
        // playback.
        QVERIFY(shown.facade()->setCurrentMovieTimeInSeconds(5.0f));
        const float before = shown.movieTime();
        shown.view.hide();
        shown.view.setMovieFile(gps);
        shown.view.show();
        // The opening the show schedules, run now: it does nothing.
        QVERIFY(QMetaObject::invokeMethod(shown.page(), "openMovie"));
        QCOMPARE(shown.movieTime(), before);
        QVERIFY(!shown.page()->isPlaying());
        QVERIFY(!shown.scrubber()->isPlaying());
        // The inset stays hidden until asked for again.
        QVERIFY(!shown.page()->insetWindow()->isVisible());
        // handleAppWindowShown is what brings the hidden inset back. A repeated setMovieFile does
        // not.
        QVERIFY(QMetaObject::invokeMethod(shown.page(), "handleAppWindowShown"));
        QVERIFY(shown.page()->insetWindow()->isVisible());
    }

    void missingFileOpensNothing_data()
    {
        QTest::addColumn<bool>("anotherOpenBefore");
        QTest::newRow("first movie") << false;
        QTest::newRow("after another movie") << true;
    }

    void missingFileOpensNothing()
    {
        QFETCH(bool, anotherOpenBefore);
        WindowScope scope;
        QObject owner;
        VMovie* missing = movie(&owner, true);
        QVERIFY(missing);
        // The length is set to 7000 ms and the file is then removed. A snapshot of the side-car is
        // kept so the later checks can show that the failed opening wrote nothing.
        missing->setLength(7000, true);
        QVERIFY(QFile::remove(missing->path()));
        const QByteArray sideCars = Library::sideCarDigest(missing);

        PlayerView view;
        view.resize(1000, 700);
        view.show();
        // In the second row another movie is opened and playing first, so the failure must also
        // stop what was playing.
        if (anotherOpenBefore) {
            VMovie* other = movie(&owner, true);
            view.setMovieFile(other);
            QVERIFY(QMetaObject::invokeMethod(view.player(), "openMovie"));
            QVERIFY(view.player()->isPlaying());
        }
        // The log capture starts just before the failing opening, so only its messages are
        // checked.
        MwTest::LogCapture log;
        view.setMovieFile(missing);
        QVERIFY(QMetaObject::invokeMethod(view.player(), "openMovie"));

        // The failed opening leaves the stored length, the side-car, the player and the inset as
        // they were. The scrubber goes back to 0.
        QCOMPARE(missing->lengthInMilliSeconds(), qint64(7000));
        QCOMPARE(Library::sideCarDigest(missing), sideCars);
        QVERIFY(!view.player()->isPlaying());
        QVERIFY(!view.player()->facade()->isOpen());
        QCOMPARE(view.player()->scrubber()->currentValue(), qint64(0));
        QVERIFY(!view.player()->scrubber()->isPlaying());
        QVERIFY(!view.player()->insetWindow()->isVisible());
        QVERIFY(log.contains(QStringLiteral("cannot play")));
        // The first "cannot play" line is logged at ERROR level.
        QVERIFY(log.lines().filter(QStringLiteral("cannot play")).first().contains(QStringLiteral("ERROR")));
        // The buttons work again and the cursor is the usual one.
        QVERIFY(view.backButton()->isEnabled());
        // After the failure the back button is enabled again and no override cursor is left set.
        QVERIFY(!QApplication::overrideCursor());
    }

    void positionsFollowPlaybackWithoutEcho_data()
    {
        // The rows pause through the view, through the pause button's signal and through the step
        // button's signal.
        QTest::addColumn<QString>("pause");
        QTest::newRow("view") << QStringLiteral("view");
        QTest::newRow("pause button") << QStringLiteral("pause button");
        QTest::newRow("step button") << QStringLiteral("step button");
    }

    void positionsFollowPlaybackWithoutEcho()
    {
        QFETCH(QString, pause);
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        MapGPSWidget* map = shown.page()->trackMap();
        MapTest::ScriptLog script(map);
        QSignalSpy scrubbed(shown.scrubber(), &ScrubberWidget::currentPointChangedSignal);
        QSignalSpy moved(shown.scrubber(), &ScrubberWidget::currentPointMovedSignal);
        QSignalSpy mapClicked(map, &MapGPSWidget::mapClicked);
        QSignalSpy graphClicked(shown.graphs(), &GpsGraphStack::diagramClicked);
        QSignalSpy graphMoved(shown.graphs(), &GpsGraphStack::diagramDragMove);

        // The wait lets playback run past 2.2 s, for up to 10 s, so the pause lands well inside
        // the movie.
        QTRY_VERIFY_WITH_TIMEOUT(shown.movieTime() > 2.2f, 10000);
        if (pause == QLatin1String("view"))
            shown.view.pauseMovie();
        else if (pause == QLatin1String("pause button"))
            emit shown.scrubber()->pauseClickedSignal();
        else
            emit shown.scrubber()->stepForwardButtonClickedSignal(); // the page's part of a step
        QVERIFY(!shown.page()->isPlaying());
        const float t = shown.movieTime();
        // The pause told every widget where the picture stopped (not where
        // the last tick of the sync timer saw it, up to a tick earlier).
        QVERIFY(near(shown.scrubber()->currentValue(),
                     Player::scrubberValueFor(t, shown.page()->movieLength(), shown.scrubber()->totalTime()), 1));
        QVERIFY(near(map->mediaTime(), t, 0.001));
        QVERIFY(near(shown.graphs()->mediaTime(), t, 0.001));
        // The marker on the page stands on the fix of that time.
        const int fix = int(map->mediaTime());
        // The map's script queue must be ready and empty before the marker's latitude can be read
        // through JavaScript.
        QTRY_VERIFY_WITH_TIMEOUT(script.queue->isReady() && script.queue->pending().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(
            near(MapTest::js(map, QStringLiteral("positionMarker.getLatLng().lat")).toDouble(), fixLatitude(fix), 1e-6),
            5000);

        // None of the user-action signals of the scrubber, map or graphs fired. The page moved
        // these widgets without them reporting the moves back.
        QCOMPARE(scrubbed.count(), 0);
        QCOMPARE(moved.count(), 0);
        QCOMPARE(mapClicked.count(), 0);
        QCOMPARE(graphClicked.count(), 0);
        QCOMPARE(graphMoved.count(), 0);
    }

    // The movie and the graphs go to the clicked fix's time to the
    // millisecond (they were sent to the whole second before it, which put
    // the marker back on an earlier fix on a track faster than 1 Hz).
    void trackClickMovesMovieAndGraphsToTheFix()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        MapGPSWidget* map = shown.page()->trackMap();
        // The fix at 12.9 s is the fourteenth.
        QVERIFY(QMetaObject::invokeMethod(map, "onClickedOnTrack", Q_ARG(QString, QString::number(fixLatitude(13), 'f', 7)),
                                          Q_ARG(QString, QString::number(fixLongitude(13), 'f', 7))));
        // The movie lands within 0.15 s of 12.9 s. The graphs and the map take the exact 12.9.
        QVERIFY(near(shown.movieTime(), 12.9, 0.15));
        QVERIFY(near(shown.graphs()->mediaTime(), 12.9, 0.001));
        QCOMPARE(map->mediaTime(), 12.9f);
        // The scrubber value is 12900 ms scaled from movie time to scrubber range. If the total
        // equals the length in ms, that is exactly 12900, with 50 units of tolerance.
        QVERIFY(near(shown.scrubber()->currentValue(), 12900.0 * shown.scrubber()->totalTime() / (shown.page()->movieLength() * 1000.0), 50));
        // A click on the track does not pause playback.
        QVERIFY(shown.page()->isPlaying());
    }

    void scrubPausesAtTheFirstMoveAndResumesAsBefore_data()
    {
        // Each row picks whether the movie plays when the scrub starts, and whether the scrub
        // comes from the scrubber or from the graphs.
        QTest::addColumn<bool>("playing");
        QTest::addColumn<bool>("graphs");
        QTest::newRow("scrubber while playing") << true << false;
        QTest::newRow("scrubber while paused") << false << false;
        QTest::newRow("graphs while playing") << true << true;
        QTest::newRow("graphs while paused") << false << true;
    }

    void scrubPausesAtTheFirstMoveAndResumesAsBefore()
    {
        QFETCH(bool, playing);
        QFETCH(bool, graphs);
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        if (!playing)
            shown.view.pauseMovie();
        ScrubberWidget* scrubber = shown.scrubber();
        GpsGraphStack* stack = shown.graphs();
        const qint64 total = scrubber->totalTime();
        if (graphs)
            emit stack->diagramDragBegin();
        else
            emit scrubber->currentPointPressedSignal();
        // A press alone leaves playback as it was. Only the first move pauses it.
        QCOMPARE(shown.page()->isPlaying(), playing);
        if (graphs)
            emit stack->diagramDragMove(8.0);
        else
            emit scrubber->currentPointMovedSignal(total / 4);
        QVERIFY(!shown.page()->isPlaying());
        // During a scrub the sync timer is stopped as well as the playback.
        QVERIFY(!shown.facade()->syncTimerActive());
        if (graphs)
            emit stack->diagramDragMove(10.0);
        else
            emit scrubber->currentPointMovedSignal(total / 2);
        // The graphs move in seconds, so the second drag goes to 10.0 s. The scrubber moves in its
        // own range, so total / 2 means half the movie's length.
        const float expected = graphs ? 10.0f : shown.page()->movieLength() / 2;
        QVERIFY(near(shown.movieTime(), expected, 0.15));
        if (graphs)
            emit stack->diagramDragEnd();
        else
            emit scrubber->currentPointReleasedSignal();
        // The release restarts the sync timer and brings back the playing state from before the
        // press.
        QVERIFY(shown.facade()->syncTimerActive());
        QCOMPARE(shown.page()->isPlaying(), playing);
    }

    void draggingAClipHandleLeavesTheMoviePaused()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        ScrubberWidget* scrubber = shown.scrubber();
        emit scrubber->clipStartPointPressedSignal();
        // A press on the clip start handle alone does not pause.
        QVERIFY(shown.page()->isPlaying());
        emit scrubber->clipStartPointMovedSignal(6000);
        QVERIFY(!shown.page()->isPlaying());
        QVERIFY(!scrubber->isPlaying());
        // The handle's 6000 is mapped from the scrubber's range to movie seconds. If the total
        // equals the length in ms, this is 6.0 s.
        QVERIFY(near(shown.movieTime(), 6.0 * shown.page()->movieLength() / (scrubber->totalTime() / 1000.0), 0.15));
        emit scrubber->clipStartPointReleasedSignal();
        // Unlike a scrub, releasing a clip handle leaves the movie paused.
        QVERIFY(!shown.page()->isPlaying());
        QVERIFY(!scrubber->isPlaying());
    }

    // A clip bound dragged over the paused movie shows the picture at the
    // bound while it moves; once it is let go, and after Save, the picture,
    // the position shown and the next play stand where the movie was paused.
    // The slider reports a start handle's last move after its release.
    void clipEditLeavesThePictureWhereThePositionIs_data()
    {
        QTest::addColumn<bool>("endHandle");
        // Both targets lie past 3 s, and the paused time is checked to be below that, so a picture
        // at the bound can be told apart from the paused picture.
        QTest::addColumn<float>("dragTo");
        QTest::newRow("end handle") << true << 6.8f;
        QTest::newRow("start handle") << false << 4.8f;
    }
    void clipEditLeavesThePictureWhereThePositionIs()
    {
        QFETCH(bool, endHandle);
        QFETCH(float, dragTo);
        WindowScope scope;
        QObject owner;
        // The seconds movie is used here because its pictures tell which second is shown.
        VMovie* movie = mLibrary.movieFrom(&owner, mSeconds, QStringLiteral("clip%1").arg(++mNext));
        QVERIFY(movie);
        ShownView shown(movie);
        QVERIFY(shown.waitOpen(movie));
        ScrubberWidget* scrubber = shown.scrubber();
        PictureWatch pictures(shown.facade());
        QVERIFY(pictures.valid());
        // level gives 8 grey steps per whole second, and shows allows 4 either side. Paused at 2.4
        // s, level 16 matches upper levels 12 to 20, which rejects seconds 1 and 3.
        const auto level = [](float seconds) { return 8 * int(seconds); };
        const auto shows = [&](int expected) { return qAbs(pictures.upperLevel() - expected) <= 4; };
        // The position shown by the scrubber, in seconds.
        const auto shownPosition = [&] {
            return Player::secondsForScrubberValue(scrubber->currentValue(), shown.page()->movieLength(),
                                                   scrubber->totalTime());
        };
        auto* playPause = scrubber->findChild<QToolButton*>(QStringLiteral("mPlayPauseButton"));
        QVERIFY(playPause);

        QVERIFY(QTest::qWaitFor([&] { return shown.movieTime() > 1.2f; }, 10000));
        QTest::mouseClick(playPause, Qt::LeftButton);
        QVERIFY(!shown.page()->isPlaying());
        const float paused = shown.movieTime();
        QVERIFY(paused < 3.0f);
        // The check waits until the picture itself shows the paused second, not only the reported
        // time.
        QVERIFY(QTest::qWaitFor([&] { return shows(level(paused)); }, 10000));

        auto* add = scrubber->findChild<QToolButton*>(QStringLiteral("mAddClipButton"));
        QVERIFY(add);
        QTest::mouseClick(add, Qt::LeftButton);
        QVERIFY(scrubber->isEditingClip());
        auto* slider = scrubber->findChild<ScrubberSlider*>();
        QVERIFY(slider);
        // Grabbing paints the slider once so that its handle rectangles exist before they are
        // read.
        slider->grab(); // lays the handles out
        const QRect handle = endHandle ? slider->clipEndHandleRect() : slider->clipStartHandleRect();
        QVERIFY(!handle.isEmpty());
        // The target point takes its x from the slider's own mapping of dragTo seconds and keeps
        // the handle's height.
        const QPoint to(slider->positionOfSeconds(dragTo), handle.center().y());
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
        // The move is sent directly with the left button held, as a drag between press and
        // release.
        QMouseEvent move(QEvent::MouseMove, to, slider->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(slider, &move);
        // While it moves, the picture at the bound.
        QVERIFY(QTest::qWaitFor([&] { return shows(level(dragTo)); }, 10000));
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, to);

        // Let go: the picture where the position stands.
        QVERIFY2(QTest::qWaitFor([&] { return shows(level(paused)); }, 10000),
                 qPrintable(QStringLiteral("picture %1, paused at %2 s").arg(pictures.upperLevel()).arg(paused)));
        QVERIFY(near(shown.movieTime(), paused, 0.05));
        QVERIFY(near(shownPosition(), paused, 0.05));

        auto* save = scrubber->findChild<QPushButton*>(QStringLiteral("mSaveAddedClipSegmentButton"));
        QVERIFY(save && save->isVisible());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!scrubber->isEditingClip());
        // Save keeps the bound in whole seconds: 6.8 is stored as 6 and 4.8 as 4.
        if (endHandle)
            QCOMPARE(movie->stopTimeOffset(), float(int(dragTo)));
        else
            QCOMPARE(movie->startTimeOffset(), float(int(dragTo)));
        // Posted work from the save runs here, before the picture and position are checked again.
        QCoreApplication::processEvents();
        QVERIFY(shows(level(paused)));
        QVERIFY(near(shown.movieTime(), paused, 0.05));
        QVERIFY(near(shownPosition(), paused, 0.05));
        QVERIFY(!shown.page()->isPlaying());

        // Play goes on from what is shown.
        QTest::mouseClick(playPause, Qt::LeftButton);
        QVERIFY(shown.page()->isPlaying());
        QVERIFY(QTest::qWaitFor([&] { return shownPosition() > paused + 0.2f; }, 10000));
        // The position runs on from the paused time and stays short of the bound. It must be below
        // 6.3 s when the bound was 6.8 s.
        QVERIFY2(shownPosition() < dragTo - 0.5f,
                 qPrintable(QStringLiteral("position %1 s, paused at %2 s").arg(shownPosition()).arg(paused)));
        QVERIFY(shown.movieTime() < dragTo - 0.5f);
    }

    void clipIsStoredInWholeSecondsAndSaved()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        MainStackedWidget stack;
        stack.resize(1000, 700);
        stack.show();
        QSignalSpy exportClip(&stack, &MainStackedWidget::clipPointsChangedSignal);
        stack.openView(MainViewPlayer, gps);
        Player* page = stack.playerView()->player();
        QTRY_VERIFY_WITH_TIMEOUT(page->openMovieObject() == gps, 10000);
        QSignalSpy saved(gps, &VObject::updated);

        // addClip takes milliseconds and stores whole seconds, truncating. 12700 becomes 12 and
        // 30200 becomes 30.
        QVERIFY(page->scrubber()->addClip(12700, 30200, true));
        QCOMPARE(gps->startTimeOffset(), 12.0f);
        QCOMPARE(gps->stopTimeOffset(), 30.0f);
        QCOMPARE(exportClip.last().at(0).toBool(), true);
        {
            // As stored in the side-car.
            QObject reread;
            // A second movie object made from the same files reads back what the side-car holds.
            VMovie* again = mLibrary.movie(&reread, true, QFileInfo(gps->path()).completeBaseName());
            QVERIFY(again);
            QCOMPARE(again->startTimeOffset(), 12.0f);
            QCOMPARE(again->stopTimeOffset(), 30.0f);
        }
        const int savesBefore = saved.count();
        // The clip is removed through the slot, invoked by its name.
        QVERIFY(QMetaObject::invokeMethod(page->scrubber(), "removeClipButtonClicked"));
        QVERIFY(!gps->hasOffsetSegment());
        // The removal saves the movie: updated is emitted at least once more.
        QVERIFY(saved.count() > savesBefore);
        QCOMPARE(exportClip.last().at(0).toBool(), false);
        QObject reread;
        VMovie* again = mLibrary.movie(&reread, true, QFileInfo(gps->path()).completeBaseName());
        QVERIFY(again && !again->hasOffsetSegment());
    }
    // A clip added, changed or removed on the scrubber where the library
    // cannot keep it (the movie's data folder replaced by a file): told once,
    // and the movie, the scrubber and the export action keep the stored clip.
    // A writable library keeps the change.
    void clipChangeTheLibraryCannotKeep_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("writable");
        // Each row pairs a change with a writable flag, which the test fetches.
        MwTest::addWritableRows({QStringLiteral("add"), QStringLiteral("change"), QStringLiteral("remove")});
    }

    void clipChangeTheLibraryCannotKeep()
    {
        QFETCH(QString, change);
        QFETCH(bool, writable);
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        QVERIFY(gps);
        // Changing and removing a clip need one to start with, so it is saved as 5 to 20 s before
        // opening.
        const bool hadClip = change != QLatin1String("add");
        if (hadClip) {
            gps->setStartTimeOffset(5.0f);
            gps->setStopTimeOffset(20.0f);
            QVERIFY(gps->save());
        }
        MainStackedWidget stack;
        stack.resize(1000, 700);
        stack.show();
        QSignalSpy exportClip(&stack, &MainStackedWidget::clipPointsChangedSignal);
        stack.openView(MainViewPlayer, gps);
        Player* page = stack.playerView()->player();
        QTRY_VERIFY_WITH_TIMEOUT(page->openMovieObject() == gps, 10000);
        ScrubberWidget* scrubber = page->scrubber();
        QCOMPARE(scrubber->hasClips(), hadClip);

        const QString folder = QFileInfo(gps->path()).absolutePath();
        std::unique_ptr<MwTest::UnwritableLibrary> unwritable;
        if (!writable) {
            // The library is made unwritable only after the movie has opened, so the opening
            // itself is not affected.
            unwritable.reset(new MwTest::UnwritableLibrary(folder));
            QVERIFY(unwritable->isReady());
        }
        // Any earlier dialogs are cleared, so only the ones the change causes are counted.
        scope.asked.clear();
        if (change == QLatin1String("remove")) {
            scrubber->mDeleteClipButton->click();
        } else {
            (hadClip ? scrubber->mEditClipButton : scrubber->mAddClipButton)->click();
            QVERIFY(scrubber->isEditingClip());
            // The new bounds are 12 to 30 s, set on the slider before Save is clicked.
            scrubber->mScrubberSlider->setEditClipPoints(12, 30);
            scrubber->mSaveAddedClipSegmentButton->click();
        }
        // The scrubber is put right once it is done with the change.
        QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);

        // Writable: add and change give 12000 to 30000 and remove leaves no clip. Unwritable: the
        // stored clip stays, 5000 to 20000 if there was one and none otherwise.
        const bool clipAfter = writable ? change != QLatin1String("remove") : hadClip;
        const qint64 startAfter = !clipAfter ? -1 : (writable ? 12000 : 5000);
        const qint64 endAfter = !clipAfter ? -1 : (writable ? 30000 : 20000);
        // An unwritable library brings exactly one QMessageBox. A writable one brings none.
        QCOMPARE(scope.asked, writable ? QStringList() : QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(gps->hasOffsetSegment(), clipAfter);
        if (clipAfter) {
            // The integer division turns milliseconds into the whole seconds the movie stores, for
            // example 12000 / 1000 = 12.
            QCOMPARE(gps->startTimeOffset(), float(startAfter / 1000));
            QCOMPARE(gps->stopTimeOffset(), float(endAfter / 1000));
        }
        QCOMPARE(scrubber->hasClips(), clipAfter);
        QCOMPARE(scrubber->mClipControls->currentIndex(),
                 int(clipAfter ? ScrubberWidget::HasClipPage : ScrubberWidget::NoClipPage));
        if (clipAfter) {
            QCOMPARE(scrubber->currentClipStartValue(), startAfter);
            QCOMPARE(scrubber->currentClipEndValue(), endAfter);
        }
        QVERIFY(!scrubber->isEditingClip());
        QCOMPARE(exportClip.last().at(0).toBool(), clipAfter);

        // The library is made writable again before reading the side-car back.
        unwritable.reset();
        QObject reread;
        VMovie* again = mLibrary.movie(&reread, true, QFileInfo(gps->path()).completeBaseName());
        QVERIFY(again);
        QCOMPARE(again->hasOffsetSegment(), clipAfter);
        if (clipAfter) {
            QCOMPARE(again->startTimeOffset(), float(startAfter / 1000));
            QCOMPARE(again->stopTimeOffset(), float(endAfter / 1000));
        }
    }

    // The movie closed, or the page gone, before the scrubber is put right
    // after a clip change the library cannot keep: nothing is touched that
    // went, and the user is told once while the page lives.
    void clipNotKeptThenThePageMovesOn_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("movie closed") << QStringLiteral("close");
        QTest::newRow("page deleted") << QStringLiteral("delete");
    }

    void clipNotKeptThenThePageMovesOn()
    {
        QFETCH(QString, next);
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        QVERIFY(gps);
        // The stack is on the heap so that one row can delete it in the middle of the work. The
        // QPointer to the page becomes null when it goes.
        auto* stack = new MainStackedWidget;
        stack->resize(1000, 700);
        stack->show();
        stack->openView(MainViewPlayer, gps);
        QPointer<Player> page = stack->playerView()->player();
        QTRY_VERIFY_WITH_TIMEOUT(page->openMovieObject() == gps, 10000);
        ScrubberWidget* scrubber = page->scrubber();
        MwTest::UnwritableLibrary unwritable(QFileInfo(gps->path()).absolutePath());
        QVERIFY(unwritable.isReady());
        scope.asked.clear();
        scrubber->mAddClipButton->click();
        scrubber->mScrubberSlider->setEditClipPoints(12, 30);
        scrubber->mSaveAddedClipSegmentButton->click();
        if (next == QLatin1String("close"))
            page->closeMovie();
        else
            delete stack;
        // Queued calls are delivered for every object. The deleted page's call must then touch
        // nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        // Closing the movie still brings one QMessageBox. Deleting the page brings none.
        QCOMPARE(scope.asked, next == QLatin1String("close") ? QStringList{QStringLiteral("QMessageBox")} : QStringList());
        QVERIFY(!gps->hasOffsetSegment());
        // Only when the page still lives is the stack deleted here. In the delete row it is
        // already gone.
        if (page) {
            QVERIFY(!page->scrubber()->hasClips());
            delete stack;
        }
    }

    void swapPutsTheMapInTheMainAreaAndBack()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        Player* page = shown.page();
        // The first swap puts the map in the main area with content index 1. The movie then lies
        // inside the inset content and keeps playing.
        QVERIFY(QMetaObject::invokeMethod(page, "handleFloatingWindowSwapVideoMap"));
        QCOMPARE(int(page->insetContent()->currentWidget()), 1);
        QCOMPARE(page->trackMap()->parentWidget(), page->mainViewFrame());
        QVERIFY(page->insetContent()->isAncestorOf(page->facade()));
        QTRY_VERIFY(page->trackMap()->isVisible());
        QVERIFY(page->isPlaying());
        // The second swap brings back index 2 with the movie in the main area.
        QVERIFY(QMetaObject::invokeMethod(page, "handleFloatingWindowSwapVideoMap"));
        QCOMPARE(int(page->insetContent()->currentWidget()), 2);
        QCOMPARE(page->facade()->parentWidget(), page->mainViewFrame());
        QVERIFY(page->insetContent()->isAncestorOf(page->trackMap()));

        // Closing the movie with the map in the main area leaves the movie there.
        QVERIFY(QMetaObject::invokeMethod(page, "handleFloatingWindowSwapVideoMap"));
        page->closeMovie();
        QCOMPARE(page->facade()->parentWidget(), page->mainViewFrame());
        QVERIFY(!page->trackMap()->isVisible());
    }

    void pageIsTheMainWindowsPlayerSubView()
    {
        WindowScope scope;
        {
            PlayerView view;
            VSubView* page = view.player();
            // A player view registers its page as the window's player sub-view, and the page's
            // widget is the page itself.
            QCOMPARE(scope.window.subView(SubViewPlayerPage), page);
            QCOMPARE(page->widget(), static_cast<QWidget*>(view.player()));
        }
        // The registration goes when the view is destroyed at the end of the block.
        QVERIFY(!scope.window.haveSubView(SubViewPlayerPage));
    }

    void cornerChangesMoveTheFullMapControlsAway_data()
    {
        QTest::addColumn<QList<int>>("corners");
        QTest::addColumn<QStringList>("sent");
        // The inset starts at corner 1, on the right. A move to the left side sends "RIGHT" once.
        // A later move within the left side sends nothing new.
        QTest::newRow("top right to top left") << QList<int>{0} << QStringList{QStringLiteral("setFullMapControlsPosition(\"RIGHT\")")};
        QTest::newRow("top left to bottom left") << QList<int>{0, 2} << QStringList{QStringLiteral("setFullMapControlsPosition(\"RIGHT\")")};
        // From the left side, a move to corner 3 sends "LEFT". The list is the order of distinct
        // calls.
        QTest::newRow("left and back right") << QList<int>{2, 3}
                                             << QStringList{QStringLiteral("setFullMapControlsPosition(\"RIGHT\")"),
                                                            QStringLiteral("setFullMapControlsPosition(\"LEFT\")")};
        // A move from the right to the right sends no call.
        QTest::newRow("right to right") << QList<int>{3} << QStringList();
    }

    void cornerChangesMoveTheFullMapControlsAway()
    {
        QFETCH(QList<int>, corners);
        QFETCH(QStringList, sent);
        WindowScope scope;
        PlayerView view;
        Player* page = view.player();
        // Before any change the inset's corner is 1, the top right.
        QCOMPARE(page->insetCorner(), 1);
        MapTest::ScriptLog script(page->trackMap());
        for (int corner : corners)
            QVERIFY(QMetaObject::invokeMethod(page, "handleSourceWidgetChangedCorner", Q_ARG(int, corner)));
        // Queued and evaluated scripts are joined, filtered to this one function and reduced to
        // distinct calls. Repeated identical calls therefore count once.
        QStringList calls = script.queued + script.evaluated;
        calls = calls.filter(QStringLiteral("setFullMapControlsPosition"));
        calls.removeDuplicates();
        QCOMPARE(calls, sent);
        QCOMPARE(page->insetCorner(), corners.last());
    }

    void closeControlUnchecksTheShowInsetButton()
    {
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner, true);
        ShownView shown(gps);
        QVERIFY(shown.waitOpen(gps));
        PlayerFloatingWindow* inset = shown.page()->insetWindow();
        QTRY_VERIFY(inset->isVisible());
        QSignalSpy hidden(inset, &PlayerFloatingWindow::signalHideButtonClicked);
        // A release alone on the close label is enough to hide the inset and emit the signal once.
        QTest::mouseRelease(inset->closeLabel(), Qt::LeftButton);
        QCOMPARE(hidden.count(), 1);
        QVERIFY(!inset->isVisible());
        // Hiding through the close control also unchecks the scrubber's show-inset button.
        QVERIFY(!shown.scrubber()->showInsetButtonState());
        // The show-inset button brings it back in its corner.
        shown.page()->insetWindow()->hide();
        // The show-inset signal shows the inset when true and hides it when false.
        emit shown.scrubber()->showInsetClickedSignal(true);
        QVERIFY(shown.page()->insetWindow()->isVisible());
        emit shown.scrubber()->showInsetClickedSignal(false);
        QVERIFY(!shown.page()->insetWindow()->isVisible());
    }
};

MW_TEST_MAIN(TestPlayerPage)
#include "tst_playerpage.moc"
