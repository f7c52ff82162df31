#include "VObjectStoreModule.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

#include <QsLog.h>

#include "VEventList.h"
#include "VFileUtils.h"
#include "VLibraryFileUtils.h"
#include "VMovieList.h"
#include "VObject.h"
#include "VObjectStore.h"
#include "VThreadCallQueue.h"

#include <sys/stat.h>

const char VObjectStoreModule::kModuleType[] = "ObjectStoreModule";

namespace
{
// A path in one form for comparisons: "/" separators, no trailing "/".
QString comparablePath(const QString& path)
{
    QString result = QDir::fromNativeSeparators(path);
    while (result.size() > 1 && result.endsWith(QLatin1Char('/')))
        result.chop(1);
    return result;
}

// Links followed at most from one path, as the system does.
const int kMaxLinkHops = 40;

// The places that writing at path may write to, each with its folders
// resolved: the name itself (a writer that replaces the name replaces a
// link there), and, where it is a symbolic link, each file the links name
// (a writer that follows links writes there). The system resolves the
// folder first, following each link before a ".." that comes after it;
// the same path read as text, with its ".." removed before the links are
// followed, is where a writer that cleans its target first writes: both
// are places.
QStringList writtenPlaces(const QString& path)
{
    QStringList places = VFileUtils::writtenFilePaths(path);
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    places << QDir::cleanPath(VLibraryFileUtils::resolvedPath(info.absolutePath()) + QLatin1Char('/')
                              + info.fileName());
    QFileInfo link(info);
    for (int hops = 0; link.isSymLink() && hops < kMaxLinkHops; ++hops) {
        link.setFile(link.symLinkTarget());
        places << QDir::cleanPath(VLibraryFileUtils::resolvedPath(link.absolutePath()) + QLatin1Char('/')
                                  + link.fileName());
    }
    for (const QString& written : {path, info.filePath()}) {
        const QString canonical = QFileInfo(written).canonicalFilePath();
        if (!canonical.isEmpty())
            places << canonical;
    }
    places.removeAll(QString());
    places.removeDuplicates();
    return places;
}

// Whether place lies in folder or is folder: one of its folders that exist
// is that folder (device and inode: also through another name of it), or,
// where the folder does not exist, the resolved path lies below it.
bool isInFolder(const QString& place, const QString& folder)
{
    const QString resolvedFolder = VLibraryFileUtils::resolvedPath(folder);
    if (resolvedFolder.isEmpty())
        return false;
    if (place == resolvedFolder || VLibraryFileUtils::isInsideFolder(place, resolvedFolder))
        return true;
    if (!QFileInfo(resolvedFolder).isDir())
        return false;
    QString current = place;
    while (!current.isEmpty()) {
        if (VFileUtils::isSameFile(current, resolvedFolder))
            return true;
        const QString above = QFileInfo(current).absolutePath();
        if (above == current)
            break;
        current = above;
    }
    return false;
}

// Whether the file at place is file: the same file where both exist, else,
// for a file that went missing, the same name.
bool isFile(const QString& place, const QString& file)
{
    if (VFileUtils::isSameFile(place, file))
        return true;
    return !QFileInfo::exists(file) && QFileInfo(file).fileName() == QFileInfo(place).fileName()
           && VLibraryFileUtils::resolvedPath(file) == place;
}

// Whether a file of folder (at any depth) is the file at place under
// another name (another hard link of it).
bool isLinkedInFolder(const QString& place, const QString& folder)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (VFileUtils::isSameFile(it.next(), place))
            return true;
    }
    return false;
}
} // namespace

VObjectStoreModule::VObjectStoreModule(VModuleManager* manager, QWidget* parent)
    : VModule(manager, parent), mMovies(nullptr), mEvents(nullptr), mWorkerCalls(new VThreadCallQueue(this))
{
}

VObjectStoreModule::~VObjectStoreModule()
{
    // Loading tasks work on the lists' objects: they end before the lists
    // do, and before the stores close (whose close would wait for them
    // running the event loop).
    endLoading();
    while (!mStores.isEmpty())
        closeObjectStore(mStores.first());
}

