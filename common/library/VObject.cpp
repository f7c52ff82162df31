/*
 * Holds one library item's identity (uid, file name and storage folder, size, MD5, five time
 * stamps, a flag) and the list of metadata items that read and write its side-car files. A save
 * runs through saveAndAnnounce into saveMetadataOf. That first checks every file the save will
 * write, keeps copies of the existing side-cars, saves the other items before the side-car XML,
 * and puts the copies back if any item fails. A delete runs through markDeleted into
 * deleteAllObjectFiles, which judges every file from filesToDelete before removing the first one,
 * and removes the object's own file last. instantiateMetadata builds items from the side-car XML's
 * references, from default places, and from stray files that carry the name part chosen and cached
 * by metadataNamePart. mLatestError and mFileThatKeptChange hold the reason for the latest
 * refusal, and changes are announced through the updated signal.
 */
#include "VObject.h"

#include <algorithm>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <QsLog.h>

#include "VFileUtils.h"
#include "VLibraryFileUtils.h"
#include "VMovie.h"
#include "VObjectAssets.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataXmp.h"
#include "VStringUtils.h"

namespace
{
// Byte limit passed as maxBytes to createMD5Signature by setPath and hasAssetChanged, so both
// compute their signatures over the same extent of the file.
const qint64 kSignatureBytes = 10000000;
// Indexed by TimestampField_t from Created to Updated: timeStampTypeName reads it by field, and
// parseTimeStampType casts the index back to the enum, so the order here must follow the enum's.
const char* const kTimeStampNames[] = {"created", "imported", "deleted", "loaded", "updated"};

// The static is initialised once, on the first constructed object, so the types are registered
// with the Qt meta-type system a single time however many objects are made.
void registerMetaTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<VObject*>("VObject*");
        qRegisterMetaType<ObjectType_t>("ObjectType_t");
        qRegisterMetaType<ObjectListUpdateType_t>("ObjectListUpdateType_t");
        return true;
    }();
    Q_UNUSED(registered);
}

// A side-car file as it was before a save: its bytes and time, or that there
// was none.
struct KeptSideCar
{
    // The file as a save will address it.
    QString path;
    // False means there was no file before the save, so putting back means removing whatever the
    // save created.
    bool existed = false;
    // The whole content before the save, read up to kMaxKeptSideCarBytes.
    QByteArray bytes;
    // Written back after the content so that modification-time comparisons see the file as it was
    // before the save.
    QDateTime modified;
};

// Larger files are not kept aside (no side-car comes near this).
const qint64 kMaxKeptSideCarBytes = 256LL * 1024 * 1024;

// Records a file's state before its first write in this save; empty paths and paths already
// recorded are skipped, so a file named by two items keeps its pre-save state rather than a
// half-written one.
void keepSideCar(QList<KeptSideCar>& kept, const QString& path)
{
    if (path.isEmpty())
        return;
    for (const KeptSideCar& file : qAsConst(kept)) {
        if (file.path == path)
            return;
    }
    KeptSideCar file;
    file.path = path;
    const QFileInfo info(path);
    file.existed = info.exists();
    if (file.existed) {
        // A file that exists but cannot be read (or is not a regular file) is logged and not
        // recorded, so a failed save cannot put it back.
        if (!info.isFile() || !VFileUtils::readFileWithin(path, kMaxKeptSideCarBytes, &file.bytes)) {
            QLOG_WARN() << "VObject::saveMetadata(): could not keep a copy of" << path << "before the save.";
            return;
        }
        file.modified = info.lastModified();
    }
    kept.append(file);
}

// Puts the kept files back, the last written first.
void putBackSideCars(const QList<KeptSideCar>& kept)
{
    // Reverse order undoes the writes in the opposite order to the one in which they were
    // recorded.
    for (int i = kept.size() - 1; i >= 0; --i) {
        const KeptSideCar& file = kept.at(i);
        const QFileInfo now(file.path);
        if (!file.existed) {
            // Only a regular file is removed, and a file the save did not create is absent anyway,
            // so QFile::remove is only tried on what the save left.
            if (now.isFile() && !QFile::remove(file.path)) {
                QLOG_ERROR() << "VObject::saveMetadata(): could not remove" << file.path
                             << "written by a save that failed.";
            }
            continue;
        }
        QByteArray current;
        // A file whose size and bytes already match needs no rewrite; the size test comes first so
        // a changed file is not read at all.
        if (now.isFile() && now.size() == file.bytes.size()
            && VFileUtils::readFileWithin(file.path, kMaxKeptSideCarBytes, &current) && current == file.bytes)
            continue;
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // put-back does not leave a truncated side-car.
        QSaveFile out(file.path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.bytes) != file.bytes.size()
            || !VFileUtils::commitSaveFile(out)) {
            QLOG_ERROR() << "VObject::saveMetadata(): could not put back" << file.path << "after a save that failed.";
            continue;
        }
        QFile restored(file.path);
        // The file is opened again only to reset its modification time; QSaveFile's commit gave it
        // the current time.
        if (restored.open(QIODevice::ReadWrite))
            restored.setFileTime(file.modified, QFileDevice::FileModificationTime);
    }
}
} // namespace

// mFileSize -1 means the size is not known yet; fileSize() and saveAndAnnounce fill it in on
// demand.
VObject::VObject(QObject* parent) : QObject(parent), mFileSize(-1), mFlagged(false)
{
    registerMetaTypes();
}

// The copy takes the other's parent and clones each metadata item with this object as owner, so
// the two objects never share items.
VObject::VObject(const VObject& other) : QObject(other.parent()), mFileSize(-1), mFlagged(false)
{
    registerMetaTypes();
    copyFields(other);
    appendClonesOf(other);
}

// Self-assignment returns early; otherwise the fields are overwritten and clones of the other's
// items are appended to the current list.
VObject& VObject::operator=(const VObject& other)
{
    if (this == &other)
        return *this;
    copyFields(other);
    appendClonesOf(other);
    return *this;
}

VObject::~VObject()
{
    // Items are normally Qt children; this also covers items handed in
    // without a parent.
    const QList<VObjectMetadata*> items = mMetadata;
    // The member list is emptied before the items are destroyed, so while qDeleteAll runs
    // mMetadata holds no pointers to items already gone.
    mMetadata.clear();
    qDeleteAll(items);
}

