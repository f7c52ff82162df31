// The main window's commands as a user meets them, over a generated library
// and fake camera volumes: New Event From Flagged Movies and the Trash, Show
// Titles in every grid, Cut and Copy in every view, Restore, Show File,
// Empty Trash and Export Movie, Set Camera Time when a camera goes, and a
// camera's view once its scan has ended.

#include "FakeCameraVolumes.h"
#include "FakeOpener.h"
#include "LibraryGridFixture.h"
#include "WindowCommandsFixture.h"

#include <CameraList.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <DevicesViewDelegate.h>
#include <EventView.h>
#include <EventListView.h>
#include <FakeMassStorageWatcher.h>
#include <ImportTaskModel.h>
#include <ImportTaskView.h>
#include <LeftMenuWidget.h>
#include <MwTestSupport.h>

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QtTest>

using WindowTest::Window;

namespace
{
// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    // The counter has no parent and is installed on the widget at once, so the caller owns it; the
    // idle-view test keeps it on the stack for the whole counting window.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Only paint events count, so one repaint of the watched viewport adds exactly one.
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets every event, paints included, go on to the widget: the counter only
        // observes and never changes what is drawn.
        return false;
    }
};

// Catches the folders the window asks the desktop to open.
class FolderCatcher : public QObject
{
    Q_OBJECT

public:
    // While the catcher exists, each QDesktopServices::openUrl call for a file: URL goes to this
    // object's open slot instead of the desktop. The slot is looked up by name, so it must stay a
    // declared slot.
    FolderCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    // Removing the handler on destruction hands file: URLs back to the real desktop. The Show File
    // test relies on this when it calls the window again outside the catcher's braces.
    ~FolderCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QList<QUrl> urls;

public slots:
    // Each request is kept in arrival order, so a test can check both how many folders were asked
    // for and which ones.
    void open(const QUrl& url) { urls.append(url); }
};

// The grid of the window's current view (movies or events).
VObjectListView* currentGrid(ApplicationWindow* window)
{
    // Only movie and event views carry a grid here. Any other view, such as the player or a
    // camera's view, gives nullptr, and every caller checks for that.
    VMainView* view = window->mainStackedWidget()->currentView();
    if (auto* movies = qobject_cast<MovieView*>(view))
        return movies->grid();
    if (auto* events = qobject_cast<EventView*>(view))
        return events->grid();
    return nullptr;
}

// Selects exactly these objects in the current view's grid; false when one
// is not shown there.
bool selectInCurrentGrid(ApplicationWindow* window, const QList<VObject*>& objects)
{
    VObjectListView* grid = currentGrid(window);
    if (!grid)
        return false;
    VObjectListModel* model = grid->objectModel();
    // Clearing first makes the selection exactly the given objects, not those added to whatever
    // was already selected.
    grid->selectionModel()->clearSelection();
    for (VObject* object : objects) {
        const int row = model->rowOf(object);
        // The check stops at the first object the model does not show. Objects earlier in the list
        // stay selected, so a false result can leave a partial selection.
        if (row < 0)
            return false;
        // Select adds one row at a time to the selection. Naming the same object twice selects its
        // row once.
        grid->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select);
    }
    return true;
}

QList<QUrl> clipboardUrls()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // An empty clipboard may have no mime data at all. It then reads as an empty list, so
    // comparing with QList<QUrl>() means nothing was put there.
    return data ? data->urls() : QList<QUrl>();
}

// Every file below the folder with its size, relative to it, in order.
QStringList cardFiles(const QString& folder)
{
    QStringList files;
    // Hidden files count too, and subfolders are walked, so a change anywhere on the card shows
    // up.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        // Each entry is the relative path, a space and the byte count, for example
        // "DCIM/100MEDIA/CAM0000.MP4 12" for a 12-byte file. A deleted file drops its entry, and a
        // rewrite of another length changes it.
        files << QDir(folder).relativeFilePath(it.filePath()) + QLatin1Char(' ') + QString::number(it.fileInfo().size());
    }
    // Sorting removes any dependence on the order the iterator visits entries, so two snapshots of
    // the same card compare equal.
    files.sort();
    return files;
}

// The trash button of a camera's view.
QToolButton* trashButton(DeviceMovieView* view)
{
    // Found by object name; nullptr when the view has no such child. Callers click the result
    // directly.
    return view->findChild<QToolButton*>(QStringLiteral("myTrashButton"));
}
} // namespace

// One set of fake camera volumes serves every test. It is installed once in initTestCase and
// emptied after each test in cleanup.
class TestWindowLibraryCommands : public QObject
{
    Q_OBJECT

