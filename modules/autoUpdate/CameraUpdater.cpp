#include "CameraUpdater.h"

#include "FirstTimeExperienceDialog.h"

#include <Camera.h>
#include <CameraList.h>
#include <QsLog.h>
#include <VApplication.h>

#include <QPointer>

CameraUpdater* CameraUpdater::gCameraUpdater = nullptr;

CameraUpdater* CameraUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    auto* updater = new CameraUpdater(settings, &appName, nullptr, nullptr, parent);
    updater->mCheckOnce = false;
    gCameraUpdater = updater;
    // The GPS-assistance updater's folder: this updater only reads from it.
    QString subPath = QStringLiteral("/Travlen/AssistNow");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName("assistNowUpdate.ini");
    return updater;
}

QString CameraUpdater::updateName() const
{
    return QStringLiteral("Camera Updater");
}

void CameraUpdater::startUpdateAvailableCheck(bool automatic)
{
    Q_UNUSED(automatic);
    startUpdateInstall();
}

void CameraUpdater::startUpdateInstall()
{
    CameraList* cameras = CameraList::getCameraList();

    // New cameras with a first-time setup, one wizard after the other. A
    // card may go away while a wizard or the registration query runs: the
    // cameras of the list as it is now each get their turn while they are
    // still in the list, and the wizard of a card that goes closes.
    QList<QPointer<Camera>> snapshot;
    for (Camera* camera : cameras->mCameras)
        snapshot << camera;
    auto listed = [cameras](const QPointer<Camera>& camera) {
        return camera && cameras->mCameras.contains(camera.data());
    };
    for (const QPointer<Camera>& camera : qAsConst(snapshot)) {
        if (!listed(camera) || !camera->supportsFirstTimeExperience())
            continue;
        QLOG_INFO() << "Upating camera name and CUID: " << camera->cameraName() << camera->mCuid;
        if (camera->cameraIsKnown(true) || !listed(camera))
            continue;
        QLOG_INFO() << "This is a new camera with a first time experience";
        {
            FirstTimeExperienceDialog wizard(camera, mainWidget);
            QPointer<FirstTimeExperienceDialog> open(&wizard);
            connect(cameras, &CameraList::deviceRemoved, &wizard, [camera, open](Camera& removed) {
                if (open && &removed == camera.data()) {
                    QLOG_INFO() << "The camera's card was removed: its first-time wizard closes.";
                    open->reject();
                }
            });
            wizard.init();
            wizard.startWizard();
        }
        if (camera)
            camera->setCameraIsKnownLocally(QString());
    }

    for (int i = 0; i < cameras->count(); ++i) {
        Camera* camera = cameras->cameraAtIndex(i);
        if (!camera || camera->supportsFirstTimeExperience())
            continue;
        QLOG_INFO() << "Upating camera name and CUID: " << camera->cameraName() << camera->mCuid;
        QLOG_INFO() << "This is a new camera with a standard updater experience";
    }

    // The data the GPS-assistance updater marked; a missing file leaves the
    // card's data as it is.
    for (int i = 0; i < cameras->count(); ++i) {
        Camera* camera = cameras->cameraAtIndex(i);
        if (!camera || !camera->mUpdateInfo.mGpsAssistancePending)
            continue;
        QLOG_INFO() << "About to update AssistNow file.";
        camera->mUpdateInfo.updateCameraGpsSupportIfNeeded(camera, nullptr);
    }

    emit updateComplete(false);
}
