/*
 * Keeps a mutex-guarded array of library objects, with a path and uid index that is rebuilt
 * lazily, and controls how objects enter and leave it: loading from file lists, trash marking,
 * flag clearing and following a folder on disk. Changes are made under the mutex and announced
 * afterwards through fireUpdatedSignal. An object's own updated signal marks the index dirty, so
 * the next indexed look-up rebuilds it. syncWithDirectory ties the parts together: it trashes
 * objects whose files vanished and remembers their uids, relinks files that came back or were
 * renamed, loads new files through loadFromFileInfoList and hands them to loadMetadata.
 * loadMetadata keeps one tracked background task in mLoadTask; endLoading, stopLoadingMetadata and
 * the destructor stop it.
 */
#include "VObjectList.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <QsLog.h>

#include <VAppSettings.h>
#include <VFileUtils.h>
#include <VModalResponder.h>

#include "VLoadObjectAssetsTask.h"
#include "VObject.h"
#include "VObjectMetadata.h"
#include "VObjectStore.h"

namespace
{
// How long the end of the program waits for a loading task to stop.
const unsigned long kEndLoadingWaitMs = 10000;

// A function-local static, created on first use and empty until setTaskRegistrar installs a
// function; loadMetadata tests it before calling it.
VObjectList::TaskRegistrar& taskRegistrar()
{
    static VObjectList::TaskRegistrar registrar;
    return registrar;
}

// Empty until setObjectKeeper installs a function; while it is empty, clear() reparents cleared
// objects to the application object instead.
VObjectList::ObjectKeeper& objectKeeper()
{
    static VObjectList::ObjectKeeper keeper;
    return keeper;
}
} // namespace

// Process-wide: the registrar set here serves every list, including lists created earlier.
void VObjectList::setTaskRegistrar(const TaskRegistrar& registrar)
{
    taskRegistrar() = registrar;
}

void VObjectList::setObjectKeeper(const ObjectKeeper& keeper)
{
    objectKeeper() = keeper;
}

// Sync starts off, so syncWithDirectory returns 0 until setSyncWithFilesActive(true) succeeds.
VObjectList::VObjectList(QObject* parent) : QObject(parent), mSyncWithFilesActive(false)
{
    // Registers the enum types by name so updated() can carry them across queued, cross-thread
    // connections.
    qRegisterMetaType<ObjectType_t>("ObjectType_t");
    qRegisterMetaType<ObjectListUpdateType_t>("ObjectListUpdateType_t");
}

VObjectList::~VObjectList()
{
    // The task works on pointers to this list's objects, which die with it.
    if (mLoadTask) {
        mLoadTask->quit();
        mLoadTask->abort();
        // The wait is bounded: if the task has not ended after 10 s, destruction goes on anyway.
        mLoadTask->wait(10000);
    }
}

VObject* VObjectList::at(int index) const
{
    // Any index out of range, negative ones included, gives null, so operator[] with index 5 on a
    // list of 3 objects returns null.
    return index >= 0 && index < mObjects.size() ? mObjects.at(index) : nullptr;
}

int VObjectList::indexOf(const VObject* object) const
{
    // A linear pointer comparison without the lock; the first position wins, and -1 means absent.
    for (int i = 0; i < mObjects.size(); ++i) {
        if (mObjects.at(i) == object)
            return i;
    }
    return -1;
}

// Null entries are skipped and count as unflagged.
int VObjectList::countFlagged(const QList<VObject*>& list)
{
    int flagged = 0;
    for (const VObject* object : list) {
        if (object && object->flagged())
            ++flagged;
    }
    return flagged;
}

// The non-const overload locks and uses the index; the const overload below walks the array
// without the lock.
VObject* VObjectList::objectByUid(const QString& uid)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return indexedByUidLocked(uid);
}

// Only sets the flag; the rebuild waits for the next indexed look-up, which holds the lock anyway.
void VObjectList::markIndexDirty()
{
    std::lock_guard<std::mutex> lock(mMutex);
    mIndexDirty = true;
}

