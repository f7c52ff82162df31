/*
 * Implements the main view stack. view() looks a view up by object name and, on request, builds it
 * with createView() and appends it to the stack. openView() and openPreviousView() make a view
 * current, record it in the history or walk the history back, report it to the window through
 * announceOpened() and set the left pane's visibility. The player is made once and kept in
 * mPlayerView, while camera-card views are named by the camera's root path and taken out again by
 * removeDeviceMovieView(), which first returns to Movies. The remaining methods pass the window's
 * commands to the current view or to a named camera view.
 */
#include "MainStackedWidget.h"

#include "ConfigureView.h"
#include "DeviceMovieView.h"
#include "EventView.h"
#include "MovieView.h"
#include "PlacesView.h"
#include "PlayerView.h"
#include "VApplication.h"

#include <QsLog.h>
#include <VEvent.h>
#include <VMovie.h>
#include <VUiUtils.h>

MainStackedWidget::MainStackedWidget(QWidget* parent) : QStackedWidget(parent), mHistory(kHistoryMaximum)
{
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
}

MainStackedWidget::~MainStackedWidget()
{
    VUiUtils::disconnectChildren(this);
}

// Every library movie kind gets its own MovieView that differs only by kind. The player is made
// once, its clip-point signal is relayed, and later calls return that same instance.
VMainView* MainStackedWidget::createView(MainViewType_t type)
{
    switch (type) {
    case MainViewDevices:
        return new DeviceMovieView(this);
    case MainViewEvents:
        return new EventView(this);
    case MainViewEventMovies:
        return new EventMovieView(this);
    case MainViewFlagged:
    case MainViewLast12Months:
    case MainViewLatestImport:
    case MainViewLastDate:
    case MainViewMovies:
    case MainViewTrash:
        return new MovieView(type, this);
    case MainViewPlayer:
        if (!mPlayerView) {
            mPlayerView = new PlayerView(this);
            connect(mPlayerView, &PlayerView::clipPointsChangedSignal, this,
                    &MainStackedWidget::clipPointsChangedSignal);
        }
        return mPlayerView;
    case MainViewPlaces:
        return new PlacesView(this);
    case MainViewConfigureCamera:
        return new ConfigureView(this);
    // Kinds without a view class, MainViewNone among them, give null.
    default:
        return nullptr;
    }
}

VMainView* MainStackedWidget::view(MainViewType_t type, QString name, bool create, bool* created)
{
    // The name defaults to the kind's widget name and MainViewNone is derived from the name, so
    // callers may pass either; for example view(MainViewMovies, QString(), false) looks for the
    // Movies widget name and gives null if Movies was never opened.
    if (name.isEmpty())
        name = VMainView::widgetName(type);
    if (type == MainViewNone)
        type = VMainView::typeFromWidgetName(name);
    // An empty name never matches, so no search is made; findChild searches all descendants by
    // their object name.
    VMainView* found = name.isEmpty() ? nullptr : findChild<VMainView*>(name);
    if (created)
        *created = found == nullptr;
    if (found || !create)
        return found;
    VMainView* made = createView(type);
    if (!made)
        return nullptr;
    // Later lookups match on this object name, so it is set before the view is added.
    made->setObjectName(name);
    addWidget(made);
    return made;
}

VMainView* MainStackedWidget::currentView() const
{
    return qobject_cast<VMainView*>(currentWidget());
}

MainViewType_t MainStackedWidget::currentViewType() const
{
    const VMainView* current = currentView();
    return current ? current->type() : MainViewNone;
}

void MainStackedWidget::setLeftPaneVisible(bool visible)
{
    // Called by name so no declaration of the window's splitter method is needed here; the direct
    // connection runs it before this call returns.
    if (mainWidget)
        QMetaObject::invokeMethod(mainWidget, "setSplitterLeftPaneVisible", Qt::DirectConnection,
                                  Q_ARG(bool, visible));
}

void MainStackedWidget::announceOpened(MainViewType_t type)
{
    if (auto* window = qobject_cast<VApplicationWindow*>(mainWidget))
        window->onOpenedMainView(type);
}

bool MainStackedWidget::isShown(VMainView* view) const
{
    // A removed camera view is no longer a page, so indexOf gives -1 for it although the object
    // lives on until deleteLater() takes effect.
    return view && indexOf(view) >= 0;
}

