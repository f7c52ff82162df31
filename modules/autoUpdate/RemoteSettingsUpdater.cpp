#include "RemoteSettingsUpdater.h"

#include "DownloadManager.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QFile>
#include <QSettings>

RemoteSettingsUpdater* RemoteSettingsUpdater::sInstance = nullptr;

RemoteSettingsUpdater* RemoteSettingsUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    auto* updater = new RemoteSettingsUpdater(settings, &appName, nullptr, nullptr, parent);
    sInstance = updater;
    QString subPath = QStringLiteral("/mirrowscape-remote-settings");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/RemoteSettingsUpdate.ini");
    updater->setUpdateSettingsKeys("RemoteSettingsUpdateAvailable", "RemoteSettingsUpdateCheckEnabled");
    updater->mDirectDownload = true;
    updater->mDefaultUrl = remoteSettingsUrl();
    return updater;
}

QString RemoteSettingsUpdater::remoteSettingsUrl()
{
    QString url;
    QSettings* settings = VAppSettings::applicationSettings();
    if (settings && settings->contains(QStringLiteral("RemoteSettingsUrl")))
        url = settings->value(QStringLiteral("RemoteSettingsUrl")).toString();
    else
        url = updateServerUrl(QStringLiteral("/mirrowscape/conf/mw-{version}.ini"));
    return url.replace(QStringLiteral("{version}"), majorApplicationVersion());
}

QString RemoteSettingsUpdater::updateName() const
{
    return QStringLiteral("Remote Settings Updater");
}

void RemoteSettingsUpdater::updateFilesDownloadComplete(bool error)
{
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
    mSuccess = downloadedFileUsable(error);
    if (mSuccess) {
        recordDownload("RemoteSettingsLastUpdateTime");
        startUpdateInstall();
    } else {
        QLOG_WARN() << "Remote settings not downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        // An error page is not a settings file.
        if (!mDescriptionFilePath.isEmpty())
            QFile::remove(mDescriptionFilePath);
    }
    emit updateComplete(false);
}

void RemoteSettingsUpdater::startUpdateInstall()
{
    VAppSettings::remoteSettingsDownloadComplete(mDescriptionFilePath);
}
