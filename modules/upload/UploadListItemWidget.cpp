#include "UploadListItemWidget.h"

#include "SingleClickFilter.h"
#include "UploadTask.h"
#include "UploadTaskList.h"
#include "ui_UploadListItemWidget.h"

#include <DirectSharingService.h>
#include <MirrowscapeApplication.h>
#include <SignInVerdict.h>
#include <VAppSettings.h>
#include <VEventTracker.h>
#include <VMessageBox.h>
#include <VSecretMask.h>
#include <VStopwatch.h>
#include <VStringUtils.h>
#include <VUser.h>
#include <VUrlOpener.h>

#include <QsLog.h>

#include <QMessageBox>
#include <QSettings>
#include <QUrl>

#include <climits>

namespace
{
const char kNoThumbnail[] = ":Images/shareWithNoThumbnail.png";
const char kCalculating[] = QT_TRANSLATE_NOOP("QObject", "Calculating remaining time...");
int sStallDelayMs = UploadListItemWidget::kStallDelayMs;

QString link(const char* name, const QString& text)
{
    return QStringLiteral("<a href=\"%1\" style=\"color:#c6db00\">%2</a>").arg(QLatin1String(name), text);
}

QString redText(const QString& text)
{
    return QStringLiteral("<span style=\"color:red\">%1</span>").arg(text);
}

void countUsage(const char* key)
{
    if (VEventTracker* tracker = VEventTracker::instance())
        tracker->incrementCounter(QLatin1String(key));
}

// What follows the end of an upload whose whole movie had left through the
// user's proxy before the site answered.
QString mayHaveTheMovieText()
{
    return UploadListItemWidget::tr("The site may have received the movie and may still publish it: look on the "
                                    "site before you upload it again.");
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
    // A retry or a delete takes its row away and the next row moves up in
    // its place: no later click of a double- or triple-click may act on
    // that row. Its links and its button take the first click of a burst
    // only, and a burst begun on the row's other parts acts on none.
    auto* clicks = new SingleClickFilter(this);
    clicks->observe(this);
    clicks->watch(mUi->mDeletePushButton);
    for (QLabel* label : {mUi->mStatusLabel, mUi->mPauseLabel, mUi->mShowOnlineLabel}) {
        connect(label, &QLabel::linkActivated, this, &UploadListItemWidget::onLinkActivated);
        label->setContextMenuPolicy(Qt::NoContextMenu);
        clicks->watch(label);
    }
    updateControls();
}

UploadListItemWidget::~UploadListItemWidget() = default;

QString UploadListItemWidget::failureText(int cause, int detail)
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
    case UploadTask::FailureNotSignedIn:
        return tr("You are not signed in to the service.");
    case UploadTask::FailureAcceptedNoAddress:
        return tr("The site accepted the movie but did not say where it is: look for it on the site before you "
                  "upload it again.");
    case UploadTask::FailureServiceFailed:
        return tr("The service failed. Please try again later.");
    case UploadTask::FailureProxyRefused:
        return SignInVerdict::proxyRefusedText();
    case UploadTask::FailureCertificateRefused:
        return SignInVerdict::certificateRefusedText(tr("the site"));
    case UploadTask::FailureDeliveredNoAnswer:
        return tr("The site received the whole movie but did not answer. It may still publish it: look on the "
                  "site before you upload it again.");
    case UploadTask::FailureProxyAnswer:
        return tr("Your proxy server sent an answer longer than the program accepts. Check the proxy server in the "
                  "settings file (the keys \"proxy_host\" and \"proxy_port\"), shown on the Debug page of the "
                  "preferences when Shift and Ctrl are held as they open.");
    case UploadTask::FailureProxyNoAnswer:
        return tr("The connection through your proxy server ended after the whole movie had left for the site, "
                  "before the site answered.")
               + QLatin1Char(' ') + mayHaveTheMovieText();
    case UploadTask::FailureProxyNoAnswerInTime:
        return tr("The whole movie had left for the site through your proxy server, and the program stopped "
                  "waiting for the site's answer after %n seconds.",
                  nullptr, detail)
               + QLatin1Char(' ') + mayHaveTheMovieText();
    case UploadTask::FailureProxyStatusAfterMovie:
        // A gateway's own statuses are the proxy's; others may be the
        // site's, passed on.
        return (detail == 502 || detail == 504
                    ? tr("Your proxy server answered with HTTP status %1 after the whole movie had left for the site.")
                    : tr("An answer with HTTP status %1 came through your proxy server after the whole movie had "
                         "left for the site."))
                   .arg(detail)
               + QLatin1Char(' ') + mayHaveTheMovieText();
    case UploadTask::FailureLeftNoAnswer:
        return tr("The whole movie had been sent to the site when the upload stopped, and the site did not answer. "
                  "It may still publish it: look on the site before you upload it again.");
    default:
        return QString();
    }
}