void MainStackedWidget::openView(MainViewType_t type, VObject* object, VMainView*)
{
    // The settings page offers to save its changes before anything else opens.
    VMainView* current = mHistory.currentView();
    if (current && current->objectName() == VMainView::widgetName(MainViewConfigureCamera))
        current->aboutToClose();

    VMainView* target = nullptr;
    // A request without an event opens nothing; the single event-movies view is reused and pointed
    // at the new event.
    if (type == MainViewEventMovies) {
        auto* event = qobject_cast<VEvent*>(object);
        if (!event)
            return;
        auto* eventMovies = qobject_cast<EventMovieView*>(view(MainViewEventMovies, QString(), true));
        if (!eventMovies)
            return;
        eventMovies->setEventObject(event);
        target = eventMovies;
    } else if (type == MainViewPlayer) {
        auto* player = qobject_cast<PlayerView*>(view(MainViewPlayer, QString(), true));
        if (!player)
            return;
        player->setMovieFile(qobject_cast<VMovie*>(object));
        setCurrentWidget(player);
        player->opened();
        mHistory.setCurrentView(player);
        announceOpened(MainViewPlayer);
        setLeftPaneVisible(false);
        return;
    } else {
        target = view(type, QString(), true);
        if (!target) {
            QLOG_WARN() << "MainStackedWidget::openView(): no view for type" << int(type);
            return;
        }
    }

    // For every other view the left pane comes back, even when the target is already current and
    // nothing else changes.
    setLeftPaneVisible(true);
    // Opening the current view again neither pushes it into the history nor calls its opened()
    // again.
    if (target == mHistory.currentView())
        return;
    mHistory.setCurrentView(target);
    setCurrentWidget(target);
    // The settings view is announced to the window before its opened() runs; every other view is
    // opened first and announced afterwards.
    if (target->type() == MainViewConfigureCamera) {
        announceOpened(target->type());
        target->opened();
    } else {
        target->opened();
        announceOpened(target->type());
    }
}

VMainView* MainStackedWidget::openPreviousView()
{
    VMainView* previous = mHistory.goBack();
    // A removed camera view waits for its deletion outside the stack: never
    // back to it.
    while (previous && !isShown(previous) && mHistory.earlierViewCount() > 0)
        previous = mHistory.goBack();
    // Covers a null entry as well as a loop that ran out of earlier views while still on a removed
    // one.
    if (!isShown(previous))
        return nullptr;
    // Current before it reports its selection: the window's commands follow
    // the selection of the view shown, not of the one left.
    setCurrentWidget(previous);
    previous->opened();
    // Returning to the player hides the left pane, as openView() does.
    setLeftPaneVisible(previous->type() != MainViewPlayer);
    announceOpened(previous->type());
    return previous;
}

void MainStackedWidget::onShowMovieCaptions(bool show)
{
    // Every grid lays out its cells again, not only the one shown: a view
    // opened later must not keep the old cell height.
    for (int i = 0; i < count(); ++i) {
        if (auto* view = qobject_cast<VMainView*>(widget(i)))
            view->showCaptions(show);
    }
}

void MainStackedWidget::selectedObjects(QList<VObject*>& out, ObjectType_t type)
{
    if (VMainView* current = currentView())
        current->selectedObjects(out, type);
}

void MainStackedWidget::selectAll(bool select)
{
    if (VMainView* current = currentView())
        current->selectAll(select);
}

void MainStackedWidget::cutCopyMovies(bool cut)
{
    // Every library movie grid but the Trash's, whose movies are on their
    // way out of the library (the window's enablers keep Cut and Copy off
    // there).
    if (currentViewType() == MainViewTrash)
        return;
    // Views other than MovieView, such as the event list or the player, ignore the command.
    if (auto* movies = qobject_cast<MovieView*>(currentView()))
        movies->cutCopyMovies(cut);
}

bool MainStackedWidget::handleObjects(QList<VObject*>& objects, HandleObjectType_t handling)
{
    if (!currentView())
        return false;
    // Only the first object is opened, and only when it is a movie; with three movies selected,
    // only the first is played.
    if (!objects.isEmpty() && handling == HandleObjectOpen && qobject_cast<VMovie*>(objects.first())) {
        openView(MainViewPlayer, objects.first());
        return true;
    }
    // Pausing counts as handled even when the player was never made.
    if (handling == HandleObjectPause) {
        if (mPlayerView)
            mPlayerView->pauseMovie();
        return true;
    }
    // Every other request, and any request while no view is current, is left to the window.
    return false;
}

