#include "CardPictures.h"

#include <CameraList.h>
#include <DeviceMovieListView.h>
#include <DeviceMovieView.h>
#include <DevicesModel.h>
#include <DevicesTask.h>
#include <FakeMassStorageWatcher.h>
#include <LeftMenuWidget.h>
#include <MainStackedWidget.h>
#include <MirrowscapeApplication.h>
#include <ProgramEnding.h>
#include <Startup.h>
#include <VModalResponder.h>
#include <VQuitSignals.h>
#include <VWorkerThreads.h>

#include <QAction>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QWidget>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <unistd.h>

// The program with a user who opens a camera and quits while its movies are
// listed, for the process tests of the end while workers run. The user
// selects the first camera under DEVICES as soon as it is listed there and
// quits (by closing the window, or by File > Quit with MW_USER_QUIT_BY_MENU=1)
// when the scan begins to make its MW_QUIT_AT_PICTURE-th picture from a movie.
// Each picture made from a movie takes MW_PICTURE_MS milliseconds more (with
// MW_SLOW_PICTURES, only that many of the first pictures); with
// MW_PICTURE_HANGS=1 the scan never comes back from its first one, as a read
// of a card that hangs in the kernel; with MW_HANGING_PICTURES=N only the
// first N pictures never come back. MW_WORKER_WAIT_MS, when set, is the
// end's bound for the worker threads; MW_SIGNAL_ANSWER_MS and
// MW_SIGNAL_ENDING_MS, how long a signal may wait for the GUI thread and
// how long the ending it asks for (or comes during) may take. The user
// quits by closing the window, by File > Quit (MW_USER_QUIT_BY_MENU=1) or by
// a SIGTERM to the program (MW_USER_QUIT_BY_SIGNAL=1). With MW_SLOW_CLOSE=1 the window's closing at
// the quit takes long, as a large library's does: it waits until no scan
// of a card runs or a picture has begun since (at most 5 s). With
// MW_USER_QUIT_ON_FILE set to a path, the user quits (on the road the
// variables above say) once that file exists. What the user
// does is written to standard error: "The listing starts.", "The user
// quits." and, at the quit, "Pictures on the card at the quit: <n>"; a
// picture that begins once the window has closed for the quit, "A picture
// began after the quit.". A box the program shows is answered with OK, any
// other dialog cancelled, each written to standard error first as "Modal
// box answered: <class> | <title> | <text>".
//
// With MW_CAMERA_STEPS the user does more with the camera instead: the steps
// (separated by commas) one after the other, each written as "Step done:
// <step>" once done; after the last, once no scan of a card runs any more
// (but the ones held by a picture that never comes back) and the camera's
// view no longer lists a file the card has changed since, or 30 s after the
// last step at the latest, what the window shows, "The camera's view lists
// <n> movies." (or "No camera's view."), "Files changed since the listing:
// <n>" (the rows of the view whose file on the card is no longer the one
// listed), "Rows of a movie listed before: <n>" and "Camera rows: <n>", then
// "Most pictures made at once: <n>" (by all scans together), and then the
// user closes the window. The steps:
//   select     clicks the camera's row under DEVICES once it is there; a
//              click on the row clicked last lists a changed card again
//   picture=N  waits until the N-th picture from a movie has begun
//   listed     waits until the camera's view lists every movie of its card
//   grow       the first movie of the card grows, as one a camera records
//   unplug     the card's volume goes away (its files stay readable for a
//              while, as a card's do); waits until the camera's row is gone
//   plug       the volume comes back; waits until the camera's row is there
//   pause=MS   the user does nothing for MS milliseconds

