// The full-screen player: entering and leaving lends the page's movie
// widget, transport bar and inset and gives them back; its keys and focus.
// Runs on the offscreen platform and, with a real window system, under
// xvfb-run.

#include "HandClockPlayback.h"
#include "MovieFixtures.h"
#include "PlayerFixtures.h"

#include <GpsGraphStack.h>
#include <MapGPSWidget.h>
#include <Player.h>
#include <PlayerFloatingWidget.h>
#include <PlayerFloatingWindow.h>
#include <PlayerFullScreen.h>
#include <PlayerView.h>
#include <ScrubberWidget.h>

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QToolButton>

using namespace PlayerTest;

namespace
{
// A player view on the recording main window, playing a movie with a track.
struct Playing
{
    explicit Playing(WindowScope& scope) : view(&scope.window)
    {
        scope.window.resize(1100, 760);
        scope.window.setCentralWidget(&view);
        other = new QLineEdit(&scope.window);
        other->move(0, 0);
    }
    ~Playing() { view.setParent(nullptr); }

    bool start(VMovie* movie, QWidget* window)
    {
        view.setMovieFile(movie);
        window->show();
        return QTest::qWaitFor([&] { return page()->openMovieObject() == movie && page()->isPlaying(); }, 10000);
    }
    Player* page() const { return view.player(); }
    QToolButton* scrubberButton(const char* name) const
    {
        return page()->scrubber()->findChild<QToolButton*>(QLatin1String(name));
    }

    bool enter()
    {
        page()->toggleFullScreenPlayer();
        full = page()->fullScreenPlayer();
        return full && QTest::qWaitFor([&] { return full->isVisible(); }, 5000);
    }

    PlayerView view;
    QLineEdit* other = nullptr;
    QPointer<PlayerFullScreen> full;
};
} // namespace

class TestPlayerFullScreen : public QObject
{
    Q_OBJECT

private:
    Library mLibrary;
    QString mHd; // 4 s of 1920 x 1080 at 30 frames a second
    QString mLongSound; // 2 s of pictures, 2.6 s of sound
    HandClockPlayback mHand;
    int mNext = 0;

    VMovie* movie(QObject* owner)
    {
        return mLibrary.movie(owner, true, QStringLiteral("f%1").arg(++mNext));
    }
    VMovie* longSoundMovie(QObject* owner)
    {
        return mLibrary.movieFrom(owner, mLongSound, QStringLiteral("end%1").arg(++mNext));
    }

private slots:
    void initTestCase()
    {
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
        QVERIFY(mLibrary.make());
        mHd = mLibrary.dir.filePath(QStringLiteral("hd.mp4"));
        QVERIFY(MovieFixtures::makePatternMovie(mHd, QStringLiteral("1920x1080"), 30, QStringLiteral("4")));
        mLongSound = mLibrary.dir.filePath(QStringLiteral("longsound.mp4"));
        QVERIFY(MovieFixtures::makeLongSoundMovie(mLongSound, 2.0, 2.6));
        QVERIFY(mHand.load());
    }

