#include "VObjectListModel.h"

#include <VMessageBox.h>

#include "VApplication.h"
#include "VObjectListView.h"

#include <VObject.h>
#include <VObjectList.h>

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <vector>

VObjectListModel::VObjectListModel(VObjectList* list, VObjectListView* view, bool listen)
    : QAbstractListModel(view), mList(list), mView(view), mListening(listen)
{
    if (mList)
        connect(mList, &VObjectList::updated, this, &VObjectListModel::onGlobalListUpdated);
}

bool VObjectListModel::load()
{
    onGlobalListUpdated(objectType(), kObjectListUpdate_Contents);
    return true;
}

ObjectType_t VObjectListModel::objectType() const
{
    return mList ? mList->type() : kObjectType_Any;
}

bool VObjectListModel::belongs(const VObject*) const
{
    return true;
}

MainViewType_t VObjectListModel::viewType() const
{
    return mView ? mView->viewType() : MainViewNone;
}

int VObjectListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRows.size();
}

QVariant VObjectListModel::data(const QModelIndex& index, int role) const
{
    static const int registered = qRegisterMetaType<VObject*>("VObject*");
    Q_UNUSED(registered)
    if (role != Qt::DisplayRole || !index.isValid() || index.model() != this)
        return QVariant();
    VObject* object = objectAt(index.row());
    return object ? QVariant::fromValue(object) : QVariant();
}

VObject* VObjectListModel::objectAt(int row) const
{
    return row >= 0 && row < mRows.size() ? mRows.at(row) : nullptr;
}

VObject* VObjectListModel::selectedObject(const QModelIndex& index) const
{
    return objectAt(index.row());
}

QList<VObject*> VObjectListModel::selectedObjects(const QList<QModelIndex>& indexes) const
{
    QList<VObject*> objects;
    for (const QModelIndex& index : indexes) {
        if (VObject* object = objectAt(index.row()))
            objects << object;
    }
    return objects;
}

bool VObjectListModel::isFlagged(const QModelIndex& index) const
{
    const VObject* object = objectAt(index.row());
    return object && object->flagged();
}

int VObjectListModel::flaggedCount() const
{
    int count = 0;
    for (const VObject* object : mRows) {
        if (object->flagged())
            ++count;
    }
    return count;
}

int VObjectListModel::trashedObjectsCount() const
{
    return mRows.size();
}

int VObjectListModel::rowOf(const VObject* object) const
{
    if (!object)
        return -1;
    const QString uid = object->uid();
    for (int row = 0; row < mRows.size(); ++row) {
        if (mRows.at(row)->uid() == uid)
            return row;
    }
    return -1;
}

bool VObjectListModel::meets(const VObject* object, Condition_t condition) const
{
    switch (condition) {
    case NotTrashed:
        return !object->isDeleted();
    case FlaggedNotTrashed:
        return object->flagged() && !object->isDeleted();
    case Trashed:
        return object->isDeleted();
    }
    return false;
}

void VObjectListModel::removeRowAt(int row)
{
    beginRemoveRows(QModelIndex(), row, row);
    mRows.removeAt(row);
    endRemoveRows();
    mChanged = true;
}

void VObjectListModel::appendRow(VObject* object)
{
    const int row = mRows.size();
    beginInsertRows(QModelIndex(), row, row);
    mRows.append(object);
    endInsertRows();
    mChanged = true;
}

template <typename Pred>
void VObjectListModel::removeRowsWhere(Pred pred)
{
    for (int row = mRows.size() - 1; row >= 0; --row) {
        if (pred(mRows.at(row)))
            removeRowAt(row);
    }
}

void VObjectListModel::addMissingObjects(Condition_t condition)
{
    if (!mList)
        return;
    const QList<VObject*>& members = mList->objects();
    // The rows follow the list's order as a rule: one walk along both then
    // passes over the members that are rows, and only the others are looked
    // up. (Rows in another order only make more candidates.)
    QList<VObject*> candidates;
    int row = 0;
    for (VObject* object : members) {
        if (row < mRows.size() && mRows.at(row) == object)
            ++row;
        else if (meets(object, condition) && belongs(object))
            candidates << object;
    }
    if (candidates.isEmpty())
        return;
    // A row may hold another copy of an object (same identifier): a few
    // candidates are looked for among the rows one by one, many in a set.
    const bool useSet = candidates.size() > 8;
    QSet<QString> uids;
    if (useSet) {
        for (const VObject* object : qAsConst(mRows))
            uids.insert(object->uid());
    }
    for (VObject* object : qAsConst(candidates)) {
        if (useSet) {
            const QString uid = object->uid();
            if (uids.contains(uid))
                continue;
            uids.insert(uid);
        } else if (rowOf(object) >= 0) {
            continue;
        }
        appendRow(object);
    }
}