void VObject::copyFields(const VObject& other)
{
    mUid = other.mUid;
    // Five is the count of time stamp fields, Created to Updated, the same count as
    // kTimeStampNames.
    for (int i = 0; i < 5; ++i)
        mTimeStamps[i] = other.mTimeStamps[i];
    mOriginalPath = other.mOriginalPath;
    mStoragePath = other.mStoragePath;
    mFileName = other.mFileName;
    mFileSize = other.mFileSize;
    mMd5 = other.mMd5;
    mFlagged = other.mFlagged;
    mMetadataDir = other.mMetadataDir;
    mLatestError = other.mLatestError;
}

void VObject::appendClonesOf(const VObject& other)
{
    // Null entries in the other list are skipped rather than cloned.
    for (const VObjectMetadata* item : other.mMetadata) {
        if (item)
            mMetadata.append(item->clone(this, this));
    }
}

QString VObject::objectTypeName(ObjectType_t type)
{
    switch (type) {
    case kObjectType_Movie:
        return QStringLiteral("movie");
    case kObjectType_Event:
        return QStringLiteral("event");
    case kObjectType_Any:
        return QStringLiteral("any");
    }
    // Reached only for a value outside the enum; callers then get an empty string.
    return QString();
}

// Matching ignores case, so "MOVIE" gives kObjectType_Movie; anything not recognised, including
// "any" and the empty string, gives kObjectType_Any.
ObjectType_t VObject::parseObjectType(const QString& name)
{
    if (name.compare(QLatin1String("movie"), Qt::CaseInsensitive) == 0)
        return kObjectType_Movie;
    if (name.compare(QLatin1String("event"), Qt::CaseInsensitive) == 0)
        return kObjectType_Event;
    return kObjectType_Any;
}

QString VObject::timeStampTypeName(TimestampField_t field)
{
    // An out-of-range field, including kTimestampField_Invalid, is named "created" rather than
    // indexing past the array.
    if (field >= kTimestampField_Created && field <= kTimestampField_Updated)
        return QLatin1String(kTimeStampNames[field]);
    return QLatin1String(kTimeStampNames[kTimestampField_Created]);
}

