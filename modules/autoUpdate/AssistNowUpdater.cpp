/*
 * Keeps GPS assistance data for the cameras current. After the base class fetches the index page,
 * the camera check runs from the event loop; when GPS cameras are attached, it reads the page's
 * "time" value and downloads the data file from the URL in the application settings. A usable
 * download is recorded in the state store as available, with that time, and is then handed to each
 * camera in the list that supports GPS as a pending assistance file. mAssistNowTime carries the
 * page's time from the check to the end of the download. The finished signal stays connected only
 * while one data download runs.
 */
#include "AssistNowUpdater.h"

#include "AutoUpdateResources.h"
#include "DownloadManager.h"

#include <Camera.h>
#include <CameraList.h>
#include <QsLog.h>
#include <VAppSettings.h>
#include <VFileUtils.h>

#include <QFile>
#include <QSettings>
#include <QTimer>

namespace
{
const char* const kLastUpdateTimeKey = "AssistNowLastUpdateTime";
} // namespace

AssistNowUpdater* AssistNowUpdater::gAssistNowUpdater = nullptr;

// Each call makes a new updater and replaces the one held in gAssistNowUpdater.
AssistNowUpdater* AssistNowUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    mwInitAutoUpdateResources();
    auto* updater = new AssistNowUpdater(settings, &appName, nullptr, nullptr, parent);
    gAssistNowUpdater = updater;
    QString subPath = QStringLiteral("/Travlen/AssistNow");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/assistNowUpdate.ini");
    updater->setUpdateSettingsKeys("AssistNowUpdateAvailable", "AssistNowUpdateCheckEnabled");
    updater->mCheckOnce = false;
    updater->mDefaultUrl = QStringLiteral("https://assistnow.ublox.example/index.html");
    return updater;
}

QString AssistNowUpdater::updateName() const
{
    return QStringLiteral("AssistNow Updater");
}

// Only the first line that starts with "time" counts: for {"a", "time 1234"} the rest " 1234"
// trims to 1234. If that rest is not a decimal number, the result is 0 and no later line is tried.
quint32 AssistNowUpdater::assistNowTime(const QStringList& indexLines)
{
    const QString word = QStringLiteral("time");
    for (const QString& line : indexLines) {
        if (!line.startsWith(word))
            continue;
        QString rest = line;
        rest.remove(word);
        bool number = false;
        const uint time = rest.trimmed().toUInt(&number, 10);
        return number ? time : 0;
    }
    return 0;
}

void AssistNowUpdater::updateInformationDownloadComplete(bool error)
{
    VUpdater::updateInformationDownloadComplete(error);
    if (error) {
        QLOG_WARN() << "AssistNow index page not downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        emit updateComplete(false);
        return;
    }
    // The camera check runs from the event loop after this slot and the base class's handling have
    // returned.
    QTimer::singleShot(1, this, &AssistNowUpdater::checkForCameras);
}

void AssistNowUpdater::checkForCameras()
{
    const bool gpsCameras = CameraList::getCameraList()->hasGpsCameras();
    if (gpsCameras) {
        // Within the bound of the download: a page that grew since is not read.
        QByteArray page;
        VFileUtils::readFileWithin(mDescriptionFilePath, mCheckDownloadMaxBytes, &page);
        page.replace("\r\n", "\n");
        mAssistNowTime = assistNowTime(QString::fromUtf8(page).split(QLatin1Char('\n')));
        mUpdateFileUrl = VAppSettings::applicationValue(QStringLiteral("AssistNowFileDownloadUrl")).toString();
        startUpdateDownload();
    } else if (mSettings) {
        mSettings->setValue(mUpdateAvailableKey, false);
        mSettings->setValue(QString::fromLatin1(kLastUpdateTimeKey), quint32(0));
    }
    // The check is reported done in both branches. updateComplete is emitted here only without
    // cameras, because with cameras the data download emits it when it ends.
    emit updateCheckComplete(false, false);
    if (!gpsCameras)
        emit updateComplete(false);
}

void AssistNowUpdater::startUpdateDownload()
{
    connect(mDownloadManager, &DownloadManager::finished, this, &AssistNowUpdater::updateFilesDownloadComplete);
    // The returned path is where the data lands; it is handed to cameras, or removed if the
    // download fails.
    mUpdateFilePath = mDownloadManager->append(QUrl(mUpdateFileUrl), DownloadManager::kAssistNowDataMaxBytes);
    mUpdateState = UpdateStateUpdating;
}

void AssistNowUpdater::updateFilesDownloadComplete(bool error)
{
    disconnect(mDownloadManager, &DownloadManager::finished, this, &AssistNowUpdater::updateFilesDownloadComplete);
    mUpdateState = UpdateStateIdle;
    mSuccess = fileUsable(error, mUpdateFilePath);
    if (!mSuccess) {
        QLOG_WARN() << "AssistNow data not downloaded from" << mUpdateFileUrl << ":"
                    << mDownloadManager->lastErrorString();
        // An error page or a refused file must never reach a camera: the
        // cards keep the data they have.
        if (!mUpdateFilePath.isEmpty())
            QFile::remove(mUpdateFilePath);
        emit updateComplete(false);
        return;
    }

    // Availability and the page's time are stored only after the file proved usable, so a failed
    // download leaves the earlier record.
    if (mSettings) {
        mSettings->setValue(mUpdateAvailableKey, true);
        mSettings->setValue(QString::fromLatin1(kLastUpdateTimeKey), mAssistNowTime);
    }
    startUpdateInstall();
}

void AssistNowUpdater::startUpdateInstall()
{
    CameraList* cameras = CameraList::getCameraList();
    for (int i = 0; i < cameras->count(); ++i) {
        Camera* camera = cameras->cameraAtIndex(i);
        // Null entries and cameras without GPS support are skipped.
        if (!camera || !camera->supportsGPS())
            continue;
        camera->mUpdateInfo.mGpsAssistanceFilePath = mUpdateFilePath;
        camera->mUpdateInfo.mGpsAssistancePending = true;
        QLOG_INFO() << "AssistNow data marked for" << camera->cameraName();
    }
    emit updateComplete(false);
}
