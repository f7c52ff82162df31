#pragma once

#include <QFrame>

class QDragEnterEvent;
class QDropEvent;
class QVBoxLayout;
class UploadModule;
class UploadTask;

// The upload queue as a vertical list, one row per task in the order the
// queue announced them, followed by a stretch. Rows come and go with the
// queue's taskAdded and taskDeleted signals.
class UploadListWidget : public QFrame
{
    Q_OBJECT

public:
    UploadListWidget(UploadModule* module, QWidget* parent);

    // 600 wide, 70 high for each row added so far.
    QSize sizeHint() const override;
    void addTask(UploadTask* task);
    int rowsAdded() const { return mRowsAdded; }

public slots:
    void onTaskAdded(UploadTask* task);
    void onTaskDeleted(UploadTask* task);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    UploadModule* mModule = nullptr;
    QVBoxLayout* mLayout = nullptr;
    int mRowsAdded = 0;
};
