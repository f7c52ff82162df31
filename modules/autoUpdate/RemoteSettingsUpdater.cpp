/*
 * Downloads the remote settings INI straight from one URL and hands it to the settings layer. The
 * check in the base class fetches the file directly, because the direct-download flag and default
 * URL are set here, and then calls updateFilesDownloadComplete. That method checks the file and
 * calls startUpdateInstall, which passes the file to VAppSettings and deletes the file it
 * replaces. Between checks, downloadsKeptAtCheck stops the base class from deleting the file that
 * is currently in use.
 */
#include "RemoteSettingsUpdater.h"

#include "DownloadManager.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QDir>
#include <QFile>
#include <QSettings>

RemoteSettingsUpdater* RemoteSettingsUpdater::sInstance = nullptr;

RemoteSettingsUpdater* RemoteSettingsUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    // The constructor copies the name into the title, so the reference does not need to outlive
    // this call. Each call replaces the instance that getUpdater returns.
    auto* updater = new RemoteSettingsUpdater(settings, &appName, nullptr, nullptr, parent);
    sInstance = updater;
    QString subPath = QStringLiteral("/mirrowscape-remote-settings");
    // This runs before the check empties the download folder, so the folder must exist first. An
    // empty result is logged by the base class.
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/RemoteSettingsUpdate.ini");
    updater->setUpdateSettingsKeys("RemoteSettingsUpdateAvailable", "RemoteSettingsUpdateCheckEnabled");
    // With this flag set and a non-empty default URL, the check skips the description INI and
    // downloads the file itself.
    updater->mDirectDownload = true;
    updater->mDefaultUrl = remoteSettingsUrl();
    // No more than the settings layer reads.
    updater->mCheckDownloadMaxBytes = VAppSettings::kMaxRemoteSettingsBytes;
    return updater;
}

QStringList RemoteSettingsUpdater::downloadsKeptAtCheck() const
{
    const QString inUse = VAppSettings::remoteSettingsFilePath();
    // Returns the file only when it lies inside this updater's download folder. A settings file
    // kept anywhere else is never touched by the folder emptying, so it needs no protection.
    return insideDownloadFolder(inUse) ? QStringList{inUse} : QStringList();
}

QString RemoteSettingsUpdater::remoteSettingsUrl()
{
    QString url;
    QSettings* settings = VAppSettings::applicationSettings();
    // The shared settings come first. An explicitly stored value wins, even if it is an empty
    // string.
    if (settings && settings->contains(QStringLiteral("RemoteSettingsUrl")))
        url = settings->value(QStringLiteral("RemoteSettingsUrl")).toString();
    else
        url = updateServerUrl(QStringLiteral("/mirrowscape/conf/mw-{version}.ini"));
    // For example, if the major version is "3.6", ".../mw-{version}.ini" becomes ".../mw-3.6.ini".
    // If there is no application object, the placeholder is replaced with an empty string.
    return url.replace(QStringLiteral("{version}"), majorApplicationVersion());
}

QString RemoteSettingsUpdater::updateName() const
{
    return QStringLiteral("Remote Settings Updater");
}

void RemoteSettingsUpdater::updateFilesDownloadComplete(bool error)
{
    // Disconnecting first means a later finished signal from the same manager cannot run this slot
    // a second time.
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
    // Usable means the manager reported no error and the expected path holds a regular file.
    mSuccess = downloadedFileUsable(error);
    if (mSuccess)
        startUpdateInstall();
    // This is tested again because startUpdateInstall sets mSuccess false when the settings layer
    // refuses the file.
    if (!mSuccess) {
        QLOG_WARN() << "Remote settings not downloaded from" << mCurrentUrl << ":"
                    << mDownloadManager->lastErrorString();
        // An error page or a refused file is no settings file; the layer in
        // use stays.
        if (!mDescriptionFilePath.isEmpty())
            QFile::remove(mDescriptionFilePath);
    }
    // The turn ends here with or without success. The false argument never cancels the queue.
    emit updateComplete(false);
}

void RemoteSettingsUpdater::startUpdateInstall()
{
    // The current path is captured before the hand-over, because a successful hand-over changes
    // it.
    const QString superseded = VAppSettings::remoteSettingsFilePath();
    mSuccess = VAppSettings::remoteSettingsDownloadComplete(mDescriptionFilePath);
    if (!mSuccess)
        return;
    // Only a file the layer accepted is recorded as downloaded.
    recordDownload("RemoteSettingsLastUpdateTime");
    // A file an earlier check downloaded is no longer read.
    if (QDir::cleanPath(superseded) != QDir::cleanPath(mDescriptionFilePath) && insideDownloadFolder(superseded))
        QFile::remove(superseded);
}