TimestampField_t VObject::parseTimeStampType(const QString& name)
{
    // Case-insensitive: "Deleted" and "deleted" both give kTimestampField_Deleted; a name matching
    // none of the five gives kTimestampField_Invalid.
    for (int i = 0; i < 5; ++i) {
        if (name.compare(QLatin1String(kTimeStampNames[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TimestampField_t>(i);
    }
    return kTimestampField_Invalid;
}

bool VObject::isValidTimeStampType(const QString& name)
{
    return parseTimeStampType(name) != kTimestampField_Invalid;
}

void VObject::setUid(const QString& uid)
{
    // A uid given with curly braces is stored without them, so uids read in either form compare
    // equal to mUid.
    if (uid.contains(QLatin1Char('{')) || uid.contains(QLatin1Char('}')))
        mUid = VStringUtils::stripBracketsFromUuid(uid);
    else
        mUid = uid;
}

void VObject::setStoragePath(const QString& path)
{
    // Stored with '/' separators so that path(), isInsideFolder and the string comparisons
    // elsewhere see one form on every platform.
    mStoragePath = QDir::fromNativeSeparators(path);
}

QDateTime VObject::timeStamp(TimestampField_t field) const
{
    // An out-of-range field reads as a null QDateTime instead of indexing outside mTimeStamps.
    if (field < kTimestampField_Created || field > kTimestampField_Updated)
        return QDateTime();
    return mTimeStamps[field];
}

void VObject::setTimeStamp(const QDateTime& when, TimestampField_t field)
{
    if (field < kTimestampField_Created || field > kTimestampField_Updated)
        return;
    mTimeStamps[field] = when;
    // Setting Created also sets Updated to the same time; setting any other field leaves Updated
    // untouched.
    if (field == kTimestampField_Created)
        mTimeStamps[kTimestampField_Updated] = when;
}

void VObject::setFlagged(bool flag, bool announce)
{
    // Nothing is stored or announced when the flag is unchanged, so repeated calls emit no signal.
    if (flag == mFlagged)
        return;
    mFlagged = flag;
    if (announce)
        fireUpdateSignal(kObjectListUpdate_Flag);
}

void VObject::fireUpdateSignal(ObjectListUpdateType_t kind)
{
    emit updated(this, kind);
}

QString VObject::path() const
{
    if (mFileName.isEmpty())
        return QString();
    // QDir::absoluteFilePath joins folder and name, and resolves a relative storage path against
    // the current directory.
    return QDir(mStoragePath).absoluteFilePath(mFileName);
}

QString VObject::baseName() const
{
    // completeBaseName drops only the last suffix: for "clip.part.mp4" it gives "clip.part", and
    // extension() gives "mp4".
    return QFileInfo(mFileName).completeBaseName();
}

QString VObject::extension() const
{
    return QFileInfo(mFileName).suffix();
}

bool VObject::fileExists() const
{
    const QString file = path();
    return !file.isEmpty() && QFileInfo::exists(file);
}

bool VObject::filesReachable() const
{
    // A storage folder that is set but is not a directory (for example an unmounted volume) makes
    // nothing reachable, even if the metadata folder is present.
    if (!mStoragePath.isEmpty() && !QFileInfo(mStoragePath).isDir())
        return false;
    if (fileExists())
        return true;
    // With the own file absent, the object still counts as reachable when it has no metadata
    // folder or that folder exists.
    return mMetadataDir.isEmpty() || QFileInfo(mMetadataDir).isDir();
}

// Pairs each path with the same kind of change for canChangeFiles.
QList<VObject::FileChange> VObject::fileChanges(const QStringList& files, VFileUtils::FileChange_t change)
{
    QList<FileChange> changes;
    changes.reserve(files.size());
    for (const QString& file : files)
        changes << FileChange{file, change};
    return changes;
}

// Judges the planned changes in order and stops at the first refusal, leaving its path in
// mFileThatKeptChange and a user message in mLatestError; nothing is touched on disk, and an empty
// list is allowed.
bool VObject::canChangeFiles(const QList<FileChange>& changes)
{
    mFileThatKeptChange.clear();
    for (const FileChange& planned : changes) {
        QString folder;
        const VFileUtils::FileRefusal_t why = VFileUtils::fileChangeRefusal(planned.path, planned.change, &folder);
        if (why == VFileUtils::FileChangeAllowed)
            continue;
        const QString shown = QDir::toNativeSeparators(planned.path);
        // A folder that refuses the change is named as a file is.
        mFileThatKeptChange = why == VFileUtils::FileFolderNotWritable ? folder : planned.path;
        if (why == VFileUtils::FileFolderNotWritable)
            mLatestError = tr("The folder \"%1\" cannot be written.").arg(QDir::toNativeSeparators(folder));
        else if (planned.path == path() && planned.change == VFileUtils::FileWrittenInPlace)
            mLatestError = tr("The movie file could not be written.");
        else if (why == VFileUtils::FileNotDeletable)
            mLatestError = tr("The file \"%1\" cannot be deleted.").arg(shown);
        else
            mLatestError = tr("The file \"%1\" cannot be written.").arg(shown);
        QLOG_WARN() << qPrintable(QStringLiteral("VObject::canChangeFiles(): \"%1\" cannot be %2 (%3); nothing of "
                                                 "the change is made.")
                                      .arg(planned.path,
                                           planned.change == VFileUtils::FileDeleted ? QStringLiteral("deleted")
                                                                                     : QStringLiteral("written"),
                                           mLatestError));
        return false;
    }
    return true;
}

QStringList VObject::filesWrittenBySideCarSave(MetadataType_t type, const QString& dirPath)
{
    // A dirPath equal to the metadata folder becomes empty, so items predict their default places
    // rather than a redirected folder.
    const QString folder = dirPath == mMetadataDir ? QString() : dirPath;
    QStringList files;
    for (VObjectMetadata* item : qAsConst(mMetadata)) {
        if (type != kMetadataType_NotSet && item->type() != type)
            continue;
        // Each item reports the file its save would write into folder; duplicates across items are
        // listed once.
        const QString file = item->fileWrittenBySave(kMetadataPathType_Resource, folder);
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    // A save makes the side-car XML when the object has none.
    if ((type == kMetadataType_Xmp || type == kMetadataType_NotSet) && !metadata(kMetadataType_Xmp)) {
        const QString file = metadataPath(kMetadataType_Xmp, folder);
        if (!file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

bool VObject::save()
{
    return saveAndAnnounce(kMetadataType_NotSet);
}

bool VObject::saveXmp()
{
    return saveAndAnnounce(kMetadataType_Xmp);
}

// A size of zero or unknown is measured before saving, so the save sees a current mFileSize; the
// Saved signal fires whether or not the save succeeded.
bool VObject::saveAndAnnounce(MetadataType_t type)
{
    if (mFileSize <= 0 && !path().isEmpty())
        fileSize(false);
    const bool result = saveMetadata(type, kMetadataLocation_SideCar, QString());
    fireUpdateSignal(kObjectListUpdate_Saved);
    return result;
}

bool VObject::markDeleted(bool deleteFiles, bool announce)
{
    // The previous Deleted time is kept so a delete that fails restores it; with deleteFiles false
    // only the in-memory stamp changes and nothing is saved here.
    const QDateTime kept = timeStamp(kTimestampField_Deleted);
    setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Deleted);
    if (deleteFiles && !deleteAllObjectFiles()) {
        // What could not be deleted whole stays as it was.
        setTimeStamp(kept, kTimestampField_Deleted);
        return false;
    }
    if (announce)
        fireUpdateSignal(kObjectListUpdate_Deleted);
    return true;
}

bool VObject::unDelete(bool announce)
{
    // A null QDateTime clears the Deleted stamp before the side-car XML is written.
    setTimeStamp(QDateTime(), kTimestampField_Deleted);
    // A restore the library could not keep is not reported as done. The
    // trash mark lives in the side-car XML: only that file is written.
    const bool saved = saveXmp();
    // The Undeleted signal is sent even when the save failed; the return value carries the save's
    // outcome.
    if (announce)
        fireUpdateSignal(kObjectListUpdate_Undeleted);
    return saved;
}

qint64 VObject::fileSize(bool refresh)
{
    // Only a positive size is cached: an empty file (size 0) is measured again on each call, and a
    // missing one gives -1.
    if (mFileSize > 0 && !refresh)
        return mFileSize;
    const QFileInfo info(path());
    mFileSize = (!path().isEmpty() && info.exists()) ? info.size() : -1;
    return mFileSize;
}

QString VObject::md5(bool force, qint64 maxBytes)
{
    // The cached signature is reused unless forced or empty, so a later call with another maxBytes
    // returns the first result.
    if (force || mMd5.isEmpty())
        mMd5 = VFileUtils::createMD5Signature(path(), true, maxBytes);
    return mMd5;
}

bool VObject::hasAssetChanged(bool checkSignature)
{
    const QString file = path();
    const QFileInfo info(file);
    // A missing or unnamed file counts as changed.
    if (file.isEmpty() || !info.exists())
        return true;
    // The size test applies only when a size is known (positive), so an object whose size was
    // never measured passes to the signature check.
    if (mFileSize > 0 && mFileSize != info.size())
        return true;
    if (checkSignature)
        return VFileUtils::createMD5Signature(file, true, kSignatureBytes) != mMd5;
    return false;
}

QDateTime VObject::lastModifiedDateTime() const
{
    const QString file = path();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        QLOG_ERROR() << QStringLiteral("VObject::lastModifiedDateTime(): media file %1 not found.").arg(file);
        return QDateTime();
    }
    return QFileInfo(file).lastModified();
}

void VObject::setPath(const QString& path, bool computeMd5)
{
    // Setting the current path again does nothing, which keeps the cached size and MD5.
    if (path == this->path())
        return;
    const QFileInfo info(path);
    mStoragePath = QDir::fromNativeSeparators(info.absolutePath());
    mFileName = info.fileName();
    // QFileInfo::size() gives 0 for a file that does not exist, so a missing file leaves a size
    // that fileSize() will not cache.
    mFileSize = info.size();
    // An MD5 already held is kept, so an object moved to another path keeps its earlier signature.
    if (computeMd5 && mMd5.isEmpty())
        md5(true, kSignatureBytes);
}

bool VObject::renameFile(const QString& newName)
{
    const QString oldPath = QDir(mStoragePath).absoluteFilePath(mFileName);
    const QString newPath = QDir(mStoragePath).absoluteFilePath(newName);
    // Both checks come before the rename, so an existing file at the new name is never replaced.
    if (!QFileInfo::exists(oldPath)) {
        mLatestError = tr("The file could not be renamed, because it was not found.");
        return false;
    }
    if (QFileInfo::exists(newPath)) {
        mLatestError = tr("The file could not be renamed, because another file with that name already exists.");
        return false;
    }
    if (!QFile::rename(oldPath, newPath)) {
        mLatestError = tr("The file could not be renamed (unknown reason).");
        return false;
    }
    mFileName = newName;
    // The rename has already happened when the side-car is saved; a false return here means the
    // file has its new name but the XML may not record it.
    return saveXmp();
}

QStringList VObject::resourcePaths() const
{
    QStringList paths;
    // The own file is listed whether or not it exists; metadata files are listed only when present
    // and not already in the list.
    if (!mFileName.isEmpty())
        paths << QDir(mStoragePath).absoluteFilePath(mFileName);
    for (const VObjectMetadata* item : mMetadata) {
        const QString file = item->path(kMetadataPathType_Resource);
        if (!file.isEmpty() && !paths.contains(file) && QFileInfo::exists(file))
            paths << file;
    }
    return paths;
}

QStringList VObject::filesToDelete() const
{
    // Gives the order of removal: metadata files of the data folder, the side-car XML, then the
    // own file last.
    const QString ownFile = mFileName.isEmpty() ? QString() : QDir(mStoragePath).absoluteFilePath(mFileName);
    const QString sideCar = metadata(kMetadataType_Xmp) ? metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)
                                                        : QString();
    QStringList files;
    for (const QString& file : resourcePaths()) {
        if (file == ownFile)
            continue;
        // Metadata files are only ever deleted inside the data folder (or,
        // for a movie on a camera card, beside the movie). A file elsewhere
        // that a side-car names is not the object's: it is left alone and
        // does not keep the object from being deleted.
        if (!VLibraryFileUtils::isInsideFolder(file, mMetadataDir)
            && !(isOnCamera() && VLibraryFileUtils::isInsideFolder(file, mStoragePath))) {
            QLOG_WARN() << QStringLiteral("VObject::deleteAllObjectFiles(): ignoring \"%1\" outside the data folder.")
                               .arg(file);
            continue;
        }
        files << file;
    }
    // isSymLink also catches a dangling link, which exists() reports as missing; only files inside
    // the metadata folder are taken.
    const auto addOwnFile = [this, &files](const QString& file) {
        const QFileInfo info(file);
        if (!file.isEmpty() && !files.contains(file) && (info.exists() || info.isSymLink())
            && VLibraryFileUtils::isInsideFolder(file, mMetadataDir))
            files << file;
    };
    // Files an item wrote beside its own (a track's report) go with it.
    for (const VObjectMetadata* item : mMetadata) {
        for (const QString& file : item->filesBesideResource())
            addOwnFile(file);
    }
    // So do the files at the places of a type that has no item (not loaded,
    // or not named by the side-car XML of an older library): a track
    // side-car and its report, a picture. The names there are this object's
    // own (another movie's side-cars get other names).
    if (!mMetadataDir.isEmpty()) {
        // Only the types without an item are probed; the items already present listed their files
        // above.
        for (MetadataType_t type : metadataTypes(false)) {
            if (metadata(type))
                continue;
            // The probe is made without a parent and owned by unique_ptr, so it is destroyed at
            // the end of each pass and never enters mMetadata.
            const std::unique_ptr<VObjectMetadata> probe(
                VObjectMetadata::instantiate(type, const_cast<VObject*>(this), false, nullptr));
            if (!probe)
                continue;
            addOwnFile(probe->path(kMetadataPathType_Resource));
            for (const QString& file : probe->filesBesideResource())
                addOwnFile(file);
        }
    }
    // The side-car XML, which keeps the object in the trash, goes last of
    // them, and the object's own file after all: what stops part way leaves
    // an object that a restart still finds in the trash.
    if (files.removeAll(sideCar) > 0)
        files << sideCar;
    const QFileInfo own(ownFile);
    if (!ownFile.isEmpty() && (own.exists() || own.isSymLink()))
        files << ownFile;
    return files;
}

// Returns the first file of filesToDelete that cannot be removed, with its reason in why; when all
// can go, why is set to FileChangeAllowed and the result is empty.
QString VObject::undeletableFile(VFileUtils::FileRefusal_t* why, QString* refusingFolder) const
{
    const QString ownFile = path();
    for (const QString& file : filesToDelete()) {
        // The object's own name taken by a folder (or anything but a file)
        // is not a movie file to delete.
        VFileUtils::FileRefusal_t refusal = file == ownFile && QFileInfo::exists(file) && !QFileInfo(file).isFile()
                                                ? VFileUtils::FileNotDeletable
                                                : VFileUtils::fileChangeRefusal(file, VFileUtils::FileDeleted,
                                                                                refusingFolder);
        if (refusal == VFileUtils::FileChangeAllowed)
            continue;
        if (why)
            *why = refusal;
        return file;
    }
    if (why)
        *why = VFileUtils::FileChangeAllowed;
    return QString();
}

bool VObject::canDeleteAllObjectFiles()
{
    // Judges the whole delete without removing anything; on false, mLatestError holds the message
    // for the user.
    const QString ownFile = mFileName.isEmpty() ? QString() : QDir(mStoragePath).absoluteFilePath(mFileName);
    // Files that cannot be reached are not gone: they come back with their
    // folder. (Judged first: listing the files makes the data folder's
    // subfolders, which would stand at the empty mount point.)
    if (!filesReachable()) {
        QLOG_WARN() << QStringLiteral("VObject::deleteAllObjectFiles(): the files of \"%1\" cannot be reached; nothing "
                                      "was deleted.")
                           .arg(ownFile.isEmpty() ? mUid : ownFile);
        // An unreachable folder is not one file's fault, so no file is named.
        mFileThatKeptChange.clear();
        mLatestError = tr("The library folder is not available.");
        return false;
    }
    // All of them or none: every file is judged as the user meets it (the
    // file itself, not only its folder) before the first goes, so one that
    // cannot be deleted keeps the others.
    const bool ownIsFolder = !ownFile.isEmpty() && QFileInfo::exists(ownFile) && !QFileInfo(ownFile).isFile();
    // filesToDelete is only computed after the own-file-as-folder test has passed, since || stops
    // at the first true operand.
    if (ownIsFolder || !canChangeFiles(fileChanges(filesToDelete(), VFileUtils::FileDeleted))) {
        if (ownIsFolder)
            mLatestError = tr("The file \"%1\" cannot be deleted.").arg(QDir::toNativeSeparators(ownFile));
        QLOG_WARN() << QStringLiteral("VObject::deleteAllObjectFiles(): the files of \"%1\" cannot all be deleted; "
                                      "nothing was deleted.")
                           .arg(ownFile.isEmpty() ? mUid : ownFile);
        return false;
    }
    return true;
}

bool VObject::deleteAllObjectFiles()
{
    if (!canDeleteAllObjectFiles())
        return false;
    // Calls canDeleteAllObjectFiles first, so the removals below begin only after every file has
    // been judged.
    const QString ownFile = mFileName.isEmpty() ? QString() : QDir(mStoragePath).absoluteFilePath(mFileName);
    QStringList sideCars = filesToDelete();
    const QString sideCar = metadata(kMetadataType_Xmp) ? metadata(kMetadataType_Xmp)->path(kMetadataPathType_Resource)
                                                        : QString();
    // The own file is taken out so that it is removed separately after all side-cars.
    sideCars.removeAll(ownFile);
    for (const QString& file : qAsConst(sideCars)) {
        // A file that is already gone counts as deleted; only one that still exists after a failed
        // remove stops the loop.
        if (!QFile::remove(file) && QFileInfo::exists(file)) {
            QLOG_WARN() << QStringLiteral("VObject::deleteAllObjectFiles(): Deleting file \"%1\" FAILED.").arg(file);
            mLatestError = tr("The file \"%1\" cannot be deleted.").arg(QDir::toNativeSeparators(file));
            return false;
        }
        QLOG_TRACE() << QStringLiteral("VObject::deleteAllObjectFiles(): Deleting file \"%1\" succeeded.").arg(file);
    }
    if (ownFile.isEmpty())
        return true;
    // A remaining dangling link also counts as a failure, since exists() alone would miss it.
    if (!QFile::remove(ownFile) && (QFileInfo::exists(ownFile) || QFileInfo(ownFile).isSymLink())) {
        QLOG_WARN() << QStringLiteral("VObject::deleteAllObjectFiles(): Deleting file \"%1\" FAILED.").arg(ownFile);
        mLatestError = tr("The file \"%1\" cannot be deleted.").arg(QDir::toNativeSeparators(ownFile));
        // A file that stays gets its side-car back: without it a restart
        // would find it as a new movie, out of the trash.
        if (!sideCar.isEmpty() && sideCars.contains(sideCar))
            saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString());
        return false;
    }
    QLOG_TRACE() << QStringLiteral("VObject::deleteAllObjectFiles(): Deleting file \"%1\" succeeded.").arg(ownFile);
    return true;
}

bool VObject::isOnCamera() const
{
    // Returns false here for every object of this class.
    return false;
}

bool VObject::execWebConnectTask(WebConnectOperation_t)
{
    // Performs no task and reports failure.
    return false;
}

QImage VObject::frame(bool)
{
    // Returns a null image; the argument is ignored.
    return QImage();
}

bool VObject::onAssetChanged()
{
    // Reports success without doing anything.
    return true;
}

void VObject::onMetadataLoaded(const VObject*, MetadataLocation_t, MetadataPathType_t)
{
    // The arguments are ignored; only the MetadataLoaded announcement is made.
    fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
}

QList<MetadataType_t> VObject::metadataTypes(bool withXmp) const
{
    // Lists at most the XMP type here; with withXmp false the list is empty, so the default-place
    // probes in filesToDelete and instantiateMetadata find nothing for this class.
    QList<MetadataType_t> types;
    if (withXmp)
        types << kMetadataType_Xmp;
    return types;
}

VObjectMetadata* VObject::metadata(MetadataType_t type) const
{
    // Returns the first item of the type, or nullptr when there is none.
    for (VObjectMetadata* item : mMetadata) {
        if (item->type() == type)
            return item;
    }
    return nullptr;
}

VObjectMetadata* VObject::metadata(MetadataType_t type, bool create, bool add)
{
    VObjectMetadata* item = metadata(type);
    // Without create this is only a lookup; an existing item is returned even when create is set.
    if (item || !create)
        return item;
    item = VObjectMetadata::instantiate(type, this, true, this);
    // With add false the new item is returned without entering mMetadata.
    if (item && add)
        mMetadata.append(item);
    return item;
}

VObjectMetadata* VObject::metadataByPath(const QString& path) const
{
    for (VObjectMetadata* item : mMetadata) {
        // Paths compare without regard to case, so "Clip.XMP" finds an item at "clip.xmp".
        if (item->path(kMetadataPathType_Resource).compare(path, Qt::CaseInsensitive) == 0)
            return item;
    }
    return nullptr;
}

bool VObject::isMetadataFileInUse(const QString& path) const
{
    for (const VObjectMetadata* item : mMetadata) {
        // True as soon as any item reports the file in use.
        if (item->fileInUse(path, kMetadataPathType_Resource))
            return true;
    }
    return false;
}

bool VObject::isMetadataLoaded(MetadataType_t type) const
{
    const VObjectMetadata* item = metadata(type);
    // Any status other than NotTried counts as loaded, including a failed load.
    return item && item->loaded(kMetadataLocation_SideCar) != kMetadataLoadedStatus_NotTried;
}

void VObject::setMetadataIsLoaded(MetadataType_t type, bool loaded)
{
    VObjectMetadata* item = metadata(type);
    if (item)
        item->setLoaded(kMetadataLocation_SideCar,
                        loaded ? kMetadataLoadedStatus_Loaded : kMetadataLoadedStatus_NotLoaded);
}

bool VObject::haveMetadata(MetadataType_t type) const
{
    // Every type but GPS is reported present; GPS is denied only for a movie whose GPS track is
    // known to be absent (BoolFalse), so an unknown answer counts as present.
    if (type != kMetadataType_Gps)
        return true;
    const VMovie* movie = qobject_cast<const VMovie*>(this);
    return !(movie && movie->haveGpsTrack() == BoolFalse);
}

void VObject::addMetadata(VObjectMetadata* item, bool replace)
{
    if (!item)
        return;
    // The replaced item's files are left on disk (deleteFiles is false).
    if (replace)
        removeMetadata(item->type(), kMetadataLocation_Any, false);
    // A non-XMP item is referenced by the side-car XML unless one of its type is already
    // referenced; an XMP item added later does not pick up references to items already in the
    // list.
    if (item->type() != kMetadataType_Xmp) {
        auto* xmp = qobject_cast<VObjectMetadataXmp*>(metadata(kMetadataType_Xmp));
        if (xmp && !xmp->haveReference(item->type()))
            xmp->addReference(item);
    }
    mMetadata.append(item);
}

bool VObject::removeMetadata(MetadataType_t type, MetadataLocation_t location, bool deleteFiles)
{
    // Removes and destroys only the first matching item; kMetadataType_NotSet matches whichever
    // item comes first.
    for (int i = 0; i < mMetadata.size(); ++i) {
        VObjectMetadata* item = mMetadata.at(i);
        if (type != kMetadataType_NotSet && item->type() != type)
            continue;
        if (deleteFiles)
            item->remove(location, kMetadataPathType_Resource);
        mMetadata.removeAt(i);
        delete item;
        return true;
    }
    return false;
}

int VObject::takeMetadata(VObjectMetadata* item)
{
    // Removes the item without deleting it and returns its former index, or -1 when it was not
    // listed.
    const int index = mMetadata.indexOf(item);
    if (index >= 0)
        mMetadata.removeAt(index);
    return index;
}

void VObject::putMetadataBack(VObjectMetadata* item, int index)
{
    if (!item || mMetadata.contains(item))
        return;
    // A null item or one already listed is ignored; the index is clamped, so -1 from takeMetadata
    // puts the item at the front.
    mMetadata.insert(qBound(0, index, mMetadata.size()), item);
}

QString VObject::metadataPath(MetadataType_t type, const QString& dir)
{
    // An existing item answers with its own path, and dir is then ignored.
    if (const VObjectMetadata* item = metadata(type))
        return item->path(kMetadataPathType_Resource);
    // The temporary item is made without a parent and deleted below, so only its predicted path
    // survives.
    VObjectMetadata* temporary = VObjectMetadata::instantiate(type, this, false, nullptr);
    if (!temporary)
        return QString();
    if (!dir.isEmpty()) {
        // The factory has already placed the item in its default folder.
        temporary->setPath(QString(), kMetadataPathType_Resource);
        temporary->setDirPath(dir);
    }
    const QString result = temporary->path(kMetadataPathType_Resource);
    delete temporary;
    return result;
}

bool VObject::haveValidMetadataFile(MetadataType_t type, const QString& dir)
{
    const QString file = metadataPath(type, dir);
    // A file counts as valid only when it exists and compareLastModifiedDate against the object's
    // own file gives a result of zero or less.
    return !file.isEmpty() && QFileInfo::exists(file)
           && VFileUtils::compareLastModifiedDate(path(), file, 0) <= 0;
}

bool VObject::loadMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath)
{
    bool result = true;
    bool anyLoaded = false;
    // The loop runs over a copy so that changes to mMetadata while loading do not disturb it.
    const QList<VObjectMetadata*> items = mMetadata;
    for (VObjectMetadata* item : items) {
        // kMetadataType_NotSet loads every type except the side-car XML.
        const bool matches = type == kMetadataType_NotSet ? item->type() != kMetadataType_Xmp
                                                          : item->type() == type;
        if (!matches)
            continue;
        // Missing or invalid sources are skipped without counting as failures, so the result is
        // false only when a load was attempted and failed.
        if (!item->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource)
            || !item->validateSource(kMetadataLocation_SideCar, kMetadataPathType_Resource))
            continue;
        if (item->load(location, kMetadataPathType_Resource, dirPath, nullptr, this, true))
            anyLoaded = true;
        else
            result = false;
    }
    if (anyLoaded)
        fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
    return result;
}

// Fills assets with what a reader elsewhere needs to read each non-XMP side-car; applyAssetFiles
// takes the results back, matching them by type and path.
void VObject::prepareAssets(VObjectAssets& assets)
{
    assets.object = this;
    for (VObjectMetadata* item : qAsConst(mMetadata)) {
        if (item->type() == kMetadataType_Xmp)
            continue;
        // A file that is not there, or holds nothing (a track file of no
        // bytes), is not read.
        if (!item->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource))
            continue;
        VAssetFile file;
        file.type = item->type();
        file.path = item->path(kMetadataPathType_Resource);
        file.objectPath = item->objectPath(kMetadataPathType_Resource);
        file.checkAge = item->invalidIfOlderThenObject();
        assets.files << file;
    }
}

void VObject::applyAssetFiles(const QList<VAssetFile>& files)
{
    bool anyLoaded = false;
    for (const VAssetFile& file : files) {
        // Files not found by the reader are ignored and leave their items as they were.
        if (!file.present)
            continue;
        // An item removed or moved meanwhile no longer belongs to the file.
        VObjectMetadata* item = nullptr;
        for (VObjectMetadata* candidate : qAsConst(mMetadata)) {
            if (candidate->type() == file.type && candidate->path(kMetadataPathType_Resource) == file.path) {
                item = candidate;
                break;
            }
        }
        if (!item)
            continue;
        // An outdated file is not applied; the item checks its source again instead.
        if (file.outdated) {
            item->validateSource(kMetadataLocation_SideCar, kMetadataPathType_Resource);
            continue;
        }
        if (!file.read)
            item->setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Failed);
        else if (item->takeLoaded(file))
            anyLoaded = true;
    }
    if (anyLoaded)
        fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
}