    FakeCameraVolumes mVolumes;

    static void selectCamera(Window& scope, const QString& root)
    {
        // QVERIFY2 here returns only from this helper. The test is still marked failed, but the
        // caller goes on, which is why callers check the view they get back.
        QVERIFY2(FakeCameraVolumes::selectCamera(scope.window, root), "no source-list item for the camera");
    }

private slots:
    void initTestCase()
    {
        // Installing volumes that failed to set up would make every camera test fail for an
        // unrelated reason, so validity is checked first.
        QVERIFY(mVolumes.isValid());
        mVolumes.install();
    }

    void cleanup()
    {
        // Every card a test mounted is removed, and the camera list must then be empty. A camera
        // left over would leak into the next test's counts and selections.
        mVolumes.unmountAll();
        QCOMPARE(CameraList::getCameraList()->count(), 0);
        // Cut and Copy rows compare the whole clipboard, so it must start empty.
        QApplication::clipboard()->clear();
        // The stored showMovieCaptions value is removed so the next test starts without one.
        if (QSettings* user = VAppSettings::userApplicationSettings())
            user->remove(QStringLiteral("PREFERENCES/showMovieCaptions"));
    }

    // --- New Event From Flagged Movies ---

    void eventFromFlaggedLeavesTheTrashAlone()
    {
        GridTest::Library library;
        // M28 is flagged and in the Trash, M01 flagged: each in an event.
        auto* trashedHome = qobject_cast<VEvent*>(library.events.at(0));
        // Event 0 gets M28, which is flagged and already in the Trash; event 1 gets M01. This lets
        // the test check later that neither event loses its movie.
        auto* flaggedHome = qobject_cast<VEvent*>(library.events.at(1));
        trashedHome->addMovie(library.movie(28), false);
        flaggedHome->addMovie(library.movie(1), false);
        Window scope(&library.movies, &library.events);
        QAction* action = scope.window->ui().actionNew_Event_From_Flagged_Movies;
        // Flagged movies exist outside the Trash at first, so the command starts enabled.
        QVERIFY(action->isEnabled());

        // Every flagged movie outside the Trash goes there: nothing to group.
        for (int i : {1, 4, 12, 21})
            library.movies.markObjectDeleted(library.movie(i), false, true);
        // With M01, M04, M12 and M21 trashed too, every flagged movie is in the Trash and the
        // command goes off.
        QVERIFY(!action->isEnabled());
        const int eventsBefore = library.events.objects().size();
        // Calling the handler directly, past the disabled action, shows that the handler itself
        // adds no event and asks nothing.
        scope.window->onEventFromFlaggedTriggered();
        QCOMPARE(library.events.objects().size(), eventsBefore);
        QVERIFY(scope.asked.isEmpty());

        // Restored ones count again.
        library.movies.unDelete(library.movie(4), true);
        // Only M04 and M21 are now flagged outside the Trash, so the new event must hold exactly
        // these two.
        library.movies.unDelete(library.movie(21), true);
        QVERIFY(action->isEnabled());
        action->trigger();
        // The one question asked comes from the triggered command; the earlier direct call added
        // none.
        QCOMPARE(scope.asked.size(), 1);
        QCOMPARE(library.events.objects().size(), eventsBefore + 1);
        VEvent* made = nullptr;
        // The new event is taken to be the one holding movies other than the two prepared homes.
        // If several match, the last one wins.
        for (VObject* object : library.events.objects()) {
            auto* event = qobject_cast<VEvent*>(object);
            if (event != trashedHome && event != flaggedHome && !event->movies().isEmpty())
                made = event;
        }
        QVERIFY(made);
        QStringList uids;
        for (VObject* movie : made->movies())
            uids << movie->uid();
        // Sorting puts "uid-21" before "uid-4", since strings compare by character and '2' comes
        // before '4'.
        uids.sort();
        QCOMPARE(uids, (QStringList{"uid-21", "uid-4"}));
        // The trashed movies keep their events.
        QVERIFY(trashedHome->containsMovie(QStringLiteral("uid-28")));
        QVERIFY(flaggedHome->containsMovie(QStringLiteral("uid-1")));
    }

    // --- Show Titles ---

