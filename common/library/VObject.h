#pragma once

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "VFileUtils.h"
#include "VLibraryTypes.h"
#include "VWebConnectTypes.h"

class VObjectMetadata;
struct VAssetFile;
struct VFrameAssets;
struct VObjectAssets;

// The base of everything the library holds (movies and events): identity,
// time stamps, the paths and signature of its file, a flag and its typed
// metadata items, which are its Qt children. An object persists itself
// through its metadata items and announces every change through updated().
class VObject : public QObject
{
    Q_OBJECT

public:
    explicit VObject(QObject* parent = nullptr);
    VObject(const VObject& other);
    VObject& operator=(const VObject& other);
    ~VObject() override;

    bool operator==(const VObject& other) const { return mUid == other.mUid; }
    bool operator!=(const VObject& other) const { return !(*this == other); }

    static QString objectTypeName(ObjectType_t type);
    static ObjectType_t parseObjectType(const QString& name);
    static QString timeStampTypeName(TimestampField_t field);
    static TimestampField_t parseTimeStampType(const QString& name);
    static bool isValidTimeStampType(const QString& name);

    virtual ObjectType_t type() const = 0;
    virtual VObject* clone(QObject* parent) const = 0;
    virtual bool save();
    virtual bool load(const QString& path) = 0;
    virtual int instantiateMetadata(bool full);
    virtual bool loadMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath);
    virtual bool saveMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath);
    virtual QList<MetadataType_t> metadataTypes(bool withXmp) const;
    virtual bool dataCleanup(bool reload) = 0;
    virtual bool markDeleted(bool deleteFiles, bool announce);
    virtual bool unDelete(bool announce);
    virtual QStringList resourcePaths() const;
    virtual bool isOnCamera() const;
    virtual bool deleteAllObjectFiles();
    virtual bool execWebConnectTask(WebConnectOperation_t operation);
    virtual QImage frame(bool generate);
    virtual void setPath(const QString& path, bool computeMd5);

    // Background loading of metadata files and the thumbnail, in three
    // steps (see VObjectAssets.h). prepareAssets() and the two apply calls
    // run on the object's own thread; the loader's thread only reads.
    virtual void prepareAssets(VObjectAssets& assets);
    void applyAssetFiles(const QList<VAssetFile>& files);
    virtual void applyAssetFrame(const VFrameAssets& frame);

    QString uid() const { return mUid; }
    void setUid(const QString& uid);
    QString originalPath() const { return mOriginalPath; }
    void setOriginalPath(const QString& path) { mOriginalPath = path; }
    QString storagePath() const { return mStoragePath; }
    void setStoragePath(const QString& path);
    QString fileName() const { return mFileName; }
    void setFileName(const QString& name) { mFileName = name; }
    QString metadataDir() const { return mMetadataDir; }
    void setMetadataDir(const QString& dir) { mMetadataDir = dir; }
    QString latestError() const { return mLatestError; }

    QDateTime timeStamp(TimestampField_t field) const;
    void setTimeStamp(const QDateTime& when, TimestampField_t field);
    bool isLoaded() const { return timeStamp(kTimestampField_Loaded).isValid(); }
    bool isDeleted() const { return timeStamp(kTimestampField_Deleted).isValid(); }

    bool flagged() const { return mFlagged; }
    void setFlagged(bool flag, bool announce = true);
    void fireUpdateSignal(ObjectListUpdateType_t kind);

    QString path() const;
    QString baseName() const;
    QString extension() const;
    bool fileExists() const;
    // Whether the object's files can be reached: its folder is there and,
    // unless its own file is, so is its data folder (a library folder
    // without it may be the empty mount point of a volume that is away).
    bool filesReachable() const;

    // A file that a change of the object will touch, and how.
    struct FileChange
    {
        QString path;
        VFileUtils::FileChange_t change;
    };
    // Judges every file of a change before it begins, each as the running
    // user meets it (the file itself, not only its folder): true when all
    // can be changed so; otherwise false, and the latest error tells which
    // file cannot.
    bool canChangeFiles(const QList<FileChange>& changes);
    // The same change of each of the files.
    static QList<FileChange> fileChanges(const QStringList& files, VFileUtils::FileChange_t change);
    // The file that kept the latest change (refused by canChangeFiles, or
    // not written by a save), or the folder that refused it: empty when the
    // change was made, or when nothing of the object's own kept it.
    QString fileThatKeptChange() const { return mFileThatKeptChange; }
    // The latest change was kept by a file of another object (an event that
    // holds this movie): its error and file become this object's.
    void noteChangeKeptBy(const VObject& other)
    {
        mLatestError = other.latestError();
        mFileThatKeptChange = other.fileThatKeptChange();
    }
    // Saves the side-car XML only, for changes that live in it alone (the
    // trash mark, the flag, the file name): the other side-cars are neither
    // written nor judged. Announces kind 5 as save() does.
    bool saveXmp();
    // The files a save of the side-cars (saveMetadata of that type into the
    // side-car location, in dirPath) writes: those whose content is in
    // memory.
    QStringList filesWrittenBySideCarSave(MetadataType_t type, const QString& dirPath);
    // The files deleteAllObjectFiles() deletes, in its order: the side-cars
    // in the data folder, the side-car XML last of them, then the object's
    // own file.
    QStringList filesToDelete() const;
    // The first of those files that the running user cannot delete (with
    // why, and the folder that refuses it when one does), or an empty text
    // when all can go.
    QString undeletableFile(VFileUtils::FileRefusal_t* why = nullptr, QString* refusingFolder = nullptr) const;
    // Whether deleteAllObjectFiles() can delete them all, judged before the
    // first goes: the files can be reached and each can be deleted as the
    // running user meets it. Otherwise false, and the latest error says why.
    bool canDeleteAllObjectFiles();

    qint64 fileSize() const { return mFileSize; }
    qint64 fileSize(bool refresh);
    void setFileSize(qint64 size) { mFileSize = size; }
    QString md5() const { return mMd5; }
    QString md5(bool force, qint64 maxBytes);
    void setMd5(const QString& md5) { mMd5 = md5; }
    bool hasAssetChanged(bool checkSignature);
    QDateTime lastModifiedDateTime() const;
    bool renameFile(const QString& newName);

    const QList<VObjectMetadata*>& metadata() const { return mMetadata; }
    VObjectMetadata* metadata(MetadataType_t type) const;
    VObjectMetadata* metadata(MetadataType_t type, bool create, bool add);
    VObjectMetadata* metadataByPath(const QString& path) const;
    bool isMetadataFileInUse(const QString& path) const;
    bool isMetadataLoaded(MetadataType_t type) const;
    void setMetadataIsLoaded(MetadataType_t type, bool loaded);
    bool haveMetadata(MetadataType_t type) const;
    void addMetadata(VObjectMetadata* item, bool replace);
    bool removeMetadata(MetadataType_t type, MetadataLocation_t location, bool deleteFiles);
    // Takes the item out of the list without destroying it (the caller owns
    // it then) and answers where it stood, -1 when it was not there;
    // putMetadataBack puts it there again, for a change that is undone.
    int takeMetadata(VObjectMetadata* item);
    void putMetadataBack(VObjectMetadata* item, int index);
    QString metadataPath(MetadataType_t type, const QString& dir);
    bool haveValidMetadataFile(MetadataType_t type, const QString& dir);

    // The name part of the side-car files named after this object's file.
    // Normally derived from the file name alone; when that name already
    // belongs to another movie's side-car in the same data folder (Trip.part1.mov
    // and Trip.part2.mov, Clip.mov and Clip.MOV), a numbered free name is
    // chosen so that no two movies share metadata files.
    QString metadataNamePart() const;
    // Whether the side-car XML named after namePart in this object's data
    // folder exists and describes another object.
    bool sideCarNameOwnedByOther(const QString& namePart) const;

    enum SideCarOwner
    {
        kSideCarOwner_Missing,
        kSideCarOwner_Ours,
        kSideCarOwner_Other,
        kSideCarOwner_Unknown
    };
    // Who the side-car XML named after namePart describes.
    SideCarOwner sideCarOwner(const QString& namePart) const;