namespace
{
std::atomic_int sPicturesBegun{0};
// The pictures that never come back.
std::atomic_int sPicturesHanging{0};
// The window has closed for the quit.
std::atomic_bool sQuitClosed{false};
// How long the report waits for the listings after the last step.
const int kReportWaitMs = 30000;
// How long a slow closing of the window waits at most.
const int kSlowCloseMs = 5000;

// The scans of a card that run now.
int scansRunning()
{
    return int(VWorkerThreads::running().count(QStringLiteral("DevicesTask")));
}
// The pictures being made right now, and the most made at once.
std::atomic_int sPicturesUnderWay{0};
std::atomic_int sMostPicturesAtOnce{0};

void say(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

class CameraUser : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && mWindow && watched == mWindow && mQuit && !sQuitClosed) {
            sQuitClosed = true;
            if (qEnvironmentVariableIntValue("MW_SLOW_CLOSE") == 1)
                closeSlowly();
        }
        if (event->type() == QEvent::Show && watched == mainWidget && !mWindow) {
            mWindow = mainWidget;
            mSteps = qEnvironmentVariable("MW_CAMERA_STEPS").split(QLatin1Char(','), Qt::SkipEmptyParts);
            auto* poll = new QTimer(this);
            if (mSteps.isEmpty()) {
                connect(poll, &QTimer::timeout, this, [this, poll]() {
                    if (selectCamera())
                        poll->stop();
                });
            } else {
                connect(poll, &QTimer::timeout, this, [this, poll]() { takeSteps(poll); });
            }
            poll->start(mSteps.isEmpty() ? 50 : 20);
            const QString quitFile = qEnvironmentVariable("MW_USER_QUIT_ON_FILE");
            if (!quitFile.isEmpty()) {
                // Looked at as a user would, while the program's events run.
                auto* watch = new QTimer(this);
                connect(watch, &QTimer::timeout, this, [this, watch, quitFile]() {
                    if (!QFileInfo::exists(quitFile))
                        return;
                    watch->stop();
                    quit();
                });
                watch->start(10);
            }
        }
        return false;
    }

    void quit()
    {
        if (!mWindow || mQuit)
            return;
        mQuit = true;
        say(QStringLiteral("The user quits."));
        say(QStringLiteral("Pictures on the card at the quit: %1").arg(picturesBelow(mCamera)));
        auto* action = mWindow->findChild<QAction*>(QStringLiteral("actionQuit"));
        if (qEnvironmentVariableIntValue("MW_USER_QUIT_BY_SIGNAL") == 1)
            ::kill(::getpid(), SIGTERM);
        else if (qEnvironmentVariableIntValue("MW_USER_QUIT_BY_MENU") == 1 && action)
            action->trigger();
        else
            mWindow->close();
    }