QString UploadListItemWidget::wallPostFailureText(int state, int httpStatus)
{
    switch (state) {
    case UploadTask::WallPostNotSignedIn:
        return tr("You are not signed in to Facebook.");
    case UploadTask::WallPostNoConnection:
        return tr("Facebook could not be reached.");
    case UploadTask::WallPostNoAnswer:
        return tr("Facebook did not answer in time.");
    case UploadTask::WallPostRefused:
        return httpStatus > 0 ? tr("Facebook refused it (HTTP %1).").arg(httpStatus) : tr("Facebook refused it.");
    case UploadTask::WallPostUnconfirmed:
        return tr("Facebook did not confirm it.");
    case UploadTask::WallPostProxyRefused:
        return SignInVerdict::proxyRefusedText();
    case UploadTask::WallPostCertificateRefused:
        return SignInVerdict::certificateRefusedText(QStringLiteral("Facebook"));
    default:
        return QString();
    }
}

void UploadListItemWidget::setStallDelayMs(int ms)
{
    sStallDelayMs = ms;
}

int UploadListItemWidget::stallDelayMs()
{
    return sStallDelayMs;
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

void UploadListItemWidget::setProgressRange(qint64 total)
{
    mProgressTotal = total;
    // Above the int range the bar counts in larger units; its look is the
    // same, only the numbers are smaller.
    mProgressScale = total > INT_MAX ? total / INT_MAX + 1 : 1;
    mUi->mProgressBar->setRange(0, static_cast<int>(total / mProgressScale));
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
        connect(task, &UploadTask::retryUnderWayChanged, this, &UploadListItemWidget::updateControls,
                Qt::UniqueConnection);
        connect(task, &UploadTask::transferStateChanged, this, &UploadListItemWidget::updateControls,
                Qt::UniqueConnection);
        connect(task, &UploadTask::wallPostChanged, this, &UploadListItemWidget::updateControls,
                Qt::UniqueConnection);
    } else {
        disconnect(task, &UploadTask::progressUpdate, this, &UploadListItemWidget::onProgressUpdate);
        disconnect(task, &VBackgroundTask::progressStatusChanged, this,
                   &UploadListItemWidget::onTaskProgressStatusChanged);
        disconnect(task, &VBackgroundTask::activeStatusChanged, this,
                   &UploadListItemWidget::onTaskActiveStatusChanged);
        disconnect(task, &UploadTask::retryUnderWayChanged, this, &UploadListItemWidget::updateControls);
        disconnect(task, &UploadTask::transferStateChanged, this, &UploadListItemWidget::updateControls);
        disconnect(task, &UploadTask::wallPostChanged, this, &UploadListItemWidget::updateControls);
    }
}