// Call with mMutex held. When objects share a path or uid, the earliest in array order keeps the
// slot: two objects at "/m/a.mov" index as the first, while findByPath still returns both.
void VObjectList::rebuildIndexLocked() const
{
    mByPath.clear();
    mByUid.clear();
    mByPath.reserve(mObjects.size());
    mByUid.reserve(mObjects.size());
    for (VObject* object : mObjects) {
        const QString path = object->path();
        if (!mByPath.contains(path))
            mByPath.insert(path, object);
        if (!mByUid.contains(object->uid()))
            mByUid.insert(object->uid(), object);
    }
    mIndexDirty = false;
}

// A hit is verified against the object's current path. For example, an object indexed under
// "/m/a.mov" and since renamed to "/m/b.mov" is found, fails the check, and triggers one rebuild,
// after which "/m/a.mov" yields null. A miss returns null without a rebuild.
VObject* VObjectList::indexedByPathLocked(const QString& path) const
{
    if (mIndexDirty)
        rebuildIndexLocked();
    VObject* object = mByPath.value(path);
    if (object && object->path() == path)
        return object;
    if (!object)
        return nullptr;
    rebuildIndexLocked();
    return mByPath.value(path);
}

// Uses the same verify-then-rebuild-once scheme as the path look-up, applied to uids.
VObject* VObjectList::indexedByUidLocked(const QString& uid) const
{
    if (mIndexDirty)
        rebuildIndexLocked();
    VObject* object = mByUid.value(uid);
    if (object && object->uid() == uid)
        return object;
    if (!object)
        return nullptr;
    rebuildIndexLocked();
    return mByUid.value(uid);
}

// A linear, unlocked walk that returns the first match in array order.
VObject* VObjectList::objectByUid(const QString& uid) const
{
    for (VObject* object : mObjects) {
        if (object->uid() == uid)
            return object;
    }
    return nullptr;
}

// Membership is decided by uid, not by pointer: a different object carrying the same uid also
// counts as contained.
bool VObjectList::contains(const VObject* object) const
{
    return object && objectByUid(object->uid()) != nullptr;
}

// Call with mMutex held. A relative text is matched against file names only, so "a.mov" finds the
// first object in array order named a.mov in any folder. An absolute path goes through the index.
VObject* VObjectList::objectByPathUnlocked(const QString& path) const
{
    if (QFileInfo(path).isRelative()) {
        for (VObject* object : mObjects) {
            if (object->fileName() == path)
                return object;
        }
        return nullptr;
    }
    return indexedByPathLocked(path);
}

VObject* VObjectList::objectByPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return objectByPathUnlocked(path);
}

// The const overload compares whole paths linearly without the lock, and has no file-name matching
// for relative texts.
VObject* VObjectList::objectByPath(const QString& path) const
{
    for (VObject* object : mObjects) {
        if (object->path() == path)
            return object;
    }
    return nullptr;
}

// A bare name takes the relative, file-name branch of objectByPathUnlocked.
VObject* VObjectList::objectByFileName(const QString& name)
{
    return objectByPath(name);
}

// The steps run from cheapest to dearest: index hits on the literal and canonical texts first,
// then a disk comparison against every object. An empty path gives null.
VObject* VObjectList::objectByFile(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    const QFileInfo file(path);
    // Nothing there to follow: the text is all there is.
    if (!file.exists())
        return objectFromPath(file.absoluteFilePath());
    // The file the system reaches by the path as given decides: its text,
    // cleaned of "..", may name another file when a link stands before the
    // "..".
    for (const QString& candidate : {file.absoluteFilePath(), file.canonicalFilePath()}) {
        // An index hit is accepted only if isSameFile confirms that it is the file the given path
        // reaches.
        VObject* found = objectFromPath(candidate);
        if (found && VFileUtils::isSameFile(found->path(), path))
            return found;
    }
    // The library's own paths may run through links too.
    QList<VObject*> candidates;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The array is copied under the lock so that isSameFile's disk access runs without the
        // mutex held.
        candidates = mObjects;
    }
    for (VObject* object : qAsConst(candidates)) {
        if (VFileUtils::isSameFile(object->path(), path))
            return object;
    }
    return nullptr;
}