void VObjectListModel::removeRowsNotInList()
{
    const QList<VObject*>& members = mList->objects();
    // The rows follow the list's order as a rule: then one walk along both
    // finds every row in the list, without building anything.
    int at = 0;
    bool allFound = true;
    for (const VObject* object : qAsConst(mRows)) {
        while (at < members.size() && members.at(at) != object)
            ++at;
        if (at == members.size()) {
            allFound = false;
            break;
        }
        ++at;
    }
    if (allFound)
        return;
    // Rows in another order, or some gone: look each up. Only addresses are
    // compared, as the list may already have destroyed an object it dropped.
    std::vector<const VObject*> sorted(members.cbegin(), members.cend());
    std::sort(sorted.begin(), sorted.end(), std::less<const VObject*>());
    removeRowsWhere([&sorted](const VObject* object) {
        return !std::binary_search(sorted.begin(), sorted.end(), object, std::less<const VObject*>());
    });
}

void VObjectListModel::replaceRows(const QList<VObject*>& rows)
{
    if (rows == mRows)
        return;
    QHash<QString, VObject*> wanted;
    for (VObject* object : rows)
        wanted.insert(object->uid(), object);
    removeRowsWhere([&wanted](const VObject* object) { return !wanted.contains(object->uid()); });

    // The rows left keep their order in the new list as a rule (both follow
    // the list's order): the new objects are then inserted in place. Another
    // order is taken over as a layout change that keeps the selection.
    int row = 0;
    for (VObject* object : rows) {
        if (row < mRows.size() && mRows.at(row)->uid() == object->uid()) {
            mRows[row] = object;
            ++row;
            continue;
        }
        const int existing = rowOf(object);
        if (existing < 0) {
            beginInsertRows(QModelIndex(), row, row);
            mRows.insert(row, object);
            endInsertRows();
            mChanged = true;
            ++row;
            continue;
        }
        // Out of order: reorder everything at once.
        emit layoutAboutToBeChanged();
        const QModelIndexList before = persistentIndexList();
        QList<VObject*> old = mRows;
        mRows = rows;
        QModelIndexList after;
        for (const QModelIndex& index : before) {
            VObject* moved = index.row() < old.size() ? old.at(index.row()) : nullptr;
            const int to = moved ? rowOf(moved) : -1;
            after << (to >= 0 ? createIndex(to, 0) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
        mChanged = true;
        return;
    }
}

void VObjectListModel::rowsInTimeRange(const QDateTime& from, const QDateTime& to)
{
    replaceRows(mList->findByTimeStamp(from, to, kTimestampField_Imported));
    mChanged = true;
}

void VObjectListModel::onGlobalListUpdated(ObjectType_t objectType, ObjectListUpdateType_t updateType)
{
    if (!mListening || mUpdating)
        return;
    const MainViewType_t view = viewType();
    mChanged = false;

    // Rows whose object left the global list go in every case, and first:
    // the list may already have destroyed such an object.
    if (mList) {
        removeRowsNotInList();
    } else if (!mRows.isEmpty()) {
        removeRowsWhere([](const VObject*) { return true; });
    }

    const bool plainView = (objectType == kObjectType_Movie
                            && (view == MainViewEventMovies || view == MainViewMovies))
                           || (objectType == kObjectType_Event && view == MainViewEvents);
    if (!mList) {
        // Nothing to draw rows from.
    } else if (plainView) {
        if (updateType == kObjectListUpdate_Flag) {
            mChanged = true;
        } else {
            removeRowsWhere([](const VObject* object) { return object->isDeleted(); });
            if (updateType == kObjectListUpdate_Contents || updateType == kObjectListUpdate_Deleted
                || updateType == kObjectListUpdate_Undeleted)
                addMissingObjects(NotTrashed);
        }
    } else if (objectType == kObjectType_Movie) {
        const QDateTime now = QDateTime::currentDateTime();
        switch (view) {
        case MainViewFlagged:
            if (updateType <= kObjectListUpdate_Undeleted) {
                addMissingObjects(FlaggedNotTrashed);
                removeRowsWhere([](const VObject* object) { return !object->flagged(); });
                removeRowsWhere([](const VObject* object) { return object->isDeleted(); });
            }
            break;
        case MainViewTrash:
            if (updateType == kObjectListUpdate_Contents || updateType == kObjectListUpdate_Deleted
                || updateType == kObjectListUpdate_Undeleted) {
                addMissingObjects(Trashed);
                removeRowsWhere([](const VObject* object) { return !object->isDeleted(); });
            }
            break;
        case MainViewLast12Months:
            rowsInTimeRange(now.addMonths(-12), now);
            break;
        case MainViewLatestImport: {
            const QDateTime latest = mList->latestTimeStamp(kTimestampField_Imported);
            if (latest.isValid())
                rowsInTimeRange(latest, latest);
            else
                replaceRows(QList<VObject*>());
            mChanged = true;
            break;
        }
        case MainViewLastDate:
            rowsInTimeRange(QDateTime(now.date(), QTime(0, 0)), now);
            break;
        default:
            break;
        }
    }

    // Rows and their order are announced as they change; what is left is a
    // repaint of the cells whose objects changed in place.
    if (mChanged && !mRows.isEmpty())
        emit dataChanged(index(0), index(mRows.size() - 1), {Qt::DisplayRole});

    if (app)
        app->stopBenchmark(QStringLiteral("AppLaunch"));
}

void VObjectListModel::appendObjects(const QList<VObject*>& objects, bool includeTrashed, bool removeMissing)
{
    QSet<QString> given;
    for (VObject* object : objects) {
        if (!object)
            continue;
        given.insert(object->uid());
        if (rowOf(object) >= 0)
            continue;
        if (object->isDeleted() && !includeTrashed)
            continue;
        if (belongs(object))
            appendRow(object);
    }
    if (removeMissing)
        removeRowsWhere([&given](const VObject* object) { return !given.contains(object->uid()); });
}

void VObjectListModel::flagObjects(const QList<QModelIndex>& indexes, bool flag)
{
    mUpdating = true;
    QList<const VObject*> notSaved;
    for (const QModelIndex& index : indexes) {
        VObject* object = objectAt(index.row());
        if (object && object->flagged() != flag) {
            object->setFlagged(flag, true);
            // A flag that could not be written is not shown as set. The
            // flag lives in the side-car XML alone.
            if (!object->saveXmp()) {
                object->setFlagged(!flag, true);
                notSaved << object;
            }
        }
    }
    mUpdating = false;
    onGlobalListUpdated(objectType(), kObjectListUpdate_Flag);
    // Once for the command, not a box per movie.
    VMessageBox::changesNotSaved(notSaved);
}

QStringList VObjectListModel::cutCopyObjects(const QList<QModelIndex>& indexes, bool cut)
{
    QList<VObject*> objects;
    for (const QModelIndex& index : indexes)
        objects << objectAt(index.row());
    QStringList paths;
    QList<VObject*> trashed;
    QList<const VObject*> notSaved;
    // The rows follow the outcome below, not the announcements on the way.
    mUpdating = cut;
    for (VObject* object : qAsConst(objects)) {
        if (!object)
            continue;
        if (cut && mList) {
            // The list saves the trash mark; one the library cannot keep is
            // taken back, so that the movie stays where a restart finds it
            // (and in the other views, which saw it go).
            const QDateTime kept = object->timeStamp(kTimestampField_Deleted);
            if (mList->markObjectDeleted(object, false, false)) {
                trashed << object;
            } else {
                object->setTimeStamp(kept, kTimestampField_Deleted);
                object->fireUpdateSignal(kept.isValid() ? kObjectListUpdate_Deleted : kObjectListUpdate_Undeleted);
                notSaved << object;
            }
        }
        paths << object->path();
    }
    mUpdating = false;
    if (cut) {
        // One announcement for the command, by the last object trashed.
        if (!trashed.isEmpty())
            trashed.last()->fireUpdateSignal(kObjectListUpdate_Deleted);
        for (VObject* object : qAsConst(trashed)) {
            const int row = rowOf(object);
            if (row >= 0)
                removeRowAt(row);
        }
        // A movie kept out of the trash may yet have left the event this
        // view shows (the event let it go and could not list it again).
        for (const VObject* object : qAsConst(notSaved)) {
            const int row = belongs(object) ? -1 : rowOf(object);
            if (row >= 0)
                removeRowAt(row);
        }
        // Once for the command, not a box per movie.
        VMessageBox::changesNotSaved(notSaved);
    }
    return paths;
}
