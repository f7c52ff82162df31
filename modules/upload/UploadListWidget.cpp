/*
 * Keeps one UploadListItemWidget row per task of the module's queue, in a vertical layout that
 * ends in a stretch. The queue's taskAdded signal adds a row and taskDeleted takes one out. The
 * layout is made with the first row. A removed row is marked, hidden and deleted later.
 */
#include "UploadListWidget.h"

#include "UploadListItemWidget.h"
#include "UploadModule.h"
#include "UploadTask.h"
#include "UploadTaskList.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QVBoxLayout>

namespace
{
// Set on a row taken out of the list and waiting for its deletion.
const char kRemovedProperty[] = "uploadRowRemoved";
} // namespace

UploadListWidget::UploadListWidget(UploadModule* module, QWidget* parent) : QFrame(parent), mModule(module)
{
    setAcceptDrops(true);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without a module nothing is connected, and rows come only from direct addTask calls.
    if (mModule) {
        connect(mModule->taskList(), &UploadTaskList::taskAdded, this, &UploadListWidget::onTaskAdded);
        connect(mModule->taskList(), &UploadTaskList::taskDeleted, this, &UploadListWidget::onTaskDeleted);
    }
}

QSize UploadListWidget::sizeHint() const
{
    // For example, three rows added give a hint of 600 by 210.
    return QSize(600, 70 * mRowsAdded);
}

void UploadListWidget::onTaskAdded(UploadTask* task)
{
    addTask(task);
}

void UploadListWidget::addTask(UploadTask* task)
{
    auto* row = new UploadListItemWidget(task, this);
    if (!mLayout) {
        mLayout = new QVBoxLayout(this);
        mLayout->setSizeConstraint(QLayout::SetMinimumSize);
        mLayout->setSpacing(1);
        mLayout->setContentsMargins(2, 2, 2, 2);
    } else if (mLayout->count() > 0) {
        QLayoutItem* last = mLayout->takeAt(mLayout->count() - 1);
        if (last->spacerItem())
            delete last;
        else
            mLayout->addItem(last);
    }
    mLayout->addWidget(row);
    mLayout->addStretch();
    ++mRowsAdded;
    updateGeometry();
}

void UploadListWidget::onTaskDeleted(UploadTask* task)
{
    for (UploadListItemWidget* row : findChildren<UploadListItemWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Each call removes at most one row; a row already marked from an earlier call is passed
        // over.
        if (row->task() != task || row->property(kRemovedProperty).toBool())
            continue;
        if (mLayout)
            mLayout->removeWidget(row);
        row->hide();
        row->setProperty(kRemovedProperty, true);
        // The row may be running its own button or link handler that led
        // here: it goes once control is back in the event loop.
        row->deleteLater();
        return;
    }
}

void UploadListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void UploadListWidget::dropEvent(QDropEvent* event)
{
    event->ignore();
}