    // A switch to full screen or back just as the movie reaches its end
    // keeps the end: the engine is held by hand at the moment its pictures
    // have ended while its sound plays on (the engine still playing, the
    // transport bar still showing Pause), and the switch starts nothing
    // again; the movie stops at its end and the next Play plays it from the
    // start. Each round switches the other way.
    void switchAtTheEndKeepsTheEnd_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("F key") << QStringLiteral("F");
        QTest::newRow("full-screen button") << QStringLiteral("button");
    }
    void switchAtTheEndKeepsTheEnd()
    {
        QFETCH(QString, how);
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(longSoundMovie(&owner), &scope.window));
        Player* page = playing.page();
        MoviePlayerView* facade = page->facade();
        ScrubberWidget* scrubber = page->scrubber();
        QToolButton* playButton = playing.scrubberButton("mPlayPauseButton");
        QToolButton* fullScreenButton = playing.scrubberButton("mFullscreenButton");
        QVERIFY(playButton && fullScreenButton);
        QVERIFY(mHand.drive(facade));
        QSignalSpy ends(facade, &MoviePlayerView::playingStoppedAtEnd);

        for (int round = 0; round < 4; ++round) {
            const bool enter = round % 2 == 0;
            QVERIFY(facade->setCurrentMovieTimeInSeconds(1.8f));
            if (!page->isPlaying())
                QTest::mouseClick(playButton, Qt::LeftButton);
            QVERIFY(page->isPlaying() && scrubber->isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(HandClockPlayback::clockRuns(facade), 10000);
            HandClockPlayback::move(0.3);
            QTRY_VERIFY_WITH_TIMEOUT(facade->atEnd(), 10000);
            QVERIFY(page->isPlaying());

            if (how == QLatin1String("button"))
                QTest::mouseClick(fullScreenButton, Qt::LeftButton);
            else if (enter)
                QTest::keyClick(&playing.view, Qt::Key_F);
            else
                QTest::keyClick(page->fullScreenPlayer(), Qt::Key_F);
            QCOMPARE(page->isFullScreen(), enter);
            if (enter)
                playing.full = page->fullScreenPlayer();
            QVERIFY2(facade->atEnd(), qPrintable(QStringLiteral("round %1: at %2 s of %3 s")
                                                     .arg(round)
                                                     .arg(facade->currentMovieTimeInSeconds())
                                                     .arg(facade->movieTimeInSeconds())));
            QVERIFY(page->isPlaying());

            // The sound has ended: the movie stops at its end, once, and
            // the transport bar shows Play.
            const int endsBefore = ends.count();
            HandClockPlayback::move(1.0);
            QTRY_VERIFY_WITH_TIMEOUT(!page->isPlaying() && !scrubber->isPlaying(), 10000);
            QCOMPARE(ends.count(), endsBefore + 1);
            QVERIFY(facade->atEnd());
            QCOMPARE(facade->currentMovieTimeInSeconds(), facade->movieTimeInSeconds());
        }
        QVERIFY(!page->isFullScreen());

        // One Play after the end plays it from the start.
        QTest::mouseClick(playButton, Qt::LeftButton);
        QVERIFY(scrubber->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(HandClockPlayback::clockRuns(facade), 10000);
        QVERIFY(page->isPlaying());
        QVERIFY2(facade->currentMovieTimeInSeconds() < 0.5f, qPrintable(QString::number(facade->currentMovieTimeInSeconds())));
        HandClockPlayback::move(0.5);
        QTRY_VERIFY_WITH_TIMEOUT(facade->currentMovieTimeInSeconds() > 0.4f, 10000);
        QVERIFY(page->isPlaying());
    }

    // The same with the steady clock: the movie is left to reach its end on
    // its own and the view switches as soon as its clock is there (the
    // engine may have stopped by then or not). No round plays it again.
    void switchAsTheClockReachesTheEndPlaysNothingAgain()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(longSoundMovie(&owner), &scope.window));
        Player* page = playing.page();
        MoviePlayerView* facade = page->facade();
        ScrubberWidget* scrubber = page->scrubber();
        QToolButton* playButton = playing.scrubberButton("mPlayPauseButton");
        QVERIFY(playButton);
        const float length = facade->movieTimeInSeconds();

        for (int round = 0; round < 6; ++round) {
            QVERIFY(facade->setCurrentMovieTimeInSeconds(length - 0.3f));
            if (!page->isPlaying())
                QTest::mouseClick(playButton, Qt::LeftButton);
            QVERIFY(page->isPlaying());
            QVERIFY(QTest::qWaitFor([&] { return facade->atEnd() || !page->isPlaying(); }, 10000));
            page->toggleFullScreenPlayer();
            QCOMPARE(page->isFullScreen(), round % 2 == 0);
            // Stopped at its end, or playing there until it stops; never
            // back at the start.
            float at = -1.0f;
            const bool stopped = QTest::qWaitFor(
                [&] {
                    at = facade->currentMovieTimeInSeconds();
                    return at < length - 0.35f || (!page->isPlaying() && !scrubber->isPlaying());
                },
                10000);
            QVERIFY2(stopped && at >= length - 0.001f,
                     qPrintable(QStringLiteral("round %1: at %2 s of %3 s, playing %4")
                                    .arg(round)
                                    .arg(at)
                                    .arg(length)
                                    .arg(page->isPlaying())));
        }
        QVERIFY(!page->isFullScreen());
    }

    // A playing movie switched to full screen and back goes on from where
    // it was: neither back to an earlier picture nor stopped.
    void playingMovieGoesOnFromItsPosition()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(movie(&owner), &scope.window));
        Player* page = playing.page();
        MoviePlayerView* facade = page->facade();
        QTRY_VERIFY_WITH_TIMEOUT(facade->currentMovieTimeInSeconds() > 1.0f, 10000);
        for (int round = 0; round < 4; ++round) {
            const float before = facade->currentMovieTimeInSeconds();
            page->toggleFullScreenPlayer();
            QCOMPARE(page->isFullScreen(), round % 2 == 0);
            const float after = facade->currentMovieTimeInSeconds();
            QVERIFY2(after >= before,
                     qPrintable(QStringLiteral("round %1: %2 s before, %3 s after").arg(round).arg(before).arg(after)));
            QVERIFY(page->isPlaying());
            QVERIFY(page->scrubber()->isPlaying());
            QTRY_VERIFY_WITH_TIMEOUT(facade->currentMovieTimeInSeconds() > after + 0.3f, 10000);
            QVERIFY(page->isPlaying());
        }
        QVERIFY(!page->isFullScreen());
    }

    // A movie played to its end plays again from the beginning at the next
    // play, whatever the view did meanwhile: the picture on show, taken
    // again for a larger view, leaves the end where it was.
    void playAfterTheEndStartsAgainWhateverTheViewDid_data()
    {
        QTest::addColumn<QString>("growth");
        QTest::addColumn<bool>("space");
        for (const char* growth : {"full screen", "larger window", "full screen and back"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, play button").arg(QLatin1String(growth))))
                << QString::fromLatin1(growth) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, Space").arg(QLatin1String(growth))))
                << QString::fromLatin1(growth) << true;
        }
    }
    void playAfterTheEndStartsAgainWhateverTheViewDid()
    {
        QFETCH(QString, growth);
        QFETCH(bool, space);
        WindowScope scope;
        QObject owner;
        VMovie* hd = mLibrary.movieFrom(&owner, mHd, QStringLiteral("end%1").arg(++mNext));
        QVERIFY(hd);
        Playing playing(scope);
        // Smaller than the screen, so that full screen and a larger window
        // both show the movie larger.
        scope.window.resize(600, 420);
        QVERIFY(playing.start(hd, &scope.window));
        Player* page = playing.page();
        MoviePlayerView* facade = page->facade();
        ScrubberWidget* scrubber = page->scrubber();
        PictureWatch pictures(facade);
        QVERIFY(pictures.valid());

        // Played to its end.
        QVERIFY(QTest::qWaitFor([&] { return !page->isPlaying() && !scrubber->isPlaying(); }, 60000));
        QCoreApplication::processEvents();
        const float end = facade->currentMovieTimeInSeconds();
        QVERIFY2(end >= facade->movieTimeInSeconds() - 0.001f, qPrintable(QString::number(end)));

        const int seen = pictures.arrived();
        if (growth == QLatin1String("larger window"))
            scope.window.resize(1000, 700);
        else
            QVERIFY(playing.enter());
        // The picture on show comes again for the larger view.
        QVERIFY(pictures.waitBeyond(seen));
        if (growth == QLatin1String("full screen and back")) {
            QTest::keyClick(playing.full, Qt::Key_Escape);
            QVERIFY(!page->isFullScreen());
        }
        QCOMPARE(facade->currentMovieTimeInSeconds(), end);
        QVERIFY(!page->isPlaying());

        if (!space) {
            auto* button = scrubber->findChild<QToolButton*>(QStringLiteral("mPlayPauseButton"));
            QVERIFY(button && button->isVisible());
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (page->isFullScreen()) {
            QTest::keyClick(playing.full, Qt::Key_Space);
        } else {
            QTest::keyClick(&playing.view, Qt::Key_Space);
        }
        float at = -1.0f;
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         at = facade->currentMovieTimeInSeconds();
                         return page->isPlaying() && at > 0.0f && at < 1.5f;
                     },
                     10000),
                 qPrintable(QStringLiteral("at %1 s, playing %2").arg(at).arg(page->isPlaying())));
        QVERIFY(scrubber->isPlaying());
        // And it goes on playing.
        QVERIFY(QTest::qWaitFor([&] { return facade->currentMovieTimeInSeconds() > at + 0.3f; }, 10000));
        QVERIFY(page->isPlaying());
        if (page->isFullScreen())
            QTest::keyClick(playing.full, Qt::Key_Escape);
        QVERIFY(!page->isFullScreen());
    }

    void widgetsComeBackIntactAndPlaying_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("Escape") << QStringLiteral("Escape");
        QTest::newRow("F") << QStringLiteral("F");
        QTest::newRow("focus to the main window") << QStringLiteral("focus");
        QTest::newRow("key on the track map") << QStringLiteral("map key");
    }

    void widgetsComeBackIntactAndPlaying()
    {
        QFETCH(QString, leave);
        WindowScope scope;
        QObject owner;
        VMovie* gps = movie(&owner);
        Playing playing(scope);
        QVERIFY(playing.start(gps, &scope.window));
        Player* page = playing.page();
        MoviePlayerView* facade = page->facade();
        ScrubberWidget* scrubber = page->scrubber();
        PlayerFloatingWidget* inset = page->insetContent();

        QVERIFY(playing.enter());
        PlayerFullScreen* full = playing.full;
        QVERIFY(page->isFullScreen());
        QCOMPARE(facade->window(), static_cast<QWidget*>(full));
        QCOMPARE(scrubber->window(), static_cast<QWidget*>(full));
        QCOMPARE(inset->window(), static_cast<QWidget*>(full));
        QVERIFY(full->insetWindow());
        QTRY_VERIFY(full->insetWindow()->isVisible());
        QCOMPARE(qobject_cast<QLabel*>(full->insetWindow()->swapLabel())->text(), QStringLiteral("VIDEO INSET"));
        // The window covers the screen the movie was on.
        QTRY_COMPARE(full->geometry(), full->screen()->geometry());
        QVERIFY(!page->insetWindow()->isVisible());
        QVERIFY(page->isPlaying());
        QTRY_VERIFY(full->windowState() & Qt::WindowFullScreen);

        if (leave == QLatin1String("Escape")) {
            QTest::keyClick(full, Qt::Key_Escape);
        } else if (leave == QLatin1String("F")) {
            QTest::keyClick(full, Qt::Key_F, Qt::ControlModifier);
        } else if (leave == QLatin1String("map key")) {
            QTest::keyClick(page->trackMap(), Qt::Key_A);
        } else {
            scope.window.activateWindow();
            playing.other->setFocus(Qt::MouseFocusReason);
            if (QApplication::focusWidget() != playing.other)
                QVERIFY(QMetaObject::invokeMethod(full, "handleFocusChanged", Q_ARG(QWidget*, nullptr),
                                                  Q_ARG(QWidget*, playing.other)));
        }

        QVERIFY(!page->isFullScreen());
        QVERIFY(!page->fullScreenPlayer());
        QTRY_VERIFY(playing.full.isNull());
        QCOMPARE(page->facade(), facade);
        QCOMPARE(facade->parentWidget(), page->mainViewFrame());
        QCOMPARE(scrubber->window(), page->window());
        QCOMPARE(inset->parentWidget()->window(), page->window());
        QVERIFY(page->insetWindow()->isAncestorOf(inset));
        QVERIFY(page->isPlaying());
        QVERIFY(page->dropZoneOverlay());
        QTRY_VERIFY(page->insetWindow()->isVisible());
        QTRY_VERIFY(facade->isVisible());
        QVERIFY(!scrubber->isHidden());
    }

    void focusToNoWidgetKeepsFullScreen()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(movie(&owner), &scope.window));
        QVERIFY(playing.enter());
        QVERIFY(QMetaObject::invokeMethod(playing.full, "handleFocusChanged", Q_ARG(QWidget*, playing.page()->facade()),
                                          Q_ARG(QWidget*, nullptr)));
        QVERIFY(playing.page()->isFullScreen());
        // A click on the transport bar keeps the keys with the window.
        playing.page()->scrubber()->setFocus(Qt::MouseFocusReason);
        QVERIFY(playing.page()->isFullScreen());
        playing.page()->toggleFullScreenPlayer();
        QVERIFY(!playing.page()->isFullScreen());
    }

    void informationAndTrashKeysDoNothing()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(movie(&owner), &scope.window));
        QVERIFY(playing.enter());
        scope.asked.clear();
        scope.window.log.clear();
        QTest::keyClick(playing.full, Qt::Key_I);
        QTest::keyClick(playing.full, Qt::Key_Delete);
        QVERIFY(scope.asked.isEmpty());
        QVERIFY(scope.window.log.isEmpty());
        QVERIFY(playing.page()->isFullScreen());
        // Space pauses and plays there.
        QTest::keyClick(playing.full, Qt::Key_Space);
        QVERIFY(!playing.page()->isPlaying());
        QTest::keyClick(playing.full, Qt::Key_Space);
        QVERIFY(playing.page()->isPlaying());
        QTest::keyClick(playing.full, Qt::Key_Escape);
        QVERIFY(!playing.page()->isFullScreen());
    }

    // Space in full screen pauses where the pause button does: the
    // transport bar, the track map and the graphs stand where the picture
    // stopped, not where the last position report saw it.
    void spacePauseLeavesTheViewsWhereThePictureStopped()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(movie(&owner), &scope.window));
        Player* page = playing.page();
        QVERIFY(playing.enter());
        QTRY_VERIFY_WITH_TIMEOUT(page->facade()->currentMovieTimeInSeconds() > 1.2f, 10000);
        QSignalSpy scrubbed(page->scrubber(), &ScrubberWidget::currentPointChangedSignal);
        QTest::keyClick(playing.full, Qt::Key_Space);
        QVERIFY(!page->isPlaying());
        const float t = page->facade()->currentMovieTimeInSeconds();
        ScrubberWidget* scrubber = page->scrubber();
        QVERIFY2(qAbs(scrubber->currentValue() - Player::scrubberValueFor(t, page->movieLength(), scrubber->totalTime())) <= 1,
                 qPrintable(QStringLiteral("scrubber %1, movie %2 s").arg(scrubber->currentValue()).arg(t)));
        QVERIFY2(qAbs(page->trackMap()->mediaTime() - t) < 0.001f,
                 qPrintable(QStringLiteral("map %1 s, movie %2 s").arg(page->trackMap()->mediaTime()).arg(t)));
        GpsGraphStack* graphs = page->insetContent()->findChild<GpsGraphStack*>();
        QVERIFY(graphs);
        QVERIFY(qAbs(graphs->mediaTime() - t) < 0.001);
        // No echo: the movie stays where it stopped.
        QCOMPARE(scrubbed.count(), 0);
        QCOMPARE(page->facade()->currentMovieTimeInSeconds(), t);
        QTest::keyClick(playing.full, Qt::Key_Escape);
        QVERIFY(!page->isFullScreen());
    }

    void movieInTheInsetPutsTheMapInTheMainArea()
    {
        WindowScope scope;
        QObject owner;
        Playing playing(scope);
        QVERIFY(playing.start(movie(&owner), &scope.window));
        Player* page = playing.page();
        QVERIFY(QMetaObject::invokeMethod(page, "handleFloatingWindowSwapVideoMap"));
        QCOMPARE(int(page->insetContent()->currentWidget()), 1);
        QVERIFY(playing.enter());
        QCOMPARE(page->trackMap()->parentWidget(), playing.full->mainArea());
        QVERIFY(page->insetContent()->isAncestorOf(page->facade()));
        QCOMPARE(page->facade()->window(), static_cast<QWidget*>(playing.full));
        // The swap control offers the map back.
        QCOMPARE(qobject_cast<QLabel*>(playing.full->insetWindow()->swapLabel())->text(), QStringLiteral("MAP INSET"));
        QTest::keyClick(playing.full, Qt::Key_Escape);
        QCOMPARE(page->trackMap()->parentWidget(), page->mainViewFrame());
        QVERIFY(page->insetContent()->isAncestorOf(page->facade()));
        QVERIFY(page->isPlaying());
    }
};

MW_TEST_MAIN(TestPlayerFullScreen)
#include "tst_playerfullscreen.moc"