VObject* VObjectList::objectFromPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    return indexedByPathLocked(path);
}

// Unlike objectByPath, this returns every object with exactly this path, in array order.
QList<VObject*> VObjectList::findByPath(const QString& path)
{
    QList<VObject*> found;
    std::lock_guard<std::mutex> lock(mMutex);
    for (VObject* object : mObjects) {
        if (object->path() == path)
            found << object;
    }
    return found;
}

QStringList VObjectList::filePaths() const
{
    QStringList paths;
    std::lock_guard<std::mutex> lock(mMutex);
    paths.reserve(mObjects.size());
    for (const VObject* object : mObjects)
        paths << object->path();
    return paths;
}

// No lock is taken; the result is true as soon as any object reports the path.
bool VObjectList::isMetadataFileInUse(const QString& path) const
{
    for (const VObject* object : mObjects) {
        if (object->isMetadataFileInUse(path))
            return true;
    }
    return false;
}

// Trashed objects and invalid timestamps are ignored; if nothing qualifies, the result is a null
// QDateTime.
QDateTime VObjectList::latestTimeStamp(TimestampField_t field) const
{
    QDateTime latest;
    for (const VObject* object : mObjects) {
        if (object->isDeleted())
            continue;
        const QDateTime when = object->timeStamp(field);
        if (when.isValid() && (!latest.isValid() || when > latest))
            latest = when;
    }
    return latest;
}

// Both bounds are inclusive; trashed objects and invalid timestamps are left out.
QList<VObject*> VObjectList::findByTimeStamp(const QDateTime& from, const QDateTime& to, TimestampField_t field) const
{
    QList<VObject*> found;
    for (VObject* object : mObjects) {
        if (object->isDeleted())
            continue;
        const QDateTime when = object->timeStamp(field);
        if (when.isValid() && when >= from && when <= to)
            found << object;
    }
    return found;
}

// Only an empty key (total) and "deleted" are understood; any other key gives 0, and the value
// argument is ignored.
int VObjectList::count(const QString& key, const QString&)
{
    if (key.isEmpty())
        return mObjects.size();
    if (key == QLatin1String("deleted")) {
        int deleted = 0;
        for (const VObject* object : mObjects) {
            if (object->isDeleted())
                ++deleted;
        }
        return deleted;
    }
    return 0;
}

// Only the "deleted" key yields objects; any other key gives an empty list, and the value is
// ignored.
QList<VObject*> VObjectList::filter(const QString& key, const QString&)
{
    QList<VObject*> found;
    if (key != QLatin1String("deleted"))
        return found;
    std::lock_guard<std::mutex> lock(mMutex);
    for (VObject* object : mObjects) {
        if (object->isDeleted())
            found << object;
    }
    return found;
}

// Null is ignored. Setting the parent makes the list own the object. The index is extended in
// place only while it is clean; a dirty index picks the object up at its next rebuild.
void VObjectList::append(VObject* object, bool announce)
{
    if (!object)
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        object->setParent(this);
        mObjects.append(object);
        if (!mIndexDirty) {
            const QString path = object->path();
            if (!mByPath.contains(path))
                mByPath.insert(path, object);
            if (!mByUid.contains(object->uid()))
                mByUid.insert(object->uid(), object);
        }
    }
    // UniqueConnection keeps an object that is appended twice from sending each update twice.
    connect(object, &VObject::updated, this, &VObjectList::onObjectUpdated, Qt::UniqueConnection);
    if (announce)
        fireUpdatedSignal(kObjectListUpdate_Contents);
}

// Any member's update may have changed its path or uid, so the index is marked dirty before the
// update is passed on.
void VObjectList::onObjectUpdated(VObject*, ObjectListUpdateType_t type)
{
    markIndexDirty();
    fireUpdatedSignal(type);
}

void VObjectList::fireUpdatedSignal(ObjectListUpdateType_t kind)
{
    // Every announcement carries the subclass's type() so that receivers can tell the lists apart.
    emit updated(type(), kind);
}

