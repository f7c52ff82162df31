#include "UploadModule.h"

#include "UploadTask.h"
#include "UploadTaskList.h"

#include <AbstractSharingService.h>
#include <DirectSharingService.h>
#include <MovieInformationDialog.h>
#include <SignInVerdict.h>
#include <TravlenApplication.h>
#include <UiStrings.h>
#include <VAppSettings.h>
#include <VMessageBox.h>
#include <VModalResponder.h>
#include <VNetworkUtils.h>
#include <VMovie.h>
#include <VObjectStoreModule.h>
#include <VStringUtils.h>
#include <VUser.h>

#include <QsLog.h>

#include <QDeadlineTimer>
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>

const char UploadModule::kModuleType[] = "UploadModule";

namespace
{
const char kLoggingCountKey[] = "enableMirrowscapeLoggingCount";
const qint64 kDefaultMaxUploadFileSize = 2147483646;

// Whether the library keeps an object store for the movie's storage folder.
bool haveObjectStore(const VMovie* movie)
{
    if (!app || movie->storagePath().isEmpty())
        return false;
    VObjectStoreModule* stores = app->objectStoreModule();
    return stores && stores->objectStore(movie->storagePath());
}
} // namespace

UploadModule::UploadModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent)
{
    Q_INIT_RESOURCE(uploadmodule_resources);
    setProxyFromSettings();
    mTaskList = new UploadTaskList(mUploadConfig, this);
    connect(mTaskList, &UploadTaskList::taskAdded, this, &UploadModule::onTaskAdded);
    mTaskList->setRetryCheck([this](UploadTask* task) { return prepareRetry(task); });
    // A resumed upload may have waited long: its sign-in is checked as
    // after a finished one.
    mTaskList->setNextTaskRunner([this]() { runNextPendingTask(); });
    mNetworkRecheck.setSingleShot(true);
    mNetworkRecheck.setInterval(kNetworkRecheckMs);
    connect(&mNetworkRecheck, &QTimer::timeout, this, &UploadModule::onNetworkRecheck);
}

UploadModule::~UploadModule()
{
    close();
}

void UploadModule::setProxyFromSettings()
{
    // The program's start applied the settings already; a change since
    // then applies from here on. The same proxy again changes nothing: the
    // requests under way (the start's look-ups) go on.
    QNetworkProxy proxy;
    if (VNetworkUtils::applyProxySettings(&proxy))
        mNetworkProxy = proxy;
}

void UploadModule::setNetworkProxy(const QString& host, int port, const QString& user, const QString& password)
{
    mNetworkProxy = VNetworkUtils::setApplicationProxy(host, port, user, password);
}

bool UploadModule::isOwnService(const QString& service)
{
    return service.isEmpty() || service == DirectSharingService::kTravlenUploadService;
}

QString UploadModule::accountName(const QString& service)
{
    return isOwnService(service) ? QString() : service;
}

void UploadModule::ownCredentials(QString* id, QString* password) const
{
    *id = mUser ? mUser->id() : QString();
    *password = mUser ? mUser->password(QString()) : QString();
}

bool UploadModule::isSignedIn(const QString& service) const
{
    if (!mUser)
        return false;
    if (isOwnService(service))
        return mUser->isSignedIn(QString());
    if (!mUser->isSignedIn(service))
        return false;
    if (service != DirectSharingService::kYouTubeUploadService)
        return true;
    YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(nullptr);
    const AbstractSharingService* client = youTube ? youTube->mService : nullptr;
    return client && client->isAuthenticated();
}

