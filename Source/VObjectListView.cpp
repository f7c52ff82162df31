/*
 * A wrapping, left-to-right grid of library objects that reports its selection and turns user
 * commands into calls on the main window. The constructor sets the layout and connects the two
 * selection signals. setObjectModel then links the model's selection model to onSelectionChanged,
 * which counts the selection and emits both signals. The context menu is built on the first
 * right-click, with the actions that the parent main view's kind allows. Each enabled action then
 * passes the selected objects to the main window through handleSelected. The event filters
 * installed here rely on refuseFocus and watchDoubleClick, which look at the grid and its viewport
 * respectively.
 */
#include "VObjectListView.h"

#include "VApplication.h"
#include "VApplicationWindow.h"
#include "VObjectListModel.h"

#include <VAppSettings.h>
#include <VObject.h>
#include <VObjectList.h>

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace
{
// Null when there is no main widget or it is not a VApplicationWindow; every caller checks before
// using it.
VApplicationWindow* mainWindow()
{
    return qobject_cast<VApplicationWindow*>(mainWidget);
}
} // namespace

VObjectListView::VObjectListView(VMainView* parentView, VObjectList* list)
    : QListView(parentView), mParentView(parentView), mList(list)
{
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    // Every cell of a grid has the painter's one size: the layout asks for
    // it once instead of once a row.
    setUniformItemSizes(true);
    setFocusPolicy(Qt::StrongFocus);
    // Filtering both the grid and its viewport lets one eventFilter see focus events, which
    // refuseFocus takes only from the grid, and mouse events, which watchDoubleClick takes only
    // from the viewport.
    installEventFilter(this);
    viewport()->installEventFilter(this);

    if (mainWidget) {
        // These are connected by name, so a main widget lacking these slots is only caught at run
        // time, with a warning from Qt.
        connect(this, SIGNAL(selectionChanged(ObjectType_t, int, int, int)), mainWidget,
                SLOT(onObjectSelectionChanged(ObjectType_t, int, int, int)));
        connect(this, SIGNAL(objectSelected(VObject*)), mainWidget, SLOT(onObjectSelected(VObject*)));
    }
    if (mParentView)
        connect(this, &VObjectListView::selectionChanged, mParentView, &VMainView::onObjectSelectionChanged);
}

MainViewType_t VObjectListView::viewType() const
{
    // Reads the current Qt parent rather than mParentView, so a grid whose parent is not a
    // VMainView answers MainViewNone.
    const auto* view = qobject_cast<const VMainView*>(parent());
    return view ? view->type() : MainViewNone;
}

ObjectType_t VObjectListView::objectType() const
{
    return mModel ? mModel->objectType() : kObjectType_Any;
}

void VObjectListView::setObjectModel(VObjectListModel* model)
{
    mModel = model;
    setModel(model);
    // The selection model belongs to the model just set, so this connection can only be made after
    // setModel.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &VObjectListView::onSelectionChanged);
}

QModelIndexList VObjectListView::selectedRows() const
{
    return selectionModel() ? selectionModel()->selectedIndexes() : QModelIndexList();
}

VObject* VObjectListView::selectedObject() const
{
    const QModelIndexList rows = selectedRows();
    // Takes the first index of the selection model, not the current item.
    return mModel && !rows.isEmpty() ? mModel->selectedObject(rows.first()) : nullptr;
}

QList<VObject*> VObjectListView::selectedObjects() const
{
    return mModel ? mModel->selectedObjects(selectedRows()) : QList<VObject*>();
}

// The flag is ignored here; the model reloads its rows from its global list.
void VObjectListView::load(bool)
{
    if (mModel)
        mModel->load();
}

void VObjectListView::opened()
{
    load(false);
    // Empty selections stand for "no change", but the counts are sent anyway, so the main window
    // sees them as soon as the grid opens.
    onSelectionChanged(QItemSelection(), QItemSelection());
}

void VObjectListView::onUpdateGeometries()
{
    // Re-setting the current spacing makes QListView lay out its items again.
    setSpacing(spacing());
}