// Removes only the first occurrence. The object keeps its parent; only its connections to this
// list are cut, after the lock is released.
bool VObjectList::takeOut(VObject* object)
{
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int index = mObjects.indexOf(object);
        if (index >= 0) {
            mObjects.removeAt(index);
            mIndexDirty = true;
            found = true;
        }
    }
    if (found)
        disconnect(object, nullptr, this, nullptr);
    return found;
}

bool VObjectList::markObjectDeleted(VObject* object, bool removeForGood, bool announce)
{
    if (!object)
        return false;
    // An object whose files could not all be deleted stays as it was.
    const QDateTime kept = object->timeStamp(kTimestampField_Deleted);
    // The prior deletion timestamp is saved first so a failed side-car write can put it back.
    if (!object->markDeleted(removeForGood, announce))
        return false;
    // The trash mark lives in the side-car XML: that file alone is written
    // (and judged); the other side-cars stay as they are. One that cannot
    // be written leaves the object where a restart finds it.
    if (!removeForGood) {
        if (object->saveXmp())
            return true;
        object->setTimeStamp(kept, kTimestampField_Deleted);
        if (announce)
            object->fireUpdateSignal(kept.isValid() ? kObjectListUpdate_Deleted : kObjectListUpdate_Undeleted);
        return false;
    }
    takeOut(object);
    // The object is gone for good, so a returning file must not restore it.
    mMissingFileUids.remove(object->uid());
    if (announce)
        fireUpdatedSignal(kObjectListUpdate_Contents);
    return true;
}

// Runs in two phases: candidates are collected under the lock, then each is removed without it,
// because markObjectDeleted saves and announces. Per-object announcements are suppressed in favor
// of one Contents signal at the end.
int VObjectList::removeDeletedObjects(QList<VObject*>* notRemoved)
{
    QList<VObject*> trashed;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (VObject* object : qAsConst(mObjects)) {
            if (object->isDeleted())
                trashed << object;
        }
    }
    int removed = 0;
    for (VObject* object : qAsConst(trashed)) {
        // One taken out or restored meanwhile is left alone.
        if (indexOf(object) < 0 || !object->isDeleted())
            continue;
        if (markObjectDeleted(object, true, false))
            ++removed;
        else if (notRemoved)
            notRemoved->append(object);
    }
    if (removed > 0)
        fireUpdatedSignal(kObjectListUpdate_Contents);
    return removed;
}

bool VObjectList::unDelete(VObject* object, bool announce)
{
    // A null object gives false.
    return object && object->unDelete(announce);
}

// Cleanup runs on a copy, outside the lock; the result is always true.
bool VObjectList::dataCleanup(bool reload)
{
    QList<VObject*> copy;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        copy = mObjects;
    }
    for (VObject* object : copy)
        object->dataCleanup(reload);
    return true;
}

// Cleared goes out before the array empties and Contents after it. The objects are not destroyed:
// they go to the installed keeper or become children of the application object.
void VObjectList::clear()
{
    QLOG_TRACE() << "VObjectList::clear() called.";
    fireUpdatedSignal(kObjectListUpdate_Cleared);
    QList<VObject*> taken;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        taken = mObjects;
        mObjects.clear();
        mIndexDirty = true;
    }
    for (VObject* object : qAsConst(taken))
        disconnect(object, nullptr, this, nullptr);
    // Others may still hold these pointers: the objects live until exit.
    if (objectKeeper()) {
        objectKeeper()(taken);
    } else {
        QObject* keeper = QCoreApplication::instance();
        for (VObject* object : qAsConst(taken))
            object->setParent(keeper);
    }
    // Uids of missing files no longer match any object, so they are dropped.
    mMissingFileUids.clear();
    fireUpdatedSignal(kObjectListUpdate_Contents);
}