// Ignores frame assets here.
void VObject::applyAssetFrame(const VFrameAssets&) {}

bool VObject::saveMetadata(MetadataType_t type, MetadataLocation_t location, const QString& dirPath)
{
    // An empty list means every type, so kMetadataType_NotSet saves all items.
    return saveMetadataOf(type == kMetadataType_NotSet ? QList<MetadataType_t>() : QList<MetadataType_t>{type},
                          location, dirPath);
}

bool VObject::saveMetadataOf(const QList<MetadataType_t>& types, MetadataLocation_t location, const QString& dirPath)
{
    const QString folder = dirPath == mMetadataDir ? QString() : dirPath;
    // True for every type when types is empty, otherwise only for the listed ones.
    const auto saved = [&types](MetadataType_t type) { return types.isEmpty() || types.contains(type); };
    // Every file the save writes is judged first: one that cannot be
    // written (or its folder) keeps the save from beginning.
    mFileThatKeptChange.clear();
    if (location == kMetadataLocation_SideCar) {
        QList<FileChange> writes;
        // With no types given, one pass with NotSet collects the files of all items.
        for (MetadataType_t type : types.isEmpty() ? QList<MetadataType_t>{kMetadataType_NotSet} : types)
            writes << fileChanges(filesWrittenBySideCarSave(type, dirPath), VFileUtils::FileReplaced);
        // Only side-car saves are checked ahead; for any other location saving starts directly.
        if (!canChangeFiles(writes)) {
            QLOG_ERROR() << "VObject::saveMetadata(): the side-cars of" << path() << "cannot be written:"
                         << mLatestError;
            return false;
        }
    }
    bool result = true;
    bool anySaved = false;
    // The files as they were, so that a save that cannot be kept whole puts
    // them back: the side-cars never hold half of a change. (Their folders
    // are made by the writes.)
    QList<KeptSideCar> kept;
    // The side-car XML goes last: it names the files the others wrote.
    QList<VObjectMetadata*> items = mMetadata;
    // stable_partition moves the XMP items to the end while keeping the other items in their
    // existing order.
    std::stable_partition(items.begin(), items.end(),
                          [](const VObjectMetadata* item) { return item->type() != kMetadataType_Xmp; });
    for (VObjectMetadata* item : items) {
        if (!saved(item->type()))
            continue;
        if (location == kMetadataLocation_SideCar) {
            // buildPath with false predicts the file this save writes into folder, which is the
            // path that must be put back.
            keepSideCar(kept, item->buildPath(kMetadataPathType_Resource, folder, false));
            // What the item writes beside its file (a track's report) too.
            for (const QString& beside : item->filesBesideResource())
                keepSideCar(kept, beside);
        }
        if (item->save(location, kMetadataPathType_Resource, folder, nullptr)) {
            anySaved = true;
        } else {
            // Only the first failure sets the message and file, so mLatestError names what failed
            // first.
            if (result)
                noteFileNotWritten(item->path(kMetadataPathType_Resource));
            result = false;
        }
    }
    // A save that includes XMP creates the side-car XML when the object has none, and adds it to
    // mMetadata.
    if (saved(kMetadataType_Xmp) && !metadata(kMetadataType_Xmp)) {
        if (VObjectMetadata* xmp = metadata(kMetadataType_Xmp, true, true)) {
            if (location == kMetadataLocation_SideCar)
                keepSideCar(kept, xmp->buildPath(kMetadataPathType_Resource, folder, false));
            if (!xmp->save(location, kMetadataPathType_Resource, folder, nullptr)) {
                if (result)
                    noteFileNotWritten(xmp->path(kMetadataPathType_Resource));
                result = false;
            }
        }
    }
    // Any failure puts the kept files back and returns before the MetadataSaved signal, so
    // listeners hear only of complete saves.
    if (!result) {
        putBackSideCars(kept);
        return false;
    }
    if (anySaved)
        fireUpdateSignal(kObjectListUpdate_MetadataSaved);
    return result;
}