bool VObjectStoreModule::endLoading()
{
    // The end of the movies' task would start the events' one: movies first.
    bool ended = true;
    if (mMovies)
        ended = mMovies->endLoading() && ended;
    if (mEvents)
        ended = mEvents->endLoading() && ended;
    return ended;
}

VMovieList* VObjectStoreModule::movies()
{
    if (!mMovies) {
        mMovies = new VMovieList(this);
        connect(mMovies, &VObjectList::metadataLoadingFinished, this,
                &VObjectStoreModule::onObjectListMetadataLoadingFinished);
    }
    return mMovies;
}

VEventList* VObjectStoreModule::events()
{
    if (!mEvents) {
        mEvents = new VEventList(this);
        connect(mEvents, &VObjectList::metadataLoadingFinished, this,
                &VObjectStoreModule::onObjectListMetadataLoadingFinished);
    }
    return mEvents;
}

VObjectList* VObjectStoreModule::objectList(ObjectType_t type)
{
    if (type == kObjectType_Movie)
        return movies();
    if (type == kObjectType_Event)
        return events();
    return nullptr;
}

VObject* VObjectStoreModule::objectFromPath(const QString& path, ObjectType_t type)
{
    switch (type) {
    case kObjectType_Movie:
        return movies()->objectFromPath(path);
    case kObjectType_Event:
        return events()->objectFromPath(path);
    case kObjectType_Any: {
        VObject* found = movies()->objectFromPath(path);
        return found ? found : events()->objectFromPath(path);
    }
    }
    return nullptr;
}

bool VObjectStoreModule::isHeldFile(const VObjectStoreModule* library, const QString& path,
                                    const QStringList& files)
{
    if (path.isEmpty())
        return false;
    QStringList heldFiles = files;
    QStringList dataFolders;
    if (library) {
        if (library->mMovies)
            heldFiles << library->mMovies->filePaths();
        const QList<VObjectStore*> stores = library->mStores;
        for (const VObjectStore* store : stores)
            dataFolders << store->metadataDirPath();
    }
    heldFiles.removeAll(QString());
    dataFolders.removeAll(QString());

    for (const QString& place : writtenPlaces(path)) {
        for (const QString& folder : qAsConst(dataFolders)) {
            if (isInFolder(place, folder))
                return true;
        }
        for (const QString& file : qAsConst(heldFiles)) {
            if (isFile(place, file))
                return true;
        }
        // Another name of a file of a data folder.
        struct stat info{};
        if (::stat(QFile::encodeName(place).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) {
            for (const QString& folder : qAsConst(dataFolders)) {
                if (isLinkedInFolder(place, folder))
                    return true;
            }
        }
    }
    return false;
}

int VObjectStoreModule::canShutdown()
{
    for (VObjectStore* store : qAsConst(mStores)) {
        if (!store->canClose())
            return 1;
    }
    return 0;
}

void VObjectStoreModule::close()
{
    // The program quits: no picture is read for it any more.
    endLoading();
    for (VObjectStore* store : qAsConst(mStores))
        store->close();
}

VObjectStore* VObjectStoreModule::objectStore(const QString& path) const
{
    if (path.isEmpty())
        return mStores.isEmpty() ? nullptr : mStores.first();
    const QString wanted = comparablePath(path);
    for (VObjectStore* store : mStores) {
        const QString folder = comparablePath(store->path());
        if (folder.isEmpty())
            continue;
        if (wanted == folder || wanted.startsWith(folder == QLatin1String("/") ? folder : folder + QLatin1Char('/')))
            return store;
    }
    return nullptr;
}

VObjectStore* VObjectStoreModule::defaultObjectStore() const
{
    return mStores.isEmpty() ? nullptr : mStores.first();
}

QString VObjectStoreModule::activeObjectStoreLocation() const
{
    return mStores.isEmpty() ? QString() : mStores.first()->path();
}

QString VObjectStoreModule::defaultObjectStoreLocation() const
{
    return activeObjectStoreLocation();
}

bool VObjectStoreModule::setDefaultObjectStoreLocation(const QString& path)
{
    if (mStores.isEmpty())
        return false;
    mStores.first()->setPath(path);
    return true;
}

bool VObjectStoreModule::isLocationAvailable(const QString& path) const
{
    const VObjectStore* store = objectStore(path);
    return store && store->isPathAvailable();
}

bool VObjectStoreModule::isObjectStoreOpen(const QString& path) const
{
    const VObjectStore* store = objectStore(path);
    return store && store->isOpen();
}

bool VObjectStoreModule::loadObjectListsMetadata()
{
    movies()->loadMetadata();
    return true;
}

bool VObjectStoreModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    VObjectStore* store = instantiateObjectStore();
    if (!store)
        return false;
    mStores.append(store);
    if (!store->open(path, create, 0)) {
        mStores.removeOne(store);
        store->close();
        delete store;
        return false;
    }
    connect(store, &VObjectStore::pathUnavailable, this, &VObjectStoreModule::onLocationPathUnavailable);
    emit objectStoreOpened(store->path());
    if (loadMetadata)
        movies()->loadMetadata();
    return true;
}

