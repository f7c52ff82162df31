#pragma once

#include "VMainView.h"

#include <VLibraryTypes.h>

#include <QItemSelection>
#include <QListView>

class QAction;
class QMenu;
class VObject;
class VObjectList;
class VObjectListModel;

// The grid of library objects (movies or events) inside a main view. It
// reports its selection to the main window and its main view, offers the
// context menu of object commands for its kind of main view and passes every
// command to the main window. The movie and event grids add the model, the
// cell painter and the double-click.
class VObjectListView : public QListView
{
    Q_OBJECT

public:
    VObjectListView(VMainView* parentView, VObjectList* list);

    VMainView* parentView() const { return mParentView; }
    MainViewType_t viewType() const;
    VObjectListModel* objectModel() const { return mModel; }
    VObjectList* globalList() const { return mList; }

    virtual void opened();
    virtual void load(bool flag);
    virtual ObjectType_t objectType() const;

    VObject* selectedObject() const;
    QList<VObject*> selectedObjects() const;

    void flagSelectedObjects(bool flag);
    void cutCopyObjects(bool cut);

    // The context menu, once built (tests and the main views look at it).
    QMenu* contextMenu() const { return mContextMenu; }

public slots:
    void onUpdateGeometries();
    void onRestoreSelectedMovieFile();

signals:
    void selectionChanged(ObjectType_t objectType, int selectedCount, int selectedFlaggedCount, int flaggedCount);
    void objectSelected(VObject* object);

protected slots:
    void onSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onOpenSelectedObject();
    void onShareSelectedMovie();
    void onGetInfoForSelectedObject();
    void onDeleteSelectedObject();
    void onRestoreSelectedObject();
    void onShowInFolderSelectedObject();
    void onMergeEvents();
    void onEmptyTrash();

protected:
    // Takes the model (made by the subclass, a child of the grid) and
    // connects its selection.
    void setObjectModel(VObjectListModel* model);
    void mousePressEvent(QMouseEvent* event) override;
    // Rows indexes of the selection, in the selection model's order.
    QModelIndexList selectedRows() const;
    void handleSelected(int operation);
    // A focus-in on the grid itself is consumed and the focus cleared at once
    // (true): the grids take no part in keyboard navigation.
    bool refuseFocus(QObject* watched, QEvent* event);
    // Watches the viewport for a double-click and opens at the release that
    // follows it (through open) when opening is allowed.
    bool watchDoubleClick(QObject* watched, QEvent* event, bool allowed, void (VObjectListView::*open)());

    bool mDoubleClickPending = false;

private:
    void buildContextMenu(MainViewType_t view);
    void enableContextMenu(int selectedCount);

    VMainView* mParentView;
    VObjectListModel* mModel = nullptr;
    VObjectList* mList;
    QMenu* mContextMenu = nullptr;
    QAction* mOpenAction = nullptr;
    QAction* mGetInfoAction = nullptr;
    QAction* mMergeAction = nullptr;
    QAction* mDeleteAction = nullptr;
    QAction* mEmptyTrashAction = nullptr;
    QAction* mRestoreAction = nullptr;
    QAction* mShareAction = nullptr;
    QAction* mShowInFolderAction = nullptr;
};