void MainStackedWidget::addMovies(const QList<VObject*>& movies, const QString& viewName, bool)
{
    // Adds only to a view that already exists; the kind comes from the name, so any named view can
    // be reached.
    if (VMainView* target = view(VMainView::typeFromWidgetName(viewName), viewName, false))
        target->addObjects(movies);
}

DeviceMovieView* MainStackedWidget::deviceMovieView(const QString& viewName)
{
    // An empty name is refused, since view() would otherwise fall back to the Devices kind's own
    // widget name.
    if (viewName.isEmpty())
        return nullptr;
    return qobject_cast<DeviceMovieView*>(view(MainViewDevices, viewName, false));
}

bool MainStackedWidget::insertDeviceMovieView(const QString&, const QString& viewName)
{
    if (viewName.isEmpty())
        return false;
    // A view made just now is shown but reported with false and not asked to select a movie, as it
    // lists nothing yet.
    bool created = false;
    auto* device = qobject_cast<DeviceMovieView*>(view(MainViewDevices, viewName, true, &created));
    if (!device)
        return false;
    // The camera view enters the history and becomes current without announceOpened(), unlike in
    // openView().
    mHistory.setCurrentView(device);
    setCurrentWidget(device);
    device->opened();
    if (created)
        return false;
    device->selectDeviceMovie();
    return true;
}

void MainStackedWidget::removeDeviceMovieView(const QString&, const QString& viewName)
{
    DeviceMovieView* device = deviceMovieView(viewName);
    VMainView* current = mHistory.currentView();
    const bool settingsCurrent =
        current && current->objectName() == VMainView::widgetName(MainViewConfigureCamera);
    // Either a camera view to remove or a settings page on show leads back to Movies; otherwise
    // the call does nothing.
    if (!device && !settingsCurrent)
        return;
    // Movies is shown only if it was opened before; it is never created here.
    if (VMainView* movies = view(MainViewMovies, QString(), false)) {
        setLeftPaneVisible(true);
        mHistory.setCurrentView(movies);
        setCurrentWidget(movies);
        movies->opened();
        // The source list shows which view this is.
        announceOpened(MainViewMovies);
    }
    if (!device)
        return;
    // The scan filling the view stops before the view goes.
    emit deviceMovieViewRemoving(viewName);
    // Taken out of the stack first, so isShown() treats it as gone and openPreviousView() skips
    // it.
    removeWidget(device);
    device->hide();
    // No longer found by name; deleted once control is back in an event
    // loop, which may be the one of a box the view opened: that box is
    // taken from the view and closed as the view goes (VModalResponder),
    // and the view's code after it finds the view gone.
    device->setObjectName(QString());
    device->deleteLater();
}

void MainStackedWidget::addDeviceMovie(DeviceMovie* movie, const QString& viewName)
{
    // These forwarders do nothing when no camera view has that name.
    if (DeviceMovieView* device = deviceMovieView(viewName))
        device->addDeviceMovie(movie);
}

void MainStackedWidget::updateDeviceMovie(DeviceMovie* movie, const QString& viewName)
{
    if (DeviceMovieView* device = deviceMovieView(viewName))
        device->updateDeviceMovie(movie);
}

void MainStackedWidget::hideProgressIndicator(const QString& viewName)
{
    if (DeviceMovieView* device = deviceMovieView(viewName))
        device->hideProgressIndicator();
}

bool MainStackedWidget::deviceMoviesChanged(const QString& viewName)
{
    DeviceMovieView* device = deviceMovieView(viewName);
    // False as well when the camera has no view.
    return device && device->listsChangedFiles();
}

void MainStackedWidget::startDeviceListing(const QString& viewName)
{
    if (DeviceMovieView* device = deviceMovieView(viewName))
        device->startListing();
}

void MainStackedWidget::removeDeviceMovies(const QString& viewName, const QStringList& paths)
{
    if (DeviceMovieView* device = deviceMovieView(viewName))
        device->removeDeviceMovies(paths);
}
