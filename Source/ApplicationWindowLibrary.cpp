// The main window's commands on library objects: the views it opens, the
// object operations of the menus and views, the source list and the
// clipboard.

#include "ApplicationWindow.h"

#include "DevicesTask.h"
#include "LeftMenuWidget.h"
#include "LibraryLists.h"
#include "MainStackedWidget.h"
#include "VApplication.h"

#include <EventInformationDialog.h>
#include <GPSEditorDialog.h>
#include <MovieInformationDialog.h>
#include <OAuthDialog.h>
#include <PreferencesDialog.h>
#include <ShareDialog.h>
#include <SignInDialog.h>
#include <SimpleSignInDialog.h>
#include <UiStrings.h>
#include <UploadModule.h>
#include <VAppSettings.h>
#include <VEvent.h>
#include <VEventList.h>
#include <VFileUtils.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VModuleManager.h>
#include <VMovie.h>
#include <VMovieList.h>
#include <VUrlOpener.h>

#include <QsLog.h>

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QUrl>

#include <algorithm>

namespace
{
// Title for the message boxes in this file. It uses the application's display name, or the UI
// strings' app name when there is no app object or its display name is empty.
QString displayName()
{
    const QString name = app ? app->appDisplayName() : QString();
    return name.isEmpty() ? UiStrings::getUiStrings()->appName : name;
}

// An event as the merge question names it: its name, or its creation time.
QString eventTitle(const VObject* object)
{
    // qobject_cast gives null for an object that is not a VEvent. Such an object, like an event
    // with an empty name, is titled by its creation timestamp in Qt::TextDate form.
    const auto* event = qobject_cast<const VEvent*>(object);
    const QString name = event ? event->name() : QString();
    if (!name.isEmpty())
        return name;
    return object->timeStamp(kTimestampField_Created).toString(Qt::TextDate);
}
} // namespace

// Without a stacked widget the request is dropped silently.
void ApplicationWindow::openMainView(MainViewType_t type, VObject* object, VMainView* view)
{
    if (myMainStackedWidget)
        myMainStackedWidget->openView(type, object, view);
}

// The GPS editor is made here rather than by the base class. subView is asked to create it if none
// is registered, and handleSubView then shows or hides it. Every other type goes to
// VApplicationWindow unchanged.
VSubView* ApplicationWindow::showSubView(SubViewType_t type, bool show, VObject* object, VMainView* view)
{
    if (type == SubViewGpsEditor) {
        if (VSubView* editor = subView(type, true, QString(), object))
            return handleSubView(editor, show, true);
        // No editor could be found or made, so there is nothing to show.
        return nullptr;
    }
    return VApplicationWindow::showSubView(type, show, object, view);
}

// A view already registered for the type is returned before anything is built, so repeated calls
// reuse it. The page argument is used only by Preferences, and the object only by the share
// wizard. A type not in the switch, or create being false, returns null.
VSubView* ApplicationWindow::subView(SubViewType_t type, bool create, const QString& page, VObject* object)
{
    if (VSubView* registered = VApplicationWindow::subView(type))
        return registered;
    if (!create)
        return nullptr;
    VSubView* made = nullptr;
    switch (type) {
    case SubViewGpsEditor:
        made = new GPSEditorDialog(this);
        break;
    case SubViewOAuthDialog:
        made = new OAuthDialog(this);
        break;
    case SubViewPreferences:
        made = new PreferencesDialog(page, this);
        break;
    case SubViewSignIn:
        made = new SignInDialog(this);
        break;
    case SubViewSimpleSignIn:
        made = new SimpleSignInDialog(this);
        break;
    case SubViewShareWizard:
        // A non-movie object casts to null here, so the wizard gets no movie.
        made = new ShareDialog(qobject_cast<VMovie*>(object), this);
        break;
    default:
        break;
    }
    // New views are handed to addSubView so that a later lookup through the base class can find
    // them.
    if (made)
        addSubView(made);
    return made;
}

bool ApplicationWindow::askYesNo(const QString& text)
{
    // The question is asked in rich text because callers pass <b> and <br> markup.
    QMessageBox box(QMessageBox::Question, displayName(), text, QMessageBox::Yes | QMessageBox::No, this);
    // No is the default, so pressing Enter declines.
    box.setDefaultButton(QMessageBox::No);
    box.setTextFormat(Qt::RichText);
    // Closing the box any way other than Yes counts as no.
    return VModalResponder::exec(box) == QMessageBox::Yes;
}