bool VObjectStoreModule::closeObjectStore(const QString& path)
{
    VObjectStore* store = objectStore(path);
    return store ? closeObjectStore(store) : false;
}

bool VObjectStoreModule::closeObjectStore(VObjectStore* store)
{
    if (!store)
        return false;
    const QString path = store->path();
    emit objectStoreClosing(path);
    const bool result = store->close();
    emit objectStoreClosed(path);
    mStores.removeOne(store);
    delete store;
    if (mMovies) {
        mMovies->stopLoadingMetadata(true);
        mMovies->clear();
    }
    if (mEvents) {
        mEvents->stopLoadingMetadata(true);
        mEvents->clear();
    }
    return result;
}

void VObjectStoreModule::onLocationPathUnavailable(const QString& path)
{
    emit storageLocationUnavailable(path);
}

void VObjectStoreModule::onObjectListMetadataLoadingFinished(ObjectType_t objectType)
{
    if (objectType == kObjectType_Movie)
        events()->loadMetadata();
}

VObjectStore* VObjectStoreModule::storeForObject(const VObject* object, bool firstWhenEmpty) const
{
    if (!object)
        return nullptr;
    if (object->storagePath().isEmpty())
        return firstWhenEmpty ? defaultObjectStore() : nullptr;
    return objectStore(object->storagePath());
}

bool VObjectStoreModule::addObject(VObject* object, bool clone)
{
    VObjectStore* store = storeForObject(object, true);
    if (!store)
        return false;
    if (object->type() == kObjectType_Any)
        return false;
    VObject* taken = clone ? object->clone(nullptr) : object;
    const bool saved = store->saveObject(taken);
    if (!saved) {
        // Not listed: it would show in the library until the next start,
        // though the caller learns that it is not in it.
        QLOG_ERROR() << QStringLiteral("VObjectStoreModule::addObject(): saving \"%1\" failed; not listed.")
                            .arg(taken->path());
        if (clone)
            delete taken;
        return false;
    }
    listAddedObject(taken, clone);
    return true;
}

void VObjectStoreModule::listAddedObject(VObject* taken, bool clone)
{
    switch (taken->type()) {
    case kObjectType_Event:
        events()->append(taken, true);
        break;
    case kObjectType_Movie:
        taken->frame(true);
        movies()->append(taken, true);
        break;
    default:
        break;
    }
    // A clone that no list took over is not kept.
    if (clone && !taken->parent())
        delete taken;
}