// Each flag is cleared in memory, saved, and set again if the save fails; only flags whose saves
// succeeded are reported in the returned uids and in the one Flag signal.
QStringList VObjectList::clearFlagged(QList<const VObject*>* notSaved)
{
    QList<VObject*> flagged;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (VObject* object : qAsConst(mObjects)) {
            if (object->flagged())
                flagged << object;
        }
    }
    QStringList uids;
    for (VObject* object : flagged) {
        object->setFlagged(false, false);
        // A flag whose clearing could not be written stays set. The flag
        // lives in the side-car XML alone.
        if (!object->saveXmp()) {
            object->setFlagged(true, false);
            if (notSaved)
                notSaved->append(object);
            continue;
        }
        uids << object->uid();
    }
    if (!uids.isEmpty())
        fireUpdatedSignal(kObjectListUpdate_Flag);
    return uids;
}

// The base list does nothing with newly found objects.
void VObjectList::onNewObjectsFound(const QList<VObject*>&) {}

// Logs each empty file only once. A separate mutex is used because syncWithDirectory calls this
// while holding mMutex, which is not recursive.
bool VObjectList::holdsContent(const QFileInfo& file)
{
    if (file.size() > 0)
        return true;
    const QString path = file.absoluteFilePath();
    std::lock_guard<std::mutex> lock(mPassedByLock);
    if (!mPassedBy.contains(path)) {
        mPassedBy.insert(path);
        QLOG_INFO() << QStringLiteral("VObjectList: \"%1\" is empty; it is not taken into the library.").arg(path);
    }
    return false;
}

// Each file is checked in turn: empty ones, known paths and files that fail to load are skipped,
// and a uid already taken, including one from earlier in the same batch, causes the object to be
// deleted. One Contents signal covers the whole batch.
int VObjectList::loadFromFileInfoList(const QFileInfoList& files, bool clearFirst, bool makeFrames,
                                      QList<VObject*>* addedOut)
{
    if (clearFirst)
        clear();
    // Uids already taken, looked up in one step rather than by a walk each.
    QSet<QString> uids;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (const VObject* object : qAsConst(mObjects))
            uids.insert(object->uid());
    }
    int taken = 0;
    QList<VObject*> newObjects;
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        if (!holdsContent(file))
            continue;
        if (objectFromPath(path))
            continue;
        VObject* object = instantiateObject();
        if (!object)
            continue;
        if (!object->load(path)) {
            delete object;
            continue;
        }
        if (!object->uid().isEmpty() && uids.contains(object->uid())) {
            delete object;
            continue;
        }
        if (object->uid().isEmpty()) {
            // A file loaded without a uid gets a fresh one and is saved at once, so the uid
            // persists.
            object->setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
            object->save();
            // Only movies that just received a uid are passed to onNewObjectsFound.
            if (type() == kObjectType_Movie)
                newObjects << object;
        }
        uids.insert(object->uid());
        if (addedOut)
            addedOut->append(object);
        append(object, false);
        ++taken;
        if (makeFrames)
            object->frame(true);
    }
    if (taken > 0) {
        if (!newObjects.isEmpty())
            onNewObjectsFound(newObjects);
        fireUpdatedSignal(kObjectListUpdate_Contents);
    }
    return taken;
}

void VObjectList::setSyncWithFilesActive(bool active)
{
    if (active == mSyncWithFilesActive)
        return;
    // Enabling is refused when the SyncAssetsWithFiles application setting, which defaults to
    // true, is false; disabling is always allowed.
    if (active && !VAppSettings::applicationValue(QStringLiteral("SyncAssetsWithFiles"), true).toBool())
        return;
    QLOG_TRACE() << QStringLiteral("VObjectList::setSyncWithFilesActive(%1) called.").arg(active ? 1 : 0);
    mSyncWithFilesActive = active;
}