bool UploadModule::addMovie(VMovie* movie, const QString& path, const QString& service, bool copyMovie)
{
    if (!isSignedIn(service) && !authenticate(service, false))
        return false;

    if (!mUploadConfigLoaded) {
        mUploadConfig.loadFromPreferences(mUploadConfig.currentIndex());
        mUploadConfigLoaded = true;
        mTaskList->setUploadConfig(mUploadConfig);
    }

    bool sizeOk = false;
    if (isOwnService(service)) {
        const qint64 limit =
            VAppSettings::applicationValue(QStringLiteral("MaxUploadFileSize"), kDefaultMaxUploadFileSize)
                .toLongLong();
        qint64 size = 0;
        if (movie && !movie->hasOffsetSegment()) {
            size = movie->fileSize();
        } else {
            if (path.isEmpty()) {
                QLOG_ERROR() << "UploadModule::addMovie(): movie and path not given.";
                return false;
            }
            size = QFileInfo(path).size();
        }
        sizeOk = size <= limit;
    } else if (service == DirectSharingService::kYouTubeUploadService) {
        if (!movie) {
            QLOG_ERROR() << "UploadModule::addMovie(): no movie given for" << service;
            return false;
        }
        YouTubeSharingService* youTube = DirectSharingService::getYouTubeService(nullptr);
        sizeOk = youTube && youTube->movieSizeIsOk(movie);
    } else {
        QLOG_ERROR() << "UploadModule::addMovie(): no upload path for the service" << service;
        return false;
    }
    if (!sizeOk) {
        const QString name = movie ? movie->name() : QFileInfo(path).fileName();
        VMessageBox::showMessageBox(tr("The movie \"%1\" is too large to be uploaded. Please select an Vivazov "
                                       "segment and share this.")
                                        .arg(name.toHtmlEscaped()),
                                    VMessageBox::StopIcon, false, false);
        QLOG_INFO() << "UploadModule::addMovie(): movie file was too big to upload.";
        return false;
    }

    if (!movie) {
        QLOG_ERROR() << "UploadModule::addMovie(): movie and path not given.";
        return false;
    }
    VMovie* work = copyMovie ? new VMovie(*movie) : movie;
    if (copyMovie)
        work->setParent(this);
    if (!work->isLoaded() && !movie->path().isEmpty() && haveObjectStore(movie)) {
        if (!work->load(movie->path())) {
            QLOG_ERROR() << "UploadModule::addMovie(): failed to load the movie.";
        }
    }
    if (work->name().isEmpty() && !showStoryDetailForm(work)) {
        if (copyMovie)
            delete work;
        return false;
    }
    if (!path.isEmpty())
        work->setPath(path, false);
    work->frame(true);

    UploadTask* task = createNewTask(service);
    work->setParent(task);
    task->setMovie(work);
    mTaskList->add(task);
    return true;
}

bool UploadModule::hasFilePathAsPendingOrUploading(const QString& path) const
{
    for (int i = 0; i < mTaskList->size(); ++i) {
        const UploadTask* task = mTaskList->at(i);
        if (task->progressStatus() == VBackgroundTask::ProgressFinished
            || task->activeStatus() == VBackgroundTask::ActiveOnHold)
            continue;
        if (task->sourceFilePath() == path)
            return true;
    }
    return false;
}

bool UploadModule::authenticate(const QString& service, bool showDialog)
{
    if (service.isEmpty() || !mUser)
        return false;
    if (mUser->signIn(service, true, showDialog, SignInDialogPageSignIn, true, false) != 0)
        return false;
    QString id;
    QString password;
    ownCredentials(&id, &password);
    mTaskList->setUserCredentials(id, password);
    return true;
}

void UploadModule::runNextPendingTask()
{
    // Only when the queue would start an upload now.
    if (mTaskList->hasRunningTask(true))
        return;
    QPointer<UploadTask> next = mTaskList->nextOpenTask(-1, false, false);
    // A started upload that waits for its turn goes on with what it holds.
    if (next && next->progressStatus() == VBackgroundTask::ProgressNotStarted
        && !isSignedIn(next->serviceName())) {
        const QString service = next->serviceName();
        const QString account = accountName(service);
        if (!mUser || !mUser->isSignedIn(account)) {
            // Nothing to check; its retry asks the user to sign in.
            QLOG_INFO() << "UploadModule: the next upload needs a sign-in to" << service << "that the account lacks.";
            next->failBeforeStart(UploadTask::FailureNotSignedIn);
            return; // its end goes on with the queue
        }
        const bool signedIn = authenticate(service, false);
        // The check ran the event loop: the upload may have gone, or
        // another one started.
        if (!next || mTaskList->indexOf(next) < 0 || next->progressStatus() != VBackgroundTask::ProgressNotStarted
            || (next->activeStatus() != VBackgroundTask::ActiveWaiting
                && next->activeStatus() != VBackgroundTask::ActiveRunning)) {
            runNextPendingTask();
            return;
        }
        if (!signedIn) {
            // A check that got no verdict keeps the credentials.
            const bool kept = mUser && mUser->isSignedIn(account);
            if (kept && SignInVerdict::proxyRefused()) {
                // The user's proxy refused its own sign-in: asking it again
                // would meet the same refusal until the user mends the
                // proxy settings, so the upload ends naming it.
                QLOG_INFO() << "UploadModule: the proxy refused the sign-in check to" << service
                            << "; the next upload ends.";
                next->failBeforeStart(UploadTask::FailureProxyRefused);
            } else if (kept && SignInVerdict::certificateRefused()) {
                // The site's server showed a certificate this computer does
                // not trust: nothing was sent to it, and asking again meets
                // the same certificate until the clock, the network or the
                // site changes, so the upload ends naming the site's
                // identity, with its retry.
                QLOG_INFO() << "UploadModule: the certificate of" << service
                            << "was refused in the sign-in check; the next upload ends.";
                next->failBeforeStart(UploadTask::FailureCertificateRefused);
            } else if (kept) {
                waitForNetwork(next);
            } else {
                QLOG_INFO() << "UploadModule: the sign-in to" << service << "was refused; the next upload ends.";
                next->failBeforeStart(UploadTask::FailureSignInRefused);
            }
            return;
        }
    }
    mTaskList->runNextPendingTask(true);
}

