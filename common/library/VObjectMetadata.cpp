/*
 * Base class for an object's metadata items (GPS track, image, movie frame, camera frame, XMP
 * side-car): maps types to names and file extensions, creates the matching subclass, and decides
 * where each item's file lives. buildPath is the center: it resolves and caches mResourcePath,
 * naming the file after the object's metadataNamePart, its file name or its uid, inside dirPath,
 * which is the object's metadata folder plus subDirName. validateSource and msecsToObject compare
 * the file's age with the object's own file, and makeFolder creates folders only beneath the
 * object's own folders. Subclasses change behaviour through virtuals such as subDirName,
 * dirPathLocation, fileExtension and deleteIfInvalid; mLoaded records the load status per
 * location.
 */
#include "VObjectMetadata.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QsLog.h>

#include "VFileUtils.h"
#include "VLibraryFileUtils.h"
#include "VObject.h"
#include "VObjectMetadataCameraMovieFrame.h"
#include "VObjectMetadataImage.h"
#include "VObjectMetadataMovieFrame.h"
#include "VObjectMetadataXmp.h"
#include "VObjectMetadataGps.h"

namespace
{
// A side-car counts as outdated only when compareLastModifiedDate, given this tolerance in
// milliseconds, returns 1.
const qint64 kOutdatedToleranceMs = 60000;

struct TypeName
{
    MetadataType_t type;
    const char* name;
};

// One table serves both typeName and parseType. StoryInfo has a name here, yet instantiate makes
// no item for it and returns null.
const TypeName kTypeNames[] = {
    {kMetadataType_Gps, "Gps"},
    {kMetadataType_Image, "Image"},
    {kMetadataType_MovieFrame, "MovieFrame"},
    {kMetadataType_CameraMovieFrame, "CameraMovieFrame"},
    {kMetadataType_StoryInfo, "StoryInfo"},
    {kMetadataType_Xmp, "Xmp"},
    {kMetadataType_NotSet, "NotSet"},
};

// The lambda runs once per process: function-local static initialization is thread-safe in C++11.
void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<MetadataLocation_t>("MetadataLocation_t");
        qRegisterMetaType<MetadataPathType_t>("MetadataPathType_t");
        qRegisterMetaType<MetadataType_t>("MetadataType_t");
        return true;
    }();
    Q_UNUSED(registered);
}
} // namespace

VObjectMetadata::VObjectMetadata(MetadataType_t type, const VObject* object, QObject* parent)
    : QObject(parent), mType(type), mObject(object)
{
    registerMetaTypes();
}

VObjectMetadata::VObjectMetadata(MetadataType_t type, const VObject* object, const QString& resourcePath,
                                 QObject* parent)
    : QObject(parent), mType(type), mResourcePath(resourcePath), mObject(object)
{
    registerMetaTypes();
}

// QObject cannot be copied, so only the base fields are taken over; the copy shares the parent and
// the object pointer.
VObjectMetadata::VObjectMetadata(const VObjectMetadata& other)
    : QObject(other.parent()),
      mType(other.mType),
      mSideCarPath(other.mSideCarPath),
      mResourcePath(other.mResourcePath),
      mObject(other.mObject),
      mObjectMd5(other.mObjectMd5),
      mLoaded(other.mLoaded)
{
}

VObjectMetadata& VObjectMetadata::operator=(const VObjectMetadata& other)
{
    if (this == &other)
        return *this;
    setParent(other.parent());
    mObject = other.mObject;
    copyBaseFields(other);
    return *this;
}

VObjectMetadata::~VObjectMetadata() = default;

void VObjectMetadata::copyBaseFields(const VObjectMetadata& other)
{
    mType = other.mType;
    mSideCarPath = other.mSideCarPath;
    mResourcePath = other.mResourcePath;
    mObjectMd5 = other.mObjectMd5;
    mLoaded = other.mLoaded;
}

// A type that is missing from the table gives an empty string.
QString VObjectMetadata::typeName(MetadataType_t type)
{
    for (const TypeName& entry : kTypeNames) {
        if (entry.type == type)
            return QLatin1String(entry.name);
    }
    return QString();
}