void UploadListItemWidget::onProgressUpdate(UploadTask* task, qint64 uploadedBytesCount, qint64 totalBytes)
{
    if (!task || task != mTask || task->activeStatus() != VBackgroundTask::ActiveRunning)
        return;
    if (totalBytes <= 0 || uploadedBytesCount < 0 || uploadedBytesCount > totalBytes)
        return;
    if (totalBytes != mProgressTotal) {
        // The transfer counts more than the movie (a video site's request
        // carries it between the parts' head and tail): the bar and the
        // estimate follow the transfer's own total from its first report.
        setProgressRange(totalBytes);
        if (mStopwatch->isRunning())
            mStopwatch->startWork(task->uploadedBytesCount(), totalBytes, mUi->mTimeRemainingLabel);
    }
    setProgressValue(uploadedBytesCount);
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
    // An upload that has ended shows how it ended, whatever its active
    // status: a pause or a stall at its end does not hide the outcome.
    const bool finished = progress == VBackgroundTask::ProgressFinished;
    const bool paused = !finished && active == VBackgroundTask::ActivePaused;
    const bool stalled = !finished && progress != VBackgroundTask::ProgressNotStarted
                         && active == VBackgroundTask::ActiveWaitingForNetwork;
    // Queued, and its site could not be reached: it starts by itself once
    // the site answers.
    const bool waitingForNetwork = !finished && progress == VBackgroundTask::ProgressNotStarted
                                   && active == VBackgroundTask::ActiveWaitingForNetwork;
    const bool waiting = !finished && active == VBackgroundTask::ActiveWaiting;
    const bool uploading = !finished && !paused && !stalled && !waitingForNetwork && !waiting
                           && progress == VBackgroundTask::ProgressWorking;
    // The whole movie has left for the site and its answer is awaited:
    // nothing to pause (a resume would send the movie again), nothing left
    // to estimate. Through the user's proxy the site may have all of it, a
    // part or none: the row says that the movie went out, no more.
    const UploadTask::MovieOut_t out = uploading ? task->movieOut() : UploadTask::MovieNotOut;
    const bool processing = out != UploadTask::MovieNotOut;

    // The time remaining is estimated for the transfer under way only; the
    // next one (after a pause, a stall or a wait) is timed afresh.
    if (!uploading || processing)
        mStopwatch->reset();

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
    // An upload without a transfer yet: its status and link, no bar.
    auto showWaiting = [&](const QString& statusText, const QString& pauseText, const QString& remainingText) {
        show(status, statusText);
        show(pause, pauseText);
        bar->hide();
        online->hide();
        show(remaining, remainingText);
    };
    // A paused or stalled upload shows where it goes on, and no time.
    auto showStopped = [&](const QString& pauseText) {
        status->hide();
        show(pause, pauseText);
        setProgressValue(task->uploadedBytesCount());
        bar->show();
        online->hide();
        show(remaining, QString());
    };

    if (finished) {
        const int result = task->uploadResult();
        pause->hide();
        bar->hide();
        if (result == UploadTask::UploadResultSuccess) {
            // The Facebook post comes after the upload: the row says how
            // it goes, and a post not made is told with its cause.
            QString text = tr("Your story has been uploaded and the video is now being processed...");
            if (task->isWallPostUnderWay()) {
                text += QStringLiteral("<br>") + tr("Posting to Facebook...");
            } else if (task->wallPostFailed()) {
                text += QStringLiteral("<br>") + redText(tr("The Facebook post was not made:")) + QLatin1Char(' ')
                        + wallPostFailureText(task->wallPost(), task->wallPostHttpStatus());
                // Another try needs a sign-in first, which a share asks for.
                if (task->wallPost() != UploadTask::WallPostNotSignedIn)
                    text += QLatin1Char(' ') + link("repost", tr("Post to Facebook again"));
            }
            show(status, text);
            const bool own = task->serviceName() == DirectSharingService::kTravlenUploadService;
            show(online, link("visit_story", own ? QObject::tr("Add a location, tags, and Q&A to complete your story")
                                                 : QObject::tr("View your video on YouTube")));
            remaining->hide();
            countOutcome("NumOfGoodUploads");
        } else if (task->isRetryUnderWay()) {
            // One retry at a time: its link is gone until it has replaced
            // this upload or did not go ahead.
            show(status, tr("Starting the upload again..."));
            online->hide();
            remaining->hide();
        } else if (result == UploadTask::UploadResultCanceled) {
            show(status, redText(tr("Canceled.")));
            show(online, retryLink);
            remaining->hide();
            countOutcome("NumOfCancelledUploads");
        } else {
            const QString cause = failureText(task->failureCause(), task->failureDetail());
            show(status, cause.isEmpty() ? redText(tr("Failed!")) : redText(tr("Failed!")) + QLatin1Char(' ') + cause);
            show(online, retryLink);
            show(remaining, QString());
            countOutcome("NumOfFailedUploads");
        }
    } else if (paused && progress == VBackgroundTask::ProgressNotStarted) {
        showWaiting(tr("Pending (paused)"), resumeLink, QString());
    } else if (paused) {
        showStopped(resumeLink);
    } else if (stalled) {
        showStopped(QObject::tr("Stalled. Please check your Internet connection."));
    } else if (waitingForNetwork) {
        showWaiting(tr("Pending"), QObject::tr("Stalled. Please check your Internet connection."), QString());
    } else if (waiting) {
        showWaiting(tr("Pending"), pauseLink, QString());
    } else if (processing) {
        const QString site =
            task->serviceName().isEmpty() ? DirectSharingService::kTravlenUploadService : task->serviceName();
        show(status, out == UploadTask::MovieLeftThroughProxy
                         ? tr("The whole movie has gone out through your proxy server. Waiting for %1 to "
                              "answer...")
                               .arg(site)
                         : tr("Processing..."));
        pause->hide();
        bar->hide();
        online->hide();
        remaining->hide();
    } else if (uploading) {
        status->hide();
        show(pause, pauseLink);
        bar->show();
        online->hide();
        remaining->setVisible(true);
        if (!mStopwatch->isRunning()) {
            // From where this transfer starts: the bytes already confirmed.
            const qint64 from = task->uploadedBytesCount();
            setProgressValue(from);
            remaining->setText(calculating);
            // A transfer that takes nothing for a while is not timed down
            // to "0:00": the row says that it waits.
            const QString site =
                task->serviceName().isEmpty() ? DirectSharingService::kTravlenUploadService
                                              : task->serviceName();
            mStopwatch->setStallText(tr("Waiting for %1...").arg(site), sStallDelayMs);
            mStopwatch->startWork(from, mProgressTotal, remaining);
        }
    } else {
        showWaiting(tr("Starting"), pauseLink, calculating);
    }

    if (bar->isVisibleTo(this))
        bar->setEnabled(uploading);
    // The row stays while its retry is prepared.
    mUi->mDeletePushButton->setEnabled(!task->isRetryUnderWay());
}

