#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QCloseEvent;
class QScrollArea;
class UploadListWidget;
class UploadTaskList;

namespace Ui
{
class UploadDialog;
}

// The upload window: the upload list in a scroll area, one row per queued
// upload. Made once by the main window and kept for the whole run; closing
// it only hides it, and it hides itself when no task of the queue is left
// that is not canceled.
class UploadDialog : public QWidget
{
    Q_OBJECT

public:
    // The text and the flag are not used.
    UploadDialog(const QString& text, bool flag, QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~UploadDialog() override;

    // Builds the window for the registered upload module; called once,
    // right after construction. Without a module only the frame is built.
    void init(const QString& text, bool flag);

    UploadListWidget* listWidget() const { return mUploadListWidget; }

public slots:
    void onTaskListChanged();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The scroll area, and with it the window, is never narrower than the
    // widest row needs: every row's status, size and delete button stay in
    // sight.
    void fitListWidth();

    std::unique_ptr<Ui::UploadDialog> mUi;
    UploadListWidget* mUploadListWidget = nullptr;
    QScrollArea* mUploadListScrollArea = nullptr;
    UploadTaskList* mTaskList = nullptr;
};