void VObject::noteFileNotWritten(const QString& file)
{
    // Without a path the library folder is blamed and mFileThatKeptChange keeps its earlier value.
    if (file.isEmpty()) {
        mLatestError = tr("The library folder could not be written.");
        return;
    }
    mFileThatKeptChange = file;
    mLatestError = tr("The file \"%1\" cannot be written.").arg(QDir::toNativeSeparators(file));
}

// Returns the number of items made in steps 1 and 2; files adopted in step 3 are added but not
// counted, and with full false only step 1 runs.
int VObject::instantiateMetadata(bool full)
{
    int count = 0;

    // 1. Items named by the side-car's references.
    if (auto* xmp = qobject_cast<VObjectMetadataXmp*>(metadata(kMetadataType_Xmp))) {
        QList<MetadataReference_t>& references = xmp->references();
        for (int i = 0; i < references.size(); ++i) {
            MetadataReference_t& reference = references[i];
            if (reference.instantiated)
                continue;
            // A reference whose side-car path already belongs to an item is skipped without being
            // marked instantiated.
            if (!reference.sideCarPath.isEmpty() && metadataByPath(reference.sideCarPath))
                continue;
            // When an item of the type already exists, this returns it, and the reference's paths
            // are set on that item.
            VObjectMetadata* item = metadata(reference.type, true, true);
            if (!item)
                continue;
            // The list may have grown while the item was made; address the
            // entry again.
            MetadataReference_t& entry = xmp->references()[i];
            entry.instantiated = true;
            if (!entry.sideCarPath.isEmpty())
                item->setPath(entry.sideCarPath, kMetadataPathType_SideCar);
            ++count;
            if (!entry.resourcePath.isEmpty())
                item->setPath(entry.resourcePath, kMetadataPathType_Resource);
        }
    }
    if (!full)
        return count;

    // 2. Items at their default places.
    const VMovie* movie = qobject_cast<const VMovie*>(this);
    for (MetadataType_t type : metadataTypes(false)) {
        if (metadata(type))
            continue;
        // A GPS item is not probed for a movie known to have no GPS track.
        if (type == kMetadataType_Gps && movie && movie->haveGpsTrack() == BoolFalse)
            continue;
        VObjectMetadata* item = VObjectMetadata::instantiate(type, this, true, this);
        if (!item)
            continue;
        const MetadataPathType_t kind = item->defaultPathType();
        // The item is placed at its default path before the test, so exists() judges that place.
        item->buildPath(kind, QString(), false);
        if (item->exists(kMetadataLocation_SideCar, kind)
            && !metadataByPath(item->path(kMetadataPathType_Resource))) {
            addMetadata(item, false);
            ++count;
        } else {
            // An item whose file is absent, or whose path another item already holds, is destroyed
            // instead of added.
            delete item;
        }
    }

    // 3. Stray files in the data folders that carry the object's names.
    if (mMetadataDir.isEmpty())
        return count;
    QStringList folders;
    // The subfolders are searched before the metadata folder itself.
    for (const QString& sub : VObjectMetadata::allSubDirNames(this, false))
        folders << mMetadataDir + QLatin1Char('/') + sub;
    folders << mMetadataDir;
    // The filters are exact names built from the base name and uid, so each one is a single lookup
    // rather than a folder listing.
    const QStringList filters = VFileUtils::metadataFileFilter(baseName(), mUid);
    const QString ownNamePart = metadataNamePart();
    for (const QString& folder : folders) {
        // The patterns are plain names: look each one up rather than list
        // folders that hold the files of every movie.
        QFileInfoList files;
        for (const QString& name : filters) {
            const QFileInfo candidate(folder + QLatin1Char('/') + name);
            if (candidate.isFile() && !files.contains(candidate))
                files << candidate;
        }
        for (const QFileInfo& file : files) {
            const QString filePath = file.absoluteFilePath();
            if (metadataByPath(filePath))
                continue;
            const MetadataType_t type = VObjectMetadata::typeFromFileExtension(file.suffix());
            if (type == kMetadataType_NotSet)
                continue;
            // A file named after another movie's side-cars is not ours.
            const QString namePart = file.completeBaseName();
            // Names equal to the own name part or the uid are always taken; another name is
            // skipped only when the side-car XML of that name is known to belong to another
            // object.
            if (namePart != ownNamePart && namePart != mUid && sideCarNameOwnedByOther(namePart))
                continue;
            VObjectMetadata* item = VObjectMetadata::instantiate(type, this, true, this);
            if (!item)
                continue;
            item->setPath(filePath, kMetadataPathType_Resource);
            addMetadata(item, false);
        }
    }
    return count;
}

