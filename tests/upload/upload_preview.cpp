// Shows the upload window with one row in each state a row can show:
// waiting and paused, uploading and paused, processing (the site has the
// whole movie), stalled, waiting (also for the network), uploading, a
// transfer the site takes nothing of (it waits), uploaded (to YouTube and to
// the own service; with its Facebook post under way, and not made), canceled,
// failed (with each cause), its retry under way, and starting; and an
// upload whose whole movie went out through the user's proxy (the site's
// answer awaited: the site may have all of it, a part or none). With a file
// name as the first argument saves a picture of the window there and quits;
// with "--narrowest" as well, the window is made as narrow as it goes. With
// "--delete-box" as well, the picture is the question that Delete asks on
// the processing row; with "--delete-box-proxy", on the row whose whole
// movie the user's proxy took.

#include "DirectSharingService.h"
#include "UploadDialog.h"
#include "UploadListItemWidget.h"
#include "UploadListWidget.h"
#include "UploadModule.h"
#include "UploadTask.h"
#include "UploadTaskList.h"

#include <MirrowscapeApplication.h>
#include <VModuleManager.h>
#include <VMovie.h>

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace
{
// A task that stays in the state it is put in; its thread is never started.
class PreviewTask : public UploadTask
{
public:
    PreviewTask(UploadTaskList* list, const QString& service)
        : UploadTask(list, QString(), QString(), UploadConfig(), service, list)
    {
    }
    void put(int progress, int active, UploadResult_t result = UploadResultNone)
    {
        setUploadResult(result);
        setActiveStatus(active);
        setProgressStatus(progress);
    }
    void putWallPost(int state, int httpStatus) { endWallPost(static_cast<WallPost_t>(state), httpStatus); }

protected:
    void run() override {}
};

struct Row
{
    const char* title;
    qint64 bytes;
    int progress;
    int active;
    UploadTask::UploadResult_t result;
    double done; // share of the file uploaded
    bool own;
    UploadTask::FailureCause_t cause;
    bool delivered = false; // the site has the whole movie
    bool retrying = false;
    int post = UploadTask::WallPostNone;
    int postStatus = 0;
    bool moving = true; // an upload under way keeps reporting progress
    bool sentThroughProxy = false; // the user's proxy took the whole movie; the site has not answered
    int detail = 0; // the number the failure cause names
};
} // namespace

