#include "UploadListItemWidget.h"

#include "UploadTask.h"
#include "UploadTaskList.h"
#include "ui_UploadListItemWidget.h"

#include <DirectSharingService.h>
#include <MirrowscapeApplication.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VMessageBox.h>
#include <VStopwatch.h>
#include <VStringUtils.h>
#include <VUser.h>
#include <VUrlOpener.h>

#include <QsLog.h>

#include <QMessageBox>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

#include <climits>

namespace
{
const char kNoThumbnail[] = ":Images/shareWithNoThumbnail.png";
const char kCalculating[] = QT_TRANSLATE_NOOP("QObject", "Calculating remaining time...");

QString link(const char* name, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#c6db00\">%2</a>").arg(QLatin1String(name), text);
}

QString redText(const QString& text)
{
    return QStringLiteral("<span style=\"color:red\">%1</span>").arg(text);
}

// The address with the value of its auth_token item masked, for the log.
QString maskedAuthToken(const QUrl& url)
{
    QUrl masked(url);
    QUrlQuery query(masked);
    if (query.hasQueryItem(QStringLiteral("auth_token"))) {
        query.removeAllQueryItems(QStringLiteral("auth_token"));
        query.addQueryItem(QStringLiteral("auth_token"), QStringLiteral("XXXXXX"));
        masked.setQuery(query);
    }
    return masked.toString();
}

void countUsage(const char* key)
{
    if (VEventTracker* tracker = VEventTracker::instance())
        tracker->incrementCounter(QLatin1String(key));
}
} // namespace

UploadListItemWidget::UploadListItemWidget(UploadTask* task, QWidget* parent)
    : QFrame(parent), mUi(std::make_unique<Ui::UploadListItemWidget>()),
      mStopwatch(std::make_unique<VStopwatch>(QString(), nullptr))
{
    mUi->setupUi(this);
    mUi->mMovieTitleLabel->setTextFormat(Qt::PlainText);
    mUi->mFileSizeLabel->setTextFormat(Qt::PlainText);
    mUi->mFileSizeLabel->clear();
    mUi->mStatusLabel->clear();
    // A long status (the finished upload's message, a failure with its
    // cause) wraps in a narrow window rather than running out of the row.
    // It is never shown beside the progress bar, so it takes the width.
    mUi->mStatusLabel->setWordWrap(true);
    mUi->mStatusLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    mUi->mShowOnlineLabel->clear();
    mUi->mShowOnlineLabel->hide();
    mUi->mPauseLabel->clear();
    mUi->mPauseLabel->show();
    mUi->mTimeRemainingLabel->clear();
    mUi->mDeletePushButton->setText(QString());
    mUi->mStartPausePushButton->setText(QString());
    mUi->mStartPausePushButton->hide();
    mUi->mProgressBar->setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    if (task)
        setTask(task);

    connect(mUi->mDeletePushButton, &QPushButton::released, this, &UploadListItemWidget::onDeletePushButtonClicked);
    for (QLabel* label : {mUi->mStatusLabel, mUi->mPauseLabel, mUi->mShowOnlineLabel}) {
        connect(label, &QLabel::linkActivated, this, &UploadListItemWidget::onLinkActivated);
        label->setContextMenuPolicy(Qt::NoContextMenu);
    }
    updateControls();
}

UploadListItemWidget::~UploadListItemWidget() = default;

QString UploadListItemWidget::failureText(int cause)
{
    switch (cause) {
    case UploadTask::FailureNoConnection:
        return tr("No connection to the service.");
    case UploadTask::FailureTimeout:
        return tr("The service did not answer in time.");
    case UploadTask::FailureSignInRefused:
        return tr("The sign-in was refused.");
    case UploadTask::FailureFileUnreadable:
        return tr("The movie file could not be read.");
    case UploadTask::FailureServiceRefused:
        return tr("The service refused the upload.");
    default:
        return QString();
    }
}

void UploadListItemWidget::countOutcome(const char* key)
{
    // Once per upload, however often its finished row is rebuilt.
    if (mOutcomeCounted)
        return;
    mOutcomeCounted = true;
    countUsage(key);
}

void UploadListItemWidget::setTask(UploadTask* task)
{
    if (mTask)
        disconnect(mTask, nullptr, this, nullptr);
    mTask = task;
    mOutcomeCounted = false;
    if (!task)
        return;
    task->setListItemWidget(this);

    const QString title = task->title().isEmpty() ? task->sourceFilename() : task->title();
    // A long title is drawn cut short; the whole of it is the tooltip.
    mUi->mMovieTitleLabel->setText(title);
    mUi->mMovieTitleLabel->setToolTip(title);
    const qint64 size = task->uploadFileSize();
    mUi->mFileSizeLabel->setText(VStringUtils::formatFileSize(size));
    setProgressRange(size);
    mUi->mProgressBar->setValue(0);

    QImage thumbnail = task->thumbnail();
    if (thumbnail.isNull())
        thumbnail.load(QLatin1String(kNoThumbnail));
    mUi->mThumbnailLabel->setPixmap(
        QPixmap::fromImage(thumbnail.scaledToHeight(89, Qt::SmoothTransformation)));
    mUi->mThumbnailLabel->show();

    mStopwatch->reset();
    enableTaskConnections(task, true);
}

