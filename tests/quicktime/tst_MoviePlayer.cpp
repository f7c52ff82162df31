// The windowed movie player over the engine built with the program: the
// transport calls with and without a movie, the sizes of the video widget,
// the signals that follow the engine's callbacks, and closing.

#include <MovieFixtures.h>
#include <MoviePlayer.h>
#include <MwTestSupport.h>
#include <VMisc.h>
#include <VideoPlayer.h>

#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace QuickTime;

class TestMoviePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir mDir;
    // Movies are generated into the temporary folder once, in initTestCase, and shared by all
    // tests.
    QString path(const QString& name) const { return mDir.filePath(name); }

    // Grey level of the upper half of what a widget shows (the red channel).
    static int upperLevel(QWidget* widget)
    {
        const QImage picture = widget->grab().toImage();
        // Samples the middle column a quarter of the way down the grabbed widget.
        return qRed(picture.pixel(picture.width() / 2, picture.height() / 4));
    }

private slots:
    void initTestCase()
    {
        // The engine must be bound before any MoviePlayer talks to it.
        QVERIFY(MovieInterface::initReelvane());
        QVERIFY(mDir.isValid());
        QVERIFY(MovieFixtures::makeSecondsMovie(path("seconds.mp4"), 4));
        QVERIFY(MovieFixtures::makePatternMovie(path("wide.mp4"), "1920x1080", 1, "1"));
    }

    void fitsAndCentres_data()
    {
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<QRect>("fitted");
        // 1920x1080 into 400x300 gives height 225. The offset (300 - 225) / 2 = 37.5 is cut to 37.
        QTest::newRow("wide into 4:3") << QSize(1920, 1080) << QSize(400, 300) << QRect(0, 37, 400, 225);
        // 180x320 into 400x300 gives width 300 * 180 / 320 = 168.75, cut to 168, and x = (400 -
        // 168) / 2 = 116.
        QTest::newRow("tall into wide") << QSize(180, 320) << QSize(400, 300) << QRect(116, 0, 168, 300);
        QTest::newRow("same aspect") << QSize(320, 180) << QSize(640, 360) << QRect(0, 0, 640, 360);
        // 3x2 into 100x100 gives height 66.67, cut to 66, and y = (100 - 66) / 2 = 17.
        QTest::newRow("odd sides cut") << QSize(3, 2) << QSize(100, 100) << QRect(0, 17, 100, 66);
        // An empty source gives a zero-size rectangle at the target's centre.
        QTest::newRow("empty source") << QSize(0, 0) << QSize(400, 300) << QRect(200, 150, 0, 0);
    }

    void fitsAndCentres()
    {
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(QRect, fitted);
        QCOMPARE(VMisc::fitAndCenterWithConstantAspectRatio(source, target), fitted);
    }

    void transportWithoutMovie()
    {
        MoviePlayer player(nullptr, true, true);
        QCOMPARE(player.movieId(), 0);
        // Without a movie the transport calls return -1, and the time index and volume getters
        // return -1.0. mute() returns 0 and reports not muted.
        QCOMPARE(player.playMovie(), -1);
        QCOMPARE(player.pauseMovie(), -1);
        QCOMPARE(player.stopMovie(), -1);
        QCOMPARE(player.setPlaybackRate(0.5f), -1);
        QCOMPARE(player.movieTimeIndex(), -1.0f);
        QCOMPARE(player.setMovieTimeIndex(3), -1);
        QCOMPARE(player.setVolume(0.5f), -1);
        QCOMPARE(player.volume(), -1.0f);
        QCOMPARE(player.mute(true), 0);
        QCOMPARE(player.isMuted(), false);
        QCOMPARE(player.movieSize(), QSize(0, 0));
        // This construction is expected to report full screen and to create no video widget.
        QVERIFY(player.isFullScreen());
        QVERIFY(!player.videoWidget());
        player.closeMovie(); // nothing to close
        QCOMPARE(player.movieId(), 0);
        // A file that does not open still gives a handle, of no movie.
        QVERIFY(player.openMovieFile(path("missing.mp4"), 0, 0) != 0);
        QCOMPARE(player.movieSize(), QSize(0, 0));
        player.closeMovie();
        QCOMPARE(player.movieId(), 0);
    }

    void transportWithMovie()
    {
        MoviePlayer player;
        player.resize(320, 180);
        const int movie = player.openMovieFile(path("seconds.mp4"), 0, 0);
        QVERIFY(movie > 0);
        QCOMPARE(player.movieSize(), QSize(320, 180));
        // The engine's media time confirms that the seek reached the movie, not just the player's
        // own state.
        QCOMPARE(player.setMovieTimeIndex(7), 1);
        QCOMPARE(QuickTime::QTP_GetMediaTime(movie), 7.0f);
        QCOMPARE(player.setMovieTimeIndex(2), 1);
        QCOMPARE(player.movieTimeIndex(), 2.0f);
        QCOMPARE(player.setVolume(0.5f), 1);
        QCOMPARE(player.volume(), 0.5f);
        QCOMPARE(player.mute(true), 1);
        QVERIFY(player.isMuted());
        QCOMPARE(player.mute(false), 1);
        QVERIFY(!player.isMuted());
        // The movie view lies in the player itself.
        QWidget* view = player.findChild<QWidget*>("ReelvaneMovieView");
        QVERIFY(view);
        QCOMPARE(view->parentWidget(), &player);
        // Waits up to 10 s for the decoded picture to show in the upper half at about level 16.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(upperLevel(&player) - 16) <= 2, 10000);
        player.closeMovie();
        QCOMPARE(player.movieId(), 0);
        // Closing removes the movie view child.
        QVERIFY(!player.findChild<QWidget*>("ReelvaneMovieView"));
    }

    void videoWidgetSizesAndReplacement()
    {
        // In this construction the movie view sits inside a VideoPlayerWidget, not directly in the
        // player.
        MoviePlayer player(nullptr, false, true);
        player.resize(300, 300);
        player.show();
        QVERIFY(QTest::qWaitForWindowExposed(&player));
        QVERIFY(player.openMovieFile(path("wide.mp4"), 0, 0) > 0);
        QPointer<VideoPlayerWidget> first = player.videoWidget();
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), &player);
        QCOMPARE(player.findChild<QWidget*>("ReelvaneMovieView")->parentWidget(), first.data());
        player.resize(400, 300);
        // A 300x300 player resized to 400x300 fits 1920x1080 to 400x225. That size becomes the
        // widget's maximum size and size hint.
        QCOMPARE(first->maximumSize(), QSize(400, 225));
        QCOMPARE(player.movieScaledViewSize(), QSize(400, 225));
        QCOMPARE(first->sizeHint(), QSize(400, 225));
        // Laid out, the widget tells the engine its size.
        QTRY_COMPARE_WITH_TIMEOUT(first->size(), QSize(400, 225), 5000);
        QCOMPARE(player.playerSize(), QSize(400, 225));
        QCOMPARE(player.movieSize(), QSize(400, 225));

        // Reopening makes a new widget; callers close the movie first.
        player.closeMovie();
        QVERIFY(player.openMovieFile(path("seconds.mp4"), 0, 0) > 0);
        // The QPointer becoming null shows the old widget was deleted when the new movie opened,
        // leaving one VideoPlayerWidget.
        QVERIFY(!first);
        QVERIFY(player.videoWidget());
        QCOMPARE(player.findChildren<VideoPlayerWidget*>().size(), 1);
        player.resize(640, 480);
        // At 640x480 the 16:9 movie fits to 640x360.
        QTRY_COMPARE_WITH_TIMEOUT(player.movieScaledViewSize(), QSize(640, 360), 5000);
    }

    void signalsFollowTheCallbacks()
    {
        MoviePlayer player;
        player.resize(320, 180);
        QSignalSpy started(&player, &MoviePlayer::playingStarted);
        QSignalSpy playing(&player, &MoviePlayer::playing);
        QSignalSpy paused(&player, &MoviePlayer::playingPaused);
        QVERIFY(player.openMovieFile(path("seconds.mp4"), 0, 0) > 0);
        // The registration reports 0 at once.
        QCOMPARE(playing.size(), 1);
        // The first playing signal comes from registering the callback during openMovieFile,
        // before any playback.
        QCOMPARE(playing.first().first().toFloat(), 0.0f);
        QCOMPARE(player.playMovie(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(playing.size() >= 3, 10000);
        // The position is reported in whole seconds; after at least three reports the latest is
        // 1.0.
        QCOMPARE(playing.last().first().toFloat(), 1.0f);
        QCOMPARE(player.stopMovie(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(paused.size(), 1, 5000);
        // The pause signal carries the position at which the movie stopped.
        QCOMPARE(paused.first().first().toFloat(), 1.0f);
        // Stopping kept the position: playing goes on from there.
        QCOMPARE(player.playMovie(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), 2, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(playing.last().first().toFloat() == 2.0f, 10000);
        // Resuming emits one more playingStarted, giving exactly two.
        QCOMPARE(started.size(), 2);
    }

    void destroyedWhilePlaying()
    {
        auto* player = new MoviePlayer(nullptr, false, true);
        player->resize(320, 180);
        QSignalSpy playing(player, &MoviePlayer::playing);
        QVERIFY(player->openMovieFile(path("seconds.mp4"), 0, 0) > 0);
        QCOMPARE(player->playMovie(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(playing.size() >= 2, 10000);
        // The player is deleted while playback and callbacks are still running.
        delete player;
        // Callbacks and pictures of the closed handle go nowhere.
        QTest::qWait(1200);
    }

    void geolocationTracker()
    {
        // A default tracker is null. A tracker with a null date but a nonzero longitude is still
        // not null.
        QVERIFY(GeolocationTracker().isNull());
        const QDateTime at(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC);
        const GeolocationTracker here(at, 0.0f, 0.0f, 1.5f);
        QVERIFY(!here.isNull());
        GeolocationTracker copy;
        copy = GeolocationTracker(at, 47.5f, 8.25f, 3.0f);
        QCOMPARE(copy.at(), at);
        QCOMPARE(copy.latitude(), 47.5f);
        QCOMPARE(copy.longitude(), 8.25f);
        QCOMPARE(copy.mediatime(), 3.0f);
        QVERIFY(!GeolocationTracker(QDateTime(), 0.0f, 1.0f, 0.0f).isNull());
        // The test expects IsWindows7() to report false on the machine running it.
        QVERIFY(!IsWindows7());
    }
};

QTEST_MAIN(TestMoviePlayer)
#include "tst_MoviePlayer.moc"
