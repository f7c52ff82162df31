#include "ImportTaskView.h"

#include "ImportTaskViewDelegate.h"
#include "Task.h"

#include <QEvent>
#include <QItemSelectionModel>

ImportTaskView::ImportTaskView(QWidget* parent) : QWidget(parent)
{
    setupUi(this);
    installEventFilter(this);
    myImportViewListView->installEventFilter(this);
    cleanUpButton->setEnabled(false);
    myImportViewListView->setItemDelegate(new ImportTaskViewDelegate(this));
    // A row's failure lines wrap to the list's width: measured again when it changes.
    myImportViewListView->setResizeMode(QListView::Adjust);
    myImportViewListView->setModel(&mModel);
    connect(myImportViewListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ImportTaskView::taskSelectionChanged);
    connect(cleanUpButton, &QPushButton::clicked, this, &ImportTaskView::onCleanUpClicked);
}

ImportTaskView::~ImportTaskView()
{
    // The list goes before the model it shows.
    myImportViewListView->setModel(nullptr);
    delete mRunningTask.data();
}

void ImportTaskView::addTasks(Task* task)
{
    mModel.addTask(task);
}

Task* ImportTaskView::takeFirstTask(Task* current) const
{
    return mModel.takeFirstTask(current);
}

void ImportTaskView::appendCurrentTask(Task* task)
{
    mModel.appendCurrentTask(task);
    cleanUpButton->setEnabled(true);
}

void ImportTaskView::updateImportTaskStatus()
{
    mModel.refreshTakModelItems();
}

void ImportTaskView::onCleanUpClicked()
{
    cleanUpButton->setEnabled(false);
    const QList<Task*> removed = mModel.cleanUpFinishedTasks();
    // A task still working, or whose end is not recorded yet, stays the running one.
    if (removed.contains(mRunningTask.data()))
        mRunningTask = nullptr;
    myImportViewListView->clearSelection();
}

bool ImportTaskView::eventFilter(QObject* watched, QEvent* event)
{
    // The list never shows a focus frame.
    if (watched == myImportViewListView && event->type() == QEvent::FocusIn) {
        myImportViewListView->clearFocus();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ImportTaskView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi(this);
    QWidget::changeEvent(event);
}

void ImportTaskView::taskSelectionChanged(const QItemSelection&, const QItemSelection&)
{
}
