/*
 * Serves one library folder: most persistence requests go to the object or object list itself, and
 * the store supplies the folder and the data folder inside it. A QFileSystemWatcher watches the
 * library folder and the nearest existing folder above it. A change inside the library folder
 * brings the movie list in step with it. If the folder vanishes, pathUnavailable is emitted and a
 * timer polls until it returns. folderGone, watchAncestor and checkFolderReturned share
 * mFolderAway, mWatchedAncestor and the timer; open starts the watching, and close stops the timer
 * and the ancestor watch.
 */
#include "VObjectStore.h"

#include <QDir>
#include <QFileInfo>

#include <QsLog.h>

#include <VFileUtils.h>

#include "VEventList.h"
#include "VMovieList.h"
#include "VObject.h"
#include "VObjectStoreModule.h"

namespace
{
// How often a library folder that went away is looked for.
const int kReturnCheckMs = 3000;
} // namespace

QString VObjectStore::dataFolderName()
{
    return QStringLiteral("Mirrowscape-Data");
}

bool VObjectStore::isLocationWritable(const QString& path)
{
    if (path.isEmpty() || !VFileUtils::isDirectoryWritable(path))
        return false;
    // For "/lib" this is "/lib/Mirrowscape-Data"; a dangling link there fails exists() but not
    // isSymLink(), so it is tested as a folder and is not counted as still to be made.
    const QFileInfo data(QDir(path).absoluteFilePath(dataFolderName()));
    // A data folder still to be made is made in the library folder.
    if (!data.exists() && !data.isSymLink())
        return true;
    return VFileUtils::isDirectoryWritable(data.absoluteFilePath());
}

VObjectStore::VObjectStore(VObjectStoreModule* module)
    : QObject(module), mVersion(0), mModule(module)
{
    // Only folderGone starts the timer; while running it calls checkFolderReturned every 3000 ms.
    mReturnTimer.setInterval(kReturnCheckMs);
    connect(&mReturnTimer, &QTimer::timeout, this, &VObjectStore::checkFolderReturned);
}

VObjectStore::~VObjectStore() = default;

bool VObjectStore::objectControlledPersistence() const
{
    return true;
}

void VObjectStore::setPath(const QString& path)
{
    mPath = QDir::fromNativeSeparators(path);
}

bool VObjectStore::isPathAvailable() const
{
    // An empty path counts as available; otherwise the path must be a folder right now.
    return mPath.isEmpty() || QFileInfo(mPath).isDir();
}

// create and attempt are ignored and the result is always true, even for a missing folder; events
// are loaded only once the movie list holds at least one movie.
bool VObjectStore::open(const QString& path, bool, int)
{
    setPath(path);
    mWatcher.addPath(mPath);
    // A reopened store starts as present, so a later disappearance is reported again.
    mFolderAway = false;
    watchAncestor();
    connect(&mWatcher, &QFileSystemWatcher::directoryChanged, this, &VObjectStore::onDirectoryChanged,
            Qt::UniqueConnection);
    if (mModule) {
        loadObjectList(mModule->movies(), false);
        if (mModule->movies()->count() > 0)
            loadObjectList(mModule->events(), false);
    }
    finishedLoadingObjectLists();
    return true;
}

bool VObjectStore::isOpen() const
{
    return true;
}

bool VObjectStore::canClose()
{
    return true;
}

bool VObjectStore::close()
{
    stopWatchingAncestor();
    // Removes the library folder's watch and any other directory watch still held.
    if (!mPath.isEmpty() && !mWatcher.directories().isEmpty())
        mWatcher.removePaths(mWatcher.directories());
    return true;
}

bool VObjectStore::saveObject(VObject* object)
{
    // Persistence is object-controlled: the object's own save does the work, and a null object
    // fails.
    return object && object->save();
}

bool VObjectStore::saveObjectMetadata(VObject* object)
{
    if (!object)
        return false;
    QLOG_TRACE() << QStringLiteral("ObjectStoreSideCar::saveObjectMetadata(uid=%1)").arg(object->uid());
    const QDir folder(mPath);
    // The data folder is made in a library folder that is there, never the
    // library folder itself (its volume may be away).
    if (!folder.exists(dataFolderName()))
        folder.mkdir(dataFolderName());
    // The metadata directory is set only when empty, so an object keeps a folder it already has.
    if (object->metadataDir().isEmpty())
        object->setMetadataDir(folder.absoluteFilePath(dataFolderName()));
    return object->saveMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString());
}

bool VObjectStore::loadObject(VObject* object)
{
    return object && object->load(QString());
}

bool VObjectStore::loadObjectMetadata(VObject* object)
{
    if (!object)
        return false;
    QLOG_TRACE() << QStringLiteral("ObjectStoreSideCar::loadObjectMetadata(uid=%1) called.").arg(object->uid());
    // Unlike saving, loading never makes the data folder.
    if (object->metadataDir().isEmpty())
        object->setMetadataDir(metadataDirPath());
    return object->loadMetadata(kMetadataType_NotSet, kMetadataLocation_SideCar, QString());
}