void UploadModule::waitForNetwork(UploadTask* task)
{
    QLOG_INFO() << "UploadModule: the sign-in check got no answer; the next upload waits for the network.";
    // Shown as waiting for the network; the queue passes it by meanwhile.
    task->setActiveStatus(VBackgroundTask::ActiveWaitingForNetwork);
    mNetworkWaitTasks.append(task);
    mNetworkRecheck.start();
}

void UploadModule::onNetworkRecheck()
{
    const QList<QPointer<UploadTask>> tasks = mNetworkWaitTasks;
    mNetworkWaitTasks.clear();
    for (UploadTask* task : tasks) {
        // Back in line; a pause, a delete or a cancel that came meanwhile
        // stays.
        if (task && mTaskList->indexOf(task) >= 0 && task->progressStatus() == VBackgroundTask::ProgressNotStarted
            && task->activeStatus() == VBackgroundTask::ActiveWaitingForNetwork)
            task->setActiveStatus(VBackgroundTask::ActiveWaiting);
    }
    runNextPendingTask();
}

bool UploadModule::prepareRetry(UploadTask* task)
{
    QPointer<UploadTask> guard(task);
    const QString service = task->serviceName();
    if (!isSignedIn(service) && !authenticate(service, false)) {
        if (!mUser || !mUser->isSignedIn(accountName(service))) {
            QLOG_INFO() << "UploadModule: the retry needs a sign-in to" << service << "; it did not succeed.";
            return false;
        }
        QLOG_INFO() << "UploadModule: the retry's sign-in check got no answer; the retry goes on.";
    }
    if (!guard)
        return false;
    QString id;
    QString password;
    ownCredentials(&id, &password);
    task->setUserCredentials(id, password);
    return true;
}

UploadTask* UploadModule::createNewTask(const QString& service)
{
    QString id;
    QString password;
    ownCredentials(&id, &password);
    return mTaskList->instantiateTask(id, password, service, mUploadConfig);
}

bool UploadModule::showStoryDetailForm(VMovie* movie)
{
    QPointer<MovieInformationDialog> dialog = new MovieInformationDialog(true, mParentWidget);
    dialog->setMovies({movie});
    dialog->showMovieInformation();
    const bool accepted = VModalResponder::exec(*dialog) == QDialog::Accepted;
    if (dialog)
        dialog->deleteLater();
    // The editor's OK has saved the details of a movie in the library (and
    // told a save the library could not keep): nothing is written twice.
    return accepted;
}

void UploadModule::onTaskAdded(UploadTask* task)
{
    connect(task, &VBackgroundTask::progressStatusChanged, this, &UploadModule::onTaskProgressStatusChanged);
    connect(task, &VBackgroundTask::activeStatusChanged, this, &UploadModule::onTaskActiveStatusChanged);
    connect(task, &UploadTask::progressUpdate, this, &UploadModule::onProgressUpdate);
}

void UploadModule::onTaskProgressStatusChanged(VBackgroundTask* backgroundTask)
{
    UploadTask* task = qobject_cast<UploadTask*>(backgroundTask);
    if (!task || task->progressStatus() != VBackgroundTask::ProgressFinished)
        return;
    // A finished task announces its progress again when it is resumed;
    // its end is handled once.
    if (!task->takeFinishReport())
        return;
    if (app)
        app->stopBenchmark(QStringLiteral("UploadMovie"));
    if (task->uploadResult() == UploadTask::UploadResultAuthenticationError) {
        handleAuthenticationError(task);
        return;
    }
    reportOutcome(task);
    runNextPendingTask();
}

void UploadModule::handleAuthenticationError(UploadTask* task)
{
    QLOG_INFO() << "Upload task signaled an authentication error. Trying to log the user in again.";
    if (mUser)
        mUser->signOut(task->serviceName());
    // The retry's check signs in again, asking the user; the refused
    // credentials go nowhere.
    if (mTaskList->retry(task, nullptr)) {
        QLOG_INFO() << "Retrying this upload.";
        return;
    }
    // The upload stays failed, naming the sign-in, with its retry; the
    // queue goes on.
    runNextPendingTask();
}

