#pragma once

#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "VLibraryTypes.h"

class VObject;
struct VAssetFile;

// One typed piece of information about a library object that lives in a file
// of its own (side-car XML, GPS track, pictures). The base class decides where
// the file lies, remembers per location whether it was loaded, and judges a
// side-car file against the object's own file; subclasses read and write it.
class VObjectMetadata : public QObject
{
    Q_OBJECT

public:
    typedef QMap<QString, QVariant> Args;

    VObjectMetadata(MetadataType_t type, const VObject* object, QObject* parent = nullptr);
    VObjectMetadata(MetadataType_t type, const VObject* object, const QString& resourcePath,
                    QObject* parent = nullptr);
    VObjectMetadata(const VObjectMetadata& other);
    VObjectMetadata& operator=(const VObjectMetadata& other);
    ~VObjectMetadata() override;

    static QString typeName(MetadataType_t type);
    static MetadataType_t parseType(const QString& name);
    static MetadataType_t typeFromFileExtension(const QString& suffix);
    // Makes the item class of a type (null for StoryInfo and NotSet). With an
    // object the resource path is built at once, which creates its folder.
    static VObjectMetadata* instantiate(MetadataType_t type, VObject* object, bool connectLoaded,
                                        QObject* parent);
    // Distinct non-empty sub-folder names of the object's metadata types.
    static QStringList allSubDirNames(VObject* object, bool includeXmp);

    virtual VObjectMetadata* clone(const VObject* object, QObject* parent) const = 0;
    virtual bool save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                      const Args* args) = 0;
    virtual bool load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                      const Args* args, VObject* object, bool sideCarIsCurrent) = 0;
    virtual void unloadResources() = 0;
    virtual void clear() = 0;
    // 1: the object's metadata folder, 0: the folder of the object's own file.
    virtual int dirPathLocation() const;
    virtual QString dirPath(MetadataPathType_t pathType) const;
    virtual QString subDirName() const;
    virtual QString fileExtension(MetadataPathType_t pathType) const = 0;
    // 0: named after the object's uid, 1: named after the object's file.
    virtual int fileNamingType() const;
    virtual bool validateSource(MetadataLocation_t location, MetadataPathType_t pathType);
    virtual bool deleteIfInvalid() const;
    virtual bool invalidIfOlderThenObject() const;
    virtual bool exists(MetadataLocation_t location, MetadataPathType_t pathType) const;
    virtual QString objectPath(MetadataPathType_t pathType) const;
    virtual QString path(MetadataPathType_t pathType) const;
    virtual void setPath(const QString& path, MetadataPathType_t pathType);
    virtual QString buildPath(MetadataPathType_t pathType, const QString& dirPath, bool createDir);
    // The file that save(side-car, pathType, dirPath) writes, or an empty
    // text when it writes none (nothing of it in memory). Makes no folder.
    virtual QString fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath);
    // Files of its own that the item writes beside its resource file (none
    // here); they go when the resource file goes.
    virtual QStringList filesBesideResource() const;
    virtual MetadataPathType_t defaultPathType() const;
    virtual bool resourceIsEmbeddedInSideCarFile() const = 0;

    MetadataType_t type() const { return mType; }
    void setType(MetadataType_t type) { mType = type; }
    const VObject* object() const { return mObject; }
    bool isOnCamera() const;
    QString objectUid() const;
    QString objectMd5() const { return mObjectMd5; }
    void setObjectMd5(const QString& md5) { mObjectMd5 = md5; }

    void setDirPath(const QString& dirPath);
    bool fileInUse(const QString& path, MetadataPathType_t pathType) const;
    bool remove(MetadataLocation_t location, MetadataPathType_t pathType);
    MetadataLoadedStatus_t loaded(MetadataLocation_t location) const;
    void setLoaded(MetadataLocation_t location, MetadataLoadedStatus_t status);
    qint64 msecsToObject(MetadataLocation_t location, MetadataPathType_t pathType) const;

    // Whether a metadata file is older than its object's file by more than
    // the tolerance, so that it no longer describes it.
    static bool isOlderThanObject(const QString& objectPath, const QString& file);
    // Takes what the background loader read from this item's file; false
    // when the item keeps what it has. Called on the item's own thread.
    virtual bool takeLoaded(const VAssetFile& file);

    static QVariant argsValue(const Args* args, const QString& key);
    static qint64 longFromArgs(const Args* args, const QString& key, qint64 defaultValue);
    static QSize sizeFromArgs(const Args* args, const QString& key);

    // The default movie part of side-car names for a file: the base name before the
    // first dot, followed by "_" and the suffix unless the suffix is "mov".
    static QString defaultNamePart(const QString& fileName);

signals:
    void loaded(const VObject* object, MetadataLocation_t location, MetadataPathType_t pathType);

protected:
    // Copies type, paths, digest and loaded map (not the object or parent).
    void copyBaseFields(const VObjectMetadata& other);
    // Makes the folder a file of the item is written into, where the
    // object's files are (see the .cpp); false when it is not there.
    bool makeFolder(const QString& folder) const;
    // The stored paths, for subclasses that answer path() differently.
    QString sideCarPathField() const { return mSideCarPath; }
    QString resourcePathField() const { return mResourcePath; }

private:
    MetadataType_t mType;
    QString mSideCarPath;
    QString mResourcePath;
    const VObject* mObject;
    QString mObjectMd5;
    QMap<MetadataLocation_t, MetadataLoadedStatus_t> mLoaded;
};
