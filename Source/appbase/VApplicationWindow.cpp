/*
 * Keeps the main window's sub views by type, forgets them when their widgets are destroyed,
 * enables registered actions from what is selected, and turns a quit into the end of the
 * application. addSubView connects each widget's destroyed signal once to onSubViewDeleted, so the
 * map and the watched set stay in step even when a widget is deleted elsewhere. removeSubView
 * either schedules the widget's deletion and lets that signal clean up, or cuts every connection
 * and forgets the widget. Many virtual methods here return null or false and show nothing, leaving
 * the real work to derived windows.
 */
#include "VApplicationWindow.h"

#include "VApplication.h"

#include <QsLog.h>
#include <VModuleManager.h>

#include <QAction>
#include <QEvent>
#include <QWindowStateChangeEvent>

// A bound of -1 switches its check off; the enabler starts with the one object type given.
VApplicationWindow::VObjectActionEnabler::VObjectActionEnabler(QAction* action, ObjectType_t type, int minSelected,
                                                               int minFlagged, int maxSelected, int maxFlagged)
    : mAction(action),
      mObjectTypes{type},
      mMinSelected(minSelected),
      mMinFlagged(minFlagged),
      mMaxSelected(maxSelected),
      mMaxFlagged(maxFlagged)
{
}

void VApplicationWindow::VObjectActionEnabler::addMainViewType(MainViewType_t type)
{
    mMainViewTypes.append(type);
}

// Example: minSelected 1, maxSelected 1, the flagged bounds -1: two selected objects disable the
// action, one enables it, once the view and type tests pass.
void VApplicationWindow::VObjectActionEnabler::enable(const QList<ObjectType_t>& types, MainViewType_t view,
                                                      int selectedCount, int flaggedCount)
{
    // An enabler without an action has nothing to change and is skipped.
    if (!mAction)
        return;
    // View 13 (no view) and the unused 12 leave the view list out of the rule.
    if (!mMainViewTypes.isEmpty() && view != 12 && view != MainViewNone && !mMainViewTypes.contains(view)) {
        mAction->setEnabled(false);
        return;
    }
    // A kObjectType_Any in the incoming list matches every enabler, whatever its own types.
    bool match = false;
    for (ObjectType_t type : types) {
        if (type == kObjectType_Any || mObjectTypes.contains(type)) {
            match = true;
            break;
        }
    }
    // An enabler whose only type is kObjectType_Any matches even an empty incoming list.
    if (!match)
        match = mObjectTypes.size() == 1 && mObjectTypes.first() == kObjectType_Any;
    if (!match) {
        mAction->setEnabled(false);
        return;
    }
    const bool enabled = (mMinSelected == -1 || mMinSelected <= selectedCount)
        && (mMinFlagged == -1 || mMinFlagged <= flaggedCount)
        && (mMaxSelected == -1 || selectedCount <= mMaxSelected)
        && (mMaxFlagged == -1 || flaggedCount <= mMaxFlagged);
    mAction->setEnabled(enabled);
}

VApplicationWindow::VApplicationWindow(QWidget* parent) : QMainWindow(parent)
{
    qRegisterMetaType<HandleObjectType_t>("HandleObjectType_t");
    qRegisterMetaType<MainViewType_t>("MainViewType_t");
    qRegisterMetaType<SubViewType_t>("SubViewType_t");
    qRegisterMetaType<ObjectType_t>("ObjectType_t");
}

VApplicationWindow::~VApplicationWindow()
{
    // Sub views that are children of the window are destroyed after this
    // body; their entries must not be looked at any more.
    for (QObject* widget : qAsConst(mWatchedWidgets))
        disconnect(widget, &QObject::destroyed, this, &VApplicationWindow::onSubViewDeleted);
    mWatchedWidgets.clear();
    mSubViews.clear();
}

// The base window shows nothing and returns null.
VSubView* VApplicationWindow::showSubView(SubViewType_t, bool, VObject*, VMainView*)
{
    return nullptr;
}

void VApplicationWindow::setAppWindowTitle() {}

// The extra arguments are ignored here; the view is found by its type alone.
VSubView* VApplicationWindow::subView(SubViewType_t type, bool, const QString&, VObject*)
{
    return subView(type);
}

// A null view is ignored. The map holds one entry per type, so a second view of the same type
// replaces the first, whose widget stays watched; a widget is connected only once.
void VApplicationWindow::addSubView(VSubView* view)
{
    if (!view)
        return;
    QWidget* widget = view->widget();
    if (widget && !mWatchedWidgets.contains(widget)) {
        connect(widget, &QObject::destroyed, this, &VApplicationWindow::onSubViewDeleted);
        mWatchedWidgets.insert(widget);
    }
    mSubViews.insert(view->type(), Registered{view, widget});
}

void VApplicationWindow::removeSubView(VSubView* view, bool deleteLater)
{
    if (!view)
        return;
    // The map entry goes at once, whichever way the widget is handled.
    mSubViews.remove(view->type());
    QWidget* widget = view->widget();
    if (!widget)
        return;
    // With deleteLater the widget stays in the watched set until its destroyed signal reaches
    // onSubViewDeleted; otherwise all connections both ways are cut, so its later deletion no
    // longer touches this window.
    if (deleteLater) {
        QLOG_TRACE() << "VApplicationWindow::removeSubView(): calling deleteLater().";
        widget->deleteLater();
    } else {
        disconnect(this, nullptr, widget, nullptr);
        disconnect(widget, nullptr, this, nullptr);
        mWatchedWidgets.remove(widget);
    }
}