void VObjectListView::flagSelectedObjects(bool flag)
{
    if (!mModel)
        return;
    mModel->flagObjects(selectedRows(), flag);
    // In the flagged view, unflagging makes the rows leave the model, so the selection is cleared
    // instead of moving to other rows.
    if (viewType() == MainViewFlagged)
        clearSelection();
}

void VObjectListView::cutCopyObjects(bool cut)
{
    const QModelIndexList rows = selectedRows();
    if (!mModel || rows.isEmpty())
        return;
    // With cut, the trashed rows have already been removed here. Paths come back in selection
    // order, and rows without an object are skipped.
    const QStringList paths = mModel->cutCopyObjects(rows, cut);
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    // The clipboard takes ownership of the mime data.
    QApplication::clipboard()->setMimeData(mime);
    if (cut)
        clearSelection();
}

void VObjectListView::onSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    const QModelIndexList rows = selectedRows();
    int flagged = 0;
    for (const QModelIndex& index : rows) {
        if (mModel && mModel->isFlagged(index))
            ++flagged;
    }
    const ObjectType_t type = mList ? mList->type() : kObjectType_Any;
    // The last value is the number of flagged rows in the whole grid, not just the selection.
    emit selectionChanged(type, rows.size(), flagged, mModel ? mModel->flaggedCount() : 0);
    // A single object only when exactly one row is selected; otherwise null, e.g. for 0 or 3 rows.
    emit objectSelected(rows.size() == 1 && mModel ? mModel->selectedObject(rows.first()) : nullptr);
}

void VObjectListView::handleSelected(int operation)
{
    QList<VObject*> objects = selectedObjects();
    if (objects.isEmpty())
        return;
    if (VApplicationWindow* window = mainWindow())
        window->handleObjects(objects, HandleObjectType_t(operation), nullptr, QString());
}

void VObjectListView::onOpenSelectedObject()
{
    const QList<VObject*> objects = selectedObjects();
    if (objects.isEmpty())
        return;
    // An event opens the event's movies view for the first selected event only. A movie goes to
    // the main window as an open command. Other types do nothing.
    if (objectType() == kObjectType_Event) {
        if (VApplicationWindow* window = mainWindow())
            window->openMainView(MainViewEventMovies, objects.first(), mParentView);
    } else if (objectType() == kObjectType_Movie) {
        handleSelected(HandleObjectOpen);
    }
}

void VObjectListView::onShareSelectedMovie()
{
    handleSelected(HandleObjectShare);
}

void VObjectListView::onGetInfoForSelectedObject()
{
    handleSelected(HandleObjectInfo);
}

void VObjectListView::onDeleteSelectedObject()
{
    handleSelected(HandleObjectTrash);
}

void VObjectListView::onRestoreSelectedMovieFile()
{
    onRestoreSelectedObject();
}

void VObjectListView::onRestoreSelectedObject()
{
    handleSelected(HandleObjectRestore);
}

void VObjectListView::onShowInFolderSelectedObject()
{
    handleSelected(HandleObjectShowFile);
}

void VObjectListView::onMergeEvents()
{
    handleSelected(HandleObjectMerge);
}

void VObjectListView::onEmptyTrash()
{
    if (mainWidget)
        QMetaObject::invokeMethod(mainWidget, "onEmptyTrashTriggered");
}