void UploadListItemWidget::setProgressValue(qint64 bytes)
{
    if (bytes >= 0 && bytes <= mProgressTotal)
        mUi->mProgressBar->setValue(static_cast<int>(bytes / mProgressScale));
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
        QLOG_TRACE() << qPrintable(QStringLiteral("Opening in the external browser: %1").arg(VSecretMask::maskedUrl(url.toString())));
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
        // A retry under way takes no second one.
        if (!list || task->isRetryUnderWay())
            return;
        QPointer<UploadListItemWidget> self(this);
        if (task->movieOut() != UploadTask::MovieNotOut) {
            // The site may have the movie already and publish it: it is
            // sent again only once the user has said so. The question runs
            // a nested event loop, in which the row may go.
            const quint64 upload = task->uploadId();
            QPointer<UploadTaskList> queue(list);
            const int answer = VMessageBox::showYesNoMessageBox(
                tr("The site may already have received this movie and may publish it: uploading it again may "
                   "publish it twice. Look on the site first.  Upload it again?"),
                tr("Yes"), tr("No"));
            if (answer != QMessageBox::Yes || !queue)
                return;
            task = queue->taskOfUpload(upload);
            if (!task || task->isRetryUnderWay() || task->progressStatus() != VBackgroundTask::ProgressFinished)
                return;
            list = queue;
        }
        list->retry(task, self);
    } else if (url == QLatin1String("repost")) {
        task->postToWallAgain();
        updateControls();
    } else if (url == QLatin1String("pause")) {
        // An upload whose whole movie has gone out is not paused: the link
        // may still be on the screen for a moment.
        if (active == VBackgroundTask::ActivePaused || !list || !task->canPause()) {
            updateControls();
            return;
        }
        list->pauseTask(task);
        updateControls();
    } else if (url == QLatin1String("resume")) {
        if (!list
            || !(active == VBackgroundTask::ActivePaused || active == VBackgroundTask::ActiveWaitingForNetwork
                 || task->currentChunkRetryIndex() > 0))
            return;
        // The next upload's sign-in check may run the event loop: the row
        // may go meanwhile.
        QPointer<UploadListItemWidget> self(this);
        list->resumeTask(task, true);
        if (self)
            updateControls();
    }
}

