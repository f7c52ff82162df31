// The concrete main window: its shell, start-up chain, title, state reports,
// library commands and queue, against the grid fixture's library.

#include "ApplicationWindowFixture.h"
#include "CountingUpdater.h"

#include <ApplicationWindow.h>
#include <ImportTaskView.h>
#include <LeftMenuWidget.h>
#include <LibraryLists.h>
#include <EventInformationDialog.h>
#include <GPSEditorDialog.h>
#include <MovieInformationDialog.h>
#include <Camera.h>
#include <CameraList.h>
#include <DeviceMovie.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <DevicesModel.h>
#include <ImportTaskModel.h>
#include <Task.h>
#include <MainStackedWidget.h>
#include <MwTestSupport.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VUpdaterList.h>
#include <VUser.h>

#include <QClipboard>
#include <QMessageBox>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace
{
// The first call makes the counting updater and adds it to the program's updater list, and every
// later call returns that same one. It is kept for the whole run and keeps counting across tests,
// so each test compares its starts with the count read at the test's start.
CountingUpdater* countingUpdater()
{
    static CountingUpdater* updater = [] {
        auto* made = new CountingUpdater;
        VUpdaterList::getUpdaterList()->addUpdater(made, nullptr);
        return made;
    }();
    return updater;
}

} // namespace

class TestApplicationWindow : public QObject
{
    Q_OBJECT

private slots:
    // Adds the updater before any test makes a window.
    void initTestCase() { countingUpdater(); }

    // The shell's named children are the widgets the window's accessors return, and the window
    // starts visible on the Movies view.
    void shellShowsSourceListAndMovies()
    {
        WindowScope scope;
        ApplicationWindow* window = scope.window;
        QCOMPARE(window->findChild<LeftMenuWidget*>(QStringLiteral("mMenuWidget")), window->menuWidget());
        QCOMPARE(window->findChild<MainStackedWidget*>(QStringLiteral("myMainStackedWidget")),
                 window->mainStackedWidget());
        QVERIFY(window->isVisible());
        QCOMPARE(window->mainStackedWidget()->currentViewType(), MainViewMovies);
        QVERIFY(window->minimumWidth() >= 996 && window->minimumHeight() >= 680);
        // No information pane unless switched on.
        QVERIFY(!window->infoPaneWidget());
        // The import queue view exists from the start but has no parent widget.
        QVERIFY(window->importTaskView() && window->importTaskView()->parent() == nullptr);

        // Picking Events in the source list opens the events view.
        QTreeWidgetItem* events = window->menuWidget()->itemByUserData(QStringLiteral("Events"));
        QVERIFY(events);
        // The source list's selection handler switches the stack, and the Events view leaves no
        // current camera path.
        window->onLeftMenuSelectionChanged(events);
        QCOMPARE(window->mainStackedWidget()->currentViewType(), MainViewEvents);
        QVERIFY(window->currentCameraPath().isEmpty());
    }

    // The left pane's maximum width is 221 while visible and 0 while hidden. The actual widths
    // follow through layout, so the QTRY macros wait for them.
    void leftPaneCollapsesAndReturns()
    {
        WindowScope scope;
        QFrame* left = scope.window->leftFrame();
        QWidget* views = scope.window->mainStackedWidget();
        scope.window->resize(1024, 700);
        scope.window->show();
        QVERIFY(QTest::qWaitForWindowExposed(scope.window));
        // The width is checked only after the window is exposed, because an unshown window has no
        // final layout.
        QCOMPARE(left->maximumWidth(), 221);
        QTRY_COMPARE(left->width(), 221);
        // The views' width is read while the pane is open, so that hiding and showing the pane can
        // be compared with it.
        const int viewsWidth = views->width();
        scope.window->setSplitterLeftPaneVisible(false);
        QCOMPARE(left->maximumWidth(), 0);
        QTRY_COMPARE(left->width(), 0);
        // The views take the freed width.
        QTRY_VERIFY2(views->width() >= viewsWidth + 221,
                     qPrintable(QStringLiteral("%1 -> %2").arg(viewsWidth).arg(views->width())));
        scope.window->setSplitterLeftPaneVisible(true);
        QCOMPARE(left->maximumWidth(), 221);
        QTRY_COMPARE(left->width(), 221);
        // Once the pane is back, the views return to exactly their first width.
        QTRY_COMPARE(views->width(), viewsWidth);
    }