// The first object's type picks the handler, which assumes that the list holds objects of one
// kind. Movie sharing and event info are matched before the per-type branches. Anything not
// handled here falls through to the stacked widget, as does an empty list. The options map is
// ignored.
bool ApplicationWindow::handleObjects(QList<VObject*>& objects, HandleObjectType_t operation,
                                      const QMap<QString, QVariant>*, const QString& name)
{
    if (!objects.isEmpty()) {
        const ObjectType_t kind = objects.first()->type();
        if (kind == kObjectType_Movie && operation == HandleObjectShare)
            return handleShareMovie(objects, name);
        if (kind == kObjectType_Event && operation == HandleObjectInfo) {
            EventInformationDialog dialog(false, this);
            dialog.setEvents(objects);
            dialog.showEventInformation();
            VModalResponder::exec(dialog);
            return true;
        }
        if (kind == kObjectType_Movie) {
            switch (operation) {
            case HandleObjectInfo: {
                MovieInformationDialog dialog(false, this);
                dialog.setMovies(objects);
                // The result reports whether the dialog was accepted, unlike event info, which
                // always returns true.
                return VModalResponder::exec(dialog) == QDialog::Accepted;
            }
            case HandleObjectShowFile: {
                // Only the first selected movie is shown, even when more are selected.
                const QString path = objects.first()->path();
                if (QFileInfo::exists(path)) {
                    // An opener that fails later names the file too.
                    const VUrlOpener::Context context(this, QUrl::fromLocalFile(path));
                    if (VFileUtils::showFileInFolder(path))
                        return true;
                    // Neither a file manager nor a program for the folder:
                    // the user is told where the file is.
                    VUrlOpener::showOpenFailed(QUrl::fromLocalFile(path), this);
                    return false;
                }
                // A missing file is reported, and the folder is not opened.
                QMessageBox box(QMessageBox::Information, displayName(), tr("The file was not found."),
                                QMessageBox::Ok, this);
                VModalResponder::exec(box);
                return false;
            }
            case HandleObjectTrash:
                return handleTrashMovies(objects);
            case HandleObjectRestore:
                // Restore reports success even when the movie list is absent.
                if (VMovieList* movies = LibraryLists::movies())
                    restoreObjects(movies, objects);
                return true;
            case HandleObjectEmptyTrash:
                // The trash is emptied as a whole. The passed objects play no part.
                onEmptyTrashTriggered();
                return true;
            case HandleObjectNewEvent:
                return handleNewEvent(objects);
            default:
                break;
            }
        } else if (kind == kObjectType_Event) {
            if (operation == HandleObjectMerge)
                return handleMergeEvents(objects);
            if (operation == HandleObjectTrash) {
                if (VEventList* events = LibraryLists::events())
                    trashObjects(events, objects);
                return true;
            }
        }
    }
    return myMainStackedWidget && myMainStackedWidget->handleObjects(objects, operation);
}

// Trashing is all or nothing. If any movie's file is pending or uploading, a box explains why and
// nothing is trashed. Without an upload module no movie is checked.
bool ApplicationWindow::handleTrashMovies(const QList<VObject*>& objects)
{
    if (UploadModule* upload = uploadModule()) {
        for (const VObject* object : objects) {
            if (upload->hasFilePathAsPendingOrUploading(object->path())) {
                QMessageBox box(QMessageBox::Information, displayName(),
                                tr("One or more movies are in the upload queue and cannot be trashed.  Remove "
                                   "them from the queue or wait for the upload to complete and try again."),
                                QMessageBox::Ok, this);
                VModalResponder::exec(box);
                return false;
            }
        }
    }
    VMovieList* movies = LibraryLists::movies();
    if (!movies)
        return false;
    trashObjects(movies, objects);
    return true;
}

// Each object is marked deleted in its list. When that fails, the deletion timestamp from before
// the attempt is put back. The object's update signal fires with Deleted if it had already been
// trashed, or Undeleted if not, so the views match what is stored. All failures are then reported
// together.
void ApplicationWindow::trashObjects(VObjectList* list, const QList<VObject*>& objects)
{
    QList<const VObject*> notSaved;
    for (VObject* object : objects) {
        // Valid only for an object that was already in the Trash.
        const QDateTime kept = object->timeStamp(kTimestampField_Deleted);
        if (list->markObjectDeleted(object, false, true))
            continue;
        // Where a restart finds it (in the Movies or still in the Trash):
        // shown there now too.
        object->setTimeStamp(kept, kTimestampField_Deleted);
        object->fireUpdateSignal(kept.isValid() ? kObjectListUpdate_Deleted : kObjectListUpdate_Undeleted);
        notSaved << object;
    }
    VMessageBox::changesNotSaved(notSaved);
}