void VApplicationWindow::removeSubView(SubViewType_t type, bool deleteLater)
{
    if (VSubView* view = subView(type))
        removeSubView(view, deleteLater);
}

bool VApplicationWindow::haveSubView(SubViewType_t type) const
{
    return mSubViews.contains(type);
}

VSubView* VApplicationWindow::subView(SubViewType_t type) const
{
    const auto it = mSubViews.constFind(type);
    return it == mSubViews.constEnd() ? nullptr : it->view;
}

bool VApplicationWindow::isSubViewVisible(SubViewType_t type) const
{
    VSubView* view = subView(type);
    QWidget* widget = view ? view->widget() : nullptr;
    return widget && widget->isVisible();
}

// Showing makes a hidden widget visible or restores a minimized one, then raises it, and the view
// stays registered. Hiding closes the widget and unregisters the view; with destroy the widget is
// deleted later and null is returned, so the caller drops its pointer.
VSubView* VApplicationWindow::handleSubView(VSubView* view, bool show, bool destroy)
{
    if (!view)
        return nullptr;
    QWidget* widget = view->widget();
    if (show) {
        if (widget) {
            if (!widget->isVisible())
                widget->setVisible(true);
            else if (widget->isMinimized())
                widget->showNormal();
            widget->raise();
        }
        return view;
    }
    if (widget)
        widget->close();
    removeSubView(view, destroy);
    return destroy ? nullptr : view;
}

// Only the first entry holding this widget is erased before returning.
void VApplicationWindow::onSubViewDeleted(QObject* view)
{
    // The object is half destroyed: compare addresses only.
    mWatchedWidgets.remove(view);
    for (auto it = mSubViews.begin(); it != mSubViews.end(); ++it) {
        if (it->widget == view) {
            mSubViews.erase(it);
            return;
        }
    }
}

void VApplicationWindow::addObjectActionEnabler(QAction* action, ObjectType_t type, int minSelected, int minFlagged,
                                                int maxSelected, int maxFlagged)
{
    mObjectActionEnablers.append(VObjectActionEnabler(action, type, minSelected, minFlagged, maxSelected, maxFlagged));
}

void VApplicationWindow::addObjectActionEnabler(const VObjectActionEnabler& enabler)
{
    mObjectActionEnablers.append(enabler);
}

void VApplicationWindow::enableObjectAction(ObjectType_t type, MainViewType_t view, int selectedCount,
                                            int selectedFlaggedCount, int flaggedCount)
{
    enableObjectAction(QList<ObjectType_t>{type}, view, selectedCount, selectedFlaggedCount, flaggedCount);
}

// The selected-flagged count is not used. Every enabler decides on its own, so the latest call
// settles the state of each action.
void VApplicationWindow::enableObjectAction(const QList<ObjectType_t>& types, MainViewType_t view, int selectedCount,
                                            int, int flaggedCount)
{
    for (VObjectActionEnabler& enabler : mObjectActionEnablers)
        enabler.enable(types, view, selectedCount, flaggedCount);
}

void VApplicationWindow::onObjectSelected(VObject* object)
{
    emit objectSelected(object);
}

bool VApplicationWindow::isImporting() const
{
    return false;
}

QObject* VApplicationWindow::importMovies(QStringList, bool)
{
    return nullptr;
}

bool VApplicationWindow::onImportGPS()
{
    return false;
}

bool VApplicationWindow::showPreferences(QString)
{
    return false;
}

// A non-zero answer from shutdown(false) keeps the program running and returns false. requestEnd
// runs before the event loop is told to quit, so that a quit taken inside a nested loop still ends
// the run. Without app the loop is still told to quit.
bool VApplicationWindow::quitApplication()
{
    VModuleManager* manager = app ? app->moduleManager() : nullptr;
    const int answer = manager ? manager->shutdown(false) : 0;
    if (answer != 0) {
        QLOG_INFO() << "VApplicationWindow::quitApplication(): the module manager refused to shut down.";
        return false;
    }
    if (app) {
        app->requestEnd();
        app->stopAutoSession();
    }
    QLOG_INFO() << "Quitting";
    QCoreApplication::quit();
    return true;
}

// Ends like quitApplication but never asks the module manager, so nothing can refuse.
void VApplicationWindow::quitWithoutAsking()
{
    if (app) {
        app->requestEnd();
        app->stopAutoSession();
    }
    QCoreApplication::quit();
}

// Only a change into or out of the minimized state emits stateChanged; the base handler still sees
// every event.
void VApplicationWindow::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowStateChange) {
        const auto* change = static_cast<QWindowStateChangeEvent*>(event);
        const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
        const bool isMinimized = windowState() & Qt::WindowMinimized;
        if (isMinimized && !wasMinimized)
            emit stateChanged(MainWindowStateMinimized);
        else if (wasMinimized && !isMinimized)
            emit stateChanged(MainWindowStateRestored);
    }
    QMainWindow::changeEvent(event);
}