// Matching ignores case ("XMP" gives Xmp); unknown names give NotSet, just as "NotSet" itself
// does.
MetadataType_t VObjectMetadata::parseType(const QString& name)
{
    for (const TypeName& entry : kTypeNames) {
        if (name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    return kMetadataType_NotSet;
}

// The suffix is lowercased first, so "JPG" gives MovieFrame; any suffix not listed gives NotSet.
MetadataType_t VObjectMetadata::typeFromFileExtension(const QString& suffix)
{
    const QString lower = suffix.toLower();
    if (lower == QLatin1String("nmea"))
        return kMetadataType_Gps;
    if (lower == QLatin1String("png"))
        return kMetadataType_Image;
    if (lower == QLatin1String("jpg"))
        return kMetadataType_MovieFrame;
    if (lower == QLatin1String("thm"))
        return kMetadataType_CameraMovieFrame;
    if (lower == QLatin1String("xmp"))
        return kMetadataType_Xmp;
    return kMetadataType_NotSet;
}

// Unknown types, StoryInfo among them, give null. The resource path is resolved and cached now,
// but no folder is created.
VObjectMetadata* VObjectMetadata::instantiate(MetadataType_t type, VObject* object, bool connectLoaded,
                                              QObject* parent)
{
    VObjectMetadata* item = nullptr;
    switch (type) {
    case kMetadataType_Gps:
        item = new VObjectMetadataGps(object, parent);
        break;
    case kMetadataType_Image:
        item = new VObjectMetadataImage(type, object, parent);
        break;
    case kMetadataType_MovieFrame:
        item = new VObjectMetadataMovieFrame(object, parent);
        break;
    case kMetadataType_CameraMovieFrame:
        item = new VObjectMetadataCameraMovieFrame(object, parent);
        break;
    case kMetadataType_Xmp:
        item = new VObjectMetadataXmp(object, parent);
        break;
    default:
        break;
    }
    if (!item)
        return nullptr;
    // The path only: an item makes its folder when it writes.
    if (object)
        item->buildPath(kMetadataPathType_Resource, QString(), false);
    if (object && connectLoaded)
        connect(item,
                qOverload<const VObject*, MetadataLocation_t, MetadataPathType_t>(&VObjectMetadata::loaded),
                object, &VObject::onMetadataLoaded);
    return item;
}

// Each item is created only to read its subDirName and then deleted; names keep the order of
// metadataTypes and each appears once.
QStringList VObjectMetadata::allSubDirNames(VObject* object, bool includeXmp)
{
    QStringList names;
    if (!object)
        return names;
    const QList<MetadataType_t> types = object->metadataTypes(includeXmp);
    for (MetadataType_t type : types) {
        if (type == kMetadataType_Xmp && !includeXmp)
            continue;
        VObjectMetadata* item = instantiate(type, object, false, nullptr);
        if (!item)
            continue;
        const QString name = item->subDirName();
        if (!name.isEmpty() && !names.contains(name))
            names << name;
        delete item;
    }
    return names;
}

// 1 places files in the object's metadata folder; any other value makes dirPath use the folder of
// objectPath.
int VObjectMetadata::dirPathLocation() const
{
    return 1;
}

// Example: a metadataDir of "/lib/d" with a subDirName of "f" gives "/lib/d/f". An empty base
// gives an empty string.
QString VObjectMetadata::dirPath(MetadataPathType_t pathType) const
{
    if (!mObject)
        return QString();
    QString base;
    if (dirPathLocation() == 1) {
        base = mObject->metadataDir();
    } else {
        const QString filePath = objectPath(pathType);
        if (!filePath.isEmpty())
            base = QFileInfo(filePath).absolutePath();
    }
    if (base.isEmpty())
        return QString();
    const QString sub = subDirName();
    if (!sub.isEmpty())
        base += QLatin1Char('/') + sub;
    return base;
}

QString VObjectMetadata::subDirName() const
{
    return QString();
}

// 0 makes buildPath name the file after the object's uid (events); 1 names it after the object's
// file.
int VObjectMetadata::fileNamingType() const
{
    if (mObject && mObject->type() == kObjectType_Event)
        return 0;
    return 1;
}

// Only SideCar or Any is accepted. An outdated file makes the result false; it is also removed
// unless deleteIfInvalid says otherwise or it is an event's movie frame.
bool VObjectMetadata::validateSource(MetadataLocation_t location, MetadataPathType_t pathType)
{
    if (location != kMetadataLocation_SideCar && location != kMetadataLocation_Any)
        return false;
    const QString file = buildPath(pathType, QString(), false);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return false;
    if (invalidIfOlderThenObject() && isOlderThanObject(objectPath(pathType), file)) {
        const bool eventFrame = mObject && mObject->type() == kObjectType_Event
                                && mType == kMetadataType_MovieFrame;
        if (deleteIfInvalid() && !eventFrame) {
            QLOG_INFO() << QStringLiteral("VObjectMetadata::validateSource(): deleting outdated file: %1").arg(file);
            QFile::remove(file);
        }
        return false;
    }
    return true;
}

bool VObjectMetadata::isOlderThanObject(const QString& objectPath, const QString& file)
{
    return VFileUtils::compareLastModifiedDate(objectPath, file, kOutdatedToleranceMs) == 1;
}

bool VObjectMetadata::takeLoaded(const VAssetFile&)
{
    return false;
}

bool VObjectMetadata::deleteIfInvalid() const
{
    return true;
}

bool VObjectMetadata::invalidIfOlderThenObject() const
{
    return true;
}

// Unlike validateSource, this accepts only SideCar, so Any gives false.
bool VObjectMetadata::exists(MetadataLocation_t location, MetadataPathType_t pathType) const
{
    if (location != kMetadataLocation_SideCar)
        return false;
    const QString file = path(pathType);
    return !file.isEmpty() && QFileInfo::exists(file);
}

QString VObjectMetadata::objectPath(MetadataPathType_t) const
{
    return mObject ? mObject->path() : QString();
}

// When the resource is embedded in the side-car, both path types resolve to the side-car path, or
// to the resource path while no side-car path is set.
QString VObjectMetadata::path(MetadataPathType_t pathType) const
{
    if ((pathType == kMetadataPathType_SideCar || pathType == kMetadataPathType_Resource)
        && resourceIsEmbeddedInSideCarFile())
        return mSideCarPath.isEmpty() ? mResourcePath : mSideCarPath;
    return pathType == kMetadataPathType_SideCar ? mSideCarPath : mResourcePath;
}

// Any other path type is ignored.
void VObjectMetadata::setPath(const QString& path, MetadataPathType_t pathType)
{
    if (pathType == kMetadataPathType_Resource)
        mResourcePath = path;
    else if (pathType == kMetadataPathType_SideCar)
        mSideCarPath = path;
}

// The base is taken before the first dot and the suffix after the last one: "clip.mov" gives
// "clip", "a.b.mts" gives "a_mts", and "clip" with no dot gives "clip_".
QString VObjectMetadata::defaultNamePart(const QString& fileName)
{
    const int lastDot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString suffix = lastDot >= 0 ? fileName.mid(lastDot + 1) : QString();
    const int firstDot = fileName.indexOf(QLatin1Char('.'));
    const QString base = firstDot >= 0 ? fileName.left(firstDot) : fileName;
    if (suffix.compare(QLatin1String("mov"), Qt::CaseInsensitive) == 0)
        return base;
    return base + QLatin1Char('_') + suffix;
}

// Items other than Xmp have only a Resource path. A cached path is returned as it stands, whatever
// dirPath is passed.
QString VObjectMetadata::buildPath(MetadataPathType_t pathType, const QString& dirPath, bool createDir)
{
    if (pathType != kMetadataPathType_Resource && mType != kMetadataType_Xmp) {
        QLOG_ERROR() << "VObjectMetadata::buildPath(): kMetadataPathType_Resource != type";
        return QString();
    }
    if (!mResourcePath.isEmpty()) {
        if (createDir)
            makeFolder(QFileInfo(mResourcePath).absolutePath());
        return mResourcePath;
    }
    if (!mObject) {
        QLOG_ERROR() << "VObjectMetadata::buildPath(): mObject is null.";
        return QString();
    }

    QString name;
    if (fileNamingType() == 1) {
        const QString filePath = objectPath(pathType);
        // The object's own file uses its metadataNamePart; a different objectPath, which a
        // subclass may return, is named through defaultNamePart.
        if (filePath == mObject->path())
            name = mObject->metadataNamePart();
        else
            name = defaultNamePart(QFileInfo(filePath).fileName());
    } else {
        name = mObject->uid();
    }
    // A name that isPlainFileName rejects ends the build with an empty path.
    if (!VFileUtils::isPlainFileName(name)) {
        QLOG_ERROR() << "VObjectMetadata::buildPath(): Error: returning empty path.";
        return QString();
    }
    name += QLatin1Char('.') + fileExtension(pathType);

    const QString folder = dirPath.isEmpty() ? this->dirPath(pathType) : dirPath;
    if (folder.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadata::buildPath(): dirPath(type) returned an empty string.";
    } else {
        if (createDir)
            makeFolder(folder);
        // Stored as an absolute path, so later calls return this value immediately.
        mResourcePath = QFileInfo(folder + QLatin1Char('/') + name).absoluteFilePath();
    }
    if (mResourcePath.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadata::buildPath(): Error: returning empty path.";
    }
    return mResourcePath;
}

// A folder that already exists gives true. Anchors are the metadata folder (if it exists) and the
// folder of the object's file (if the file exists). For example, target "/a/x/y" under anchor "/a"
// is created as "/a/x" and then "/a/x/y".
bool VObjectMetadata::makeFolder(const QString& folder) const
{
    if (folder.isEmpty())
        return false;
    if (QFileInfo(folder).isDir())
        return true;
    // Only where the object's files can be reached (its folder and, unless
    // its own file is there, its data folder: a library folder without it
    // may be the empty mount point of a volume that is away), and only
    // below its data folder or the folder of its own file, one level at a
    // time: nothing is made where a card or a library folder was, nor
    // anything above the folder that shows it is there.
    if (!mObject || !mObject->filesReachable()) {
        QLOG_WARN() << QStringLiteral("VObjectMetadata: \"%1\" is not made: the files of its object cannot be "
                                      "reached.")
                           .arg(folder);
        return false;
    }
    const QString target = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList anchors;
    if (!mObject->metadataDir().isEmpty() && QFileInfo(mObject->metadataDir()).isDir())
        anchors << QDir::cleanPath(QFileInfo(mObject->metadataDir()).absoluteFilePath());
    if (mObject->fileExists())
        anchors << QFileInfo(mObject->path()).absolutePath();
    for (const QString& anchor : qAsConst(anchors)) {
        if (!target.startsWith(anchor + QLatin1Char('/')))
            continue;
        QString level = anchor;
        for (const QString& part : target.mid(anchor.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            level += QLatin1Char('/') + part;
            if (!QFileInfo(level).isDir() && !QDir().mkdir(level)) {
                QLOG_ERROR() << QStringLiteral("VObjectMetadata: error creating directory \"%1\"").arg(level);
                return false;
            }
        }
        return true;
    }
    QLOG_WARN() << QStringLiteral("VObjectMetadata: \"%1\" is not made: it lies outside the folders of its object.")
                       .arg(folder);
    return false;
}

QStringList VObjectMetadata::filesBesideResource() const
{
    return QStringList();
}

// In the base class, save writes the same file that buildPath names; no folder is created.
QString VObjectMetadata::fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath)
{
    return buildPath(pathType, dirPath, false);
}

MetadataPathType_t VObjectMetadata::defaultPathType() const
{
    return kMetadataPathType_Resource;
}

bool VObjectMetadata::isOnCamera() const
{
    return mObject && mObject->isOnCamera();
}

QString VObjectMetadata::objectUid() const
{
    return mObject ? mObject->uid() : QString();
}

void VObjectMetadata::setDirPath(const QString& dirPath)
{
    // The path only: the write makes the folder.
    mResourcePath = buildPath(kMetadataPathType_Resource, dirPath, false);
}

// The comparison ignores case.
bool VObjectMetadata::fileInUse(const QString& path, MetadataPathType_t pathType) const
{
    return this->path(pathType).compare(path, Qt::CaseInsensitive) == 0;
}

// Only the SideCar location removes anything; the result is QFile::remove's.
bool VObjectMetadata::remove(MetadataLocation_t location, MetadataPathType_t pathType)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    return QFile::remove(path(pathType));
}

// A location never set reads as NotTried.
MetadataLoadedStatus_t VObjectMetadata::loaded(MetadataLocation_t location) const
{
    return mLoaded.value(location, kMetadataLoadedStatus_NotTried);
}

void VObjectMetadata::setLoaded(MetadataLocation_t location, MetadataLoadedStatus_t status)
{
    mLoaded.insert(location, status);
}

// Gives -1 for other locations or a missing file; otherwise the milliseconds from the object's
// mtime to the file's. An object at 10:00:00 and a file at 10:00:05 give 5000.
qint64 VObjectMetadata::msecsToObject(MetadataLocation_t location, MetadataPathType_t pathType) const
{
    if (location != kMetadataLocation_SideCar && location != kMetadataLocation_Any)
        return -1;
    const QString file = path(pathType);
    if (file.isEmpty() || !QFileInfo::exists(file))
        return -1;
    const QDateTime objectTime = QFileInfo(objectPath(pathType)).lastModified();
    return objectTime.msecsTo(QFileInfo(file).lastModified());
}

// Null args or an empty key give an invalid QVariant.
QVariant VObjectMetadata::argsValue(const Args* args, const QString& key)
{
    if (!args || key.isEmpty())
        return QVariant();
    const auto it = args->constFind(key);
    return it == args->constEnd() ? QVariant() : it.value();
}

// A missing, null or non-numeric value gives defaultValue.
qint64 VObjectMetadata::longFromArgs(const Args* args, const QString& key, qint64 defaultValue)
{
    const QVariant value = argsValue(args, key);
    if (!value.isValid() || value.isNull())
        return defaultValue;
    bool ok = false;
    const qint64 result = value.toLongLong(&ok);
    return ok ? result : defaultValue;
}

// A missing or null value gives QSize(-1, -1).
QSize VObjectMetadata::sizeFromArgs(const Args* args, const QString& key)
{
    const QVariant value = argsValue(args, key);
    if (!args || !value.isValid() || value.isNull())
        return QSize(-1, -1);
    return value.toSize();
}
