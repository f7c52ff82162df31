#pragma once

#include <QFrame>
#include <QPointer>

#include <memory>

class UploadTask;
class VBackgroundTask;
class VStopwatch;

namespace Ui
{
class UploadListItemWidget;
}

// One row of the upload list: the task's thumbnail, title, size, status,
// progress and time remaining, with the links that pause, resume or retry
// it or open the uploaded video, and its delete button. The whole display
// is rebuilt from the task's statuses whenever one of them changes.
class UploadListItemWidget : public QFrame
{
    Q_OBJECT

public:
    UploadListItemWidget(UploadTask* task, QWidget* parent);
    ~UploadListItemWidget() override;

    UploadTask* task() const { return mTask; }
    void setTask(UploadTask* task);
    void enableTaskConnections(UploadTask* task, bool enable);
    // The progress bar counts in units of this many bytes, so that files
    // beyond the int range fit its range (1 for smaller files).
    qint64 progressScale() const { return mProgressScale; }
    // The words that follow "Failed!" for a failure cause of the task
    // (UploadTask::FailureCause_t), with the number the cause names
    // (UploadTask::failureDetail()); empty when the cause is unknown.
    static QString failureText(int cause, int detail = 0);
    // Why a Facebook post was not made (UploadTask::WallPost_t, with the
    // HTTP status of a refusal); empty for a post made or under way.
    static QString wallPostFailureText(int state, int httpStatus);
    // How long an upload's transfer may take nothing before its row says
    // that it waits instead of counting its time down (tests shorten it).
    static const int kStallDelayMs = 8000;
    static void setStallDelayMs(int ms);
    static int stallDelayMs();

public slots:
    // Shows what the service took of the transfer's total; a report beyond
    // its own total is no progress.
    void onProgressUpdate(UploadTask* task, qint64 uploadedBytesCount, qint64 totalBytes);
    void onTaskProgressStatusChanged(VBackgroundTask* task);
    void onTaskActiveStatusChanged(VBackgroundTask* task);
    void updateControls();
    void onLinkActivated(const QString& url);
    void onDeletePushButtonClicked();

private:
    // The bar and the estimate count against total bytes.
    void setProgressRange(qint64 total);
    // Shows that many bytes of the total on the bar (nothing outside it).
    void setProgressValue(qint64 bytes);
    // Counts the finished upload's outcome in the usage statistics once.
    void countOutcome(const char* key);
    // The address that opens the task's upload on its site.
    QUrl storyUrl() const;

    std::unique_ptr<Ui::UploadListItemWidget> mUi;
    QPointer<UploadTask> mTask;
    std::unique_ptr<VStopwatch> mStopwatch;
    qint64 mProgressScale = 1;
    // What the bar and the estimate count against: the total the upload
    // reported last, the movie's size before its first report.
    qint64 mProgressTotal = 0;
    bool mOutcomeCounted = false;
};
