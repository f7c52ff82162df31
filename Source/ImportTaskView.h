#pragma once

#include "ImportTaskModel.h"
#include "ImportViewWidgetForm.h"

#include <QPointer>
#include <QWidget>

class QItemSelection;
class Task;

// The "Imports / Exports" window: lists the queued import and export tasks,
// one row each, and is the queue that the main window runs them from. Clear
// removes and frees the tasks that have finished. GUI thread only.
class ImportTaskView : public QWidget, public Ui_ImportViewWidget
{
    Q_OBJECT

public:
    explicit ImportTaskView(QWidget* parent = nullptr);
    // Frees the running task, if one is set.
    ~ImportTaskView() override;

    void addTasks(Task* task);
    // The task to run after the given one (see ImportTaskModel::takeFirstTask).
    Task* takeFirstTask(Task* current) const;
    void setRunningTask(Task* task) { mRunningTask = task; }
    Task* runningTask() const { return mRunningTask; }
    // Records the task as finished and enables Clear.
    void appendCurrentTask(Task* task);

    ImportTaskModel* model() { return &mModel; }

    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void updateImportTaskStatus();
    void onCleanUpClicked();

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void taskSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

private:
    ImportTaskModel mModel;
    QPointer<Task> mRunningTask;
};
