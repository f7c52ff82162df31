#include "FirmwareUpdater.h"

#include "AutoUpdateResources.h"
#include "DownloadManager.h"
#include "FirmwareUpdateDialog.h"

#include <Camera.h>
#include <CameraList.h>
#include <QsLog.h>
#include <VAppLocalizer.h>
#include <VApplication.h>
#include <VFileUtils.h>

#include <QPointer>
#include <QSettings>
#include <QTimer>

FirmwareUpdater* FirmwareUpdater::gFirmwareUpdater = nullptr;

FirmwareUpdater* FirmwareUpdater::createUpdater(QSettings* settings, QString& appName, QString& languageKey, QWidget* parent)
{
    mwInitAutoUpdateResources();
    auto* updater = new FirmwareUpdater(settings, &appName, nullptr, &languageKey, parent);
    gFirmwareUpdater = updater;
    QString subPath = QStringLiteral("/Travlen/CameraFirmware");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/firmwareUpdate.ini");
    updater->setUpdateSettingsKeys("FirmwareUpdateAvailable", "FirmwareUpdateCheckEnabled");
    updater->mCheckOnce = false;
    updater->mDefaultUrl = updateServerUrl(QStringLiteral("/firmware/firmwareUpdateInfo.ini"));
    return updater;
}

QString FirmwareUpdater::updateName() const
{
    return QStringLiteral("Firmware Updater");
}

void FirmwareUpdater::updateInformationDownloadComplete(bool error)
{
    VUpdater::updateInformationDownloadComplete(error);
    if (!downloadedFileUsable(error)) {
        QLOG_INFO() << "Firmware update description not downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        emit updateComplete(false);
        return;
    }
    QTimer::singleShot(1, this, &FirmwareUpdater::checkForCameras);
}

void FirmwareUpdater::updateFilesDownloadComplete(bool error)
{
    Q_UNUSED(error);
}

void FirmwareUpdater::withdrawOffer(CameraUpdateInformation& info)
{
    info.mUpdateAvailable = false;
    info.mFileName.clear();
    info.mDownloadUrl.clear();
    info.mMd5Hash.clear();
    info.mInstallName.clear();
    info.mInstructionsUrl.clear();
    info.mChanges.clear();
    info.mReleaseDate.clear();
    info.mDownloadComplete = false;
}

void FirmwareUpdater::checkForCameras()
{
    // Read within the bound of its download: no record is touched by a
    // description that is refused.
    if (!VFileUtils::fileSizeWithin(mDescriptionFilePath, mCheckDownloadMaxBytes)) {
        QLOG_WARN() << "Firmware update description refused:" << mDescriptionFilePath;
        emit updateComplete(false);
        return;
    }
    if (mSettings) {
        mSettings->setValue(QStringLiteral("FirmwareUpdateAvailable"), false);
        mSettings->setValue(QStringLiteral("FirmwareLastUpdateTime"), 0);
    }
    QSettings description(mDescriptionFilePath, QSettings::IniFormat);
    const QString language = VAppLocalizer::appLocalizer()->currentLanguageKey();
    const QList<Camera*> cameras = CameraList::getCameraList()->mCameras;
    for (Camera* camera : cameras) {
        CameraUpdateInformation& info = camera->mUpdateInfo;
        const int current = camera->firmwareVersionAsId(false);
        info.mCurrentFirmware = current;
        info.getAvailableFirmwareVersion(&description, false);
        if (current < info.mAvailableVersion && camera->mRegion.toLower() != QLatin1String("japan")) {
            info.getFirmwareDownloadInfo(&description, language);
            info.mUpdateAvailable = true;
            QLOG_INFO() << "Firmware" << info.mAvailableVersion << "offered for" << camera->cameraName() << "at"
                        << current;
        } else if (info.mUpdateAvailable) {
            // An offer of an earlier run that the description no longer
            // makes (withdrawn, or no longer newer) is not offered again.
            QLOG_INFO() << "Firmware offer withdrawn for" << camera->cameraName();
            withdrawOffer(info);
        }
    }
    emit updateCheckComplete(false, false);
    startUpdateDownload();
}

void FirmwareUpdater::startUpdateDownload()
{
    mUpdateState = UpdateStateUpdating;
    // Each dialog spins its own event loop: a camera may leave the list (or
    // come back as a new object after a reboot) meanwhile. The cameras of
    // the list as it is now are offered in order, each only while it is
    // still in the list when its turn comes.
    CameraList* list = CameraList::getCameraList();
    QList<QPointer<Camera>> cameras;
    for (Camera* camera : list->mCameras)
        cameras << camera;
    for (const QPointer<Camera>& camera : cameras) {
        if (!camera || !list->mCameras.contains(camera.data()))
            continue;
        const CameraUpdateInformation& info = camera->mUpdateInfo;
        if (camera->firmwareVersionAsId(false) == 0 || info.mInstallState != 0 || !info.mUpdateAvailable
            || info.mDownloadUrl.isEmpty())
            continue;
        FirmwareUpdateDialog::updateCameraFirmware(camera, dialogParent(), mLanguage);
    }
    mUpdateState = UpdateStateIdle;
    emit updateComplete(false);
}