// Reads the side-car XML of namePart in the movie subfolder; the first "object" element decides:
// Ours when its fileName or uid matches this object, Other when it names another file, Unknown
// when it names none, the file cannot be opened, or there is no such element.
VObject::SideCarOwner VObject::sideCarOwner(const QString& namePart) const
{
    if (mMetadataDir.isEmpty() || namePart.isEmpty())
        return kSideCarOwner_Missing;
    QFile file(mMetadataDir + QLatin1Char('/') + VObjectMetadataXmp::movieSubDirName() + QLatin1Char('/')
               + namePart + QStringLiteral(".xmp"));
    if (!file.exists())
        return kSideCarOwner_Missing;
    if (!file.open(QIODevice::ReadOnly))
        return kSideCarOwner_Unknown;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() != QLatin1String("object"))
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        const QString fileName = attributes.value(QLatin1String("fileName")).toString();
        const QString uid = attributes.value(QLatin1String("uid")).toString();
        if (!mFileName.isEmpty() && fileName == mFileName)
            return kSideCarOwner_Ours;
        if (!mUid.isEmpty() && uid == mUid)
            return kSideCarOwner_Ours;
        return fileName.isEmpty() ? kSideCarOwner_Unknown : kSideCarOwner_Other;
    }
    return kSideCarOwner_Unknown;
}

