#include "TagListUpdater.h"

#include "DownloadManager.h"

#include <MirrowscapeApplication.h>
#include <QsLog.h>

#include <QFile>

TagListUpdater* TagListUpdater::sInstance = nullptr;

TagListUpdater* TagListUpdater::createUpdater(QSettings* settings, QString& appName, QWidget* parent)
{
    auto* updater = new TagListUpdater(settings, &appName, nullptr, nullptr, parent);
    sInstance = updater;
    QString subPath = QStringLiteral("/Travlen/TagList");
    updater->setDownloadDirectory(subPath);
    updater->setUpdateIniFileName(":/update/tagListUpdate.ini");
    updater->setUpdateSettingsKeys("TagListUpdateAvailable", "TagListUpdateCheckEnabled");
    updater->mDirectDownload = true;
    updater->mDefaultUrl = updateServerUrl(QStringLiteral("/mirrowscape/mirrowscapeHashTagList.txt"));
    return updater;
}

QStringList TagListUpdater::readTags(const QString& path)
{
    QStringList tags;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tags;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        const int nul = line.indexOf('\0');
        if (nul >= 0)
            line.truncate(nul);
        const QString tag = QString::fromLatin1(line).trimmed();
        if (!tag.isEmpty())
            tags << tag;
    }
    tags.sort(Qt::CaseInsensitive);
    return tags;
}

QString TagListUpdater::updateName() const
{
    return QStringLiteral("Tag List Updater");
}

void TagListUpdater::updateFilesDownloadComplete(bool error)
{
    disconnect(mDownloadManager, &DownloadManager::finished, this, nullptr);
    mUpdateState = UpdateStateIdle;
    mSuccess = downloadedFileUsable(error);
    if (!mSuccess) {
        QLOG_WARN() << "Tag list not downloaded from" << mCurrentUrl << ":" << mDownloadManager->lastErrorString();
        // An error page is not a tag list; the current list stays.
        if (!mDescriptionFilePath.isEmpty())
            QFile::remove(mDescriptionFilePath);
        emit updateComplete(false);
        return;
    }
    recordDownload("TagListLastUpdateTime");
    startUpdateInstall();
    emit updateComplete(false);
}

void TagListUpdater::startUpdateInstall()
{
    MirrowscapeApplication::mTagListFilePath = mDescriptionFilePath;
    QLOG_INFO() << "Tag list in use:" << mDescriptionFilePath;
}