    void showTitlesReachesEveryGrid()
    {
        GridTest::Library library;
        Window scope(&library.movies, &library.events);
        ApplicationWindow* window = scope.window;
        // The result is -1 when the view has no grid or no rows yet, so QTRY_VERIFY(cellHeight() >
        // 0) waits until the first cell is laid out.
        auto cellHeight = [window]() {
            VObjectListView* grid = currentGrid(window);
            return grid && grid->objectModel()->rowCount() > 0
                       ? grid->visualRect(grid->objectModel()->index(0, 0)).height()
                       : -1;
        };
        // Both grids exist before the toggle.
        window->openMainView(MainViewFlagged, nullptr, nullptr);
        QTRY_VERIFY(cellHeight() > 0);
        window->openMainView(MainViewMovies, nullptr, nullptr);
        QTRY_VERIFY(cellHeight() > 0);
        const int before = cellHeight();

        // Round 0 turns titles on and the height must change. Round 1 turns them off, so its
        // height is allowed to equal the starting one.
        for (int round = 0; round < 2; ++round) {
            window->ui().actionShowTitles->trigger();
            QTRY_VERIFY(cellHeight() != before || round == 1);
            const int movies = cellHeight();
            window->openMainView(MainViewFlagged, nullptr, nullptr);
            // After each toggle, the Flagged grid must show cells as tall as the Movies grid's.
            QTRY_COMPARE(cellHeight(), movies);
            window->openMainView(MainViewMovies, nullptr, nullptr);
        }
        // Two toggles must bring the Movies grid back to its starting cell height.
        QCOMPARE(cellHeight(), before);
    }

    // --- Cut and Copy ---