// The mirror of trashObjects for restoring. On failure the earlier deletion timestamp is written
// back, and the object is signalled as deleted again so that views keep it in the Trash.
void ApplicationWindow::restoreObjects(VObjectList* list, const QList<VObject*>& objects)
{
    QList<const VObject*> notSaved;
    for (VObject* object : objects) {
        const QDateTime trashed = object->timeStamp(kTimestampField_Deleted);
        if (list->unDelete(object, true))
            continue;
        // Still in the trash after a restart: shown there now too.
        object->setTimeStamp(trashed, kTimestampField_Deleted);
        object->fireUpdateSignal(kObjectListUpdate_Deleted);
        notSaved << object;
    }
    VMessageBox::changesNotSaved(notSaved);
}

// The user is asked only when at least one selected movie already belongs to an event, because the
// new event will take it over. Declining returns false. A failed create still returns true: the
// failure is reported through changesNotSaved with the source that kept the old state.
bool ApplicationWindow::handleNewEvent(const QList<VObject*>& objects)
{
    VEventList* events = LibraryLists::events();
    if (!events)
        return false;
    bool inEvent = false;
    for (const VObject* object : objects) {
        // A non-empty result means the movie is in some event. The first match is enough to
        // decide.
        if (!events->eventListToMovie(object->uid()).isEmpty()) {
            inEvent = true;
            break;
        }
    }
    if (inEvent
        && !askYesNo(tr("<b>Create a New Event?</b><br><br>A movie can only appear in one Event at a time. The "
                        "selected movie(s) are already in another Event and will be moved to the new Event. Do "
                        "you want to continue?")))
        return false;
    // The event's own side-car kept it, not the movies' latest changes.
    QString keptBy;
    if (!events->createEventFromMovies(objects, kEventOrigin_User, &keptBy))
        VMessageBox::changesNotSaved(QList<const VObject*>(objects.begin(), objects.end()), QStringList{keptBy});
    return true;
}

// The first selected event receives the others. For example, with A, B and C selected, B and C are
// merged into A. With exactly two events the question names both; otherwise it names only the
// receiving one. Declining returns false, and a failed merge is reported but still returns true.
bool ApplicationWindow::handleMergeEvents(const QList<VObject*>& objects)
{
    VEventList* events = LibraryLists::events();
    if (!events)
        return false;
    // Event names are the user's text: shown as written, never as markup.
    const QString receiving = eventTitle(objects.first()).toHtmlEscaped();
    QString text;
    if (objects.size() == 2) {
        text = tr("Do you want to merge these events?<br><br>All movies in <b>%1</b> will be merged into <b>%2</b>.")
                   .arg(eventTitle(objects.at(1)).toHtmlEscaped(), receiving);
    } else {
        text = tr("Do you want to merge these events?<br><br>All movies will be merged into <b>%1</b>.").arg(receiving);
    }
    if (!askYesNo(text))
        return false;
    QStringList uids;
    // Index 0 is the receiving event, so it is skipped.
    for (int i = 1; i < objects.size(); ++i)
        uids.append(objects.at(i)->uid());
    // What kept the merge may be an event merged into the target.
    QString keptBy;
    if (!events->mergeEvents(objects.first()->uid(), uids, &keptBy))
        VMessageBox::changesNotSaved(QList<const VObject*>{objects.first()}, QStringList{keptBy});
    return true;
}

namespace
{
// Yields an empty list when there is no stacked widget, so the callers below then pass an empty
// list to handleObjects.
QList<VObject*> selected(MainStackedWidget* stack, ObjectType_t type)
{
    QList<VObject*> objects;
    if (stack)
        stack->selectedObjects(objects, type);
    return objects;
}
} // namespace

void ApplicationWindow::onPlayTriggered()
{
    QList<VObject*> objects = selected(myMainStackedWidget, kObjectType_Movie);
    // HandleObjectOpen has no case in handleObjects, so playing always falls through to the
    // stacked widget.
    handleObjects(objects, HandleObjectOpen, nullptr, QString());
}

void ApplicationWindow::pauseMovie()
{
    // An empty list skips the type dispatch in handleObjects and goes straight to the stacked
    // widget.
    QList<VObject*> none;
    handleObjects(none, HandleObjectPause, nullptr, QString());
}