void UploadModule::reportOutcome(UploadTask* task)
{
    const UploadTask::UploadResult_t result = task->uploadResult();
    const QString name =
        task->isCanceled() ? QStringLiteral("canceled") : UploadTask::uploadResultName(result);
    const QString storyId = QString::number(task->storyId());
    if (result != UploadTask::UploadResultSuccess) {
        const int count = VAppSettings::userPreferenceValue(QLatin1String(kLoggingCountKey), -1).toInt();
        if (count <= 1) {
            if (app)
                app->enableLogging(true);
            VAppSettings::setUserPreferenceValue(QLatin1String(kLoggingCountKey), 2);
        }
        if (travlenApp)
            travlenApp->uploadFileToServer(TravlenApplication::DataUploadAppLog,
                                           QStringLiteral("movie upload failed"),
                                           QStringLiteral("story-id=") + storyId, false);
    }
    const QString uid =
        VAppSettings::userGroupValue(QStringLiteral("USAGEDATA"), QStringLiteral("usageTrackingGuid")).toString();
    if (travlenApp)
        travlenApp->pingServer(QStringLiteral("ShareDoneUrl"), {{QStringLiteral("uid"), uid},
                                                                 {QStringLiteral("story_id"), storyId},
                                                                 {QStringLiteral("result"), name}});
}

void UploadModule::onTaskActiveStatusChanged(VBackgroundTask*) {}

void UploadModule::onProgressUpdate(UploadTask*, qint64, qint64) {}

int UploadModule::canShutdown()
{
    // Every upload that has not ended counts, whatever its step: queued,
    // starting, uploading, paused, stalled or waiting; and so does the
    // Facebook post of an upload that has ended, while it is being made.
    int open = 0;
    // An upload whose whole movie has gone out to the site (through the
    // user's proxy too) and whose site has not answered yet: the site may
    // publish it whatever the program does, and after a quit nothing would
    // tell the user so.
    const UploadTask* sent = nullptr;
    for (int i = 0; i < mTaskList->size(); ++i) {
        const UploadTask* task = mTaskList->at(i);
        const bool unfinished = task->progressStatus() != VBackgroundTask::ProgressFinished && !task->isCanceled()
                                && task->activeStatus() != VBackgroundTask::ActiveOnHold;
        if (task->isWallPostUnderWay() || unfinished)
            ++open;
        // The one the site is surest to have is named.
        if (unfinished && task->movieOut() != UploadTask::MovieNotOut
            && (!sent || task->movieOut() > sent->movieOut()))
            sent = task;
    }
    if (open == 0)
        return 0;
    return VMessageBox::showYesNoMessageBox(shutdownQuestion(sent)) == QMessageBox::Yes ? 0 : 1;
}

QString UploadModule::shutdownQuestion(const UploadTask* sent)
{
    if (!sent)
        return TravlenUiStrings::string(0);
    const QString name = (sent->title().isEmpty() ? sent->sourceFilename() : sent->title()).toHtmlEscaped();
    const UploadTask::MovieOut_t out = sent->movieOut();
    if (out == UploadTask::MovieDelivered)
        return tr("There are currently movies in the upload list.  The site has received the whole movie \"%1\" "
                  "and may publish it even if you quit now.  Are you sure you want to quit?")
            .arg(name);
    if (out == UploadTask::MovieLeftForSite)
        return tr("There are currently movies in the upload list.  The whole movie \"%1\" has been sent to the "
                  "site, and the site may publish it even if you quit now.  Are you sure you want to quit?")
            .arg(name);
    // Through a proxy the site may have all of it, a part or none.
    return tr("There are currently movies in the upload list.  The whole movie \"%1\" has left for the site "
              "through your proxy server: the site may already have it and may publish it even if you quit now, "
              "and quitting may cut its upload short.  Are you sure you want to quit?")
        .arg(name);
}

void UploadModule::close()
{
    mNetworkRecheck.stop();
    if (!mTaskList)
        return;
    QList<UploadTask*> running;
    for (int i = 0; i < mTaskList->size(); ++i) {
        UploadTask* task = mTaskList->at(i);
        disconnect(task, nullptr, this, nullptr);
        if (task->isWallPostUnderWay())
            QLOG_WARN() << "UploadModule::close(): a Facebook post still under way is dropped:" << task->title();
        task->abort();
        if (task->isRunning())
            running.append(task);
    }
    QDeadlineTimer deadline(kCloseWaitMs);
    for (UploadTask* task : qAsConst(running)) {
        if (!task->wait(deadline)) {
            QLOG_WARN() << "UploadModule::close(): an upload thread did not end in time.";
        }
    }
}

QString UploadModule::styleSheet() const
{
    const QString external = app ? app->findExternalFile(QStringLiteral("UploadModuleStyleSheet.qss")) : QString();
    if (!external.isEmpty())
        return VStringUtils::readStringFromFile(external);
    return VStringUtils::readStringFromFile(QStringLiteral(":/uploadmodule/stylesheets/uploadmodule.qss"));
}