int main(int argc, char* argv[])
{
    MirrowscapeApplication application(argc, argv, QStringLiteral("TRAVLEN"), QStringLiteral("Mirrowscape"),
                                       QStringLiteral("3.6.2.1043"));
    application.registerModuleType(UploadModule::kModuleType, [](VModuleManager* manager, QWidget* parent) {
        return static_cast<VModule*>(new UploadModule(manager, parent));
    });
    const char* const types[] = {UploadModule::kModuleType};
    application.initializeApplication(QStringLiteral("Travlen Mirrowscape"), nullptr, QString(), types, 1);
    auto* module = qobject_cast<UploadModule*>(application.moduleManager()->module(UploadModule::kModuleType));
    application.setStyleSheet(module->styleSheet());

    UploadDialog dialog(QString(), false, nullptr);
    dialog.init(QString(), true);
    dialog.resize(700, 1700);
    // The picture is taken 1.6 s after the start.
    UploadListItemWidget::setStallDelayMs(1000);

    using T = VBackgroundTask;
    const auto none = UploadTask::FailureUnknown;
    const Row rows[] = {
        {"Morning ride (waiting, paused)", 48200000, T::ProgressNotStarted, T::ActivePaused, UploadTask::UploadResultNone, 0, false, none},
        {"Coast road (uploading, paused)", 312000000, T::ProgressWorking, T::ActivePaused, UploadTask::UploadResultNone, 0.4, false, none},
        {"Summit (processing)", 41000000, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 1, false, none, true},
        {"Coastal climb (the whole movie went out through the proxy, answer awaited)", 41000000, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 1, false, none, false, false, UploadTask::WallPostNone, 0, false, true},
        {"Pier (processing, own service)", 41000000, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 1, true, none, true},
        {"Mountain pass (stalled)", 96000000, T::ProgressWorking, T::ActiveWaitingForNetwork, UploadTask::UploadResultNone, 0.7, false, none},
        {"Harbour loop (waiting)", 22000000, T::ProgressNotStarted, T::ActiveWaiting, UploadTask::UploadResultNone, 0, false, none},
        {"Cliff path (waiting for the network)", 22000000, T::ProgressNotStarted, T::ActiveWaitingForNetwork, UploadTask::UploadResultNone, 0, false, none},
        {"Night descent (uploading)", 3221225472LL, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 0.55, false, none},
        {"Along the whole coast road from Brest to Quimper on a windy Sunday morning in May (uploading)", 90000000, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 0.3, false, none},
        {"Gorge (uploading, the site takes nothing)", 70000000, T::ProgressWorking, T::ActiveRunning, UploadTask::UploadResultNone, 0.45, false, none, false, false, UploadTask::WallPostNone, 0, false},
        {"Forest trail (uploaded)", 51000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, false, none},
        {"Vineyards (uploaded, posting to Facebook)", 51000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, false, none, false, false, UploadTask::WallPostUnderWay},
        {"Beach (uploaded, Facebook refused the post)", 51000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, false, none, false, false, UploadTask::WallPostRefused, 500},
        {"Estuary (uploaded, no Facebook answer)", 51000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, false, none, false, false, UploadTask::WallPostNoAnswer},
        {"Headland (uploaded, not signed in to Facebook)", 51000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, false, none, false, false, UploadTask::WallPostNotSignedIn},
        {"City sprint (uploaded, own service)", 8300000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultSuccess, 1, true, none},
        {"Lake shore (canceled)", 120000000, T::ProgressFinished, T::ActiveCanceled, UploadTask::UploadResultCanceled, 0, false, none},
        {"Ridge line (failed)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, none},
        {"Bay crossing (failed, no connection)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureNoConnection},
        {"Old town (failed, time-out)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureTimeout},
        {"Dunes (failed, refused)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureServiceRefused},
        {"Salt marsh (failed, sign-in refused)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultAuthenticationError, 0, true, UploadTask::FailureSignInRefused},
        {"Jetty (failed, not signed in)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureNotSignedIn},
        {"Col de Vars (failed, the site's certificate refused)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureCertificateRefused},
        {"Causeway (failed, the proxy refused its sign-in)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureProxyRefused},
        {"Marina (failed, the proxy's answer passed its bound)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureProxyAnswer},
        {"Lighthouse (failed, retry under way)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 0, false, UploadTask::FailureNoConnection, false, true},
        {"Canal (failed, no answer after the whole movie)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 1, false, UploadTask::FailureDeliveredNoAnswer, true},
        {"Towpath (failed, the connection through the proxy ended after the whole movie)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 1, false, UploadTask::FailureProxyNoAnswer, false, false, UploadTask::WallPostNone, 0, true, true},
        {"Lock gate (failed, the program's wait ended after the whole movie went through the proxy)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 1, false, UploadTask::FailureProxyNoAnswerInTime, false, false, UploadTask::WallPostNone, 0, true, true, 120},
        {"Weir (failed, the proxy answered 504 after the whole movie)", 64000000, T::ProgressFinished, T::ActiveRunning, UploadTask::UploadResultFailed, 1, false, UploadTask::FailureProxyStatusAfterMovie, false, false, UploadTask::WallPostNone, 0, true, true, 504},
        {"Quarry (failed, last attempt stalled)", 64000000, T::ProgressFinished, T::ActiveWaitingForNetwork, UploadTask::UploadResultNetworkError, 0.5, true, UploadTask::FailureNoConnection},
        {"Valley run (starting)", 30000000, T::ProgressStarting, T::ActiveRunning, UploadTask::UploadResultNone, 0, false, none},
    };
    QTemporaryDir files;
    UploadTaskList* list = module->taskList();
    UploadTask* processing = nullptr;
    UploadTask* sentThroughProxy = nullptr;
    for (const Row& row : rows) {
        const QString path = files.filePath(QString::fromUtf8(row.title).section(QLatin1Char(' '), 0, 1) + ".mp4");
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.resize(row.bytes);
        file.close();
        VMovie movie;
        movie.setPath(path, false);
        movie.setName(QString::fromUtf8(row.title));
        auto* task = new PreviewTask(list, row.own ? DirectSharingService::kTravlenUploadService
                                                   : DirectSharingService::kYouTubeUploadService);
        task->setMovie(&movie);
        // Every row starts as a new task does: active, not started.
        task->put(T::ProgressNotStarted, T::ActiveRunning);
        dialog.listWidget()->addTask(task);
        if (row.done > 0) {
            task->put(T::ProgressWorking, T::ActiveRunning);
            emit task->progressUpdate(task, qint64(row.bytes * row.done * 0.5), qint64(row.bytes));
            emit task->progressUpdate(task, qint64(row.bytes * row.done), qint64(row.bytes));
        }
        if (row.cause != UploadTask::FailureUnknown)
            task->setFailureCause(row.cause, row.detail);
        task->setBodySent(row.delivered || row.sentThroughProxy, row.delivered);
        task->put(row.progress, row.active, row.result);
        task->setRetryUnderWay(row.retrying);
        if (row.post != UploadTask::WallPostNone)
            task->putWallPost(row.post, row.postStatus);
        if (row.done > 0 && row.done < 1 && row.moving && row.progress == T::ProgressWorking) {
            // A transfer that goes on: a little more every 200 ms.
            auto* ticker = new QTimer(task);
            auto sent = std::make_shared<qint64>(qint64(row.bytes * row.done));
            const qint64 total = row.bytes;
            QObject::connect(ticker, &QTimer::timeout, task, [task, sent, total]() {
                *sent = qMin(total, *sent + total / 500);
                emit task->progressUpdate(task, *sent, total);
            });
            ticker->start(200);
        }
        if (row.delivered && row.progress == T::ProgressWorking && !row.own)
            processing = task;
        if (row.sentThroughProxy && row.progress == T::ProgressWorking)
            sentThroughProxy = task;
    }
    dialog.show();

    const bool proxyBox = QCoreApplication::arguments().contains(QStringLiteral("--delete-box-proxy"));
    UploadTask* asked = proxyBox ? sentThroughProxy : processing;
    if ((proxyBox || QCoreApplication::arguments().contains(QStringLiteral("--delete-box"))) && asked) {
        // Delete on the row; the question is pictured, then answered No.
        const QStringList args = QCoreApplication::arguments();
        QTimer::singleShot(300, &dialog, [asked]() {
            if (UploadListItemWidget* row = asked->listItemWidget())
                QMetaObject::invokeMethod(row, "onDeletePushButtonClicked", Qt::QueuedConnection);
        });
        QTimer::singleShot(1600, &dialog, [args]() {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    box->grab().save(args.at(1));
                    box->reject();
                }
            }
            QCoreApplication::quit();
        });
        return application.exec();
    }

    const QStringList args = QCoreApplication::arguments();
    if (args.contains(QStringLiteral("--narrowest"))) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.resize(1, dialog.height());
    }
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1String("--"))) {
        // After the time-remaining labels had a second to fill in.
        QTimer::singleShot(1600, &dialog, [&dialog, &args]() {
            auto* scroll = dialog.findChild<QWidget*>(QStringLiteral("mUploadListWidget"));
            dialog.grab().save(args.at(1));
            if (scroll)
                scroll->grab().save(QString(args.at(1)).replace(QStringLiteral(".png"), QStringLiteral("-list.png")));
            QCoreApplication::quit();
        });
    }
    return application.exec();
}
