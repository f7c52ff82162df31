#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QMap>

class Task;

// The import and export queue: every queued task in queue order, one row
// each, finished ones included until they are cleared, and the record of
// the tasks that have finished. The display role of a row is its Task
// pointer as a plain pointer (QMetaType::VoidStar).
class ImportTaskModel : public QAbstractListModel
{
    Q_OBJECT

public:
    explicit ImportTaskModel(QObject* parent = nullptr);
    ~ImportTaskModel() override;

    void addTask(Task* task);
    // The task to run after current: the first queued task when current is
    // null or no longer queued, the one after it otherwise, null when none
    // follows.
    Task* takeFirstTask(Task* current) const;
    // Records the task as finished.
    void appendCurrentTask(Task* task);
    // Removes the finished tasks from the queue and frees them, each once
    // its thread has returned; returns the tasks removed.
    QList<Task*> cleanUpFinishedTasks();
    // Tells the views to repaint every row from the tasks' current values.
    void refreshTakModelItems();

    QList<Task*> tasks() const { return mTasks; }
    int finishedTaskCount() const { return mFinishedTasks.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Deletes a removed task now, or once its thread has returned.
    void releaseTask(Task* task);

    QList<Task*> mTasks;
    QMap<int, Task*> mFinishedTasks;
};