int VObjectList::relinkReappearedFiles(QFileInfoList& files)
{
    if (mMissingFileUids.isEmpty() || files.isEmpty())
        return 0;
    int relinked = 0;
    // The walk runs backwards so that removeAt(i) never shifts entries still to be visited.
    for (int i = files.size() - 1; i >= 0; --i) {
        const QString path = files.at(i).absoluteFilePath();
        QString signature;
        // Iterates a copy of the uids because a match removes one from the set.
        for (const QString& uid : QStringList(mMissingFileUids.values())) {
            VObject* object = objectByUid(uid);
            if (!object || object->md5().isEmpty())
                continue;
            // A file's signature is computed at most once, and only when a missing object with a
            // known md5 is there to compare against.
            if (signature.isEmpty())
                signature = VFileUtils::createMD5Signature(path, true, VFileUtils::kSignatureBytes);
            if (signature != object->md5())
                continue;
            QLOG_INFO() << QStringLiteral("VObjectList::syncWithDirectory(): \"%1\" was found again as \"%2\".")
                               .arg(object->fileName(), files.at(i).fileName());
            // The object takes the new path, its index entry turns stale, and the file leaves the
            // list so it is not loaded again as a new object.
            object->setPath(path, false);
            markIndexDirty();
            mMissingFileUids.remove(uid);
            unDelete(object, true);
            files.removeAt(i);
            ++relinked;
            break;
        }
    }
    return relinked;
}

int VObjectList::syncWithDirectory(const QString& path)
{
    // Returns the number of changes: trashed, restored, relinked, loaded and changed-in-place
    // objects.
    if (!mSyncWithFilesActive)
        return 0;
    // Files that seem to be gone while the library's volume is away are not
    // gone: leave everything as it is until the folder is back.
    const QDir folder(path);
    if (path.isEmpty() || !folder.exists())
        return 0;
    // A library folder without its data folder may be the empty mount point
    // of a volume that is away: no file counts as missing then.
    const bool libraryPresent = QFileInfo(folder.absoluteFilePath(VObjectStore::dataFolderName())).isDir();

    int changes = 0;

    // 1. Files that went missing: their objects move to the trash, keeping
    // their side-cars, so the movie can be linked back when it returns.
    QList<VObject*> missing;
    QList<VObject*> returned;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (VObject* object : qAsConst(mObjects)) {
            const bool exists = object->fileExists();
            // An object counts as returned only if it was trashed as missing and its file now
            // holds bytes.
            if (!exists && !object->isDeleted() && libraryPresent)
                missing << object;
            else if (exists && mMissingFileUids.contains(object->uid()) && holdsContent(QFileInfo(object->path())))
                returned << object;
        }
    }
    for (VObject* object : qAsConst(missing)) {
        QLOG_INFO() << QStringLiteral("VObjectList::syncWithDirectory(): \"%1\" is missing; moved to the trash.")
                           .arg(object->path());
        // The uid is recorded first so that the file's return can restore the object.
        mMissingFileUids.insert(object->uid());
        // The file is gone whatever its side-car takes: the trash shows it
        // so, as the next look at the folder would find it again.
        if (!object->markDeleted(false, true))
            continue;
        if (!object->saveXmp()) {
            QLOG_WARN() << QStringLiteral("VObjectList::syncWithDirectory(): the trash mark of \"%1\" stays in memory: "
                                          "its side-car cannot take it.")
                               .arg(object->path());
        }
        // Counted once the trash mark is in memory, even if the side-car could not be written.
        ++changes;
    }
    // Files back at their old place.
    for (VObject* object : qAsConst(returned)) {
        mMissingFileUids.remove(object->uid());
        unDelete(object, true);
        ++changes;
    }

    // 2. New movie files.
    QFileInfoList kept;
    // Lists plain files that match the movie filter, unsorted.
    const QFileInfoList entries = folder.entryInfoList(VFileUtils::movieFileFilter(true), QDir::Files, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        // Empty files and paths the list already holds are dropped before relinking.
        if (entry.exists() && holdsContent(entry) && !objectByPath(entry.absoluteFilePath()))
            kept << entry;
    }
    // Files that appeared under another name are linked back by signature.
    changes += relinkReappearedFiles(kept);

    // 3. Load the others.
    if (!kept.isEmpty()) {
        QList<VObject*> added;
        // Loads into the current array without clearing; loadFromFileInfoList sends its own
        // Contents signal when it takes any files.
        changes += loadFromFileInfoList(kept, false, false, &added);
        if (!added.isEmpty()) {
            onNewObjectsFound(added);
            loadMetadata(added);
        }
    }

    // 4. Files changed in place.
    QList<VObject*> copy;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        copy = mObjects;
    }
    for (VObject* object : qAsConst(copy)) {
        // A missing file is skipped because it cannot be compared.
        if (!object->fileExists())
            continue;
        if (object->hasAssetChanged(false)) {
            object->onAssetChanged();
            ++changes;
        }
    }

    // One Contents signal covers all the changes found in this pass.
    if (changes > 0)
        fireUpdatedSignal(kObjectListUpdate_Contents);
    return changes;
}