    void cutCopyInEveryView_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<bool>("works");
        // Each row gives a view and whether Cut and Copy work there. Only the Trash and Events
        // rows expect them to be off and the clipboard to stay empty.
        QTest::newRow("Movies") << int(MainViewMovies) << true;
        QTest::newRow("Flagged") << int(MainViewFlagged) << true;
        QTest::newRow("Last 12 Months") << int(MainViewLast12Months) << true;
        QTest::newRow("Latest Import") << int(MainViewLatestImport) << true;
        QTest::newRow("Last Date") << int(MainViewLastDate) << true;
        QTest::newRow("an event's movies") << int(MainViewEventMovies) << true;
        QTest::newRow("Trash") << int(MainViewTrash) << false;
        QTest::newRow("Events") << int(MainViewEvents) << false;
    }
    void cutCopyInEveryView()
    {
        QFETCH(int, view);
        QFETCH(bool, works);
        GridTest::Library library;
        auto* event = qobject_cast<VEvent*>(library.events.at(0));
        // M02 and M03 go into the event, so its movies view has at least the two rows the test
        // selects.
        event->addMovie(library.movie(2), false);
        event->addMovie(library.movie(3), false);
        Window scope(&library.movies, &library.events);
        ApplicationWindow* window = scope.window;
        // Only the event-movies row needs an event; every other view opens without one.
        window->openMainView(MainViewType_t(view), view == MainViewEventMovies ? event : nullptr, nullptr);
        QCOMPARE(int(window->mainStackedWidget()->currentViewType()), view);
        VObjectListView* grid = currentGrid(window);
        QVERIFY(grid);
        // Rows can arrive after the view opens, so the test waits until two can be chosen.
        QTRY_VERIFY(grid->objectModel()->rowCount() >= 2);
        QList<VObject*> chosen{grid->objectModel()->objectAt(0), grid->objectModel()->objectAt(1)};
        QVERIFY(selectInCurrentGrid(window, chosen));
        QList<QUrl> expected;
        // The expected clipboard holds the local-file URLs of the chosen objects, in selection
        // order.
        for (VObject* object : chosen)
            expected << QUrl::fromLocalFile(object->path());

        QAction* copy = window->ui().actionCopy;
        QAction* cut = window->ui().actionCut;
        QCOMPARE(copy->isEnabled(), works);
        QCOMPARE(cut->isEnabled(), works);
        // Never enabled and silent: what runs puts the movies on the clipboard.
        window->copyMovie();
        QCOMPARE(clipboardUrls(), works ? expected : QList<QUrl>());
        if (!works)
            return;
        // Clearing between the two commands makes sure the URLs read next came from Cut, not from
        // the earlier Copy.
        QApplication::clipboard()->clear();
        window->cutMovies();
        QCOMPARE(clipboardUrls(), expected);
        // Cut puts the movies on the clipboard and also sends each one to the Trash.
        for (VObject* object : chosen)
            QVERIFY(object->isDeleted());
    }

    // --- The commands of the selection shown, after another view ---

    // A movie selected in Movies, then the player (its movie played) or a
    // camera's view (the camera then removed), and back to Movies with the
    // movie still selected: the selection's commands are on again.
    void selectionCommandsAfterAnotherView_data()
    {
        QTest::addColumn<QString>("away");
        QTest::newRow("the player, then back") << "player";
        QTest::newRow("a camera, then removed") << "camera";
    }
    void selectionCommandsAfterAnotherView()
    {
        QFETCH(QString, away);
        GridTest::Library library;
        Window scope(&library.movies, &library.events);
        ApplicationWindow* window = scope.window;
        const Ui_Travlen_MainWindow& ui = window->ui();
        // These are the five commands that depend on the selection shown. Their states are read
        // together as one string.
        const QList<QAction*> commands{ui.actionCut, ui.actionCopy, ui.action_Select_All, ui.actionSelect_None,
                                       ui.actionNew_Event_From_Selection};
        // One character per action in list order. For example, "10111" would mean Copy alone is
        // off.
        auto enabled = [&commands]() {
            QString states;
            for (QAction* action : commands)
                states += action->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
            return states;
        };
        window->openMainView(MainViewMovies, nullptr, nullptr);
        QTRY_VERIFY(currentGrid(window) && currentGrid(window)->objectModel()->rowCount() > 0);
        VObject* movie = currentGrid(window)->objectModel()->objectAt(0);
        QVERIFY(selectInCurrentGrid(window, {movie}));
        QCOMPARE(enabled(), QStringLiteral("11111"));

        QString root;
        if (away == QLatin1String("player")) {
            // Play acts on the selected movie and switches to the player.
            ui.action_Play->trigger();
            QCOMPARE(int(window->mainStackedWidget()->currentViewType()), int(MainViewPlayer));
        } else {
            // A card is mounted and picked in the source list, so the window switches to that
            // camera's view.
            root = mVolumes.mount(QStringLiteral("AWAY"), QStringLiteral("Away"), 1);
            selectCamera(scope, root);
            QVERIFY(qobject_cast<DeviceMovieView*>(window->mainStackedWidget()->currentView()));
        }
        // None of them works there.
        QCOMPARE(enabled(), QStringLiteral("00000"));

        if (away == QLatin1String("player"))
            window->openPreviousView();
        else
            mVolumes.unmount(root);
        // The switch back can happen after the unmount returns, so the view type is polled.
        QTRY_COMPARE(int(window->mainStackedWidget()->currentViewType()), int(MainViewMovies));
        // The movie selected before leaving must still be the whole selection.
        QCOMPARE(scope.selection(), QList<VObject*>{movie});
        QCOMPARE(enabled(), QStringLiteral("11111"));
    }

    // --- Restore, Show File, Empty Trash, Export Movie ---

    void restoreBringsMoviesBack_data()
    {
        QTest::addColumn<QList<int>>("restored");
        // The Trash of the generated library holds M07, M15 and M28, and M28 is flagged.
        QTest::newRow("one") << QList<int>{7};
        QTest::newRow("all, one of them flagged") << QList<int>{7, 15, 28};
    }
    void restoreBringsMoviesBack()
    {
        QFETCH(QList<int>, restored);
        GridTest::Library library;
        Window scope(&library.movies, &library.events);
        ApplicationWindow* window = scope.window;
        window->openMainView(MainViewTrash, nullptr, nullptr);
        QList<VObject*> chosen;
        for (int i : restored)
            chosen << library.movie(i);
        QVERIFY(selectInCurrentGrid(window, chosen));
        // The restore button is looked up by object name in the Trash view shown.
        QPushButton* restore = window->mainStackedWidget()->currentView()->findChild<QPushButton*>(
            QStringLiteral("myRestoreButton"));
        QVERIFY(restore);
        QVERIFY(restore->isEnabled());
        restore->click();

        for (VObject* movie : chosen)
            QVERIFY(!movie->isDeleted());
        // The Trash grid keeps the rest. For example, restoring one leaves 2 rows, and restoring
        // all three leaves 0.
        QTRY_COMPARE(currentGrid(window)->objectModel()->rowCount(), 3 - restored.size());
        window->openMainView(MainViewMovies, nullptr, nullptr);
        for (VObject* movie : chosen)
            QVERIFY(currentGrid(window)->objectModel()->rowOf(movie) >= 0);
        // Four flagged movies are outside the Trash at first. Restoring M28 makes it five.
        QCOMPARE(library.movies.count(QStringLiteral("flagged")), restored.contains(28) ? 5 : 4);
    }

    void showFileOpensTheFolderOfAnExistingFile()
    {
        GridTest::Library library;
        // Only M00 gets a file on disk, so M01 stands for a movie whose file is missing.
        QVERIFY(FakeCameraVolumes::writeBytes(library.movie(0)->path(), "movie"));
        Window scope(&library.movies, &library.events);
        QList<VObject*> present{library.movie(0)};
        {
            // The catcher only lives inside these braces, so the later call reaches the real
            // desktop.
            FolderCatcher folders;
            // Shown through the desktop's file manager when one answers, else
            // by opening the folder.
            QVERIFY(scope.window->handleObjects(present, HandleObjectShowFile, nullptr, QString()));
            QVERIFY(scope.asked.isEmpty());
            // When a file manager answers, no folder is opened through the URL handler, so zero or
            // one URL is accepted.
            QVERIFY(folders.urls.size() <= 1);
            if (!folders.urls.isEmpty())
                QCOMPARE(folders.urls.first(), QUrl::fromLocalFile(library.dir.path()));

            QList<VObject*> missing{library.movie(1)};
            // A missing file makes the call return false and ask one question with the not-found
            // text.
            QVERIFY(!scope.window->handleObjects(missing, HandleObjectShowFile, nullptr, QString()));
            QCOMPARE(scope.asked.size(), 1);
            QCOMPARE(scope.asked.first().text, QStringLiteral("The file was not found."));
            // The missing file opens no folder.
            QVERIFY(folders.urls.size() <= 1);
        }

        // Nothing can show the folder (no file manager on the session bus,
        // no program for folders): the user is told where the file is.
        if (scope.window->handleObjects(present, HandleObjectShowFile, nullptr, QString()))
            QSKIP("a file manager of this desktop showed the file");
        // The second question is the warning about the present file, added after the not-found
        // one.
        QCOMPARE(scope.asked.size(), 2);
        QCOMPARE(scope.asked.last().icon, QMessageBox::Warning);
        // The warning ends with a blank line and then the file's path in native separators, so the
        // user can copy it.
        QVERIFY2(scope.asked.last().text.endsWith(QLatin1String("\n\n")
                                                  + QDir::toNativeSeparators(library.movie(0)->path())),
                 qPrintable(scope.asked.last().text));
    }

    // The folder goes to the desktop's opener, which is not waited for; when
    // it ends with a failure (no program set for folders), the user is told
    // where the file is.
    void showFileTellsAnOpenerThatFails_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::newRow("no program for folders") << 3;
        QTest::newRow("opened") << 0;
    }
    void showFileTellsAnOpenerThatFails()
    {
        QFETCH(int, exitCode);
        // With a session bus, a file manager may answer before the opener runs, and the opener's
        // outcome would not be seen.
        if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
            QSKIP("a session bus: a file manager of this desktop may show the file");
        GridTest::Library library;
        QVERIFY(FakeCameraVolumes::writeBytes(library.movie(0)->path(), "movie"));
        Window scope(&library.movies, &library.events);
        // The warning box, if any, is answered with Ok.
        scope.answer = QMessageBox::Ok;
        FakeOpener opener(exitCode);
        // The spy counts the fake opener's ended signal, which marks when the asynchronous open
        // has finished.
        QSignalSpy ended(opener.handler(), &VDesktopOpener::ended);
        QList<VObject*> present{library.movie(0)};
        QVERIFY(scope.window->handleObjects(present, HandleObjectShowFile, nullptr, QString()));
        // Nothing waits for the opener.
        QVERIFY(scope.asked.isEmpty());
        // The opener is given up to 20 seconds to end.
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 20000);
        // The opener got exactly one argument, the folder of the file.
        QCOMPARE(opener.received(), QStringList{library.dir.path()});
        if (exitCode == 0) {
            QVERIFY(scope.asked.isEmpty());
            return;
        }
        QCOMPARE(scope.asked.size(), 1);
        QCOMPARE(scope.asked.first().icon, QMessageBox::Warning);
        QCOMPARE(scope.asked.first().text, QStringLiteral("No program could be started to open this file. You can copy "
                                                          "its location and open it yourself:\n\n")
                                               + QDir::toNativeSeparators(library.movie(0)->path()));
    }

    void emptyTrashAsksAndRemovesOnlyTheTrash_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }
    void emptyTrashAsksAndRemovesOnlyTheTrash()
    {
        QFETCH(int, answer);
        GridTest::Library library;
        // M06 is outside the Trash and M07, M15 and M28 are in it. All four get files, so the test
        // can see which files are removed.
        for (int i : {6, 7, 15, 28})
            QVERIFY(FakeCameraVolumes::writeBytes(library.movie(i)->path(), "movie"));
        Window scope(&library.movies, &library.events);
        scope.answer = answer;
        ApplicationWindow* window = scope.window;
        // Offered in the Trash only.
        window->onMenuFileAboutToShow();
        QVERIFY(!window->ui().actionEmpty_Trash->isEnabled());
        QTreeWidgetItem* trash = window->menuWidget()->itemByUserData(QStringLiteral("Trash"));
        QVERIFY(trash);
        // The test sets the current item and then calls the selection slot directly, doing what a
        // click in the left menu would.
        static_cast<QTreeWidget*>(window->menuWidget())->setCurrentItem(trash);
        window->onLeftMenuSelectionChanged(trash);
        QCOMPARE(window->mainStackedWidget()->currentViewType(), MainViewTrash);
        // The action's state is refreshed when the File menu is about to show, so the test calls
        // that handler before checking.
        window->onMenuFileAboutToShow();
        QVERIFY(window->ui().actionEmpty_Trash->isEnabled());

        window->ui().actionEmpty_Trash->trigger();
        QCOMPARE(scope.asked.size(), 1);
        // The question names the three movies in the Trash.
        QVERIFY2(scope.asked.first().text.contains(QStringLiteral("delete the 3 movies permanently")),
                 qPrintable(scope.asked.first().text));
        const bool emptied = answer == QMessageBox::Yes;
        // The library has 30 movies; emptying removes the three trashed ones, leaving 27.
        QCOMPARE(library.movies.objects().size(), emptied ? 27 : 30);
        QCOMPARE(library.movies.count(QStringLiteral("deleted")), emptied ? 0 : 3);
        for (int i : {7, 15, 28})
            QCOMPARE(QFile::exists(library.dir.filePath(QStringLiteral("M%1.mp4").arg(i, 2, 10, QLatin1Char('0')))),
                     !emptied);
        // The movie outside the Trash keeps its file either way.
        QVERIFY(QFile::exists(library.movie(6)->path()));
        window->onMenuFileAboutToShow();
        // Emptied, the Trash has nothing left and the action goes off. Answered No, it stays on.
        QCOMPARE(window->ui().actionEmpty_Trash->isEnabled(), !emptied);
    }

    void exportMovieCopiesTheChosenMovie()
    {
        GridTest::Library library;
        // The source is 12000 bytes, 12 bytes repeated 1000 times. That is large enough for a copy
        // that stops early to show up in the final comparison.
        const QByteArray bytes = QByteArray("movie bytes ").repeated(1000);
        QVERIFY(FakeCameraVolumes::writeBytes(library.movie(3)->path(), bytes));
        Window scope(&library.movies, &library.events);
        ApplicationWindow* window = scope.window;
        QTemporaryDir out;
        QList<VModalResponder::FileRequest> requests;
        QString answerPath;
        // Every file dialog is recorded and answered at once. An empty answerPath answers with no
        // file, which stands for Cancel.
        VModalResponder::setFileResponder([&](const VModalResponder::FileRequest& request) {
            requests << request;
            return answerPath.isEmpty() ? QStringList() : QStringList{answerPath};
        });

        // One movie at a time.
        scope.selectMovies({library.movie(3), library.movie(4)});
        // Export needs exactly one selected movie; two disable it.
        QVERIFY(!window->ui().actionExportMovie->isEnabled());
        scope.selectMovies({library.movie(3)});
        QVERIFY(window->ui().actionExportMovie->isEnabled());

        // Cancelled: nothing queued.
        window->ui().actionExportMovie->trigger();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().kind, VModalResponder::SaveFile);
        // The save dialog suggests a path ending with the movie's own file name.
        QVERIFY2(requests.first().directory.endsWith(QStringLiteral("/M03.mp4")),
                 qPrintable(requests.first().directory));
        QCOMPARE(requests.first().filter, QStringLiteral("Movies (*.mp4)"));
        // A cancelled dialog queues no task.
        QCOMPARE(window->importTaskView()->model()->tasks().size(), 0);

        answerPath = out.filePath(QStringLiteral("exported.mp4"));
        window->ui().actionExportMovie->trigger();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(window->importTaskView()->model()->tasks().size(), 1);
        // The export runs as an import task, so the test waits up to 30 seconds for importing to
        // end before reading the copy.
        QTRY_VERIFY_WITH_TIMEOUT(!window->isImporting(), 30000);
        QFile exported(answerPath);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QCOMPARE(exported.readAll(), bytes);
        // The library's file stays.
        QVERIFY(QFile::exists(library.movie(3)->path()));
        // Export copies: the library keeps the source file and the movie stays out of the Trash.
        QVERIFY(!library.movie(3)->isDeleted());
    }

    // --- cameras ---

    void setCameraTimeLeavesWithItsCamera()
    {
        VMovieList movies;
        VEventList events;
        // An empty library: only the cameras matter here.
        Window scope(&movies, &events);
        const QString alpha = mVolumes.mount(QStringLiteral("ALPHA"), QStringLiteral("Alpha"));
        const QString beta = mVolumes.mount(QStringLiteral("BETA"), QStringLiteral("Beta"));
        QCOMPARE(CameraList::getCameraList()->count(), 2);
        QAction* setTime = scope.window->ui().actionSetCameraTime;
        // No camera is picked yet, so the command is off.
        QVERIFY(!setTime->isEnabled());
        selectCamera(scope, alpha);
        QVERIFY(setTime->isEnabled());
        QCOMPARE(scope.window->currentCameraPath(), alpha);

        mVolumes.unmount(alpha);
        QCOMPARE(CameraList::getCameraList()->count(), 1);
        // Removing the picked camera must move the window's current camera off its path.
        QVERIFY(scope.window->currentCameraPath() != alpha);
        // Disabled, or acting on the camera still there.
        QVERIFY(!setTime->isEnabled() || scope.window->currentCameraPath() == beta);
        // The Tools menu refreshes its state on show, so the same rule is checked again after that
        // refresh.
        scope.window->onMenuToolsAboutToShow();
        QVERIFY(!setTime->isEnabled() || scope.window->currentCameraPath() == beta);
        // Called directly, it may only ask something when the action is on. Any question therefore
        // acted on Beta.
        scope.window->setCameraTime();
        QCOMPARE(scope.asked.isEmpty(), !setTime->isEnabled());

        // The other camera, picked, can be set.
        selectCamera(scope, beta);
        QVERIFY(setTime->isEnabled());
        mVolumes.unmount(beta);
        // With the last picked camera gone, the command goes off and no camera path remains.
        QVERIFY(!setTime->isEnabled());
        QVERIFY(scope.window->currentCameraPath().isEmpty());
    }

    // The camera's view, scanned, with all its movies selected.
    static QPointer<DeviceMovieView> scannedCameraView(Window& scope, const QString& root, int movies)
    {
        selectCamera(scope, root);
        // QPointer turns null if the view is destroyed during the wait, which happens when its
        // camera leaves.
        QPointer<DeviceMovieView> view =
            qobject_cast<DeviceMovieView*>(scope.window->mainStackedWidget()->currentView());
        if (!view)
            return view;
        // A scan counts as finished once the busy animation is hidden. The helper gives a null
        // pointer on timeout or when the count found is not the expected one.
        if (!QTest::qWaitFor([&] { return view && !view->grid()->animationVisible(); }, 30000)
            || view->grid()->deviceMoviesCount() != movies)
            return QPointer<DeviceMovieView>();
        // Every movie is selected, so the trash button acts on all of them.
        view->selectAll(true);
        return view;
    }

    // The camera is unplugged while the question to delete its movies is
    // open; the answer comes after the camera (and its view) went. With the
    // card put back meanwhile, its movies are the ones the question was
    // about: still nothing is deleted.
    void cameraGoneUnderTheDeleteQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cardBack");
        // The rows cover Yes and No with the card gone, and Yes with the card back at the same
        // place before the answer.
        QTest::newRow("yes") << int(QMessageBox::Yes) << false;
        QTest::newRow("no") << int(QMessageBox::No) << false;
        QTest::newRow("yes, the card back meanwhile") << int(QMessageBox::Yes) << true;
    }

    void cameraGoneUnderTheDeleteQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, cardBack);
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events);
        const QString root = mVolumes.mount(QStringLiteral("GONE"), QStringLiteral("Gone"), 2);
        QPointer<DeviceMovieView> view = scannedCameraView(scope, root, 2);
        QVERIFY(view);
        // The snapshot taken before the question is what the card must still hold after the
        // answer.
        const QStringList before = cardFiles(root);
        QString aside;
        bool goneWhileAsked = false;
        // The hook runs while the box is open and returns the answer. The unplug moves the card's
        // files to another folder, and that folder's path is kept in aside.
        scope.respond = [&](const VModalResponder::Request& request) {
            if (request.title == QLatin1String("Delete Files")) {
                aside = mVolumes.unplug(root);
                // The box's own loop runs on while the camera goes.
                goneWhileAsked = QTest::qWaitFor([&] { return view.isNull(); }, 10000);
                if (cardBack)
                    mVolumes.plugBack(aside, root);
            }
            return answer;
        };
        trashButton(view)->click();
        QVERIFY(goneWhileAsked);
        QCOMPARE(scope.asked.size(), 1);
        // The card is read where it now is: at root when put back, in aside otherwise. All three
        // rows expect it unchanged.
        QCOMPARE(cardFiles(cardBack ? root : aside), before);
        // The program runs on, in the Movies view.
        QCOMPARE(int(scope.window->mainStackedWidget()->currentViewType()), int(MainViewMovies));
        if (cardBack) {
            // The card put back gets a fresh view that scans the same two movies. It is not the
            // old, destroyed one.
            QPointer<DeviceMovieView> again = scannedCameraView(scope, root, 2);
            QVERIFY(again);
            QVERIFY(again != view);
        }
    }

    // The camera is unplugged while the message after a deletion is open
    // (one movie was deleted, the other was replaced on the card since the
    // scan): the program runs on, and what stayed on the card stays whole.
    void cameraGoneUnderTheDeletionMessage()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events);
        const QString root = mVolumes.mount(QStringLiteral("AFTER"), QStringLiteral("After"), 2);
        QPointer<DeviceMovieView> view = scannedCameraView(scope, root, 2);
        QVERIFY(view);
        // CAM0001 is rewritten after the scan, so it no longer matches the movie the scan saw.
        const QString replaced = root + QStringLiteral("/DCIM/100MEDIA/CAM0001.MP4");
        QVERIFY(FakeCameraVolumes::writeBytes(replaced, "another recording"));
        QString aside;
        bool goneWhileTold = false;
        // Every question is answered Yes. The card is unplugged only while the message shown after
        // the deletion is open.
        scope.respond = [&](const VModalResponder::Request& request) {
            if (request.title == QLatin1String("Other movies on the camera")) {
                aside = mVolumes.unplug(root);
                goneWhileTold = QTest::qWaitFor([&] { return view.isNull(); }, 10000);
            }
            return int(QMessageBox::Yes);
        };
        trashButton(view)->click();
        QVERIFY(goneWhileTold);
        // Two boxes are shown: the delete question and the message about the other movies.
        QCOMPARE(scope.asked.size(), 2);
        // CAM0000 matched the scan and was deleted.
        QVERIFY(!QFile::exists(aside + QStringLiteral("/DCIM/100MEDIA/CAM0000.MP4")));
        QFile left(aside + QStringLiteral("/DCIM/100MEDIA/CAM0001.MP4"));
        // CAM0001 and its THM file stay, with the new recording's bytes intact.
        QVERIFY(left.open(QIODevice::ReadOnly));
        QCOMPARE(left.readAll(), QByteArray("another recording"));
        QVERIFY(QFile::exists(aside + QStringLiteral("/DCIM/100MEDIA/CAM0001.THM")));
        QCOMPARE(int(scope.window->mainStackedWidget()->currentViewType()), int(MainViewMovies));
        // The unplugged card leaves no camera in the list.
        QCOMPARE(CameraList::getCameraList()->count(), 0);
    }

    void cameraViewIsIdleOnceScanned()
    {
        VMovieList movies;
        VEventList events;
        Window scope(&movies, &events);
        const QString root = mVolumes.mount(QStringLiteral("CARD"), QStringLiteral("Card"), 4);
        selectCamera(scope, root);
        auto* view = qobject_cast<DeviceMovieView*>(scope.window->mainStackedWidget()->currentView());
        QVERIFY(view);
        DeviceMovieListView* grid = view->grid();
        // Right after the camera is picked, the scan's animation is running.
        QVERIFY(grid->animationRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!grid->animationVisible(), 30000);
        QTRY_COMPARE(grid->deviceMoviesCount(), 4);
        QVERIFY(!grid->animationRunning());

        auto* delegate = qobject_cast<DevicesViewDelegate*>(grid->itemDelegate());
        QVERIFY(delegate);
        // Once the scan has settled, the delegate holds one cached picture for each of the four
        // movies.
        QTRY_COMPARE(delegate->cachedPictureCount(), 4);
        // Nothing moves in an idle view: a few paints at most while the
        // last reports arrive, none for an animation.
        PaintCounter paints(grid->viewport());
        QTest::qWait(1000);
        QVERIFY2(paints.count <= 3, qPrintable(QString::number(paints.count)));
        // Painting again scales nothing again.
        grid->viewport()->repaint();
        QCOMPARE(delegate->cachedPictureCount(), 4);
    }
};

// The moc output included below is needed because FolderCatcher and the test class declare
// Q_OBJECT in this source file.
MW_TEST_MAIN(TestWindowLibraryCommands)
#include "tst_windowlibrarycommands.moc"