bool VObjectStoreModule::addObjectFromWorker(VObject* object, bool clone)
{
    if (QThread::currentThread() == thread())
        return addObject(object, clone);
    QPointer<VObjectStoreModule> self(this);
    bool result = false;
    // An uncloned object would change threads; only the module's thread
    // handles that case, as before.
    bool persistsItself = false;
    if (object && clone && object->thread() == QThread::currentThread()) {
        mWorkerCalls->callAndWait([&] {
            VObjectStore* store = storeForObject(object, true);
            persistsItself = store && object->type() != kObjectType_Any && store->objectControlledPersistence();
        });
    }
    if (!persistsItself) {
        if (self)
            mWorkerCalls->callAndWait([&] { result = addObject(object, clone); });
        return result;
    }

    // What the store's save does for objects that persist themselves, on
    // this thread, which owns the object. The clone made afterwards carries
    // what the save set (file size, item paths), as a clone saved would.
    if (!object->save()) {
        QLOG_ERROR() << QStringLiteral("VObjectStoreModule::addObject(): saving \"%1\" failed; not listed.")
                            .arg(object->path());
        return false;
    }
    // A movie's thumbnail is made here too, so that the clone holds it.
    if (object->type() == kObjectType_Movie)
        object->frame(true);
    if (!self)
        return false;
    mWorkerCalls->callAndWait([&] {
        // The library may have closed meanwhile: then nothing is listed.
        if (!storeForObject(object, true))
            return;
        listAddedObject(object->clone(nullptr), true);
        result = true;
    });
    return result;
}

bool VObjectStoreModule::saveObject(VObject* object, bool add, bool clone)
{
    VObjectStore* store = storeForObject(object, true);
    if (!store)
        return false;
    if (add || object->uid().isEmpty())
        return addObject(object, clone);
    if (!clone)
        return store->saveObject(object);
    VObject* copy = object->clone(nullptr);
    const bool result = store->saveObject(copy);
    delete copy;
    return result;
}

bool VObjectStoreModule::saveObjectMetadata(VObject* object)
{
    VObjectStore* store = storeForObject(object, true);
    return store && store->saveObjectMetadata(object);
}

bool VObjectStoreModule::loadObject(VObject* object)
{
    VObjectStore* store = storeForObject(object, false);
    return store && store->loadObject(object);
}

bool VObjectStoreModule::loadObjectMetadata(VObject* object)
{
    VObjectStore* store = storeForObject(object, false);
    return store && store->loadObjectMetadata(object);
}

bool VObjectStoreModule::deleteObject(VObject* object, bool deleteFiles)
{
    VObjectStore* store = storeForObject(object, false);
    return store && store->deleteObject(object, deleteFiles);
}

bool VObjectStoreModule::unDeleteObject(VObject* object)
{
    VObjectStore* store = storeForObject(object, false);
    return store && store->unDeleteObject(object);
}

bool VObjectStoreModule::objectExists(const VObject* object) const
{
    if (!object)
        return false;
    if (VObjectStore* store = objectStore(object->storagePath()))
        return store->objectExists(object);
    for (VObjectStore* store : mStores) {
        if (store->objectExists(object))
            return true;
    }
    return false;
}

bool VObjectStoreModule::loadObjectList(VObjectList* list, bool clearFirst)
{
    bool result = true;
    for (VObjectStore* store : qAsConst(mStores)) {
        if (!store->loadObjectList(list, clearFirst))
            result = false;
    }
    return result;
}

bool VObjectStoreModule::dataCleanup(bool force)
{
    bool result = true;
    if (mMovies && !mMovies->dataCleanup(force))
        result = false;
    if (mEvents && !mEvents->dataCleanup(force))
        result = false;
    for (VObjectStore* store : qAsConst(mStores)) {
        if (!store->dataCleanup())
            result = false;
        removeUnusedMetadataFiles(store->metadataDirPath());
    }
    return result;
}

int VObjectStoreModule::removeUnusedMetadataFiles(const QString& dir)
{
    int tried = 0;
    const QFileInfoList files = QDir(dir).entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& file : files) {
        const QString path = file.absoluteFilePath();
        if ((mMovies && mMovies->isMetadataFileInUse(path)) || (mEvents && mEvents->isMetadataFileInUse(path)))
            continue;
        ++tried;
        QFile::remove(path);
    }
    return tried;
}
