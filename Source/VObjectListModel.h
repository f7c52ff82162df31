#pragma once

#include "VMainView.h"

#include <VLibraryTypes.h>

#include <QAbstractListModel>
#include <QList>
#include <QModelIndexList>
#include <QStringList>

class VObject;
class VObjectList;
class VObjectListView;

// The rows of one library grid: the objects of a global list that the grid's
// main view shows, kept in step with the list's updates. Rows are inserted
// and removed with Qt's row notifications, so a selection stays on the
// objects the user chose and an object that leaves the rows leaves the
// selection too. Objects are told apart by uid. GUI thread only.
class VObjectListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    VObjectListModel(VObjectList* list, VObjectListView* view, bool listen);

    // Handles a list-reloaded update for the list's type; always true.
    virtual bool load();
    virtual ObjectType_t objectType() const;
    // Whether an object of the list may be a row at all; here every one.
    virtual bool belongs(const VObject* object) const;

    VObjectListView* view() const { return mView; }
    VObjectList* globalList() const { return mList; }
    MainViewType_t viewType() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Appends the given objects that are not rows yet (trashed ones only with
    // includeTrashed); with removeMissing, rows not among them are removed.
    void appendObjects(const QList<VObject*>& objects, bool includeTrashed, bool removeMissing);

    VObject* objectAt(int row) const;
    VObject* selectedObject(const QModelIndex& index) const;
    QList<VObject*> selectedObjects(const QList<QModelIndex>& indexes) const;
    bool isFlagged(const QModelIndex& index) const;
    int flaggedCount() const;
    int trashedObjectsCount() const;
    int rowOf(const VObject* object) const;

    // Flags or unflags the objects of the indexes and saves them; the rows
    // then follow one flag update.
    void flagObjects(const QList<QModelIndex>& indexes, bool flag);
    // The file paths of the objects of the indexes, in index order; with cut
    // the objects are moved to the trash and leave the rows.
    QStringList cutCopyObjects(const QList<QModelIndex>& indexes, bool cut);

public slots:
    void onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType);

private:
    enum Condition_t
    {
        NotTrashed,
        FlaggedNotTrashed,
        Trashed
    };

    bool meets(const VObject* object, Condition_t condition) const;
    void addMissingObjects(Condition_t condition);
    // Removes the rows the predicate picks, keeping the order of the others.
    template <typename Pred>
    void removeRowsWhere(Pred pred);
    void removeRowAt(int row);
    void appendRow(VObject* object);
    // Makes the rows equal to rows, moving as few as it can.
    void replaceRows(const QList<VObject*>& rows);
    void rowsInTimeRange(const QDateTime& from, const QDateTime& to);
    // Removes the rows whose object is no longer in the global list.
    void removeRowsNotInList();

    VObjectList* mList;
    QList<VObject*> mRows;
    VObjectListView* mView;
    bool mUpdating = false;
    bool mListening;
    bool mChanged = false;
};

