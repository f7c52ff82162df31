#pragma once

#include <functional>

#include <QDateTime>
#include <QFileInfoList>
#include <QHash>
#include <QList>
#include <mutex>

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include "VLibraryTypes.h"
#include "VLoadObjectAssetsTask.h"

class VBackgroundTask;
class VObject;

// The base of the library's global lists (movies, events). A list owns its
// objects, answers look-ups, moves objects to the trash, loads them from
// files, follows the library folder on disk and runs one background task
// that loads its objects' metadata. Every change is announced through
// updated() with the list's type and the kind of change.
//
// The lists live on the GUI thread. The mutex guards the object array
// against worker threads, which only use the locking look-ups; it is never
// held while a change is announced or an object is saved.
class VObjectList : public QObject
{
    Q_OBJECT

public:
    // Where background tasks and cleared objects go; the application
    // installs its own keepers. Without them, tasks are registered nowhere
    // and cleared objects become children of the application object.
    typedef std::function<void(VBackgroundTask*)> TaskRegistrar;
    typedef std::function<void(const QList<VObject*>&)> ObjectKeeper;
    static void setTaskRegistrar(const TaskRegistrar& registrar);
    static void setObjectKeeper(const ObjectKeeper& keeper);

    explicit VObjectList(QObject* parent = nullptr);
    ~VObjectList() override;

    virtual ObjectType_t type() const = 0;
    virtual int load(const QString& path, bool clearFirst) = 0;
    virtual void clear();
    virtual bool dataCleanup(bool reload);
    virtual bool markObjectDeleted(VObject* object, bool removeForGood, bool announce);
    // Deletes the objects in the trash with their files; those whose files
    // could not be deleted stay in the trash and are added to notRemoved.
    virtual int removeDeletedObjects(QList<VObject*>* notRemoved = nullptr);
    virtual bool unDelete(VObject* object, bool announce);
    virtual QList<VObject*> filter(const QString& key, const QString& value);
    virtual int count(const QString& key = QString(), const QString& value = QString());
    virtual VObject* instantiateObject() const = 0;
    virtual void append(VObject* object, bool announce);

    const QList<VObject*>& objects() const { return mObjects; }
    VObject* at(int index) const;
    VObject* operator[](int index) const { return at(index); }
    int indexOf(const VObject* object) const;
    static int countFlagged(const QList<VObject*>& list);
    bool isSyncWithFilesActive() const { return mSyncWithFilesActive; }
    QString latestError() const { return mLatestError; }

    VObject* objectByUid(const QString& uid);
    VObject* objectByUid(const QString& uid) const;
    bool contains(const VObject* object) const;
    VObject* objectByPath(const QString& path);
    VObject* objectByPath(const QString& path) const;
    VObject* objectByFileName(const QString& name);
    // The object whose file the path names, however the path is written:
    // the same text first, else the same file as the system resolves it
    // (through links, with "..", or as another hard link of it: the same
    // device and inode). A relative path starts in the current folder.
    // Null when none.
    VObject* objectByFile(const QString& path);
    VObject* objectFromPath(const QString& path);
    QList<VObject*> findByPath(const QString& path);
    bool isMetadataFileInUse(const QString& path) const;
    // The file paths of every object, in the trash too, as one copy taken
    // under the lock; may be called from any thread.
    QStringList filePaths() const;
    QDateTime latestTimeStamp(TimestampField_t field) const;
    QList<VObject*> findByTimeStamp(const QDateTime& from, const QDateTime& to, TimestampField_t field) const;

    // Clears every flag; the objects whose change could not be saved keep
    // their flag and are added to notSaved. Returns the uids cleared.
    QStringList clearFlagged(QList<const VObject*>* notSaved = nullptr);
    int loadFromFileInfoList(const QFileInfoList& files, bool clearFirst, bool makeFrames,
                             QList<VObject*>* addedOut = nullptr);
    int syncWithDirectory(const QString& path);
    void setSyncWithFilesActive(bool active);
    bool loadMetadata(const QList<VObject*>& list = QList<VObject*>());
    void stopLoadingMetadata(bool wait);
    // The program ends: the loading task stops and is waited for on this
    // thread without running its event loop (what it had loaded and not
    // handed over yet is dropped), and no loading starts any more. False
    // when the task did not end within the bound.
    bool endLoading();
    bool isLoadingMetadata() const { return mLoadTask != nullptr; }
    void fireUpdatedSignal(ObjectListUpdateType_t kind);

signals:
    void updated(ObjectType_t objectType, ObjectListUpdateType_t updateType);
    void metadataLoadingFinished(ObjectType_t objectType);

protected:
    // Hook of the movie list: freshly found movies join today's import event.
    virtual void onNewObjectsFound(const QList<VObject*>& objects);
    // Takes an object out of the array without destroying it.
    bool takeOut(VObject* object);
    void setLatestError(const QString& error) { mLatestError = error; }

    // A plain non-recursive mutex (visible to thread checkers).
    mutable std::mutex mMutex;

private slots:
    void onObjectUpdated(VObject* object, ObjectListUpdateType_t type);
    void onLoadAssetsTaskFinished();

private:
    VObject* objectByPathUnlocked(const QString& path) const;
    // Whether the file holds anything. A file with no bytes is never taken
    // in: it is a name that a writer reserved, or a file it began, and that
    // it never finished (a copy cut off by a kill before its first byte).
    bool holdsContent(const QFileInfo& file);
    // Look-ups by absolute path and uid through an index, so that loading
    // and searching a large library stays linear. The index is rebuilt after
    // any member announced a change (a path or uid may have changed with
    // it); a hit is checked against the object. Call with the lock held.
    VObject* indexedByPathLocked(const QString& path) const;
    VObject* indexedByUidLocked(const QString& uid) const;
    void rebuildIndexLocked() const;
    void markIndexDirty();
    int relinkReappearedFiles(QFileInfoList& files);

    QString mLatestError;
    QList<VObject*> mObjects;
    QPointer<VLoadObjectAssetsTask> mLoadTask;
    bool mLoadingEnded = false;
    bool mSyncWithFilesActive;
    // Objects moved to the trash because their file went missing; they are
    // restored when the file (or a renamed copy of it) turns up again.
    QSet<QString> mMissingFileUids;
    mutable QHash<QString, VObject*> mByPath;
    mutable QHash<QString, VObject*> mByUid;
    mutable bool mIndexDirty = true;
    // The empty files passed by, each logged once.
    std::mutex mPassedByLock;
    QSet<QString> mPassedBy;
};
