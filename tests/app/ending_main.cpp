#include "CardPictures.h"

#include <DevicesTask.h>
#include <LeftMenuWidget.h>
#include <MirrowscapeApplication.h>
#include <ProgramEnding.h>
#include <Startup.h>
#include <VModalResponder.h>
#include <VQuitSignals.h>

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QSemaphore>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cstdio>

// The program with a user who opens a camera and quits while its movies are
// listed, for the process tests of the end while workers run. The user
// selects the first camera under DEVICES as soon as it is listed there and
// quits (by closing the window, or by File > Quit with MW_USER_QUIT_BY_MENU=1)
// when the scan begins to make its MW_QUIT_AT_PICTURE-th picture from a movie.
// Each picture made from a movie takes MW_PICTURE_MS milliseconds more; with
// MW_PICTURE_HANGS=1 the scan never comes back from its first one, as a read
// of a card that hangs in the kernel. MW_WORKER_WAIT_MS, when set, is the
// end's bound for the worker threads. What the user does is written to
// standard error: "The listing starts.", "The user quits." and, at the quit,
// "Pictures on the card at the quit: <n>". A box the program shows is
// answered with OK, any other dialog cancelled, each written to standard
// error first as "Modal box answered: <class> | <title> | <text>".

namespace
{
std::atomic_int sPicturesBegun{0};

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
        if (event->type() == QEvent::Show && watched == mainWidget && !mWindow) {
            mWindow = mainWidget;
            auto* poll = new QTimer(this);
            connect(poll, &QTimer::timeout, this, [this, poll]() {
                if (selectCamera())
                    poll->stop();
            });
            poll->start(50);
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
        if (qEnvironmentVariableIntValue("MW_USER_QUIT_BY_MENU") == 1 && action)
            action->trigger();
        else
            mWindow->close();
    }

private:
    bool selectCamera()
    {
        auto* menu = mWindow ? mWindow->findChild<LeftMenuWidget*>() : nullptr;
        if (!menu || !menu->devicesItem() || menu->devicesItem()->childCount() == 0)
            return false;
        QTreeWidgetItem* camera = menu->devicesItem()->child(0);
        mCamera = camera->statusTip(0);
        say(QStringLiteral("The listing starts."));
        // As a click on the row does.
        menu->QTreeWidget::setCurrentItem(camera);
        emit menu->itemClicked(camera, 0);
        return true;
    }

    QPointer<QWidget> mWindow;
    QString mCamera;
    bool mQuit = false;
};
} // namespace

int main(int argc, char* argv[])
{
    // As the program's own main() does.
    VQuitSignals::installHandlers();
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

    const int quitAt = qEnvironmentVariableIntValue("MW_QUIT_AT_PICTURE");
    const int pictureMs = qEnvironmentVariableIntValue("MW_PICTURE_MS");
    const bool hangs = qEnvironmentVariableIntValue("MW_PICTURE_HANGS") == 1;
    DevicesTask::setPictureMakingHookForTesting([=](const QString&) {
        const int begun = ++sPicturesBegun;
        if (begun == quitAt)
            QMetaObject::invokeMethod(user, [user]() { user->quit(); }, Qt::QueuedConnection);
        if (hangs) {
            // Never released: the scan stays here until the process ends.
            static QSemaphore never;
            never.acquire();
        }
        if (pictureMs > 0)
            QThread::msleep(static_cast<unsigned long>(pictureMs));
    });
    return ProgramEnding::finish(application, Startup::run(application));
}