void VObjectListView::buildContextMenu(MainViewType_t view)
{
    // These are the views whose grid shows movies. Any other view except events and trash gets no
    // menu, so mContextMenu stays null and the build is tried again on each right-click.
    const bool movieView = view == MainViewEventMovies || view == MainViewFlagged || view == MainViewLast12Months
                           || view == MainViewLatestImport || view == MainViewLastDate || view == MainViewMovies;
    if (!movieView && view != MainViewEvents && view != MainViewTrash)
        return;
    mContextMenu = new QMenu(this);
    // Texts are translated under the class's context when the menu is built; QT_TRANSLATE_NOOP
    // only marks them for extraction.
    auto add = [this](const char* text, void (VObjectListView::*slot)()) {
        QAction* action = mContextMenu->addAction(QCoreApplication::translate("VObjectListView", text));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    if (movieView) {
        mOpenAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Play"), &VObjectListView::onOpenSelectedObject);
        mShareAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Share"), &VObjectListView::onShareSelectedMovie);
        mGetInfoAction =
            add(QT_TRANSLATE_NOOP("VObjectListView", "Get Info"), &VObjectListView::onGetInfoForSelectedObject);
        // This text is composed from two translations, so it cannot go through add.
        mShowInFolderAction = mContextMenu->addAction(QCoreApplication::translate("VObjectListView", "Show in %1")
                                                          .arg(QCoreApplication::translate("VObjectListView",
                                                                                           "File Manager")));
        connect(mShowInFolderAction, &QAction::triggered, this, &VObjectListView::onShowInFolderSelectedObject);
        mContextMenu->addSeparator();
        mDeleteAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Delete"), &VObjectListView::onDeleteSelectedObject);
    } else if (view == MainViewEvents) {
        mOpenAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Open"), &VObjectListView::onOpenSelectedObject);
        mGetInfoAction =
            add(QT_TRANSLATE_NOOP("VObjectListView", "Get Info"), &VObjectListView::onGetInfoForSelectedObject);
        mContextMenu->addSeparator();
        mMergeAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Merge Events..."), &VObjectListView::onMergeEvents);
        mContextMenu->addSeparator();
        mDeleteAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Delete"), &VObjectListView::onDeleteSelectedObject);
    } else {
        mRestoreAction =
            add(QT_TRANSLATE_NOOP("VObjectListView", "Restore"), &VObjectListView::onRestoreSelectedMovieFile);
        mContextMenu->addSeparator();
        mEmptyTrashAction = add(QT_TRANSLATE_NOOP("VObjectListView", "Empty Trash"), &VObjectListView::onEmptyTrash);
    }
}

void VObjectListView::enableContextMenu(int count)
{
    auto enable = [](QAction* action, bool on) {
        if (action)
            action->setEnabled(on);
    };
    // Only the events menu creates a merge action, so its presence marks the events grid; there
    // Get Info accepts several events.
    const bool events = mMergeAction != nullptr;
    enable(mOpenAction, count == 1);
    enable(mGetInfoAction, events ? count >= 1 : count == 1);
    enable(mShowInFolderAction, count == 1);
    enable(mDeleteAction, count >= 1);
    enable(mMergeAction, count >= 2);
    enable(mRestoreAction, count >= 1);
    enable(mEmptyTrashAction, true);
    if (mShareAction) {
        // Share is never enabled here. It is visible only when the setting is explicitly false,
        // and hidden by default.
        mShareAction->setEnabled(false);
        mShareAction->setVisible(!VAppSettings::applicationValue(QStringLiteral("HideSharingFunctionality"), true)
                                      .toBool());
    }
}

void VObjectListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The count is taken before QListView handles the press. A right-click on an unselected
        // row with nothing selected gives 0, so no menu appears.
        const int count = selectedRows().size();
        const MainViewType_t view = viewType();
        if (!mContextMenu)
            buildContextMenu(view);
        if (mContextMenu) {
            enableContextMenu(count);
            if (count >= 1)
                mContextMenu->popup(event->globalPos());
        }
    }
    // The press always reaches QListView, even after the menu is shown, since popup does not
    // block.
    QListView::mousePressEvent(event);
}

bool VObjectListView::refuseFocus(QObject* watched, QEvent* event)
{
    if (watched != this || event->type() != QEvent::FocusIn)
        return false;
    // Returning true consumes the event, so the grid never keeps the focus.
    clearFocus();
    return true;
}

bool VObjectListView::watchDoubleClick(QObject* watched, QEvent* event, bool allowed, void (VObjectListView::*open)())
{
    if (watched != viewport())
        return false;
    // The release that follows the double-click triggers the open. A double-click that is not
    // allowed arms nothing, so its release passes without effect.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (allowed)
            mDoubleClickPending = true;
    } else if (event->type() == QEvent::MouseButtonRelease && mDoubleClickPending) {
        mDoubleClickPending = false;
        (this->*open)();
    }
    // Always false, so the viewport still handles every mouse event itself.
    return false;
}
