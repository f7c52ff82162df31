// The player view: its bars, the movie title, its keys and focus, and the
// trash, information, share and back buttons.

#include "HandClockPlayback.h"
#include "MovieFixtures.h"
#include "PlayerFixtures.h"

#include <MovieInformationDialog.h>
#include <Player.h>
#include <PlayerLineEdit.h>
#include <PlayerView.h>
#include <ScrubberWidget.h>
#include <ToolBar.h>
#include <VAppSettings.h>
#include <VObjectMetadataXmp.h>

#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>

using namespace PlayerTest;

// Qt Test runs each private slot below as a test, with initTestCase first, and each slot ending in
// _data feeds its rows into the test of the same name. The members are shared by all the tests, so
// movies made earlier stay in the library.
class TestPlayerView : public QObject
{
    Q_OBJECT

private:
    Library mLibrary;
    QString mLongSound; // 2 s of pictures, 2.6 s of sound
    // Loaded once in initTestCase; the end-of-movie test hands it a facade so that time moves only
    // when HandClockPlayback::move is called.
    HandClockPlayback mHand;
    // Incremented before each use, so the first movie is named "v1", the next "v2", and so on, and
    // no two tests open the same movie.
    int mNext = 0;

    // Asks the library for a movie named "v<n>" with a lifetime tied to owner, passing false as
    // given. For example, the third call in a run asks for "v3".
    VMovie* movie(QObject* owner)
    {
        return mLibrary.movie(owner, false, QStringLiteral("v%1").arg(++mNext));
    }

    // The view over a movie, shown and playing it.
    static bool showPlaying(PlayerView& view, VMovie* movie)
    {
        // Uses the same fixed size as the bars test, so the title edit's fixed 400-pixel width
        // fits inside the top bar.
        view.resize(1000, 700);
        view.setMovieFile(movie);
        view.show();
        // Waits up to 10000 ms until the player has this very movie open and is playing. It
        // returns false on timeout, so every caller wraps it in QVERIFY.
        return QTest::qWaitFor([&] { return view.player()->openMovieObject() == movie && view.player()->isPlaying(); },
                               10000);
    }

private slots:
    void initTestCase()
    {
        // A QSKIP inside initTestCase skips every test in the class, not just this slot.
        if (!MediaFixtures::ffmpegAvailable())
            QSKIP("the ffmpeg program makes the fixture movies");
        QVERIFY(mLibrary.make());
        mLongSound = mLibrary.dir.filePath(QStringLiteral("longsound.mp4"));
        // 2.0 s of pictures against 2.6 s of sound leaves 0.6 s in which the pictures have ended
        // but the engine still plays; the end-of-movie test needs that gap.
        QVERIFY(MovieFixtures::makeLongSoundMovie(mLongSound, 2.0, 2.6));
        QVERIFY(mHand.load());
    }

    void barsHoldTheirButtons_data()
    {
        QTest::addColumn<bool>("hideSharing");
        QTest::newRow("sharing") << false;
        QTest::newRow("no sharing") << true;
    }