signals:
    void updated(VObject* object, ObjectListUpdateType_t type);

public slots:
    virtual bool onAssetChanged();

private slots:
    void onMetadataLoaded(const VObject* object, MetadataLocation_t location, MetadataPathType_t pathType);

protected:
    void setLatestError(const QString& error) { mLatestError = error; }
    // saveMetadata for the items of several types at once (all of them for
    // an empty list): judged together, and kept whole or not at all.
    bool saveMetadataOf(const QList<MetadataType_t>& types, MetadataLocation_t location, const QString& dirPath);
    // A save of that file failed after the check: the latest error names it.
    void noteFileNotWritten(const QString& file);
    // Copies the fields (not the metadata items) of another object.
    void copyFields(const VObject& other);
    void appendClonesOf(const VObject& other);

private:
    friend class VObjectMetadata;

    // save() and saveXmp(): the side-cars of that type (all for NotSet),
    // announced as saved whatever the result.
    bool saveAndAnnounce(MetadataType_t type);

    QString mUid;
    QDateTime mTimeStamps[5];
    QString mOriginalPath;
    QString mStoragePath;
    QString mFileName;
    qint64 mFileSize;
    QString mMd5;
    bool mFlagged;
    QList<VObjectMetadata*> mMetadata;
    QString mMetadataDir;
    QString mLatestError;
    QString mFileThatKeptChange;

    // Cache of metadataNamePart(), valid for the folder and file name it was
    // computed for.
    mutable QString mNamePart;
    mutable QString mNamePartKey;
};

Q_DECLARE_METATYPE(VObject*)