private:
    // The closing of the window for the quit takes long: it goes on once no
    // scan runs any more, or a picture began meanwhile.
    void closeSlowly()
    {
        const int begun = sPicturesBegun;
        QElapsedTimer waited;
        waited.start();
        while (scansRunning() > sPicturesHanging && sPicturesBegun == begun && !waited.hasExpired(kSlowCloseMs))
            QThread::msleep(10);
    }

    LeftMenuWidget* menu() const { return mWindow ? mWindow->findChild<LeftMenuWidget*>() : nullptr; }

    QTreeWidgetItem* cameraRow() const
    {
        LeftMenuWidget* list = menu();
        if (!list || !list->devicesItem() || list->devicesItem()->childCount() == 0)
            return nullptr;
        return list->devicesItem()->child(0);
    }

    bool selectCamera()
    {
        QTreeWidgetItem* camera = cameraRow();
        if (!camera)
            return false;
        mCamera = camera->statusTip(0);
        say(QStringLiteral("The listing starts."));
        // As a click on the row does.
        menu()->QTreeWidget::setCurrentItem(camera);
        emit menu()->itemClicked(camera, 0);
        return true;
    }

    DevicesModel* listModel() const
    {
        auto* stack = mWindow ? mWindow->findChild<MainStackedWidget*>() : nullptr;
        auto* view = stack ? qobject_cast<DeviceMovieView*>(stack->view(MainViewDevices, mCamera, false)) : nullptr;
        return view ? qobject_cast<DevicesModel*>(view->grid()->model()) : nullptr;
    }

    // The movies the camera's view lists; -1 without a view.
    int listedMovies() const
    {
        DevicesModel* model = listModel();
        return model ? model->deviceMoviesCount() : -1;
    }

    // The rows of the camera's view whose file changed on the card since.
    int changedSinceListed() const
    {
        DevicesModel* model = listModel();
        int changed = 0;
        for (const DeviceMovieFile& file : model ? model->selectedMovieFiles({}, true) : QList<DeviceMovieFile>())
            changed += file.hasChangedOnSameCard() ? 1 : 0;
        return changed;
    }

    // The rows of the camera's view that list a movie another row lists.
    int listedTwice() const
    {
        DevicesModel* model = listModel();
        if (!model)
            return 0;
        QStringList paths = model->selectedUriList({}, true);
        const int rows = paths.size();
        paths.removeDuplicates();
        return rows - paths.size();
    }

    void rescanVolumes()
    {
        if (auto* fake = qobject_cast<FakeMassStorageWatcher*>(CameraList::getCameraList()->watcher()))
            fake->rescan();
    }

    // Carries the step out, or the part of it that can be done now; true
    // once it is done.
    bool step(const QString& name, int value)
    {
        const bool first = !mStepBegun;
        mStepBegun = true;
        if (name == QLatin1String("select"))
            return selectCamera();
        if (name == QLatin1String("picture"))
            return sPicturesBegun >= value;
        if (name == QLatin1String("listed"))
            return !mCamera.isEmpty() && listedMovies() == moviesBelow(mCamera).size();
        if (name == QLatin1String("grow")) {
            const QStringList movies = moviesBelow(mCamera);
            if (movies.isEmpty() || !growInPlace(movies.first()))
                say(QStringLiteral("The movie could not grow."));
            return true;
        }
        if (name == QLatin1String("unplug")) {
            if (first) {
                QFile volume(mCamera + QStringLiteral("/volume.ini"));
                if (volume.open(QIODevice::ReadOnly))
                    mVolumeFile = volume.readAll();
                volume.close();
                if (mVolumeFile.isEmpty() || !volume.remove())
                    say(QStringLiteral("The card could not be unplugged."));
                rescanVolumes();
            }
            return !cameraRow();
        }
        if (name == QLatin1String("plug")) {
            if (first) {
                QFile volume(mCamera + QStringLiteral("/volume.ini"));
                if (!volume.open(QIODevice::WriteOnly) || volume.write(mVolumeFile) != mVolumeFile.size())
                    say(QStringLiteral("The card could not be plugged in."));
                volume.close();
                rescanVolumes();
            }
            return cameraRow() != nullptr;
        }
        if (name == QLatin1String("pause")) {
            if (first)
                mPause.start();
            return mPause.hasExpired(value);
        }
        say(QStringLiteral("Unknown step: %1").arg(name));
        return true;
    }

    void takeSteps(QTimer* poll)
    {
        // A step may run an event loop (a box the program shows).
        if (mBusy || mQuit)
            return;
        mBusy = true;
        while (mNext < mSteps.size()) {
            const QStringList parts = mSteps.at(mNext).split(QLatin1Char('='));
            if (!step(parts.first().trimmed(), parts.value(1).toInt()))
                break;
            say(QStringLiteral("Step done: %1").arg(mSteps.at(mNext)));
            ++mNext;
            mStepBegun = false;
            // The next step comes as a user's next action does: after what
            // the program queued meanwhile (a scan's movies found are listed
            // before a click that follows the first picture's start).
            if (mNext < mSteps.size()) {
                QMetaObject::invokeMethod(
                    this, [this, poll]() { takeSteps(poll); }, Qt::QueuedConnection);
                break;
            }
        }
        mBusy = false;
        if (mNext < mSteps.size())
            return;
        if (!mAfterSteps.isValid())
            mAfterSteps.start();
        // A listing of a changed card may wait for a scan that just ended.
        DevicesModel* model = listModel();
        const bool listing = scansRunning() > sPicturesHanging || (model && model->hasFilesChangedOnCard());
        if (listing && !mAfterSteps.hasExpired(kReportWaitMs))
            return;
        poll->stop();
        const int listed = listedMovies();
        say(listed < 0 ? QStringLiteral("No camera's view.")
                       : QStringLiteral("The camera's view lists %1 movies.").arg(listed));
        say(QStringLiteral("Files changed since the listing: %1").arg(changedSinceListed()));
        say(QStringLiteral("Rows of a movie listed before: %1").arg(listedTwice()));
        say(QStringLiteral("Camera rows: %1").arg(menu() ? menu()->devicesItem()->childCount() : -1));
        say(QStringLiteral("Most pictures made at once: %1").arg(sMostPicturesAtOnce.load()));
        quit();
    }

    QPointer<QWidget> mWindow;
    QString mCamera;
    bool mQuit = false;
    QStringList mSteps;
    int mNext = 0;
    bool mStepBegun = false;
    bool mBusy = false;
    QByteArray mVolumeFile;
    QElapsedTimer mPause;
    QElapsedTimer mAfterSteps;
};
} // namespace