void ApplicationWindow::onInfoTriggered()
{
    // Any type is collected, and handleObjects then picks the dialog from the first object's type.
    QList<VObject*> objects = selected(myMainStackedWidget, kObjectType_Any);
    handleObjects(objects, HandleObjectInfo, nullptr, QString());
}

void ApplicationWindow::onMoveToTrashTiggered()
{
    QList<VObject*> objects = selected(myMainStackedWidget, kObjectType_Any);
    // Movies go through the upload check, events go straight to the event list, and other types go
    // to the stacked widget.
    handleObjects(objects, HandleObjectTrash, nullptr, QString());
}

void ApplicationWindow::onCreateEventFromSelectedMovies()
{
    QList<VObject*> objects = selected(myMainStackedWidget, kObjectType_Movie);
    handleObjects(objects, HandleObjectNewEvent, nullptr, QString());
}

void ApplicationWindow::onMergeEventsTriggered()
{
    QList<VObject*> objects = selected(myMainStackedWidget, kObjectType_Event);
    handleObjects(objects, HandleObjectMerge, nullptr, QString());
}

// Builds an event from every flagged movie not in the Trash. Nothing happens if either list is
// missing or no such movie remains. Unlike handleNewEvent, the question is asked without checking
// event membership, because its text warns about moves anyway.
void ApplicationWindow::onEventFromFlaggedTriggered()
{
    VMovieList* movies = LibraryLists::movies();
    VEventList* events = LibraryLists::events();
    if (!movies || !events)
        return;
    // Movies in the Trash stay where they are, however they are flagged.
    QList<VObject*> flagged = movies->filter(QStringLiteral("flagged"), QString());
    flagged.erase(std::remove_if(flagged.begin(), flagged.end(), [](const VObject* movie) { return movie->isDeleted(); }),
                  flagged.end());
    if (flagged.isEmpty())
        return;
    if (!askYesNo(tr("<b>Create New Event?</b><br><br>A movie can only appear in one Event at a time. The new "
                     "Event will<br>move the flagged movies from existing Events.")))
        return;
    QString keptBy;
    // A failure is reported with the flagged movies and with what kept the event.
    if (!events->createEventFromMovies(flagged, kEventOrigin_User, &keptBy))
        VMessageBox::changesNotSaved(QList<const VObject*>(flagged.begin(), flagged.end()), QStringList{keptBy});
}

void ApplicationWindow::onEmptyTrashTriggered()
{
    VMovieList* movies = LibraryLists::movies();
    if (!movies)
        return;
    // The number of trashed movies goes into the confirmation, and only Yes goes on.
    const int count = movies->count(QStringLiteral("deleted"), QString());
    if (VFileUtils::confirmEmptyTrash(this, count) != QMessageBox::Yes)
        return;
    QList<VObject*> notDeleted;
    // Movies that could not be removed are collected here and reported afterwards.
    movies->removeDeletedObjects(&notDeleted);
    VMessageBox::moviesNotDeleted(QList<const VObject*>(notDeleted.begin(), notDeleted.end()));
}

void ApplicationWindow::onSelectAll()
{
    if (myMainStackedWidget)
        myMainStackedWidget->selectAll(true);
}

void ApplicationWindow::onUnselectAll()
{
    if (myMainStackedWidget)
        myMainStackedWidget->selectAll(false);
}

void ApplicationWindow::copyMovie()
{
    // false asks the stacked widget to copy; cutMovies passes true to cut.
    if (myMainStackedWidget)
        myMainStackedWidget->cutCopyMovies(false);
}

void ApplicationWindow::cutMovies()
{
    if (myMainStackedWidget)
        myMainStackedWidget->cutCopyMovies(true);
}

// Returns the clipboard's URLs that are local, existing regular files whose lower-cased suffix is
// in the movie filter. For example, a local file ending in .MOV is kept if the filter holds "mov".
// A web URL, a folder or a missing file is skipped. Without a clipboard or MIME data the list is
// empty.
QStringList ApplicationWindow::clipboardMovieFilePaths() const
{
    QStringList paths;
    const QMimeData* data = mClipboard ? mClipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return paths;
    const QStringList suffixes = VFileUtils::movieFileFilter(false);
    for (const QUrl& url : data->urls()) {
        // For a non-local URL this is an empty path, and the isLocalFile test below rejects it.
        const QFileInfo file(url.toLocalFile());
        if (url.isLocalFile() && file.isFile() && suffixes.contains(file.suffix().toLower()))
            paths.append(file.filePath());
    }
    return paths;
}

