#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>

class VObject;
class VObjectList;
class VObjectStoreModule;

// One open library location: a folder of movie files with its data folder
// "Mirrowscape-Data". Objects persist themselves, so the store mostly hands
// each request to the object. It watches the library folder and keeps the
// movie list in step with it, or reports that the folder has gone.
class VObjectStore : public QObject
{
    Q_OBJECT

public:
    explicit VObjectStore(VObjectStoreModule* module);
    ~VObjectStore() override;

    // The name of the data folder inside a library folder.
    static QString dataFolderName();
    // Whether changes to a library at that folder can be kept: the folder
    // takes new files, and so does its data folder (or one can be made
    // there). A data folder replaced by a file, a folder the user may not
    // write and a read-only volume cannot.
    static bool isLocationWritable(const QString& path);

    virtual bool objectControlledPersistence() const;
    virtual bool open(const QString& path, bool create, int attempt);
    virtual bool isOpen() const;
    virtual bool canClose();
    virtual bool close();
    virtual bool saveObject(VObject* object);
    virtual bool saveObjectMetadata(VObject* object);
    virtual bool loadObject(VObject* object);
    virtual bool loadObjectMetadata(VObject* object);
    virtual bool loadObjectList(VObjectList* list, bool clearFirst);
    virtual bool deleteObject(VObject* object, bool deleteFiles);
    virtual bool unDeleteObject(VObject* object);
    virtual bool objectExists(const VObject* object);
    virtual bool dataCleanup();
    virtual QString metadataDatabasePath() const;
    virtual QString metadataDirPath() const;
    virtual bool finishedLoadingObjectLists();

    QString path() const { return mPath; }
    void setPath(const QString& path);
    VObjectStoreModule* module() const { return mModule; }
    QString latestError() const { return mLatestError; }
    void setLatestError(const QString& error) { mLatestError = error; }
    int version() const { return mVersion; }
    void setVersion(int version) { mVersion = version; }
    bool isPathAvailable() const;

signals:
    void pathUnavailable(QString path);

protected slots:
    virtual void onDirectoryChanged(const QString& path);

private slots:
    // While the folder is away: watches again once it is back.
    void checkFolderReturned();

private:
    // The folder above the library folder is watched as well: a rename or
    // removal of the library folder shows there. While the folder is away
    // the nearest folder above it that exists is watched, and looked at on a
    // timer too, since mounting a volume changes no folder; when the library
    // folder is back it is watched again and the movie list brought in step.
    void watchAncestor();
    void folderGone();
    void stopWatchingAncestor();

    QString mWatchedAncestor;
    bool mFolderAway = false;
    QTimer mReturnTimer;
    QString mLatestError;
    QString mPath;
    int mVersion;
    QFileSystemWatcher mWatcher;
    VObjectStoreModule* mModule;
};
