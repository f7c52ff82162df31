/*
 * Qt Test cases for MainStackedWidget, the stack that creates, shows and remembers the main views
 * of the window. init() builds a fresh Scope fixture and stack for every test function and every
 * data row, so history, library and log never carry over between cases. The fixture's log records
 * what the stack announces; take() hands back and empties it, which lets a test drop earlier
 * entries and then compare only what one call produced, in order. The open() helper returns the
 * view shown after the call rather than a result from openView, so a refused or repeated opening
 * shows up as an unchanged current view.
 */
#include "StackFixture.h"

#include <ConfigureView.h>
#include <DeviceMovie.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <MainStackedWidget.h>
#include <MovieListView.h>
#include <MovieView.h>
#include <MwTestSupport.h>
#include <Player.h>
#include <PlayerView.h>

#include <QPointer>
#include <QSignalSpy>

using namespace StackTest;

namespace
{
// Counts exact matches of one entry, for checks where only how often an announcement occurs
// matters, not its place among the others.
int count(const QStringList& log, const QString& line)
{
    return log.count(line);
}
} // namespace

// The main view stack: opening views, the history going back, the player
// page, the camera settings page, the camera-card views and their removal,
// and the open and pause commands.
class TestMainStackedWidget : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Scope> mScope;
    std::unique_ptr<MainStackedWidget> mStack;

    // Returns currentView() after the call, so when the stack ignores the request the caller gets
    // whatever was already shown.
    VMainView* open(MainViewType_t type, VObject* object = nullptr)
    {
        mStack->openView(type, object);
        return mStack->currentView();
    }