void ApplicationWindow::updatePasteMenuItem()
{
    const bool inMovies = myMainStackedWidget && myMainStackedWidget->currentViewType() == MainViewMovies;
    // The clipboard is read each time, so the action follows both the current view and what was
    // copied most recently.
    mUi.actionPaste->setEnabled(inMovies && !clipboardMovieFilePaths().isEmpty());
}

void ApplicationWindow::pasteMovies()
{
    // The clipboard is read again here rather than trusting the state from when the menu was
    // enabled.
    const QStringList paths = clipboardMovieFilePaths();
    if (!paths.isEmpty())
        importMovies(paths, false);
}

void ApplicationWindow::handleClipPointsChanged(bool clipExists)
{
    // The export action is usable only while clip points exist.
    mUi.actionExportVivazov->setEnabled(clipExists);
}

void ApplicationWindow::onObjectSelectionChanged(ObjectType_t objectType, int selectedCount,
                                                 int selectedFlaggedCount, int flaggedCount)
{
    // MainViewNone stands in when there is no stacked widget, so actions are still updated.
    const MainViewType_t view = myMainStackedWidget ? myMainStackedWidget->currentViewType() : MainViewNone;
    enableObjectAction(objectType, view, selectedCount, selectedFlaggedCount, flaggedCount);
}

void ApplicationWindow::onObjectStoreOpened(const QString&)
{
    if (mMenuWidget)
        mMenuWidget->setCurrentItem(QStringLiteral("Movies"));
    // Selects Movies in the menu and raises a contents update for the movie list, so views reload
    // from the newly opened store.
    onGlobalListUpdated(kObjectType_Movie, kObjectListUpdate_Contents);
}

void ApplicationWindow::openPreviousView()
{
    if (myMainStackedWidget)
        myMainStackedWidget->openPreviousView();
}

void ApplicationWindow::onOpenedMainView(MainViewType_t type)
{
    // Opening camera configuration brings the window forward if it is not active.
    if (type == MainViewConfigureCamera && !isActiveWindow())
        activateWindow();
    // The Show Titles check mark is resynced from the showMovieCaptions preference, which defaults
    // to true.
    if (mUi.actionShowTitles)
        mUi.actionShowTitles->setChecked(
            VAppSettings::userPreferenceValue(QStringLiteral("showMovieCaptions"), true).toBool());
    if (mMenuWidget)
        mMenuWidget->setCurrentItem(VMainView::widgetName(type));
    // Paste depends on the current view, so it is re-evaluated on each view change.
    updatePasteMenuItem();
}

// Starts a scan of the camera at path as a child of the window, wiring its found and finished
// signals to this window. The removal handler's context is the scan, so the connection ends when
// the scan is destroyed. It acts only for the view whose name equals this path.
void ApplicationWindow::startCameraScan(const QString& path)
{
    auto* scan = new DevicesTask(this);
    connect(scan, &DevicesTask::movieOnCameraFound, this, &ApplicationWindow::onMovieOnCameraFound);
    connect(scan, &DevicesTask::importMovieFromCameraFinished, this,
            &ApplicationWindow::onImportMovieFromCameraFinished);
    connect(scan, &DevicesTask::importFromCameraFinished, this, &ApplicationWindow::onImportFromCameraFinished);
    // The scan stops before its camera's view goes, and is no longer one of
    // the card's: a view of the card made later (the camera put back) does
    // not wait for it, however long its picture takes.
    QPointer<DevicesTask> guarded(scan);
    connect(myMainStackedWidget, &MainStackedWidget::deviceMovieViewRemoving, scan,
            [guarded, path](const QString& viewName) {
                if (!guarded || viewName != path)
                    return;
                guarded->setParent(nullptr);
                guarded->stopAndDeleteLater();
            });
    scan->startWithDevicePath(path);
}

// Once the entry is gone, relistWhenScansEnded finds nothing, so scans ending later trigger no
// listing.
void ApplicationWindow::dropPendingRelist(const QString& path)
{
    // The listing waited for the view that goes; the view made next for the
    // card is listed on its own.
    mPendingRelists.remove(path);
}

