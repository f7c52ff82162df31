#pragma once

#include "UploadConfig.h"

#include <VModule.h>

#include <QNetworkProxy>
#include <QPointer>
#include <QString>
#include <QTimer>

class UploadTask;
class UploadTaskList;
class VBackgroundTask;
class VMovie;
class VUser;

// The entry point of the uploads: turns a request to upload a movie to a
// service into a task on its one queue, records the outcome of every task
// that ends (the finish ping, the log upload after failures) and starts the
// next one. It also sets the application's proxy from the settings, keeps
// the upload configuration, supplies the upload window's style sheet and
// asks before the application quits with uploads open (or a finished
// upload's Facebook post still being made). GUI thread only.
class UploadModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];
    // How long close() waits for all task threads together.
    static const int kCloseWaitMs = 5000;
    // How long a queued upload whose sign-in check got no answer waits
    // before the check is made again.
    static const int kNetworkRecheckMs = 15000;

    UploadModule(VModuleManager* manager, QWidget* parent);
    ~UploadModule() override;

    const char* type() const override { return kModuleType; }
    int canShutdown() override;
    // The quit's question: the plain one, or, for an upload whose whole
    // movie has gone out (null: none), one that says the site may publish
    // it even if the program quits now.
    static QString shutdownQuestion(const UploadTask* sent);
    QString styleSheet() const override;
    // Aborts every task and waits for the task threads (bounded) before the
    // queue goes with the module.
    void close() override;

    void setUser(VUser* user) { mUser = user; }
    VUser* user() const { return mUser; }
    UploadTaskList* taskList() const { return mTaskList; }

    // Queues an upload of the movie (or of the file at path, when given) to
    // the service; true when a task was added.
    bool addMovie(VMovie* movie, const QString& path, const QString& service, bool copyMovie);
    bool hasFilePathAsPendingOrUploading(const QString& path) const;
    bool authenticate(const QString& service, bool showDialog);
    // Starts the next queued upload once the user is signed in to its
    // service. Without a sign-in it never stays silently pending: when the
    // check gets no answer it waits for the network (checked again every
    // network recheck interval); when the user's proxy refused its own
    // sign-in or the site's certificate was refused, the check would meet
    // the same again, so it ends as failed naming that, with its retry;
    // otherwise it ends as failed, naming the sign-in, with its retry.
    void runNextPendingTask();
    void setNetworkRecheckInterval(int ms) { mNetworkRecheck.setInterval(ms); }
    int networkRecheckInterval() const { return mNetworkRecheck.interval(); }
    // Whether a queued upload waits for the network, its sign-in to be
    // checked again when the interval is over.
    bool isNetworkRecheckPending() const { return mNetworkRecheck.isActive(); }
    UploadTask* createNewTask(const QString& service);
    bool showStoryDetailForm(VMovie* movie);
    void setNetworkProxy(const QString& host, int port, const QString& user, const QString& password);
    QNetworkProxy networkProxy() const { return mNetworkProxy; }

public slots:
    void onTaskAdded(UploadTask* task);
    void onTaskProgressStatusChanged(VBackgroundTask* task);
    void onTaskActiveStatusChanged(VBackgroundTask* task);
    void onProgressUpdate(UploadTask* task, qint64 uploadedBytesCount, qint64 totalBytes);

private slots:
    void onNetworkRecheck();

private:
    static bool isOwnService(const QString& service);
    // The account's name for the service (empty for the own service).
    static QString accountName(const QString& service);
    // The queue's check before a retry: signs in to the task's service when
    // its sign-in is gone (asking the user where the stored credentials
    // fail) and gives the task the account's credentials of now. False
    // when the sign-in was refused or cancelled; a check that got no answer
    // lets the retry go on, and its row tells what it meets.
    bool prepareRetry(UploadTask* task);
    void waitForNetwork(UploadTask* task);
    // Whether uploads to the service can go out without a new sign-in: the
    // account holds its credentials and, for a video site, the site's
    // client holds a sign-in (a check that got no verdict, made offline,
    // keeps the credentials but leaves the client signed out).
    bool isSignedIn(const QString& service) const;
    // The proxy from the "proxy_*" settings, when they switch it on; the
    // system's proxy configuration otherwise (VNetworkUtils::
    // applyProxySettings, which the program's start applies first).
    void setProxyFromSettings();
    // The user's own-service id and password.
    void ownCredentials(QString* id, QString* password) const;
    void handleAuthenticationError(UploadTask* task);
    void reportOutcome(UploadTask* task);

    VUser* mUser = nullptr;
    UploadTaskList* mTaskList = nullptr;
    QNetworkProxy mNetworkProxy;
    UploadConfig mUploadConfig;
    bool mUploadConfigLoaded = false;
    // The queued uploads that wait for the network, and the timer of the
    // next sign-in check.
    QList<QPointer<UploadTask>> mNetworkWaitTasks;
    QTimer mNetworkRecheck;
};