    void barsHoldTheirButtons()
    {
        QFETCH(bool, hideSharing);
        WindowScope scope;
        // The map services' settings, with the sharing switch.
        QSettings settings(scope.services.dir.filePath(QStringLiteral("travlenSettings.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("HideSharingFunctionality"), hideSharing);
        settings.sync();
        // Resetting first makes the init read the file just written rather than the state left by
        // an earlier row.
        VAppSettings::resetForTesting();
        VAppSettings::initApplicationSettings(QString(), settings.fileName(), nullptr);

        PlayerView view;
        view.resize(1000, 700);
        view.show();
        QCOMPARE(view.objectName(), QStringLiteral("PlayerWidget"));
        QCOMPARE(view.topToolBar()->objectName(), QStringLiteral("PLAYER_TOP_TOOLBAR"));
        QCOMPARE(view.topToolBar()->height(), 45);
        QCOMPARE(view.backButton()->text(), QStringLiteral("< Videos"));
        QCOMPARE(view.titleEdit()->objectName(), QStringLiteral("MovieTitleLabel"));
        QCOMPARE(view.titleEdit()->property("editOnFocusOnly").toBool(), true);
        QCOMPARE(view.titleEdit()->minimumWidth(), 400);
        QCOMPARE(view.titleEdit()->maximumWidth(), 400);
        QCOMPARE(view.trashButton()->toolTip(), QStringLiteral("Move to Trash"));
        QCOMPARE(view.infoButton()->toolTip(), QStringLiteral("Tell Your Story"));
        QCOMPARE(view.shareButton()->text(), QStringLiteral("     Share"));

        // The share button is the widget of the bottom bar's last action only when sharing is
        // shown.
        const bool shareInBar = view.bottomToolBar()->widgetForAction(view.bottomToolBar()->actions().last())
                                == view.shareButton();
        QCOMPARE(shareInBar, !hideSharing);
        // Disabling must reach back and trash, and enabling must bring back and info back. The
        // share button's hidden state follows the setting whichever way the buttons are switched.
        view.setViewButtonsEnabled(false);
        QVERIFY(!view.backButton()->isEnabled() && !view.trashButton()->isEnabled());
        view.setViewButtonsEnabled(true);
        QVERIFY(view.backButton()->isEnabled() && view.infoButton()->isEnabled());
        QCOMPARE(view.shareButton()->isHidden(), hideSharing);
    }

    void committingTheTitleStoresItAndResumesPlayback_data()
    {
        QTest::addColumn<QString>("title");
        QTest::newRow("new name") << QStringLiteral("Along the lake");
        // An empty title is a valid commit and must be stored as the name.
        QTest::newRow("empty") << QString();
    }

    void committingTheTitleStoresItAndResumesPlayback()
    {
        QFETCH(QString, title);
        WindowScope scope;
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        QCOMPARE(view.titleEdit()->text(), shown->name());
        // Counts VObject::updated emissions from the moment the title is committed, which must be
        // at least one.
        QSignalSpy updates(shown, &VObject::updated);

        // The edit button starts the edit: the movie pauses meanwhile.
        view.activateWindow();
        view.editTitleButton()->click();
        QTRY_VERIFY(view.titleEdit()->hasFocus());
        QVERIFY(view.editTitleButton()->isHidden());
        QVERIFY(!view.player()->isPlaying());
        view.titleEdit()->setText(title);
        // Return commits the edit. The checks after it expect the name set, the edit button back,
        // playback resumed and focus returned to the view.
        QTest::keyClick(view.titleEdit(), Qt::Key_Return);

        QCOMPARE(shown->name(), title);
        QVERIFY(updates.count() >= 1);
        QVERIFY(!view.editTitleButton()->isHidden());
        QVERIFY(view.player()->isPlaying());
        QTRY_VERIFY(view.hasFocus());
        // Stored in the side-car.
        QObject reread;
        // A second movie, read by the same base name under a separate owner, shows that the name
        // reached the side-car and not just the object in memory.
        VMovie* again = mLibrary.movie(&reread, false, QFileInfo(shown->path()).completeBaseName());
        QCOMPARE(again->name(), title);
    }

    // A title edit that starts just as the movie reaches its end (its
    // pictures have ended and its sound plays on: the engine still plays)
    // and is committed: the movie stays at its end, paused, instead of
    // starting again; the next Play plays it from the start.
    void committingTheTitleAtTheEndKeepsTheEnd()
    {
        WindowScope scope;
        QObject owner;
        VMovie* shown = mLibrary.movieFrom(&owner, mLongSound, QStringLiteral("v%1").arg(++mNext));
        QVERIFY(shown);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        MoviePlayerView* facade = view.player()->facade();
        ScrubberWidget* scrubber = view.player()->scrubber();
        // From here on the facade's clock advances only by hand, so the end is reached without
        // waiting in real time.
        QVERIFY(mHand.drive(facade));
        QVERIFY(facade->setCurrentMovieTimeInSeconds(1.8f));
        QTRY_VERIFY_WITH_TIMEOUT(HandClockPlayback::clockRuns(facade), 10000);
        // 1.8 s plus 0.3 s gives 2.1 s, past the 2.0 s picture end but before the 2.6 s sound end,
        // so atEnd holds while isPlaying is still true.
        HandClockPlayback::move(0.3);
        QTRY_VERIFY_WITH_TIMEOUT(facade->atEnd(), 10000);
        QVERIFY(view.player()->isPlaying());

        view.activateWindow();
        view.editTitleButton()->click();
        QTRY_VERIFY(view.titleEdit()->hasFocus());
        QVERIFY(!view.player()->isPlaying());
        QTest::keyClick(view.titleEdit(), Qt::Key_Return);
        QVERIFY(!view.player()->isPlaying());
        QVERIFY(!scrubber->isPlaying());
        QVERIFY(facade->atEnd());
        // Moving the clock on by 1.0 s, past the sound's end, and processing events checks that
        // nothing restarts the movie behind the user's back.
        HandClockPlayback::move(1.0);
        QCoreApplication::processEvents();
        QVERIFY(!view.player()->isPlaying());
        QVERIFY(facade->atEnd());

        QTest::keyClick(&view, Qt::Key_Space);
        QVERIFY(scrubber->isPlaying());
        QTRY_VERIFY_WITH_TIMEOUT(HandClockPlayback::clockRuns(facade), 10000);
        QVERIFY(view.player()->isPlaying());
        // A time under 0.5 s proves that Play restarted from the start rather than staying at 2.1
        // s; the message prints the actual time if it fails.
        QVERIFY2(facade->currentMovieTimeInSeconds() < 0.5f, qPrintable(QString::number(facade->currentMovieTimeInSeconds())));
    }

    // A title the library cannot keep (its side-car cannot be written): the
    // user is told once, and the title and the movie keep the stored name.
    void titleThatCannotBeSavedIsToldAndUndone()
    {
        WindowScope scope;
        QObject owner;
        VMovie* shown = movie(&owner);
        const QString stored = shown->name();
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        view.activateWindow();
        view.editTitleButton()->click();
        QTRY_VERIFY(view.titleEdit()->hasFocus());
        view.titleEdit()->setText(QStringLiteral("Never kept"));
        {
            // Writes fail only around the Return key and are switched back on at once, so later
            // tests and the reread below write normally.
            VObjectMetadataXmp::setFailWritesForTesting(true);
            QTest::keyClick(view.titleEdit(), Qt::Key_Return);
            VObjectMetadataXmp::setFailWritesForTesting(false);
        }
        // scope.asked records the class names of the dialogs that were shown; exactly one message
        // box is expected.
        QCOMPARE(scope.asked, QStringList{QStringLiteral("QMessageBox")});
        QCOMPARE(shown->name(), stored);
        QCOMPARE(view.titleEdit()->text(), stored);
        QObject reread;
        VMovie* again = mLibrary.movie(&reread, false, QFileInfo(shown->path()).completeBaseName());
        QCOMPARE(again->name(), stored);
    }

    void keysActWithOrWithoutModifiers_data()
    {
        // The modifiers are carried as an int column and turned back into Qt::KeyboardModifiers,
        // because every key below must act the same with or without them.
        QTest::addColumn<int>("modifiers");
        QTest::newRow("plain") << int(Qt::NoModifier);
        QTest::newRow("shift") << int(Qt::ShiftModifier);
        QTest::newRow("ctrl alt") << int(Qt::ControlModifier | Qt::AltModifier);
    }

    void keysActWithOrWithoutModifiers()
    {
        QFETCH(int, modifiers);
        const auto keyModifiers = Qt::KeyboardModifiers(modifiers);
        WindowScope scope;
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        view.activateWindow();
        view.setFocus();
        QTRY_VERIFY(view.hasFocus());
        ScrubberWidget* scrubber = view.player()->scrubber();

        // Space toggles playback: the first press pauses both the player and the scrubber, and the
        // second press resumes.
        QTest::keyClick(&view, Qt::Key_Space, keyModifiers);
        QVERIFY(!view.player()->isPlaying());
        QVERIFY(!scrubber->isPlaying());
        QTest::keyClick(&view, Qt::Key_Space, keyModifiers);
        QVERIFY(view.player()->isPlaying());

        // Tab moves no focus.
        QTest::keyClick(&view, Qt::Key_Tab, keyModifiers);
        QVERIFY(view.hasFocus());

        // (A first start is muted: volume 0.)
        const float volume = scrubber->audioVolume();
        QTest::keyClick(&view, Qt::Key_Up, keyModifiers);
        QVERIFY(scrubber->audioVolume() > volume);
        QTest::keyClick(&view, Qt::Key_Down, keyModifiers);
        // One Down must undo exactly one Up, bringing the volume back to its starting value of 0.
        QCOMPARE(scrubber->audioVolume(), volume);

        // I opens the information editor on the movie, paused.
        scope.asked.clear();
        QTest::keyClick(&view, Qt::Key_I, keyModifiers);
        QCOMPARE(scope.asked, QStringList{QStringLiteral("MovieInformationDialog")});
        QVERIFY(!view.player()->isPlaying());

        // Backspace and Delete trash the movie.
        scope.window.trashAnswer = false;
        QTest::keyClick(&view, Qt::Key_Backspace, keyModifiers);
        QTest::keyClick(&view, Qt::Key_Delete, keyModifiers);
        QCOMPARE(scope.window.log.filter(QStringLiteral("handleObjects 7")).size(), 2);
        QVERIFY(view.hasFocus());
    }

    void childrenLeaveTheFocusWithTheView()
    {
        WindowScope scope;
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        view.activateWindow();
        QTRY_VERIFY(view.hasFocus());
        // Mouse focus given to the scrubber or the back button stays with the view, while the
        // title edit is the one child that keeps focus itself.
        view.player()->scrubber()->setFocus(Qt::MouseFocusReason);
        QVERIFY(view.hasFocus());
        view.backButton()->setFocus(Qt::MouseFocusReason);
        QVERIFY(view.hasFocus());
        view.titleEdit()->setFocus(Qt::MouseFocusReason);
        QVERIFY(view.titleEdit()->hasFocus());
    }

    void trashIsTheMainWindowsToRefuse_data()
    {
        QTest::addColumn<bool>("accepted");
        QTest::newRow("refused") << false;
        QTest::newRow("accepted") << true;
    }

    void trashIsTheMainWindowsToRefuse()
    {
        QFETCH(bool, accepted);
        WindowScope scope;
        // The main window's answer decides the outcome. Accepted, it logs "handleObjects 7 1" then
        // "openMainView 7" and the player is emptied; refused, it logs only the request and the
        // movie plays on.
        scope.window.trashAnswer = accepted;
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        // Cleared after showing, so that only the entries caused by the trash click are compared.
        scope.window.log.clear();
        view.trashButton()->click();
        if (accepted) {
            QCOMPARE(scope.window.log, (QStringList{QStringLiteral("handleObjects 7 1"), QStringLiteral("openMainView 7")}));
            QVERIFY(view.titleEdit()->text().isEmpty());
            QVERIFY(!view.player()->openMovieObject());
            QVERIFY(!view.player()->facade()->isOpen());
        } else {
            QCOMPARE(scope.window.log, QStringList{QStringLiteral("handleObjects 7 1")});
            QCOMPARE(view.titleEdit()->text(), shown->name());
            QCOMPARE(view.player()->openMovieObject(), shown);
            QVERIFY(view.player()->isPlaying());
        }
    }

    void backClosesTheMovieAndShareHandsItOn()
    {
        WindowScope scope;
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        QVERIFY(showPlaying(view, shown));
        scope.window.log.clear();
        // Share pauses playback and hands the movie to the main window as "handleObjects 4 1".
        view.shareButton()->click();
        QVERIFY(!view.player()->isPlaying());
        QCOMPARE(scope.window.log, QStringList{QStringLiteral("handleObjects 4 1")});
        // Back asks for "openPreviousView", closes the facade and clears the title.
        view.backButton()->click();
        QCOMPARE(scope.window.log.last(), QStringLiteral("openPreviousView"));
        QVERIFY(!view.player()->facade()->isOpen());
        QVERIFY(view.titleEdit()->text().isEmpty());
        // The movie stays handed in: the next show opens it again.
        QCOMPARE(view.player()->pendingMovie(), shown);
    }

    // No window is shown here; setMovieFile alone decides the selection. Movie and Any both yield
    // the shown movie, and Event yields nothing.
    void selectedObjectsAreTheShownMovieForMoviesAndAny()
    {
        QObject owner;
        VMovie* shown = movie(&owner);
        PlayerView view;
        view.setMovieFile(shown);
        for (ObjectType_t type : {kObjectType_Movie, kObjectType_Any}) {
            QList<VObject*> objects;
            view.selectedObjects(objects, type);
            QCOMPARE(objects, QList<VObject*>{shown});
        }
        QList<VObject*> events;
        view.selectedObjects(events, kObjectType_Event);
        QVERIFY(events.isEmpty());
    }
};

MW_TEST_MAIN(TestPlayerView)
#include "tst_playerview.moc"
