#include "ImportTaskModel.h"

#include "Task.h"

#include <QsLog.h>

#include <QPointer>
#include <QTimer>

namespace
{
// How often a removed task whose thread is still returning is looked at again.
const int kReleaseRetryMs = 50;
} // namespace

ImportTaskModel::ImportTaskModel(QObject* parent) : QAbstractListModel(parent)
{
}

ImportTaskModel::~ImportTaskModel() = default;

void ImportTaskModel::addTask(Task* task)
{
    if (!task)
        return;
    beginInsertRows(QModelIndex(), mTasks.size(), mTasks.size());
    mTasks.append(task);
    endInsertRows();
}

Task* ImportTaskModel::takeFirstTask(Task* current) const
{
    if (mTasks.isEmpty())
        return nullptr;
    const int at = current ? mTasks.indexOf(current) : -1;
    if (at < 0)
        return mTasks.first();
    return at + 1 < mTasks.size() ? mTasks.at(at + 1) : nullptr;
}

void ImportTaskModel::appendCurrentTask(Task* task)
{
    // A task recorded twice would be freed twice.
    if (!task || mFinishedTasks.key(task, -1) >= 0)
        return;
    mFinishedTasks.insert(mFinishedTasks.size(), task);
}

QList<Task*> ImportTaskModel::cleanUpFinishedTasks()
{
    QList<Task*> removed;
    for (Task* task : qAsConst(mFinishedTasks)) {
        const int row = mTasks.indexOf(task);
        if (row < 0)
            continue;
        beginRemoveRows(QModelIndex(), row, row);
        mTasks.removeAt(row);
        endRemoveRows();
        removed << task;
        releaseTask(task);
    }
    mFinishedTasks.clear();
    return removed;
}

void ImportTaskModel::releaseTask(Task* task)
{
    // A task's end is recorded when it reports it, which happens just before
    // its run returns; a QThread must not be deleted before that.
    if (!task->isRunning()) {
        delete task;
        return;
    }
    QLOG_DEBUG() << "ImportTaskModel: freeing" << task->title() << "once its thread has returned";
    QPointer<Task> guard(task);
    QTimer::singleShot(kReleaseRetryMs, this, [this, guard] {
        if (guard)
            releaseTask(guard);
    });
}

void ImportTaskModel::refreshTakModelItems()
{
    if (!mTasks.isEmpty())
        emit dataChanged(index(0), index(mTasks.size() - 1));
}

int ImportTaskModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mTasks.size();
}

QVariant ImportTaskModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= mTasks.size())
        return QVariant();
    return QVariant::fromValue(static_cast<void*>(mTasks.at(index.row())));
}