bool VObject::sideCarNameOwnedByOther(const QString& namePart) const
{
    // Unknown and Missing do not count as owned by another, so only a clear mismatch hides a file.
    return sideCarOwner(namePart) == kSideCarOwner_Other;
}

QString VObject::metadataNamePart() const
{
    const QString defaultPart = VObjectMetadata::defaultNamePart(mFileName);
    // Events, unnamed files and objects without a metadata folder always use the default part.
    if (mFileName.isEmpty() || mMetadataDir.isEmpty() || type() == kObjectType_Event)
        return defaultPart;
    // The cache key joins folder, file name and uid with newlines, so a change to any one of them
    // makes the name be chosen again.
    const QString key = mMetadataDir + QLatin1Char('\n') + mFileName + QLatin1Char('\n') + mUid;
    if (key == mNamePartKey)
        return mNamePart;

    QString chosen = defaultPart;
    const SideCarOwner defaultOwner = sideCarOwner(defaultPart);
    // A default name that is Ours or Unknown is kept without probing the numbered names.
    if (defaultOwner == kSideCarOwner_Missing || defaultOwner == kSideCarOwner_Other) {
        // Numbered names, in order: one that is ours is kept; when the
        // default name belongs to another movie the lowest free number is
        // taken. Probing stops after a few missing numbers in a row, so a new
        // movie costs a few look-ups however large the library is.
        const QString prefix = defaultPart + QLatin1Char('-');
        const int kMaxMissingInARow = 3;
        int missingInARow = 0;
        int firstFree = 0;
        QString ours;
        // Example: default "clip" owned by another movie; "clip-1" is Other, "clip-2", "clip-3"
        // and "clip-4" are Missing, so probing stops with firstFree 2 and the name is "clip-2". A
        // Missing default stays the default unless a numbered name is found to be ours.
        for (int number = 1; missingInARow < kMaxMissingInARow; ++number) {
            const QString candidate = prefix + QString::number(number);
            const SideCarOwner owner = sideCarOwner(candidate);
            if (owner == kSideCarOwner_Ours) {
                ours = candidate;
                break;
            }
            if (owner == kSideCarOwner_Missing) {
                ++missingInARow;
                if (firstFree == 0)
                    firstFree = number;
            } else {
                // A taken name resets the run of missing names but not firstFree, so the lowest
                // free number seen is kept.
                missingInARow = 0;
            }
        }
        if (!ours.isEmpty())
            chosen = ours;
        else if (defaultOwner == kSideCarOwner_Other)
            chosen = prefix + QString::number(firstFree);
    }
    // The chosen name is cached with its key; later calls with the same folder, file name and uid
    // skip the side-car reads.
    mNamePart = chosen;
    mNamePartKey = key;
    return chosen;
}
