/*
 * Records what a movie file on a card looked like when it was scanned (path, size, modification
 * time, file-system device and inode, volume identity) and later compares that record with the
 * file now at the same path. deleteFromCard uses these comparisons just before removing anything:
 * it first checks that the movie's folder still exists, then that the file is still the one seen.
 * It then builds a temporary DeviceMovie pointed at the data folder beside the movie, instantiates
 * its metadata and removes its files. FoldersLeftAsFound wraps that lookup so that folders created
 * by the metadata lookup are removed again afterwards.
 */
#include "DeviceMovie.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <QsLog.h>

#include <MassStorageWatcher.h>
#include <VLibraryFileUtils.h>
#include <VObjectMetadata.h>
#include <VObjectStore.h>

#include <sys/stat.h>

namespace
{
// The folders at and below a folder, deepest last.
QStringList foldersAt(const QString& folder)
{
    QStringList folders;
    // A missing folder gives an empty list, so when the data folder did not exist, everything
    // found at destruction counts as made and is offered to rmdir.
    if (!QFileInfo(folder).isDir())
        return folders;
    folders << folder;
    // Hidden folders are listed too, so a hidden folder made by the lookup is also removed.
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    return folders;
}

// Looking up a movie's side-cars makes the folders they would lie in; on a
// card that is not ours to change. Those made while this lives go again.
class FoldersLeftAsFound
{
public:
    explicit FoldersLeftAsFound(const QString& folder) : mFolder(folder), mBefore(foldersAt(folder)) {}
    ~FoldersLeftAsFound()
    {
        QStringList made = foldersAt(mFolder);
        // Walking backwards removes children before their parents; rmdir only removes empty
        // folders, so a folder that received files stays.
        for (auto it = made.crbegin(); it != made.crend(); ++it) {
            if (!mBefore.contains(*it))
                QDir().rmdir(*it);
        }
    }

private:
    QString mFolder;
    QStringList mBefore;
};
} // namespace

DeviceMovieFile DeviceMovieFile::of(const QFileInfo& file)
{
    DeviceMovieFile seen;
    seen.path = file.absoluteFilePath();
    if (file.isFile()) {
        seen.size = file.size();
        seen.modified = file.lastModified().toMSecsSinceEpoch();
        struct stat status;
        // When stat fails, device and inode stay 0 ("not known"), and isOnSameCard can then only
        // rely on the volume identity.
        if (::stat(QFile::encodeName(seen.path).constData(), &status) == 0) {
            seen.device = quint64(status.st_dev);
            seen.inode = quint64(status.st_ino);
        }
        seen.volume = MassStorageWatcher::identityOfVolumeHolding(seen.path);
    }
    return seen;
}

DeviceMovieFile DeviceMovieFile::of(const QString& path)
{
    return of(QFileInfo(path));
}

bool DeviceMovieFile::isOnSameCard(const DeviceMovieFile& now) const
{
    // A recorded volume decides alone: a file rewritten on the same card gets a new inode but
    // keeps the volume, so it still counts as the same card.
    if (!volume.isEmpty())
        return now.volume == volume;
    // Without a volume, a known inode is required; a file made anew has another inode and so is
    // never taken for the same card.
    return inode != 0 && now.device == device && now.inode == inode;
}

bool DeviceMovieFile::isStillThere() const
{
    if (!wasSeen())
        return false;
    const DeviceMovieFile now = of(path);
    // Size and time must match exactly. For example, 1000 bytes at time t seen on volume V, and
    // now 1000 bytes at time t on volume W, gives false.
    return now.size == size && now.modified == modified && (volume.isEmpty() || now.volume == volume);
}

bool DeviceMovieFile::hasChangedOnSameCard() const
{
    if (!wasSeen())
        return false;
    const DeviceMovieFile now = of(path);
    // A file gone from the path, or lying on another card, is not "changed on the same card".
    if (!now.wasSeen() || !isOnSameCard(now))
        return false;
    // An inode change only counts when the inode was known at scan time.
    return now.size != size || now.modified != modified || (inode != 0 && now.inode != inode);
}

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
    // The base class may already have made the camera-thumbnail item; the count then stays as it
    // reported.
    if (metadata(kMetadataType_CameraMovieFrame))
        return count;
    VObjectMetadata* item = VObjectMetadata::instantiate(kMetadataType_CameraMovieFrame, this, true, this);
    if (!item)
        return count;
    item->buildPath(kMetadataPathType_OnCamera, QString(), true);
    // The item is added only when the camera's file is there; otherwise the returned count
    // excludes it.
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
        // A file that cannot be removed but is already gone is not a failure.
        if (!QFile::remove(file) && QFileInfo::exists(file)) {
            QLOG_WARN() << QStringLiteral("DeviceMovie::deleteAllObjectFiles(): Deleting file \"%1\" FAILED.").arg(file);
            result = false;
        }
    }

    VObjectMetadata* item = metadata(kMetadataType_CameraMovieFrame, true, false);
    // Without the camera-thumbnail item the result is false, even when every other file was
    // removed.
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

DeviceMovie::CardDeletion_t DeviceMovie::deleteFromCard(const DeviceMovieFile& seen)
{
    const QString& moviePath = seen.path;
    // Looking for the side-cars makes their folders: at the path of a card
    // that went they would be made anew on whatever lies there now.
    if (!QFileInfo(moviePath).absoluteDir().exists()) {
        QLOG_WARN() << QStringLiteral("DeviceMovie::deleteFromCard(): the folder of \"%1\" is gone; the camera is "
                                      "no longer connected.")
                           .arg(moviePath);
        return CardGone;
    }
    // Compared now, just before anything is removed: another card of the
    // same camera model holds other movies under the same names.
    const QFileInfo file(moviePath);
    // The comparison only runs when something is at the path. A path that never held a seen file
    // yields CardChanged, while a movie already gone falls through to side-car removal.
    if ((file.exists() || file.isSymLink()) && !seen.isStillThere()) {
        const DeviceMovieFile now = DeviceMovieFile::of(file);
        QLOG_WARN() << QStringLiteral("DeviceMovie::deleteFromCard(): \"%1\" is not the movie seen (%2 bytes, "
                                      "modified %3; now %4 bytes, modified %5); nothing is deleted.")
                           .arg(moviePath)
                           .arg(seen.size)
                           .arg(seen.modified)
                           .arg(now.size)
                           .arg(now.modified);
        return CardChanged;
    }
    const QString dataFolder = dataFolderFor(moviePath);
    // Declared before the movie, so the movie is destroyed first and the leftover folders are
    // removed after it.
    FoldersLeftAsFound folders(dataFolder);
    DeviceMovie movie(moviePath);
    movie.setMetadataDir(dataFolder);
    movie.instantiateMetadata(true);
    return movie.deleteAllObjectFiles() ? CardDeleted : CardNotDeleted;
}