// Returns false when there is no stacked widget, the path is empty, or the card still matches its
// list. Otherwise it returns true whether listing is already pending or newly scheduled. Each
// running scan for the path is detached, told to stop, and recorded. Listing then waits until all
// recorded scans have ended.
bool ApplicationWindow::relistChangedCamera(const QString& path)
{
    if (!myMainStackedWidget || path.isEmpty() || !myMainStackedWidget->deviceMoviesChanged(path))
        return false;
    QObject* view = myMainStackedWidget->view(MainViewDevices, path, false);
    const auto waiting = mPendingRelists.constFind(path);
    // A listing is already waiting for this same view, so no second round of scans is started.
    if (waiting != mPendingRelists.constEnd() && waiting->view == view) {
        QLOG_INFO() << "ApplicationWindow: the card of the camera at" << path
                    << "is listed again once its stopped scan has ended.";
        return true;
    }
    QLOG_INFO() << "ApplicationWindow: a movie on the camera at" << path << "changed since it was listed;"
                << "listing the card again.";
    // The scans that made the list stop; a movie one of them may still be
    // picturing stays with it until its thread has ended, whatever the view
    // does with its list meanwhile.
    // Only the view on screen: a listing that waited for a view gone is not
    // this one's.
    PendingRelist pending;
    pending.view = view;
    // Direct children only: scans already detached, by view removal or an earlier relist, are not
    // waited for again.
    for (DevicesTask* scan : findChildren<DevicesTask*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (scan->devicePath() != path)
            continue;
        scan->setParent(nullptr);
        // Connected before the look: an end in between is heard all the same.
        connect(
            scan, &QThread::finished, this, [this, path]() { relistWhenScansEnded(path); }, Qt::QueuedConnection);
        scan->stopAndDeleteLater();
        pending.scans.append(scan);
    }
    // One still making a picture: the card is listed by one new scan once it
    // has ended, however often it is asked meanwhile, so that the pictures
    // of slow movies are not made by many scans at once.
    mPendingRelists.insert(path, pending);
    // Called at once so that a card with no running scans is listed without waiting for a finished
    // signal.
    relistWhenScansEnded(path);
    return true;
}

// Runs once directly and once per finished scan. It returns while any recorded scan still runs,
// and a destroyed scan counts as ended. For example, with two scans stopped, the first end returns
// early and the second end lists the card. Erasing the entry makes later calls return at once.
void ApplicationWindow::relistWhenScansEnded(const QString& path)
{
    auto pending = mPendingRelists.find(path);
    if (pending == mPendingRelists.end())
        return;
    for (const QPointer<QThread>& scan : qAsConst(pending->scans)) {
        if (scan && scan->isRunning())
            return;
    }
    const QPointer<QObject> view = pending->view;
    mPendingRelists.erase(pending);
    // Not for a view that went (or came anew) meanwhile, nor after the end
    // was asked, nor for a card that no longer differs from its list.
    if ((app && app->endRequested()) || !myMainStackedWidget || !view
        || view != myMainStackedWidget->view(MainViewDevices, path, false)
        || !myMainStackedWidget->deviceMoviesChanged(path))
        return;
    // The view is told that listing starts before the new scan is made.
    myMainStackedWidget->startDeviceListing(path);
    startCameraScan(path);
}

void ApplicationWindow::onLeftMenuSelectionChanged(QTreeWidgetItem* inSelectedItem)
{
    // Items without a parent are top-level headings and open nothing.
    if (!inSelectedItem || !myMainStackedWidget || !inSelectedItem->parent())
        return;
    if (inSelectedItem->parent()->data(0, Qt::UserRole).toString() == QLatin1String("Devices")) {
        // A device item carries the camera path in its status tip and the view name in its text.
        mCurrentCameraPath = inSelectedItem->statusTip(0);
        // When insertDeviceMovieView returns false a scan starts; otherwise relistChangedCamera
        // decides whether the card is listed again.
        if (!myMainStackedWidget->insertDeviceMovieView(inSelectedItem->text(0), mCurrentCameraPath))
            startCameraScan(mCurrentCameraPath);
        else
            relistChangedCamera(mCurrentCameraPath);
        setCameraMenuEnabled(true);
        return;
    }
    // Leaving the devices clears the camera path and disables the camera menu before the chosen
    // view opens.
    mCurrentCameraPath.clear();
    setCameraMenuEnabled(false);
    const MainViewType_t type = VMainView::typeFromWidgetName(inSelectedItem->data(0, Qt::UserRole).toString());
    myMainStackedWidget->openView(type, nullptr, nullptr);
}
