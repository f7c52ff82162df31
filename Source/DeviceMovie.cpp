#include "DeviceMovie.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QsLog.h>

#include <VLibraryFileUtils.h>
#include <VObjectMetadata.h>
#include <VObjectStore.h>

DeviceMovie::DeviceMovie(const QString& path, QObject* parent)
    : VMovie(parent)
{
    if (!path.isEmpty()) {
        setPath(path, false);
        setOriginalPath(path);
    }
}

QString DeviceMovie::dataFolderFor(const QString& moviePath)
{
    return QFileInfo(moviePath).absoluteDir().absoluteFilePath(VObjectStore::dataFolderName());
}

int DeviceMovie::instantiateMetadata(bool full)
{
    const int count = VMovie::instantiateMetadata(full);
    if (metadata(kMetadataType_CameraMovieFrame))
        return count;
    VObjectMetadata* item = VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, this, true, this);
    if (!item)
        return count;
    item->buildPath(kMetadataPathType_OnCamera, QString(), true);
    if (!item->exists(kMetadataLocation_SideCar, kMetadataPathType_OnCamera))
        return count;
    addMetadata(item, true);
    return count + 1;
}

bool DeviceMovie::deleteAllObjectFiles()
{
    // The card is outside input: a side-car may name any file. Only the
    // movie itself and what lies inside its own data folder are removed.
    const QString ownFile = fileName().isEmpty() ? QString() : QDir(storagePath()).absoluteFilePath(fileName());
    bool result = true;
    for (const QString& file : resourcePaths()) {
        if (file != ownFile && !VLibraryFileUtils::isInsideFolder(file, metadataDir())) {
            QLOG_WARN() << QStringLiteral("DeviceMovie::deleteAllObjectFiles(): ignoring \"%1\" outside the "
                                          "movie's data folder.")
                               .arg(file);
            continue;
        }
        if (!QFile::remove(file) && QFileInfo::exists(file)) {
            QLOG_WARN() << QStringLiteral("DeviceMovie::deleteAllObjectFiles(): Deleting file \"%1\" FAILED.").arg(file);
            result = false;
        }
    }

    VObjectMetadata* item = metadata(kMetadataType_CameraMovieFrame, true, false);
    if (!item)
        return false;
    QString thumbnail = item->path(kMetadataPathType_OnCamera);
    if (thumbnail.isEmpty()) {
        item->buildPath(kMetadataPathType_OnCamera, QString(), true);
        thumbnail = item->path(kMetadataPathType_OnCamera);
    }
    if (thumbnail.isEmpty()) {
        result = false;
    } else if (QFileInfo(thumbnail).exists() || QFileInfo(thumbnail).isSymLink()) {
        if (!QFile::remove(thumbnail)) {
            QLOG_ERROR() << QStringLiteral("Error deleting the camera thumbnail \"%1\"").arg(thumbnail);
            result = false;
        }
    }
    return result;
}

DeviceMovie::CardDeletion_t DeviceMovie::deleteFromCard(const QString& moviePath)
{
    // Looking for the side-cars makes their folders: at the path of a card
    // that went they would be made anew on whatever lies there now.
    if (!QFileInfo(moviePath).absoluteDir().exists()) {
        QLOG_WARN() << QStringLiteral("DeviceMovie::deleteFromCard(): the folder of \"%1\" is gone; the camera is "
                                      "no longer connected.")
                           .arg(moviePath);
        return CardGone;
    }
    DeviceMovie movie(moviePath);
    movie.setMetadataDir(dataFolderFor(moviePath));
    movie.instantiateMetadata(true);
    return movie.deleteAllObjectFiles() ? CardDeleted : CardNotDeleted;
}