bool VObjectList::loadMetadata(const QList<VObject*>& list)
{
    // The program ends: nothing is loaded any more.
    if (mLoadingEnded)
        return false;
    // An empty list means every object in the list.
    const QList<VObject*> chosen = list.isEmpty() ? mObjects : list;
    if (mLoadTask) {
        // A running task takes the extra objects instead of a second task being started.
        mLoadTask->addObjects(chosen);
        return true;
    }
    for (VObject* object : chosen) {
        std::lock_guard<std::mutex> lock(mMutex);
        object->instantiateMetadata(false);
        // The thumbnail item is made here, on the objects' own thread, rather
        // than by the task.
        object->metadata(kMetadataType_MovieFrame, true, true);
    }
    auto* task = new VLoadObjectAssetsTask(this, chosen, this);
    mLoadTask = task;
    // The task is created as a child of this list and registered only if a registrar is installed.
    if (taskRegistrar())
        taskRegistrar()(task);
    // The task is created on this thread and finished is emitted on the worker thread, so the slot
    // arrives queued and runs only when this thread's events are processed.
    connect(task, &QThread::finished, this, &VObjectList::onLoadAssetsTaskFinished);
    VWorkerThreads::start(task, QThread::InheritPriority);
    return true;
}

void VObjectList::onLoadAssetsTaskFinished()
{
    // A finished signal from a task that is no longer current is ignored.
    VLoadObjectAssetsTask* task = qobject_cast<VLoadObjectAssetsTask*>(sender());
    if (!task || task != mLoadTask)
        return;
    // deleteLater, because the task object is still sending the signal that led here.
    task->deleteLater();
    mLoadTask = nullptr;
    emit metadataLoadingFinished(type());
}

bool VObjectList::endLoading()
{
    // Set before anything else so that no later loadMetadata call can start a task.
    mLoadingEnded = true;
    VLoadObjectAssetsTask* task = mLoadTask;
    if (!task)
        return true;
    // Its end starts no further loading: nothing waits for it any more.
    disconnect(task, &QThread::finished, this, &VObjectList::onLoadAssetsTaskFinished);
    task->abort();
    // The task checks its status between objects; one object's load is
    // short, so this wait stays bounded.
    if (!task->wait(kEndLoadingWaitMs)) {
        QLOG_ERROR() << "VObjectList::endLoading(): the loading task of the list did not stop within"
                     << kEndLoadingWaitMs << "ms.";
        return false;
    }
    // On timeout the task stays in mLoadTask and isLoadingMetadata stays true.
    mLoadTask = nullptr;
    // The calls it queued for results go with it, untaken.
    delete task;
    return true;
}

// Without wait, this only signals abort; mLoadTask is cleared later by onLoadAssetsTaskFinished.
void VObjectList::stopLoadingMetadata(bool wait)
{
    if (!mLoadTask)
        return;
    mLoadTask->abort();
    if (!wait)
        return;
    // The task checks its status between objects; one object's load is
    // short, so this wait stays bounded.
    QElapsedTimer timer;
    timer.start();
    // The loop ends when the queued finished slot clears mLoadTask, which needs the processEvents
    // call below, or after 30 s.
    while (mLoadTask && timer.elapsed() < 30000) {
        mLoadTask->wait(50);
        // A nested event loop: what runs here (the task's queued calls
        // too) is not the caller's work.
        VModalResponder::processEvents(QEventLoop::AllEvents, 50);
    }
}