    // The host comes from the TravlenHostname setting and the email follows it in parentheses.
    // With no settings file, the built-in title stands alone even when signed in. A file without
    // the host key still gives " - " followed by an empty host.
    void windowTitle_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("title");
        QTest::newRow("built-in") << QStringList() << QString() << "Travlen Mirrowscape";
        QTest::newRow("built-in, signed in") << QStringList() << "a@b.example" << "Travlen Mirrowscape";
        QTest::newRow("other host") << QStringList{"TravlenHostname=test.example"} << QString()
                                    << "Travlen Mirrowscape - test.example";
        QTest::newRow("other host, signed in") << QStringList{"TravlenHostname=test.example"} << "a@b.example"
                                               << "Travlen Mirrowscape - test.example (a@b.example)";
        QTest::newRow("no host in the file") << QStringList{"Something=1"} << "a@b.example"
                                             << "Travlen Mirrowscape -  (a@b.example)";
    }
    void windowTitle()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, email);
        QFETCH(QString, title);
        WindowScope scope(settings);
        // Only rows with an email sign the user in before the title is computed.
        if (!email.isEmpty())
            scope.user.setCredentials(QStringLiteral("u1"), QStringLiteral("user"), email, QStringLiteral("pw"),
                                      QString());
        scope.window->setAppWindowTitle();
        QCOMPARE(scope.window->windowTitle(), title);
        // A second computation stacks nothing.
        scope.window->setAppWindowTitle();
        QCOMPARE(scope.window->windowTitle(), title);
    }

    // showTestMenu sets the test menu's visibility, which is hidden by default.
    // HideSharingFunctionality=1 hides the three sharing actions, which are otherwise shown.
    void menuSwitches_data()
    {
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<bool>("testMenu");
        QTest::addColumn<bool>("sharing");
        QTest::newRow("built-in") << QStringList() << false << true;
        QTest::newRow("test menu on") << QStringList{"showTestMenu=true"} << true << true;
        QTest::newRow("test menu off") << QStringList{"showTestMenu=false"} << false << true;
        QTest::newRow("sharing hidden") << QStringList{"HideSharingFunctionality=1"} << false << false;
    }
    void menuSwitches()
    {
        QFETCH(QStringList, settings);
        QFETCH(bool, testMenu);
        QFETCH(bool, sharing);
        WindowScope scope(settings);
        Ui_Travlen_MainWindow& ui = scope.window->ui();
        QCOMPARE(ui.menuTest->menuAction()->isVisible(), testMenu);
        QCOMPARE(ui.actionShareToYouTube->isVisible(), sharing);
        QCOMPARE(ui.actionShowUploadWnd->isVisible(), sharing);
        QCOMPARE(ui.actionLogoutFromYouTube->isVisible(), sharing);
        // These three actions stay hidden in every row, whatever the settings.
        QVERIFY(!ui.actionSendSupportInfo->isVisible());
        QVERIFY(!ui.actionDeleteGPS->isVisible());
        QVERIFY(!ui.actionListMovieTracks->isVisible());
    }

    // The choice saved from the preferences holds when the window starts again,
    // whatever the shared settings say; without one the shared settings rule.
    void testMenuAtStartFollowsTheUserChoice_data()
    {
        // An invalid QVariant in userChoice means the user has saved no choice, so nothing is
        // written before the window starts.
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QVariant>("userChoice");
        QTest::addColumn<bool>("testMenu");
        QTest::newRow("chosen, not in the shared settings") << QStringList() << QVariant(true) << true;
        QTest::newRow("chosen, shared settings off") << QStringList{"showTestMenu=false"} << QVariant(true) << true;
        QTest::newRow("unchecked, shared settings on") << QStringList{"showTestMenu=true"} << QVariant(false)
                                                       << false;
        QTest::newRow("no choice, shared settings on") << QStringList{"showTestMenu=true"} << QVariant() << true;
    }
    void testMenuAtStartFollowsTheUserChoice()
    {
        QFETCH(QStringList, settings);
        QFETCH(QVariant, userChoice);
        QFETCH(bool, testMenu);
        // The user value is written before the first window is made, as a choice saved in an
        // earlier session would be.
        if (userChoice.isValid())
            VAppSettings::setUserValue(QStringLiteral("showTestMenu"), userChoice);
        {
            WindowScope scope(settings);
            QCOMPARE(scope.window->ui().menuTest->menuAction()->isVisible(), testMenu);
        }
        // A second start reads the same choice.
        {
            WindowScope scope(settings);
            QCOMPARE(scope.window->ui().menuTest->menuAction()->isVisible(), testMenu);
        }
        // The saved choice is removed so that later rows and tests start without one. This happens
        // only when user settings exist.
        if (QSettings* user = VAppSettings::userApplicationSettings())
            user->remove(QStringLiteral("showTestMenu"));
    }

    void updatersStartOnce()
    {
        WindowScope scope;
        CountingUpdater* updater = countingUpdater();
        const int before = updater->starts;
        // The window's start-up starts the updater exactly once. The start is asynchronous, so the
        // test waits for it and then for the list to stop running.
        QTRY_COMPARE(updater->starts, before + 1);
        QTRY_VERIFY(!VUpdaterList::getUpdaterList()->isRunning());
        // Later authorizations start nothing.
        emit scope.window->startupAuthorizationComplete();
        QSignalSpy completed(scope.window, &ApplicationWindow::startupAuthorizationComplete);
        scope.window->onStartupAuthorization();
        QCOMPARE(completed.count(), 1);
        // Lets any queued reaction to the two completions run before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(updater->starts, before + 1);
    }

    void quitInTheFirstTurnStartsTheUpdatersOnce()
    {
        WindowScope scope;
        CountingUpdater* updater = countingUpdater();
        const int before = updater->starts;
        QSignalSpy completed(scope.window, &ApplicationWindow::startupAuthorizationComplete);
        // Before any timer of the start-up steps has run.
        QVERIFY(scope.window->quitApplication());
        QCOMPARE(updater->starts, before + 1);
        // The steps' own timers still come and start nothing more.
        QTRY_COMPARE(completed.count(), 2);
        QCOMPARE(updater->starts, before + 1);
    }

    void minimisingAndRestoringAreReported()
    {
        WindowScope scope;
        QList<int> changes;
        connect(scope.window, &VApplicationWindow::stateChanged, this,
                [&changes](MainWindowStateChange_t change) { changes << int(change); });
        // Maximising and returning report nothing. Minimising and restoring report the values 2
        // and then 3.
        scope.window->setWindowState(Qt::WindowMaximized);
        scope.window->setWindowState(Qt::WindowNoState);
        QCOMPARE(changes, QList<int>());
        scope.window->setWindowState(Qt::WindowMinimized);
        scope.window->setWindowState(Qt::WindowNoState);
        QCOMPARE(changes, (QList<int>{2, 3}));
    }

    void trashingRefusesMoviesInTheUploadQueue()
    {
        WindowScope scope;
        QList<VObject*> five;
        for (int i = 0; i < 5; ++i)
            five << scope.library.movie(i);
        // The user gets credentials for the YouTube service, and movie 3 is then queued for that
        // service.
        scope.user.setCredentials(QString(), QString(), QStringLiteral("a@b.example"), QStringLiteral("pw"),
                                  QStringLiteral("YouTube"));
        // Queued behind the running upload, the movie stays pending.
        QVERIFY(scope.upload.addMovie(scope.library.movie(3), scope.library.movie(3)->path(), "YouTube", true));
        // A single queued movie makes the trash command refuse all five: one box is shown and no
        // movie is marked deleted.
        QVERIFY(!scope.window->handleObjects(five, HandleObjectTrash, nullptr, QString()));
        QCOMPARE(scope.asked.size(), 1);
        QVERIFY(scope.asked.first().startsWith("One or more movies are in the upload queue and cannot be trashed.  "));
        for (VObject* movie : five)
            QVERIFY(!movie->isDeleted());

        // Without it in the queue all five go to the trash.
        five.removeAt(3);
        QVERIFY(scope.window->handleObjects(five, HandleObjectTrash, nullptr, QString()));
        for (VObject* movie : five)
            QVERIFY(movie->isDeleted());
    }

    void getInfoOpensOneEditorOverAll()
    {
        WindowScope scope;
        int movieEditors = 0;
        int heldMovies = 0;
        QString shownEvent;
        // Counts the movie editors opened and records how many movies the last one holds. It notes
        // the name of the event the event dialog shows, and accepts every dialog.
        VModalResponder::setResponder([&](const VModalResponder::Request& request) {
            if (auto* movies = qobject_cast<MovieInformationDialog*>(request.dialog)) {
                ++movieEditors;
                heldMovies = movies->movies().size();
            } else if (auto* events = qobject_cast<EventInformationDialog*>(request.dialog)) {
                shownEvent = events->shownEvent() ? qobject_cast<VEvent*>(events->shownEvent())->name() : QString();
            }
            return int(QDialog::Accepted);
        });
        QList<VObject*> movies{scope.library.movie(2), scope.library.movie(5), scope.library.movie(9)};
        // Three movies give one editor that holds all three, not one editor per movie.
        QVERIFY(scope.window->handleObjects(movies, HandleObjectInfo, nullptr, QString()));
        QCOMPARE(movieEditors, 1);
        QCOMPARE(heldMovies, 3);
        // Two events, given with the second one first. The event dialog is expected to show E1.
        QList<VObject*> events{scope.library.events.at(1), scope.library.events.at(0)};
        QVERIFY(scope.window->handleObjects(events, HandleObjectInfo, nullptr, QString()));
        QCOMPARE(shownEvent, QStringLiteral("E1"));
    }

    void gpsEditorIsMadeOnceAndKept()
    {
        WindowScope scope;
        // When the second argument is false, subView makes nothing, so before any showing there is
        // no GPS editor.
        QVERIFY(!scope.window->subView(SubViewGpsEditor, false, QString(), nullptr));
        VSubView* editor = scope.window->showSubView(SubViewGpsEditor, true, scope.library.movie(0), nullptr);
        QVERIFY(dynamic_cast<GPSEditorDialog*>(editor));
        QVERIFY(editor->widget()->isVisible());
        // Asking with true gives back the editor that showSubView made, not a new one.
        QCOMPARE(scope.window->subView(SubViewGpsEditor, true, QString(), nullptr), editor);
        // Kinds that register themselves (the player page, the information
        // pane) are never made here.
        QVERIFY(!scope.window->subView(SubViewPlayerPage, true, QString(), nullptr));
        QVERIFY(!scope.window->subView(SubViewInformationPane, true, QString(), nullptr));
        // Showing with false leaves the window without the GPS editor.
        scope.window->showSubView(SubViewGpsEditor, false, nullptr, nullptr);
        QVERIFY(!scope.window->haveSubView(SubViewGpsEditor));
    }

    // With two events, the second is named as merged into the first. With more than two, the text
    // says "All movies". Names are HTML-escaped inside the bold tags.
    void mergeQuestion_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("question");
        QTest::newRow("two") << QStringList{"Alps", "Coast"}
                             << "All movies in <b>Coast</b> will be merged into <b>Alps</b>.";
        QTest::newRow("four") << QStringList{"Alps", "Coast", "Lake", "Town"}
                              << "All movies will be merged into <b>Alps</b>.";
        QTest::newRow("markup in a name") << QStringList{"<b>x</b>", "Coast"}
                                          << "All movies in <b>Coast</b> will be merged into <b>&lt;b&gt;x&lt;/b&gt;</b>.";
    }
    void mergeQuestion()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, question);
        WindowScope scope;
        QList<VObject*> events;
        for (const QString& name : names) {
            auto* event = new VEvent;
            event->setUid(QStringLiteral("merge-") + name);
            event->setName(name);
            scope.library.events.append(event, false);
            events << event;
        }
        // The answer No makes the merge return false after asking once.
        scope.answer = QMessageBox::No;
        QVERIFY(!scope.window->handleObjects(events, HandleObjectMerge, nullptr, QString()));
        QCOMPARE(scope.asked.size(), 1);
        // Every question starts with the same fixed line, then the row's sentence.
        QCOMPARE(scope.asked.first(), "Do you want to merge these events?<br><br>" + question);
    }

    void mergeNamesAnUnnamedEventByItsCreationTime()
    {
        WindowScope scope;
        auto* unnamed = new VEvent;
        unnamed->setUid(QStringLiteral("unnamed"));
        const QDateTime created(QDate(2024, 3, 5), QTime(14, 30, 0));
        // An unnamed event gets its creation time stamp, whose Qt::TextDate form stands in the
        // question where a name would.
        unnamed->setTimeStamp(created, kTimestampField_Created);
        scope.library.events.append(unnamed, false);
        QList<VObject*> events{unnamed, scope.library.events.at(0)};
        scope.answer = QMessageBox::No;
        scope.window->handleObjects(events, HandleObjectMerge, nullptr, QString());
        QCOMPARE(scope.asked.size(), 1);
        QVERIFY2(scope.asked.first().contains("<b>" + created.toString(Qt::TextDate) + "</b>."),
                 qPrintable(scope.asked.first()));
    }

    void newEventAsksOnlyForMoviesInAnEvent()
    {
        WindowScope scope;
        QList<VObject*> free{scope.library.movie(0), scope.library.movie(1)};
        const int before = scope.library.events.objects().size();
        // Movies that are in no event get a new event at once, without a question.
        QVERIFY(scope.window->handleObjects(free, HandleObjectNewEvent, nullptr, QString()));
        QVERIFY(scope.asked.isEmpty());
        QCOMPARE(scope.library.events.objects().size(), before + 1);

        // Now in that event: asked, and No creates nothing.
        scope.answer = QMessageBox::No;
        // The same movies are now in the new event, so the window asks. The answer No returns
        // false and adds no event.
        QVERIFY(!scope.window->handleObjects(free, HandleObjectNewEvent, nullptr, QString()));
        QCOMPARE(scope.asked.size(), 1);
        QVERIFY(scope.asked.first().startsWith("<b>Create a New Event?</b>"));
        QCOMPARE(scope.library.events.objects().size(), before + 1);
    }

    // Paste is enabled only for a movie file while the Movies view is current. "clip.MP4" shows
    // that upper-case extensions count.
    void pasteFollowsViewAndClipboard_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("movie in Movies") << "clip.MP4" << "Movies" << true;
        QTest::newRow("movie in Events") << "clip.mp4" << "Events" << false;
        QTest::newRow("text in Movies") << "notes.txt" << "Movies" << false;
    }
    void pasteFollowsViewAndClipboard()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, view);
        QFETCH(bool, enabled);
        WindowScope scope;
        QTemporaryDir dir;
        QFile file(dir.filePath(fileName));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The view is picked from its widget name, as the row gives it.
        scope.window->openMainView(VMainView::typeFromWidgetName(view), nullptr, nullptr);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(file.fileName())});
        // The clipboard takes ownership of the mime data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(data);
        scope.window->updatePasteMenuItem();
        QCOMPARE(scope.window->ui().actionPaste->isEnabled(), enabled);
        // Clears the clipboard so later tests don't see the file.
        QApplication::clipboard()->clear();
    }

    void queueRunsOneTaskAtATime()
    {
        WindowScope scope;
        ImportTaskView* queue = scope.window->importTaskView();
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("a.mp4")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // No library is open: the export and both imports fail quickly, each
        // still completing.
        scope.window->exportMovies({scope.library.movie(0)}, dir.filePath(QStringLiteral("out.mp4")), QString());
        // One export and two imports of the same file are queued.
        scope.window->importMovies({file.fileName()}, false);
        scope.window->importMovies({file.fileName()}, false);
        const QList<Task*> tasks = queue->model()->tasks();
        // All three calls add a task to the queue view's model, and the view is then shown.
        QCOMPARE(tasks.size(), 3);
        QVERIFY(queue->isVisible());
        QVERIFY(scope.window->isImporting());
        // The imports wait for the export, even once its thread has ended
        // and only its completion is left.
        QVERIFY(tasks.at(0)->wait(30000));
        QVERIFY(!tasks.at(1)->isRunning() && !tasks.at(1)->isFinished());

        // A completion from outside the queue records nothing.
        scope.window->importCompleted(QStringList(), false, QStringList(), true);
        // The finished count stays 0 and the window still reports importing.
        QCOMPARE(queue->model()->finishedTaskCount(), 0);
        QVERIFY(scope.window->isImporting());

        // Quitting meanwhile is refused with the message.
        QVERIFY(!scope.window->quitApplication());
        QCOMPARE(scope.asked.size(), 1);
        // The refusal is the one recorded box, and it starts with the import message.
        QVERIFY(scope.asked.first().startsWith("<b>Movies are being imported to the Travlen library.</b>"));

        // All three tasks finish within 30 seconds, and only then does the window stop reporting
        // importing.
        QTRY_COMPARE_WITH_TIMEOUT(queue->model()->finishedTaskCount(), 3, 30000);
        QTRY_VERIFY(!scope.window->isImporting());
        for (Task* task : tasks)
            QVERIFY(task->isFinished());
        // The export's failed row stays in sight, though the imports after
        // it recorded none.
        QVERIFY(tasks.at(0)->hasFailures());
        QVERIFY(!tasks.at(1)->hasFailures() && !tasks.at(2)->hasFailures());
        QVERIFY(queue->isVisible());
    }

    void deletedOriginalsLeaveTheirCameraView()
    {
        WindowScope scope;
        // Mount paths of more than three components; the first camera's
        // root is a prefix of the second's, but no folder of it.
        const QString near = QStringLiteral("/run/media/user/CA");
        const QString root = QStringLiteral("/run/media/user/CAM");
        // The test puts both cameras straight into the camera list's member. Unlist is declared
        // after the unique_ptrs, so it is destroyed first and empties the list before the cameras
        // are deleted.
        QList<Camera*>& cameras = CameraList::getCameraList()->mCameras;
        QString nearRoot = near, nearVolume = QStringLiteral("CA");
        QString camRoot = root, camVolume = QStringLiteral("CAM");
        std::unique_ptr<Camera> nearCamera(new Camera(nearRoot, nearVolume));
        std::unique_ptr<Camera> camera(new Camera(camRoot, camVolume));
        cameras << nearCamera.get() << camera.get();
        struct Unlist
        {
            QList<Camera*>& list;
            ~Unlist() { list.clear(); }
        } unlist{cameras};

        MainStackedWidget* stack = scope.window->mainStackedWidget();
        // Only the second camera's root gets a device view; the first camera has none.
        stack->insertDeviceMovieView(QStringLiteral("CAM"), root);
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths << root + QStringLiteral("/DCIM/100MEDIA/M%1.MOV").arg(i);
            // Three movies found on the camera fill its view's model.
            scope.window->onMovieOnCameraFound(new DeviceMovie(paths.last()), root);
        }
        auto* view = qobject_cast<DeviceMovieView*>(stack->view(MainViewDevices, root, false));
        QVERIFY(view);
        auto* model = qobject_cast<DevicesModel*>(view->grid()->model());
        QVERIFY(model);
        QCOMPARE(model->deviceMoviesCount(), 3);

        // Deleting two of the originals removes their movies from the camera's view and leaves
        // one.
        scope.window->deleteOriginals({paths.at(0), paths.at(2)});
        QCOMPARE(model->deviceMoviesCount(), 1);
        // A report for a camera without a view changes nothing.
        scope.window->onMovieOnCameraFound(new DeviceMovie(near + QStringLiteral("/DCIM/X.MOV")), near);
        QVERIFY(!stack->view(MainViewDevices, near, false));
    }

    void importMovieNeedsTheLibraryLocation()
    {
        WindowScope scope;
        int dialogs = 0;
        // The file responder counts file dialogs and would answer with a path. The test expects it
        // never to be called.
        VModalResponder::setFileResponder([&dialogs](const VModalResponder::FileRequest&) {
            ++dialogs;
            return QStringList{QStringLiteral("/nowhere/a.mp4")};
        });
        // No library store: a message that names no empty location, no
        // dialog, nothing queued.
        scope.window->addMovieFilesIntoLibrary();
        QCOMPARE(scope.asked.size(), 1);
        QCOMPARE(scope.asked.first(),
                 QStringLiteral("No movie library is open.  Choose a library location in the Preferences window."));
        // The message must not contain an empty "()", which a blank library location would give.
        QVERIFY(!scope.asked.first().contains(QLatin1String("()")));
        QCOMPARE(dialogs, 0);
        // Nothing is queued, because no file dialog was shown.
        QCOMPARE(scope.window->importTaskView()->model()->tasks().size(), 0);
    }

    void quitRemovesTrashedEventsAndSavesTheWindow()
    {
        WindowScope scope;
        VObject* trashed = scope.library.events.at(1);
        // The second event is marked deleted. Quitting removes it, which leaves two events with
        // event-0 first.
        scope.library.events.markObjectDeleted(trashed, false, false);
        scope.window->resize(1100, 720);
        // The size set here is saved under MAINWINDOW/SIZE when the window quits.
        QVERIFY(scope.window->quitApplication());
        QCOMPARE(scope.library.events.objects().size(), 2);
        QCOMPARE(scope.library.events.objects().first()->uid(), QStringLiteral("event-0"));
        QCOMPARE(VAppSettings::userGroupValue(QStringLiteral("MAINWINDOW"), QStringLiteral("SIZE")).toSize(),
                 QSize(1100, 720));
    }

    void closingStatistics()
    {
        WindowScope scope;
        QTemporaryDir dir;
        // One movie with a file of 3 MiB and a bit, the rest without files.
        QFile file(dir.filePath(QStringLiteral("big.mp4")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is 3·1048576 + 1000 = 3146728 bytes, about 3.001 MiB, which is expected to be
        // reported as 3 MB.
        QVERIFY(file.resize(3 * 1048576 + 1000));
        file.close();
        scope.library.movie(0)->setPath(file.fileName(), false);
        for (int i = 0; i < 5; ++i) {
            QString name = QStringLiteral("CAM%1").arg(i);
            QString uri = QStringLiteral("/media/u/CAM%1").arg(i);
            // Five cameras are added, then CAM0 again. NumOfCameras is expected to be 5, so the
            // repeated name counts once.
            scope.window->deviceAdded(name, uri);
        }
        QString again = QStringLiteral("CAM0");
        QString uri = QStringLiteral("/media/u/CAM0");
        scope.window->deviceAdded(again, uri);

        VEventTracker* tracker = VEventTracker::instance();
        // The tracker is cleared first, so only the values written when the window closes are
        // checked.
        tracker->clearForTesting();
        scope.window->saveAppClosingUsageData();
        QCOMPARE(tracker->value("MoviesSizeMB").toUInt(), 3u);
        QCOMPARE(tracker->value("NumberOfMovies").toInt(), 30);
        QCOMPARE(tracker->value("NumOfDeletedMovies").toInt(), 3);
        QCOMPARE(tracker->value("NumOfFlaggedMovies").toInt(), 5);
        QCOMPARE(tracker->value("NumOfEvents").toInt(), 3);
        QCOMPARE(tracker->value("NumOfCameras").toInt(), 5);
        QCOMPARE(tracker->value("CameraUsed3").toString(), QStringLiteral("CAM2"));
        QVERIFY(!tracker->value("CameraUsed4").isValid());
    }
};

MW_TEST_MAIN(TestApplicationWindow)
#include "tst_applicationwindow.moc"