bool VObjectStore::loadObjectList(VObjectList* list, bool clearFirst)
{
    // True only when more than zero objects were loaded, so an empty library folder reports false.
    return list && list->load(mPath, clearFirst) > 0;
}

bool VObjectStore::deleteObject(VObject* object, bool deleteFiles)
{
    // An object whose files could not all be deleted stays as it was.
    if (!object || !object->markDeleted(deleteFiles, true))
        return false;
    // The trash state is only kept when it is written down; an object whose
    // files were deleted has nothing left to write to.
    return deleteFiles || object->saveXmp();
}

bool VObjectStore::unDeleteObject(VObject* object)
{
    return object && object->unDelete(true);
}

bool VObjectStore::objectExists(const VObject* object)
{
    if (!object || !mModule)
        return false;
    // objectList gives no list for types other than movie and event, which then count as absent.
    VObjectList* list = mModule->objectList(object->type());
    return list && list->contains(object);
}

bool VObjectStore::dataCleanup()
{
    QLOG_TRACE() << "ObjectStoreSideCar::dataCleanup() called";
    if (!mModule)
        return true;
    const QList<VObject*> movies = mModule->movies()->objects();
    for (VObject* object : movies)
        object->dataCleanup(false);
    const QList<VObject*> events = mModule->events()->objects();
    for (VObject* object : events)
        object->dataCleanup(false);
    return true;
}

QString VObjectStore::metadataDatabasePath() const
{
    return QString();
}

QString VObjectStore::metadataDirPath() const
{
    return QDir(mPath).absoluteFilePath(dataFolderName());
}

bool VObjectStore::finishedLoadingObjectLists()
{
    return true;
}

void VObjectStore::onDirectoryChanged(const QString& changedPath)
{
    // A change in the watched ancestor may be the library folder being renamed, removed or brought
    // back, so its state is checked at once.
    if (changedPath == mWatchedAncestor && changedPath != mPath) {
        checkFolderReturned();
        return;
    }
    // A change to the library folder while it is still a folder means its contents changed;
    // otherwise the folder itself is gone.
    if (QFileInfo(changedPath).isDir()) {
        if (mModule)
            mModule->movies()->syncWithDirectory(mPath);
    } else {
        folderGone();
    }
}

void VObjectStore::folderGone()
{
    // Guards so pathUnavailable is emitted once per absence.
    if (mFolderAway)
        return;
    mFolderAway = true;
    // A watch that followed the folder elsewhere no longer stands for it.
    if (mWatcher.directories().contains(mPath))
        mWatcher.removePath(mPath);
    emit pathUnavailable(mPath);
    watchAncestor();
    if (!mReturnTimer.isActive())
        mReturnTimer.start();
}

void VObjectStore::watchAncestor()
{
    if (mPath.isEmpty())
        return;
    // For "/Volumes/Disk/Lib" with "/Volumes/Disk" missing, the walk moves from "/Volumes/Disk" to
    // "/Volumes" and stops there; at the root, absolutePath returns the same path and ends the
    // loop.
    QString ancestor = QFileInfo(mPath).absolutePath();
    while (!QFileInfo(ancestor).isDir() && ancestor != QFileInfo(ancestor).absolutePath())
        ancestor = QFileInfo(ancestor).absolutePath();
    // The same ancestor is not removed and added again.
    if (ancestor == mWatchedAncestor)
        return;
    if (!mWatchedAncestor.isEmpty())
        mWatcher.removePath(mWatchedAncestor);
    mWatchedAncestor = ancestor;
    mWatcher.addPath(mWatchedAncestor);
}

void VObjectStore::stopWatchingAncestor()
{
    mReturnTimer.stop();
    mFolderAway = false;
    if (!mWatchedAncestor.isEmpty()) {
        mWatcher.removePath(mWatchedAncestor);
        mWatchedAncestor.clear();
    }
}

void VObjectStore::checkFolderReturned()
{
    if (mPath.isEmpty())
        return;
    // Marks the folder away if it was not yet, then moves the ancestor watch to whichever folder
    // above now exists.
    if (!QFileInfo(mPath).isDir()) {
        folderGone();
        // A folder between may have come back meanwhile.
        watchAncestor();
        return;
    }
    // Present and never away: an ancestor change that did not affect the library folder.
    if (!mFolderAway)
        return;
    mFolderAway = false;
    mReturnTimer.stop();
    // The ancestor is recomputed, now the library folder's direct parent.
    watchAncestor();
    mWatcher.addPath(mPath);
    QLOG_INFO() << QStringLiteral("VObjectStore: the library folder \"%1\" is back; watching it again.").arg(mPath);
    if (mModule)
        mModule->movies()->syncWithDirectory(mPath);
}