int main(int argc, char* argv[])
{
    // As the program's own main() does.
    Startup::installQuitSignals(argc, argv);
    app = nullptr;
    travlenApp = nullptr;
    mirrowscapeApp = nullptr;
    mainWidget = nullptr;
    VModalResponder::setResponder([](const VModalResponder::Request& request) {
        say(QStringLiteral("Modal box answered: %1 | %2 | %3").arg(request.kind, request.title, request.text));
        return request.kind == QLatin1String("QMessageBox") ? int(QMessageBox::Ok) : int(QDialog::Rejected);
    });
    auto* application = new MirrowscapeApplication(argc, argv, Startup::organisationName(), Startup::applicationName(),
                                                   Startup::applicationVersion());
    auto* user = new CameraUser(application);
    application->installEventFilter(user);
    if (qEnvironmentVariableIsSet("MW_WORKER_WAIT_MS"))
        ProgramEnding::setWorkerWaitForTesting(qEnvironmentVariableIntValue("MW_WORKER_WAIT_MS"));
    // How long a signal may wait for the GUI thread, and an ending it asked
    // for (or came during) may take, when set.
    VQuitSignals::setBoundsForTesting(qEnvironmentVariableIntValue("MW_SIGNAL_ANSWER_MS"),
                                      qEnvironmentVariableIntValue("MW_SIGNAL_ENDING_MS"));

    const int quitAt = qEnvironmentVariableIntValue("MW_QUIT_AT_PICTURE");
    const int pictureMs = qEnvironmentVariableIntValue("MW_PICTURE_MS");
    const int slowPictures =
        qEnvironmentVariableIsSet("MW_SLOW_PICTURES") ? qEnvironmentVariableIntValue("MW_SLOW_PICTURES") : INT_MAX;
    const bool hangs = qEnvironmentVariableIntValue("MW_PICTURE_HANGS") == 1;
    const int hangingPictures = qEnvironmentVariableIntValue("MW_HANGING_PICTURES");
    DevicesTask::setPictureMakingHookForTesting([=](const QString&) {
        if (sQuitClosed)
            say(QStringLiteral("A picture began after the quit."));
        const int begun = ++sPicturesBegun;
        if (begun == quitAt)
            QMetaObject::invokeMethod(user, [user]() { user->quit(); }, Qt::QueuedConnection);
        if (hangs || begun <= hangingPictures) {
            ++sPicturesHanging;
            // Never released: the scan stays here until the process ends.
            static QSemaphore never;
            never.acquire();
        }
        const int underWay = ++sPicturesUnderWay;
        int most = sMostPicturesAtOnce.load();
        while (underWay > most && !sMostPicturesAtOnce.compare_exchange_weak(most, underWay)) {
        }
        if (pictureMs > 0 && begun <= slowPictures)
            QThread::msleep(static_cast<unsigned long>(pictureMs));
        --sPicturesUnderWay;
    });
    return ProgramEnding::finish(application, Startup::run(application));
}