void UploadListItemWidget::setProgressRange(qint64 fileSize)
{
    // Above the int range the bar counts in larger units; its look is the
    // same, only the numbers are smaller.
    mProgressScale = fileSize > INT_MAX ? fileSize / INT_MAX + 1 : 1;
    mUi->mProgressBar->setRange(0, static_cast<int>(fileSize / mProgressScale));
}

void UploadListItemWidget::enableTaskConnections(UploadTask* task, bool enable)
{
    if (!task)
        return;
    if (enable) {
        connect(task, &UploadTask::progressUpdate, this, &UploadListItemWidget::onProgressUpdate,
                Qt::UniqueConnection);
        connect(task, &VBackgroundTask::progressStatusChanged, this,
                &UploadListItemWidget::onTaskProgressStatusChanged, Qt::UniqueConnection);
        connect(task, &VBackgroundTask::activeStatusChanged, this, &UploadListItemWidget::onTaskActiveStatusChanged,
                Qt::UniqueConnection);
    } else {
        disconnect(task, &UploadTask::progressUpdate, this, &UploadListItemWidget::onProgressUpdate);
        disconnect(task, &VBackgroundTask::progressStatusChanged, this,
                   &UploadListItemWidget::onTaskProgressStatusChanged);
        disconnect(task, &VBackgroundTask::activeStatusChanged, this,
                   &UploadListItemWidget::onTaskActiveStatusChanged);
    }
}

void UploadListItemWidget::onProgressUpdate(UploadTask* task, qint64 uploadedBytesCount)
{
    if (!task || task != mTask || task->activeStatus() != VBackgroundTask::ActiveRunning)
        return;
    const qint64 size = task->uploadFileSize();
    if (size > 0 && mUi->mProgressBar->maximum() <= 0)
        setProgressRange(size);
    if (uploadedBytesCount < 0 || uploadedBytesCount > size)
        return;
    mUi->mProgressBar->setValue(static_cast<int>(uploadedBytesCount / mProgressScale));
    mStopwatch->setCurWork(uploadedBytesCount);
}

void UploadListItemWidget::onTaskProgressStatusChanged(VBackgroundTask*)
{
    updateControls();
}

void UploadListItemWidget::onTaskActiveStatusChanged(VBackgroundTask*)
{
    updateControls();
}

void UploadListItemWidget::updateControls()
{
    mUi->mStartPausePushButton->hide();
    UploadTask* task = mTask;
    if (!task)
        return;
    const int progress = task->progressStatus();
    const int active = task->activeStatus();
    const bool pausedOrStalled =
        active == VBackgroundTask::ActivePaused || active == VBackgroundTask::ActiveWaitingForNetwork;

    if (pausedOrStalled) {
        if (!mStopwatch->isPaused())
            mStopwatch->pause();
    } else if (active == VBackgroundTask::ActiveRunning && progress == VBackgroundTask::ProgressWorking
               && mStopwatch->isPaused()) {
        mStopwatch->resume();
    }

    QLabel* status = mUi->mStatusLabel;
    QLabel* pause = mUi->mPauseLabel;
    QLabel* online = mUi->mShowOnlineLabel;
    QLabel* remaining = mUi->mTimeRemainingLabel;
    QProgressBar* bar = mUi->mProgressBar;
    const QString calculating = QObject::tr(kCalculating);
    const QString resumeLink = link("resume", QObject::tr("Resume"));
    const QString pauseLink = link("pause", QObject::tr("Pause"));
    const QString retryLink = link("retry", QObject::tr("Try uploading again"));

    auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(true);
    };
    auto keepRemainingUnlessCalculating = [&]() {
        if (remaining->text() == calculating)
            remaining->clear();
        remaining->setVisible(true);
    };

    if (progress == VBackgroundTask::ProgressNotStarted && active == VBackgroundTask::ActivePaused) {
        show(status, tr("Pending (paused)"));
        show(pause, resumeLink);
        bar->hide();
        online->hide();
        keepRemainingUnlessCalculating();
    } else if (active == VBackgroundTask::ActivePaused) {
        status->hide();
        show(pause, resumeLink);
        bar->show();
        online->hide();
        keepRemainingUnlessCalculating();
    } else if (progress != VBackgroundTask::ProgressNotStarted && active == VBackgroundTask::ActiveWaitingForNetwork) {
        status->hide();
        show(pause, QObject::tr("Stalled. Please check your Internet connection."));
        bar->show();
        online->hide();
        keepRemainingUnlessCalculating();
    } else if (active == VBackgroundTask::ActiveWaiting) {
        show(status, tr("Pending"));
        show(pause, pauseLink);
        bar->hide();
        online->hide();
        show(remaining, QString());
    } else if (progress == VBackgroundTask::ProgressWorking) {
        status->hide();
        show(pause, pauseLink);
        bar->show();
        online->hide();
        remaining->setVisible(true);
        if (!mStopwatch->isRunning())
            mStopwatch->startWork(0, task->uploadFileSize(), remaining);
    } else if (progress == VBackgroundTask::ProgressFinished) {
        const int result = task->uploadResult();
        pause->hide();
        bar->hide();
        if (result == UploadTask::UploadResultSuccess) {
            show(status, tr("Your story has been uploaded and the video is now being processed..."));
            const bool own = task->serviceName() == DirectSharingService::kTravlenUploadService;
            show(online, link("visit_story", own ? QObject::tr("Add a location, tags, and Q&A to complete your story")
                                                 : QObject::tr("View your video on YouTube")));
            remaining->hide();
            countOutcome("NumOfGoodUploads");
        } else if (result == UploadTask::UploadResultCanceled) {
            show(status, redText(tr("Canceled.")));
            show(online, retryLink);
            remaining->hide();
            countOutcome("NumOfCancelledUploads");
        } else {
            const QString cause = failureText(task->failureCause());
            show(status, cause.isEmpty() ? redText(tr("Failed!")) : redText(tr("Failed!")) + QLatin1Char(' ') + cause);
            show(online, retryLink);
            show(remaining, QString());
            if (!mStopwatch->isPaused())
                mStopwatch->pause();
            countOutcome("NumOfFailedUploads");
        }
    } else {
        show(status, tr("Starting"));
        show(pause, pauseLink);
        bar->hide();
        online->hide();
        show(remaining, calculating);
    }

    if (bar->isVisibleTo(this))
        bar->setEnabled(progress == VBackgroundTask::ProgressWorking && !pausedOrStalled);
}

