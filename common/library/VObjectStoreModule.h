#pragma once

#include <QList>
#include <QString>

#include <VModule.h>

#include "VLibraryTypes.h"

class VEventList;
class VMovieList;
class VObject;
class VObjectList;
class VObjectStore;
class VThreadCallQueue;

// The module through which the application reaches the library: it opens
// and closes library locations (stores), owns the global movie and event
// lists, starts loading their metadata (movies first, then events), routes
// single objects to the store whose folder holds them and takes in the
// movies that an import hands over.
class VObjectStoreModule : public VModule
{
    Q_OBJECT

public:
    static const char kModuleType[];

    VObjectStoreModule(VModuleManager* manager, QWidget* parent);
    ~VObjectStoreModule() override;

    const char* type() const override { return kModuleType; }
    int canShutdown() override;
    void close() override;
    // The program ends: the lists' loading tasks stop and are waited for,
    // without running the event loop, and no loading starts any more.
    // False when one did not stop within its bound.
    bool endLoading();
    bool dataCleanup(bool force) override;

    virtual bool init() = 0;
    virtual bool openObjectStore(const QString& path, bool create, bool loadMetadata);
    virtual bool closeObjectStore(const QString& path);
    virtual VObjectStore* instantiateObjectStore() = 0;
    virtual bool closeObjectStore(VObjectStore* store);

    VMovieList* movies();
    VEventList* events();
    const VMovieList* movies() const { return mMovies; }
    const VEventList* events() const { return mEvents; }
    VObjectList* objectList(ObjectType_t type);
    VObject* objectFromPath(const QString& path, ObjectType_t type);

    // The store whose folder holds path (whole path components); the first
    // store for an empty path.
    VObjectStore* objectStore(const QString& path) const;
    VObjectStore* defaultObjectStore() const;
    QList<VObjectStore*> objectStores() const { return mStores; }
    QString activeObjectStoreLocation() const;
    QString defaultObjectStoreLocation() const;
    bool setDefaultObjectStoreLocation(const QString& path);
    bool isLocationAvailable(const QString& path) const;
    bool isObjectStoreOpen(const QString& path) const;
    bool loadObjectListsMetadata();

    bool saveObject(VObject* object, bool add, bool clone);
    bool saveObjectMetadata(VObject* object);
    bool loadObject(VObject* object);
    bool loadObjectMetadata(VObject* object);
    bool deleteObject(VObject* object, bool deleteFiles);
    bool unDeleteObject(VObject* object);
    bool objectExists(const VObject* object) const;
    bool loadObjectList(VObjectList* list, bool clearFirst);

    // Whether writing at path would write over a file that library holds:
    // the file of one of its movies (also of one in the trash whose file
    // went missing: the name is still that movie's) or anything in the data
    // folder of one of its locations; or over one of files (those of the
    // work at hand, such as the movie an export reads with its side-cars,
    // which need not be in a library). However path is written: with ".."
    // (as the system resolves it when writing, the links before a ".."
    // followed first, and as the same text cleaned), through symbolic links
    // (the link's own place and the file it names), or as another hard link
    // of the same file. Every writer that takes a
    // target path from a user or a session asks this when the path is
    // chosen, and again just before it writes there. library may be null.
    // May be called from any thread.
    static bool isHeldFile(const VObjectStoreModule* library, const QString& path,
                           const QStringList& files = QStringList());

    // Removes the files directly in dir that no object uses; returns the
    // number of files it tried to remove.
    int removeUnusedMetadataFiles(const QString& dir);

signals:
    void objectStoreOpened(QString path);
    void objectStoreClosing(QString path);
    void objectStoreClosed(QString path);
    void storageLocationUnavailable(QString path);

public slots:
    // Saves the object (a clone of it with clone set) in its store and
    // appends it to its list; returns the result of the save. An object
    // whose save failed is not listed: a clone of it is deleted, the object
    // itself stays the caller's. The files the failed save wrote stay for
    // the caller, who knows which of them it made.
    bool addObject(VObject* object, bool clone);

public:
    // addObject for an object that the calling thread made and owns, called
    // on that thread (a direct connection from a worker). Where the store's
    // objects persist themselves, the object's files (side-car, thumbnail,
    // track) are written on the calling thread, so the slow writes and their
    // flushes stay off the module's thread; the store is looked up and the
    // clone listed on the module's thread, blocking the caller. Other stores
    // and uncloned objects take addObject on the module's thread. Returns
    // the result of the save, and lists only what was saved, as addObject
    // does. Called on the module's thread it is addObject.
    bool addObjectFromWorker(VObject* object, bool clone);

protected slots:
    virtual void onLocationPathUnavailable(const QString& path);

private slots:
    void onObjectListMetadataLoadingFinished(ObjectType_t objectType);

private:
    VObjectStore* storeForObject(const VObject* object, bool firstWhenEmpty) const;
    // addObject's end: the object's thumbnail and its place in its list.
    void listAddedObject(VObject* taken, bool clone);

    VMovieList* mMovies;
    VEventList* mEvents;
    // Runs addObjectFromWorker's steps on the module's thread.
    VThreadCallQueue* mWorkerCalls;
    QList<VObjectStore*> mStores;
};
