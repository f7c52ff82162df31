/*
 * Downloads the hashtag list straight from the update server and makes it the list the application
 * reads. The base check fetches the file directly, because of the direct-download flag and default
 * URL, and then calls updateFilesDownloadComplete. That method records a usable download and calls
 * startUpdateInstall. startUpdateInstall moves MirrowscapeApplication::mTagListFilePath to the new
 * file and deletes the list it replaces. downloadsKeptAtCheck stops the next check's folder
 * emptying from deleting the list that is in use.
 */
#include "TagListUpdater.h"

#include "DownloadManager.h"

#include <HashTagList.h>
#include <MirrowscapeApplication.h>
#include <QsLog.h>

#include <QDir>
#include <QFile>

TagListUpdater* TagListUpdater::sInstance = nullptr;

TagListUpdater* TagListUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    auto* updater = new TagListUpdater(settings, &appName, nullptr, nullptr, parent);
    // Each call replaces the instance that getUpdater returns.
    sInstance = updater;
    QString subPath = QStringLiteral("/Travlen/TagList");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/tagListUpdate.ini");
    updater->setUpdateSettingsKeys("TagListUpdateAvailable", "TagListUpdateCheckEnabled");
    updater->mDirectDownload = true;
    updater->mDefaultUrl = updateServerUrl(QStringLiteral("/mirrowscape/mirrowscapeHashTagList.txt"));
    // No more than the editors read.
    updater->mCheckDownloadMaxBytes = HashTagList::kMaxFileBytes;
    return updater;
}

QStringList TagListUpdater::downloadsKeptAtCheck() const
{
    const QString inUse = MirrowscapeApplication::mTagListFilePath;
    // The built-in list lies outside the download folder, so it is never named here and never
    // removed.
    return insideDownloadFolder(inUse) ? QStringList{inUse} : QStringList();
}

QString TagListUpdater::updateName() const
{
    return QStringLiteral("Tag List Updater");
}

void TagListUpdater::updateFilesDownloadComplete(bool error)
{
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
    // Usable means no error flag and a regular file at the expected path.
    mSuccess = downloadedFileUsable(error);
    if (!mSuccess) {
        QLOG_WARN() << "Tag list not downloaded from" << mCurrentUrl << ":" << mDownloadManager->lastErrorString();
        // An error page or a refused list is no tag list; the list in use stays.
        if (!mDescriptionFilePath.isEmpty())
            QFile::remove(mDescriptionFilePath);
        emit updateComplete(false);
        return;
    }
    // This is recorded before the install. Unlike remote settings, a tag list is not checked by
    // anyone before it is switched to.
    recordDownload("TagListLastUpdateTime");
    startUpdateInstall();
    emit updateComplete(false);
}

void TagListUpdater::startUpdateInstall()
{
    // The old path is captured before the switch, so it can be compared and removed afterwards.
    const QString superseded = MirrowscapeApplication::mTagListFilePath;
    MirrowscapeApplication::mTagListFilePath = mDescriptionFilePath;
    QLOG_INFO() << "Tag list in use:" << mDescriptionFilePath;
    // A list an earlier check downloaded is no longer read.
    if (QDir::cleanPath(superseded) != QDir::cleanPath(mDescriptionFilePath) && insideDownloadFolder(superseded))
        QFile::remove(superseded);
}