QUrl UploadListItemWidget::storyUrl() const
{
    if (mTask->serviceName() == DirectSharingService::kTravlenUploadService) {
        const QSettings* settings = VAppSettings::applicationSettings();
        QString host = settings ? settings->value(QStringLiteral("TravlenHostname")).toString() : QString();
        if (host.isEmpty() && settings)
            host = QUrl(settings->value(QStringLiteral("TravlenHomePageUrl")).toString()).host();
        const QString destination =
            QStringLiteral("http://%1/stories/%2/edit").arg(host, QString::number(mTask->storyId()));
        VUser* user = mirrowscapeApp ? mirrowscapeApp->user() : nullptr;
        const QString address = user ? user->authTokenLoginUrl(false, destination, true, true) : QString();
        const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
        QLOG_TRACE() << qPrintable(QStringLiteral("Opening in the external browser: %1").arg(maskedAuthToken(url)));
        return url;
    }
    if (mTask->serviceName() == DirectSharingService::kYouTubeUploadService)
        return QUrl(mTask->directUploadUrl(), QUrl::StrictMode);
    return QUrl();
}

void UploadListItemWidget::onLinkActivated(const QString& url)
{
    UploadTask* task = mTask;
    if (!task)
        return;
    const int active = task->activeStatus();
    UploadTaskList* list = task->taskList();
    if (url == QLatin1String("visit_story")) {
        const QUrl address = storyUrl();
        if (!address.isEmpty())
            VUrlOpener::open(address, this);
    } else if (url == QLatin1String("retry")) {
        // The queue's taskDeleted removes this row, which is deleted once
        // control is back in the event loop; nothing of it is used after.
        if (list)
            list->retry(task, this);
    } else if (url == QLatin1String("pause")) {
        if (active == VBackgroundTask::ActivePaused || !list)
            return;
        mStopwatch->pause();
        list->pauseTask(task);
        updateControls();
    } else if (url == QLatin1String("resume")) {
        if (!list
            || !(active == VBackgroundTask::ActivePaused || active == VBackgroundTask::ActiveWaitingForNetwork
                 || task->currentChunkRetryIndex() > 0))
            return;
        mStopwatch->resume();
        list->resumeTask(task, true);
        updateControls();
    }
}

void UploadListItemWidget::onDeletePushButtonClicked()
{
    QPointer<UploadListItemWidget> self(this);
    QPointer<UploadTask> task(mTask);
    if (!task)
        return;
    const int result = task->uploadResult();
    const bool finished = task->progressStatus() == VBackgroundTask::ProgressFinished;
    if (!finished || (result != UploadTask::UploadResultSuccess && result != UploadTask::UploadResultCanceled)) {
        const int answer = VMessageBox::showYesNoMessageBox(
            tr("The upload has not completed.  Are you sure you want to delete it?"), tr("Yes"), tr("No"));
        // The question runs a nested event loop: the row or the task may
        // have gone meanwhile.
        if (answer != QMessageBox::Yes || !self || !task)
            return;
    }
    if (task->progressStatus() == VBackgroundTask::ProgressWorking)
        countUsage("NumOfCancelledUploads");
    enableTaskConnections(task, false);
    if (UploadTaskList* list = task->taskList())
        list->deleteTask(task, true);
}