private slots:
    void init()
    {
        // A new fixture for each case; the stack is made after it.
        mScope.reset(new Scope);
        mStack.reset(new MainStackedWidget);
        mStack->resize(800, 600);
    }

    // The stack is destroyed before the scope, so the widget goes while the fixture it was built
    // against still exists.
    void cleanup()
    {
        mStack.reset();
        mScope.reset();
    }

    void nothingOpenedYet()
    {
        // With no view opened, the current type reads 13, the same value
        // kindsWithoutViewOpenNothing feeds in as a kind that has no view.
        QCOMPARE(int(mStack->currentViewType()), 13);
        QVERIFY(!mStack->currentView());
        QVERIFY(!mStack->openPreviousView());
        QList<VObject*> objects{mScope->library.movie(0)};
        // Opening objects fails while no view exists, and no widget is added for the attempt.
        QVERIFY(!mStack->handleObjects(objects, HandleObjectOpen));
        QCOMPARE(mStack->count(), 0);
    }

    // Four views are opened in turn, then history is walked back in reverse order (Flagged,
    // Events, Movies), each step reusing the stored widget rather than making a new one.
    void backThroughTheHistory()
    {
        QStringList names;
        for (MainViewType_t type : {MainViewMovies, MainViewEvents, MainViewFlagged, MainViewTrash}) {
            QCOMPARE(open(type)->objectName(), VMainView::widgetName(type));
            QCOMPARE(int(mStack->currentViewType()), int(type));
        }
        QCOMPARE(mStack->count(), 4);
        // Drops the log of the four openings so each step below compares only what going back
        // produced.
        mScope->take();
        for (MainViewType_t type : {MainViewFlagged, MainViewEvents, MainViewMovies}) {
            VMainView* back = mStack->openPreviousView();
            QVERIFY(back);
            QCOMPARE(int(back->type()), int(type));
            QCOMPARE(mStack->currentView(), back);
            // Opened again (its selection reset), announced, left pane shown.
            QCOMPARE(mScope->take(), QStringList({QStringLiteral("selection 3 0 0 0"),
                                                  QStringLiteral("leftPane 1"),
                                                  QStringLiteral("opened %1").arg(int(type))}));
        }
        // The first entry is null: nothing changes, Movies stays shown.
        QVERIFY(!mStack->openPreviousView());
        QCOMPARE(int(mStack->currentViewType()), int(MainViewMovies));
        QVERIFY(mScope->take().isEmpty());
        // After the refused step the history has no current entry, though Movies is still on
        // screen.
        QVERIFY(!mStack->history().currentView());
        // So Movies opened now counts as a new opening.
        open(MainViewMovies);
        QCOMPARE(count(mScope->take(), QStringLiteral("opened 7")), 1);
        QCOMPARE(mStack->history().currentView(), mStack->currentView());
    }

    void openingTheCurrentViewAgainDoesNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("Movies") << int(MainViewMovies);
        QTest::newRow("Events") << int(MainViewEvents);
        QTest::newRow("Places") << int(MainViewPlaces);
    }

    // Reopening the view already shown returns the same widget, logs only the left-pane entry,
    // adds no history entry and no second widget.
    void openingTheCurrentViewAgainDoesNothing()
    {
        QFETCH(int, type);
        VMainView* first = open(MainViewType_t(type));
        // Captured after the first opening, so any growth would come from the repeated one.
        const int earlier = mStack->history().earlierViewCount();
        mScope->take();
        QCOMPARE(open(MainViewType_t(type)), first);
        QCOMPARE(mScope->take(), QStringList{QStringLiteral("leftPane 1")});
        QCOMPARE(mStack->history().earlierViewCount(), earlier);
        QCOMPARE(mStack->count(), 1);
    }

    void playerPage()
    {
        open(MainViewMovies);
        VMovie* movie = mScope->library.movie(3);
        movie->setStartTimeOffset(1.5f);
        // Each player opening emits one clip-points signal: true on the first opening from Movies,
        // false when the player is reopened while current.
        QSignalSpy clips(mStack.get(), &MainStackedWidget::clipPointsChangedSignal);
        mScope->take();
        auto* player = qobject_cast<PlayerView*>(open(MainViewPlayer, movie));
        QVERIFY(player);
        QCOMPARE(player->objectName(), QStringLiteral("PlayerWidget"));
        QCOMPARE(player->movie(), movie);
        QCOMPARE(clips.count(), 1);
        QCOMPARE(clips.at(0).at(0).toBool(), true);
        // The player page hides the left pane; going back to Movies below shows it again.
        QVERIFY(!mScope->window.leftPaneVisible);
        QCOMPARE(count(mScope->take(), QStringLiteral("opened 8")), 1);

        // Opened while current: opened and stored again, as its own earlier view.
        const int earlier = mStack->history().earlierViewCount();
        // Reopening the player with movie 5 keeps the same widget, switches its movie, counts as a
        // new opening and pushes the player itself onto history.
        QCOMPARE(open(MainViewPlayer, mScope->library.movie(5)), player);
        QCOMPARE(player->movie(), mScope->library.movie(5));
        QCOMPARE(clips.at(1).at(0).toBool(), false);
        QCOMPARE(count(mScope->take(), QStringLiteral("opened 8")), 1);
        QCOMPARE(mStack->history().earlierViewCount(), earlier + 1);
        // So the first step back lands on the player again with the pane still hidden, and only
        // the second reaches Movies.
        QCOMPARE(mStack->openPreviousView(), player);
        QVERIFY(!mScope->window.leftPaneVisible);
        QCOMPARE(int(mStack->openPreviousView()->type()), int(MainViewMovies));
        QVERIFY(mScope->window.leftPaneVisible);
        // All player openings shared one PlayerView widget.
        QCOMPARE(mStack->findChildren<PlayerView*>().size(), 1);
    }

    void openAndPauseCommands()
    {
        QList<VObject*> none;
        QList<VObject*> events{mScope->library.events.at(0)};
        QList<VObject*> movies{mScope->library.movie(2), mScope->library.movie(4)};
        open(MainViewMovies);
        // Open is refused for events and for an empty list; pause is accepted even with nothing to
        // pause, and trash is not handled by the stack.
        QVERIFY(!mStack->handleObjects(events, HandleObjectOpen));
        QVERIFY(!mStack->handleObjects(none, HandleObjectOpen));
        // Pause without a player page: handled all the same.
        QVERIFY(mStack->handleObjects(none, HandleObjectPause));
        QVERIFY(!mStack->playerView());
        QVERIFY(!mStack->handleObjects(movies, HandleObjectTrash));
        // With two movies selected, the player opens on the first one in the list (movie 2).
        QVERIFY(mStack->handleObjects(movies, HandleObjectOpen));
        QCOMPARE(int(mStack->currentViewType()), int(MainViewPlayer));
        QCOMPARE(mStack->playerView()->movie(), mScope->library.movie(2));
        QVERIFY(mStack->handleObjects(none, HandleObjectPause));
        // Nothing plays: the library movies have no files.
        QVERIFY(!mStack->playerView()->player()->isPlaying());
    }

    void eventMoviesNeedAnEvent()
    {
        open(MainViewEvents);
        mScope->take();
        // A movie is not an event, so the request is dropped: Events stays shown and nothing is
        // logged.
        mStack->openView(MainViewEventMovies, mScope->library.movie(1));
        QCOMPARE(int(mStack->currentViewType()), int(MainViewEvents));
        QVERIFY(mScope->take().isEmpty());
        // With an event object the view opens and keeps that event.
        auto* eventMovies = qobject_cast<EventMovieView*>(open(MainViewEventMovies, mScope->library.events.at(1)));
        QVERIFY(eventMovies);
        QCOMPARE(static_cast<VObject*>(eventMovies->eventObject()), mScope->library.events.at(1));
    }

    void kindsWithoutViewOpenNothing_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("12") << 12;
        QTest::newRow("13") << 13;
    }

    // For kinds 12 and 13 the stack opens nothing, logs nothing and, even when asked to create,
    // makes no widget.
    void kindsWithoutViewOpenNothing()
    {
        QFETCH(int, type);
        open(MainViewMovies);
        mScope->take();
        mStack->openView(MainViewType_t(type), nullptr);
        QCOMPARE(int(mStack->currentViewType()), int(MainViewMovies));
        QVERIFY(mScope->take().isEmpty());
        QVERIFY(!mStack->view(MainViewType_t(type), QString(), true));
        QCOMPARE(mStack->count(), 1);
    }

    void viewsAreFoundByName()
    {
        bool created = false;
        // Creating Trash by type; the lookup below finds the same widget by its name alone, with
        // no type, and reports it as not created.
        VMainView* trash = mStack->view(MainViewTrash, QString(), true, &created);
        QVERIFY(created);
        QCOMPARE(mStack->view(MainViewNone, QStringLiteral("Trash"), false, &created), trash);
        QVERIFY(!created);
        // Made, not shown.
        QCOMPARE(mStack->currentView(), trash); // the first widget of a stack is its current one
        QVERIFY(!mStack->view(MainViewEvents, QString(), false, &created));
        QVERIFY(created);
        // Asking for Events without create adds no widget.
        QCOMPARE(mStack->count(), 1);
    }

    // aboutToCloseCount counts how often the stack asks the settings page before opening something
    // while that page is current: 0 after the first opening, then 1 for a reopen, 2 for a refused
    // event-movies request, 3 when leaving to Events, and still 3 for Flagged since the page was
    // no longer current.
    void settingsPageIsAskedBeforeEveryOpening()
    {
        open(MainViewMovies);
        auto* settings = qobject_cast<ConfigureView*>(open(MainViewConfigureCamera));
        QVERIFY(settings);
        QCOMPARE(settings->objectName(), QStringLiteral("ConfigureCamera"));
        QCOMPARE(settings->aboutToCloseCount(), 0);
        // Opened again while current: asked, though nothing changes.
        open(MainViewConfigureCamera);
        QCOMPARE(settings->aboutToCloseCount(), 1);
        // The event-movies view without an event opens nothing, yet asks too.
        mStack->openView(MainViewEventMovies, nullptr);
        QCOMPARE(settings->aboutToCloseCount(), 2);
        open(MainViewEvents);
        QCOMPARE(settings->aboutToCloseCount(), 3);
        open(MainViewFlagged);
        QCOMPARE(settings->aboutToCloseCount(), 3);
        // Without a camera the page stays empty and has nothing to end;
        // going back leads to the view before it.
        open(MainViewConfigureCamera);
        QVERIFY(!settings->editor());
        // done() with no editor leaves the settings page shown; only openPreviousView() leaves it.
        settings->done();
        QCOMPARE(int(mStack->currentViewType()), int(MainViewConfigureCamera));
        QVERIFY(mStack->openPreviousView());
        QCOMPARE(int(mStack->currentViewType()), int(MainViewFlagged));
    }

    void settingsPageIsAnnouncedBeforeItOpens()
    {
        open(MainViewMovies);
        mScope->take();
        open(MainViewConfigureCamera);
        // The settings page logs the left pane and its opening before the selection reset, while
        // an ordinary view such as Events logs the reset before its opening.
        QCOMPARE(mScope->take(), QStringList({QStringLiteral("leftPane 1"), QStringLiteral("opened 11"),
                                              QStringLiteral("selection 3 0 0 0")}));
        open(MainViewEvents);
        QCOMPARE(mScope->take(), QStringList({QStringLiteral("leftPane 1"), QStringLiteral("selection 3 0 0 0"),
                                              QStringLiteral("opened 1")}));
    }

    void cameraViews()
    {
        QTemporaryDir card;
        const QString root = card.path();
        open(MainViewMovies);
        mScope->take();
        // false here means a new device view was made; the later call on the same root returns
        // true for an existing one.
        QVERIFY(!mStack->insertDeviceMovieView(QStringLiteral("Alpha"), root));
        auto* device = qobject_cast<DeviceMovieView*>(mStack->currentView());
        QVERIFY(device);
        // The device view is named after the card's root path, which is how the forwarders and
        // view() find it.
        QCOMPARE(device->objectName(), root);
        QCOMPARE(device->grid()->deviceMoviesCount(), 0);
        QCOMPARE(mStack->history().currentView(), device);
        // Neither the left pane nor an announcement.
        QCOMPARE(mScope->take(), QStringList{QStringLiteral("selection 3 0 0 0")});

        // The forwarders reach it by its root path.
        mStack->addDeviceMovie(new DeviceMovie(root + QStringLiteral("/A.MP4")), root);
        mStack->addDeviceMovie(new DeviceMovie(root + QStringLiteral("/B.MP4")), root);
        QCOMPARE(device->grid()->deviceMoviesCount(), 2);
        mStack->removeDeviceMovies(root, {root + QStringLiteral("/A.MP4")});
        QCOMPARE(device->grid()->deviceMoviesCount(), 1);
        // Clears the selection so the check after reinsertion shows that reinserting selected the
        // first movie again.
        device->grid()->clearSelection();

        open(MainViewEvents);
        QVERIFY(mStack->insertDeviceMovieView(QStringLiteral("Alpha"), root));
        QCOMPARE(mStack->currentView(), device);
        // selectDeviceMovie() picked the first movie again.
        QCOMPARE(device->grid()->selectionModel()->selectedIndexes().size(), 1);
        // Reinserting reused the view; no second one exists.
        QCOMPARE(mStack->findChildren<DeviceMovieView*>().size(), 1);
    }

    void forwardersIgnoreUnknownCameras()
    {
        QTemporaryDir card;
        open(MainViewMovies);
        mStack->insertDeviceMovieView(QString(), card.path());
        const QString other = card.path() + QStringLiteral("-other");
        QPointer<DeviceMovie> movie = new DeviceMovie(other + QStringLiteral("/A.MP4"));
        // Every forwarder gets a root with no view; none of them may touch the existing view or
        // take the movie.
        mStack->addDeviceMovie(movie, other);
        mStack->updateDeviceMovie(movie, other);
        mStack->hideProgressIndicator(other);
        mStack->removeDeviceMovies(other, {other + QStringLiteral("/A.MP4")});
        // No view took the movie as a child, so deleting it is left to this test; the QPointer
        // guards the access.
        QVERIFY(!movie->parent());
        delete movie;
        QCOMPARE(mStack->findChildren<DeviceMovieView*>().size(), 1);
        auto* device = qobject_cast<DeviceMovieView*>(mStack->view(MainViewDevices, card.path(), false));
        QCOMPARE(device->grid()->deviceMoviesCount(), 0);
    }

    void removedCameraViewNeverComesBack_data()
    {
        QTest::addColumn<bool>("deletedFirst");
        QTest::newRow("at once") << false;
        QTest::newRow("once deleted") << true;
    }

    void removedCameraViewNeverComesBack()
    {
        QFETCH(bool, deletedFirst);
        QTemporaryDir card;
        const QString root = card.path();
        open(MainViewMovies);
        mStack->insertDeviceMovieView(QString(), root);
        // Held by QPointer so the test can see when the removed view is finally deleted.
        QPointer<VMainView> device = mStack->currentView();
        open(MainViewEvents);
        QSignalSpy removing(mStack.get(), &MainStackedWidget::deviceMovieViewRemoving);
        // The slot runs during emission and checks that the view can still be found, so listeners
        // hear of the removal before the view leaves the stack.
        connect(mStack.get(), &MainStackedWidget::deviceMovieViewRemoving, this, [&]() {
            // Told while the view is still there, so the scan stops first.
            QCOMPARE(mStack->view(MainViewDevices, root, false), device.data());
        });
        mStack->removeDeviceMovieView(QStringLiteral("Alpha"), root);
        QCOMPARE(removing.count(), 1);
        QCOMPARE(removing.at(0).at(0).toString(), root);
        // Removing the camera shows Movies and the view can no longer be looked up by its root.
        QCOMPARE(int(mStack->currentViewType()), int(MainViewMovies));
        QVERIFY(!mStack->view(MainViewDevices, root, false));
        // The "once deleted" row waits for the widget to go before walking back, so history must
        // not rely on it still existing.
        if (deletedFirst)
            QTRY_VERIFY(device.isNull());

        // Going back skips the removed view entirely: Events, Movies, then nothing.
        QCOMPARE(int(mStack->openPreviousView()->type()), int(MainViewEvents));
        QCOMPARE(int(mStack->openPreviousView()->type()), int(MainViewMovies));
        QVERIFY(!mStack->openPreviousView());
        QCOMPARE(int(mStack->currentViewType()), int(MainViewMovies));
        // QTRY_VERIFY spins the event loop until the pointer clears, so the deletion may happen
        // after removeDeviceMovieView returns.
        QTRY_VERIFY(device.isNull());
        // Selected again, the camera gets a new, empty view.
        QVERIFY(!mStack->insertDeviceMovieView(QString(), root));
    }

    void removingACameraLeavesTheSettingsPage()
    {
        QTemporaryDir card;
        open(MainViewMovies);
        open(MainViewConfigureCamera);
        // A camera whose view was never made.
        mStack->removeDeviceMovieView(QString(), card.path());
        QCOMPARE(int(mStack->currentViewType()), int(MainViewMovies));
        QCOMPARE(int(mStack->history().currentView()->type()), int(MainViewMovies));
        // Neither the settings page nor the camera's view: nothing.
        open(MainViewEvents);
        mScope->take();
        // With neither that camera's view nor the settings page shown, removal changes nothing and
        // logs nothing.
        mStack->removeDeviceMovieView(QString(), card.path());
        QCOMPARE(int(mStack->currentViewType()), int(MainViewEvents));
        QVERIFY(mScope->take().isEmpty());
    }

    void commandsReachTheCurrentView()
    {
        QList<VObject*> selected;
        // With no view open, the select-all and selection commands reach nothing and the list
        // stays empty.
        mStack->selectedObjects(selected, kObjectType_Movie);
        mStack->selectAll(true);
        QVERIFY(selected.isEmpty());
        auto* movies = qobject_cast<MovieView*>(open(MainViewMovies));
        mStack->selectAll(true);
        mStack->selectedObjects(selected, kObjectType_Movie);
        // After select all, the list holds one object per row of the Movies grid's model.
        QCOMPARE(selected.size(), movies->grid()->model()->rowCount());
        QVERIFY(!selected.isEmpty());
        mStack->selectAll(false);
        // Emptied first so a leftover from the earlier query cannot pass the check below.
        selected.clear();
        mStack->selectedObjects(selected, kObjectType_Movie);
        QVERIFY(selected.isEmpty());
    }
};

MW_TEST_MAIN(TestMainStackedWidget)
#include "tst_mainstackedwidget.moc"