void UploadListItemWidget::onDeletePushButtonClicked()
{
    QPointer<UploadTask> task(mTask);
    if (!task || task->isRetryUnderWay())
        return;
    QPointer<UploadTaskList> list(task->taskList());
    // The rows of the upload window, this one among them.
    QPointer<QWidget> rows(parentWidget());
    const int result = task->uploadResult();
    const bool finished = task->progressStatus() == VBackgroundTask::ProgressFinished;
    // Whether the user was asked, and what the question told of the movie.
    const bool asked =
        !finished || (result != UploadTask::UploadResultSuccess && result != UploadTask::UploadResultCanceled);
    UploadTask::MovieOut_t told = UploadTask::MovieNotOut;
    if (asked) {
        // Once the whole movie has left for the site, the site may publish
        // it whatever happens here (through a proxy, only once the site
        // answers).
        told = task->movieOut();
        QString question;
        switch (told) {
        case UploadTask::MovieDelivered:
            question = tr("The site has received the whole movie and may publish it even if you delete this "
                          "upload.  Are you sure you want to delete it?");
            break;
        case UploadTask::MovieLeftForSite:
            question = tr("The whole movie has been sent to the site, and the site may publish it even if you "
                          "delete this upload.  Are you sure you want to delete it?");
            break;
        case UploadTask::MovieLeftThroughProxy:
            question = tr("The whole movie has left for the site through your proxy server. The site may already "
                          "have it and may publish it even if you delete this upload.  Are you sure you want to "
                          "delete it?");
            break;
        default:
            question = tr("The upload has not completed.  Are you sure you want to delete it?");
            break;
        }
        // The question runs a nested event loop: meanwhile the upload may
        // end, and a retry may replace its task (and this row) by a new
        // one. The answer is about the upload, whichever task carries it.
        const quint64 upload = task->uploadId();
        const int answer = VMessageBox::showYesNoMessageBox(question, tr("Yes"), tr("No"));
        if (answer != QMessageBox::Yes || !list)
            return;
        task = list->taskOfUpload(upload);
        if (!task)
            return; // no longer in the queue: deleted meanwhile
        // The upload may have completed while the question was open: the
        // published video keeps its row and link, and the user hears why.
        if (task->progressStatus() == VBackgroundTask::ProgressFinished
            && task->uploadResult() == UploadTask::UploadResultSuccess) {
            VMessageBox::showMessageBox(
                tr("The upload completed while you were asked: the video is already published. Its row and link "
                   "stay in the list."),
                VMessageBox::InformationIcon, false, false);
            return;
        }
    }
    // The task the Yes deletes (a retry that replaced the one asked about,
    // or the same one, later) may have sent the site the whole movie
    // meanwhile, up to the moment its transfer is dropped: the site may
    // publish it, and the user hears so once the deletion is done.
    UploadTask::MovieOut_t out = task->movieOut();
    // An upload that had ended has told how: its deletion changes nothing
    // at the site.
    const bool ended = task->progressStatus() == VBackgroundTask::ProgressFinished;
    if (task->progressStatus() == VBackgroundTask::ProgressWorking)
        countUsage("NumOfCancelledUploads");
    // The abort that follows rebuilds no row of the upload.
    if (rows) {
        const auto siblings = rows->findChildren<UploadListItemWidget*>(QString(), Qt::FindDirectChildrenOnly);
        for (UploadListItemWidget* row : siblings) {
            if (row->task() == task)
                row->enableTaskConnections(task, false);
        }
    }
    if (list)
        list->deleteTask(task, true);
    // The task's thread has ended: its transfer, dropped, left its last
    // reading.
    if (task && !ended)
        out = qMax(out, task->movieOut());
    if (!asked || told != UploadTask::MovieNotOut || out == UploadTask::MovieNotOut)
        return;
    QString text;
    switch (out) {
    case UploadTask::MovieDelivered:
        text = tr("The upload is deleted, but the site had already received the whole movie: it may still publish "
                  "it. Look on the site before you upload it again.");
        break;
    case UploadTask::MovieLeftThroughProxy:
        text = tr("The upload is deleted, but the whole movie had already left for the site through your proxy "
                  "server: the site may have it and may still publish it. Look on the site before you upload it "
                  "again.");
        break;
    default:
        text = tr("The upload is deleted, but the whole movie had already been sent to the site: it may still "
                  "publish it. Look on the site before you upload it again.");
        break;
    }
    VMessageBox::showMessageBox(text, VMessageBox::InformationIcon, false, false);
}
