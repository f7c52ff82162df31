/*
 * Reads and writes a library object's XML side-car: the object's identity and time stamps,
 * references to its other metadata files, and fields that belong to movies or to events. save()
 * builds the whole DOM from the owning object, copies aside an existing target it cannot read,
 * then replaces the target through QSaveFile. load() parses within a byte bound and checks the
 * root name, the version and the object type before it touches the object, then fills the object
 * in. Reference paths are written relative to the side-car and resolved again on load. Event
 * members are found through a movie lookup shared by the whole process; members it cannot find are
 * skipped.
 */
#include "VObjectMetadataXmp.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QsLog.h>

#include "VEvent.h"
#include "VFileUtils.h"
#include "VLibraryFileUtils.h"
#include "VMovie.h"
#include "VObject.h"
#include "VStringUtils.h"
#include "VXmlUtils.h"
#include "VXmlDocumentReader.h"
#include "VGeoUtils.h"
#include "VGpsStats.h"
#include "VGpsTrack.h"

#include <atomic>

namespace
{
const char* const kRootName = "cxmp";
const char* const kVersion = "1.0";
// The save and load loops cast the index 0..4 to TimestampField_t, so this order must follow that
// enum and hold exactly five names.
const char* const kTimeStampNames[] = {"created", "imported", "deleted", "loaded", "updated"};
// Far above any side-car the program writes (an event of tens of thousands
// of movies); the bound of the memory a side-car may take.
const qint64 kMaxSideCarBytes = 2 * 1024 * 1024;
// Side-cars are written on worker threads too.
std::atomic<bool> gFailWritesForTesting{false};
// A countdown of writes to fail: each write takes one from it, and setFailNextWritesForTesting()
// sets it.
std::atomic<int> gFailNextWritesForTesting{0};

// Whether this write is one a test asked to fail.
static bool writeFailsForTesting()
{
    // compare_exchange_weak reloads left when it fails, so concurrent writers each take a distinct
    // count, and the counter never goes below zero. Example: with a count of 2, the first two
    // writes see 2 and 1 and fail; the third sees 0 and fails only when the global flag is set.
    int left = gFailNextWritesForTesting.load();
    while (left > 0 && !gFailNextWritesForTesting.compare_exchange_weak(left, left - 1)) {
    }
    return left > 0 || gFailWritesForTesting;
}

VObjectMetadataXmp::MovieLookup& movieLookup()
{
    // A function-local static, so the lookup exists from its first use; setMovieLookup() assigns
    // to it.
    static VObjectMetadataXmp::MovieLookup lookup;
    return lookup;
}

// The item's path of the kind when its file is there (as the item judges
// it: a track file of no bytes holds no track), else empty.
QString existingFile(const VObjectMetadata* item, MetadataPathType_t pathType)
{
    return item->exists(kMetadataLocation_SideCar, pathType) ? item->path(pathType) : QString();
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The library's data folder for a side-car being read: the object's metadata
// folder, or the folder above the side-car's own sub-folder.
QString dataFolderFor(const VObject* object, const QString& xmlPath, const QString& subDirName)
{
    // An object that has a metadata folder needs no guess from where the side-car lies.
    if (!object->metadataDir().isEmpty())
        return object->metadataDir();
    // Example: the side-car /lib/Data/XMP/Events/a.xmp with the sub-folder XMP/Events gives
    // /lib/Data/XMP/Events. That ends in /XMP/Events, so 11 characters are chopped, leaving
    // /lib/Data. A side-car outside such a sub-folder keeps its own folder.
    QString folder = QDir::cleanPath(QFileInfo(xmlPath).absolutePath());
    if (folder.endsWith(QLatin1Char('/') + subDirName))
        folder.chop(subDirName.size() + 1);
    return folder;
}

// A path from a reference: relative ones are resolved against the side-car's
// folder. Paths that leave the data folder are dropped, so that the item is
// placed by the naming rule instead.
QString referencePath(const QString& written, const QString& xmlPath, const QString& dataFolder)
{
    if (written.isEmpty())
        return QString();
    // An empty result means the path could not be resolved, and the reference keeps no path for
    // that kind.
    const QString resolved = VFileUtils::absolutePath(written, xmlPath);
    if (resolved.isEmpty())
        return QString();
    // Dropping the path leaves the reference's type in place, so the item is still listed, only
    // without that path.
    if (!VLibraryFileUtils::isInsideFolder(resolved, dataFolder)) {
        QLOG_WARN() << QStringLiteral("VObjectMetadataXmp::load(): ignoring the reference %1 outside %2.")
                           .arg(written, dataFolder);
        return QString();
    }
    return resolved;
}
} // namespace

VObjectMetadataXmp::VObjectMetadataXmp(const VObject* object, QObject* parent)
    : VObjectMetadata(kMetadataType_Xmp, object, parent)
{
}

VObjectMetadataXmp::VObjectMetadataXmp(const VObject* object, const QString&, const QString& resourcePath,
                                       QObject* parent)
    : VObjectMetadata(kMetadataType_Xmp, object, resourcePath, parent)
{
}

// The copy keeps the references, while clone() below copies only the base fields, so a clone
// starts with none.
VObjectMetadataXmp::VObjectMetadataXmp(const VObjectMetadataXmp& other)
    : VObjectMetadata(other), mReferences(other.mReferences)
{
}

VObjectMetadata* VObjectMetadataXmp::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataXmp(object, parent);
    item->copyBaseFields(*this);
    return item;
}

QString VObjectMetadataXmp::movieSubDirName()
{
    return QStringLiteral("XMP");
}

QString VObjectMetadataXmp::eventSubDirName()
{
    return QStringLiteral("XMP/Events");
}

QString VObjectMetadataXmp::subDirName() const
{
    if (object() && object()->type() == kObjectType_Event)
        return eventSubDirName();
    return movieSubDirName();
}

QString VObjectMetadataXmp::fileExtension(MetadataPathType_t) const
{
    return QStringLiteral("xmp");
}

int VObjectMetadataXmp::fileNamingType() const
{
    return object() && object()->type() == kObjectType_Event ? 0 : 1;
}

bool VObjectMetadataXmp::deleteIfInvalid() const
{
    return false;
}

bool VObjectMetadataXmp::resourceIsEmbeddedInSideCarFile() const
{
    return true;
}

// No entry of the same type is checked for, so after duplicates reference() returns the first one
// added. Entries made here are marked instantiated, unlike those that load() reads.
void VObjectMetadataXmp::addReference(const VObjectMetadata* item)
{
    if (!item)
        return;
    MetadataReference_t entry;
    entry.type = item->type();
    entry.sideCarPath = item->path(kMetadataPathType_SideCar);
    entry.resourcePath = item->path(kMetadataPathType_Resource);
    entry.instantiated = true;
    mReferences.append(entry);
}

// Returns a default-built reference when no type matches; haveReference() makes the same test
// without building a copy.
MetadataReference_t VObjectMetadataXmp::reference(MetadataType_t type) const
{
    for (const MetadataReference_t& entry : mReferences) {
        if (entry.type == type)
            return entry;
    }
    return MetadataReference_t();
}

bool VObjectMetadataXmp::haveReference(MetadataType_t type) const
{
    for (const MetadataReference_t& entry : mReferences) {
        if (entry.type == type)
            return true;
    }
    return false;
}

// Replaces the lookup for the whole process. An empty lookup makes every lookupMovie() return
// null, so loaded events get no members.
void VObjectMetadataXmp::setMovieLookup(const MovieLookup& lookup)
{
    movieLookup() = lookup;
}

VMovie* VObjectMetadataXmp::lookupMovie(const QString& uid)
{
    const MovieLookup& lookup = movieLookup();
    return lookup ? lookup(uid) : nullptr;
}

bool VObjectMetadataXmp::isReadableSideCar(const QString& path)
{
    // Readable as load() reads it.
    QDomDocument document;
    // Uses the same reader and byte bound as load(), but checks only the root name and the
    // version, not the object type.
    if (!VXmlDocumentReader(kMaxSideCarBytes).readFile(path, &document))
        return false;
    const QDomElement root = document.documentElement();
    return root.tagName() == QLatin1String(kRootName)
           && root.attribute(QStringLiteral("version")) == QLatin1String(kVersion);
}

QString VObjectMetadataXmp::keepUnreadableFile(const QString& path)
{
    // Example: if a.xmp.bad exists, a.xmp.1.bad is tried, then a.xmp.2.bad, so a copy kept earlier
    // is never replaced.
    QString target = path + QStringLiteral(".bad");
    for (int number = 1; QFileInfo::exists(target); ++number)
        target = path + QStringLiteral(".%1.bad").arg(number);
    // A copy, not a rename: the original stays in place for the QSaveFile that replaces it. An
    // empty return makes save() stop.
    if (!QFile::copy(path, target))
        return QString();
    return target;
}

void VObjectMetadataXmp::setFailWritesForTesting(bool fail)
{
    gFailWritesForTesting = fail;
}

void VObjectMetadataXmp::setFailNextWritesForTesting(int count)
{
    gFailNextWritesForTesting = count;
}

bool VObjectMetadataXmp::save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                              const Args*)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    // Taken before buildPath() and used as the base for the relative reference paths. When the
    // item has no path yet, the references are written as absolute paths.
    const QString basePath = path(pathType);
    const QString target = buildPath(pathType, dirPath, true);
    if (target.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataXmp::save(): Error determining the resource path.";
        return false;
    }
    const VObject* owner = object();
    if (!owner) {
        QLOG_ERROR() << "VObjectMetadataXmp::save(): have no object.";
        return false;
    }

    QDomDocument document{QString::fromLatin1(kRootName)};
    QDomElement root = document.createElement(QLatin1String(kRootName));
    root.setAttribute(QStringLiteral("version"), QLatin1String(kVersion));
    document.appendChild(root);

    QDomElement objectElement = document.createElement(QStringLiteral("object"));
    objectElement.setAttribute(QStringLiteral("type"), VObject::objectTypeName(owner->type()));
    VXmlUtils::addAttributeIfNotEmpty(objectElement, QStringLiteral("fileName"), owner->fileName());
    VXmlUtils::addAttributeIfNotEmpty(objectElement, QStringLiteral("originalPath"), owner->originalPath());
    VXmlUtils::addAttributeIfNotEmpty(objectElement, QStringLiteral("storagePath"), owner->storagePath());
    objectElement.setAttribute(QStringLiteral("uid"), owner->uid());
    // A size of zero or less is left out; load() reads a missing size as -1.
    if (owner->fileSize() > 0)
        objectElement.setAttribute(QStringLiteral("fileSize"), QString::number(owner->fileSize()));
    objectElement.setAttribute(QStringLiteral("md5"), owner->md5());
    if (owner->flagged())
        objectElement.setAttribute(QStringLiteral("flagged"), QStringLiteral("true"));
    root.appendChild(objectElement);

    QDomElement timeStamps = document.createElement(QStringLiteral("timeStamps"));
    // A stamp that is invalid, or whose text is empty, is left out; load() then leaves that stamp
    // of the object unchanged.
    for (int i = 0; i < 5; ++i) {
        const QDateTime when = owner->timeStamp(static_cast<TimestampField_t>(i));
        const QString text = when.isValid() ? VStringUtils::dateToString(when) : QString();
        if (text.isEmpty())
            continue;
        QDomElement stamp = document.createElement(QLatin1String(kTimeStampNames[i]));
        stamp.appendChild(document.createTextNode(text));
        timeStamps.appendChild(stamp);
    }
    if (timeStamps.hasChildNodes())
        objectElement.appendChild(timeStamps);

    if (!owner->metadata().isEmpty()) {
        QDomElement references = document.createElement(QStringLiteral("references"));
        for (const VObjectMetadata* item : owner->metadata()) {
            // The side-car does not reference itself.
            if (item->type() == kMetadataType_Xmp)
                continue;
            // The file names only files that are there: an item whose file
            // was not written (or is gone) is found at its place by a later
            // load when it is there by then, and a reference to a missing
            // track side-car would stand for a track the library lacks.
            QString sideCarPath = existingFile(item, kMetadataPathType_SideCar);
            QString resourcePath = existingFile(item, kMetadataPathType_Resource);
            if (sideCarPath.isEmpty() && resourcePath.isEmpty())
                continue;
            // Relative paths let a library that is moved as a whole keep its references; load()
            // resolves them against the side-car's own path.
            if (!basePath.isEmpty()) {
                if (!sideCarPath.isEmpty())
                    sideCarPath = VFileUtils::relativePath(sideCarPath, basePath);
                if (!resourcePath.isEmpty())
                    resourcePath = VFileUtils::relativePath(resourcePath, basePath);
            }
            // The element is named by the item's type name. load() turns that name back with
            // parseType() and skips names it does not know.
            QDomElement entry = document.createElement(VObjectMetadata::typeName(item->type()));
            VXmlUtils::addAttributeIfNotEmpty(entry, QStringLiteral("sidecar-path"), sideCarPath);
            VXmlUtils::addAttributeIfNotEmpty(entry, QStringLiteral("resource-path"), resourcePath);
            references.appendChild(entry);
        }
        objectElement.appendChild(references);
    }

    if (const auto* movie = qobject_cast<const VMovie*>(owner))
        writeMovie(document, root, movie);
    else if (const auto* event = qobject_cast<const VEvent*>(owner))
        writeEvent(document, root, event);

    // A side-car this reader cannot read is kept aside before it is replaced.
    if (QFileInfo::exists(target) && !isReadableSideCar(target)) {
        const QString kept = keepUnreadableFile(target);
        if (kept.isEmpty()) {
            QLOG_ERROR() << QStringLiteral("Error writing to %1.").arg(target);
            return false;
        }
        QLOG_WARN() << QStringLiteral("VObjectMetadataXmp::save(): kept the unreadable side-car as %1.").arg(kept);
    }

    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old side-car in place.
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << QStringLiteral("Error writing to %1.").arg(target);
        return false;
    }
    const QByteArray text = document.toString(1).toUtf8();
    // Cancelling makes the later commit fail, so a failure asked for by a test takes the same path
    // as a real write error and leaves the old file untouched.
    if (writeFailsForTesting())
        file.cancelWriting();
    if (file.write(text) != text.size() || !VFileUtils::commitSaveFile(file)) {
        QLOG_ERROR() << QStringLiteral("Error writing to %1.").arg(target);
        return false;
    }
    return true;
}

void VObjectMetadataXmp::writeMovie(QDomDocument& document, QDomElement& root, const VMovie* movie) const
{
    QDomElement element = document.createElement(QStringLiteral("movie"));
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("caption"), movie->caption());
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("description"), movie->description());
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("descriptionWithHashTags"),
                                      movie->descriptionWithHashTags());
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("location"), movie->location());
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("tags"), movie->tags());
    // Coordinates are written only when valid: movie coordinates with 16 significant digits, event
    // coordinates with 6.
    if (VGeoUtils::validateGpsValue(GpsFieldLatitude, movie->latitude(), false))
        element.setAttribute(QStringLiteral("latitude"), QString::number(movie->latitude(), 'g', 16));
    if (VGeoUtils::validateGpsValue(GpsFieldLongitude, movie->longitude(), false))
        element.setAttribute(QStringLiteral("longitude"), QString::number(movie->longitude(), 'g', 16));
    if (movie->lengthInMilliSeconds() > 0)
        element.setAttribute(QStringLiteral("length"), QString::number(movie->lengthInMilliSeconds()));
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("movieAssetId"), movie->movieAssetId());
    // A segment is written only with a start of zero or more and a stop above zero. On load, a
    // missing segment reads as 0 for both through toFloat().
    if (movie->startTimeOffset() >= 0.0f && movie->stopTimeOffset() > 0.0f) {
        QDomElement segments = document.createElement(QStringLiteral("vivazovSegments"));
        QDomElement segment = document.createElement(QStringLiteral("segment"));
        segment.setAttribute(QStringLiteral("start"), QString::number(movie->startTimeOffset(), 'g', 6));
        segment.setAttribute(QStringLiteral("stop"), QString::number(movie->stopTimeOffset(), 'g', 6));
        segments.appendChild(segment);
        element.appendChild(segments);
    }
    if (movie->frameMediaTime() >= 0)
        element.setAttribute(QStringLiteral("frameMediaTime"), QString::number(movie->frameMediaTime()));
    if (movie->haveCustomThumbnail())
        element.setAttribute(QStringLiteral("haveCustomThumbnail"), QStringLiteral("true"));
    // These three are always written, so load() always finds them in side-cars this code writes.
    element.setAttribute(QStringLiteral("YouTubeCategory"), movie->youtubeCategory());
    element.setAttribute(QStringLiteral("YouTubePrivate"), boolText(movie->youtubePrivateMovie()));
    element.setAttribute(QStringLiteral("isGpsTrackShared"), boolText(movie->isGpsTrackShared()));
    // An unset value is not written, so a current side-car leaves the movie's value as it was on
    // load.
    if (movie->haveGpsTrack() != BoolUnset)
        element.setAttribute(QStringLiteral("haveGpsTrack"), boolText(movie->haveGpsTrack() == BoolTrue));
    if (const VGpsTrack* track = movie->gpsTrack()) {
        const VGpsStats& stats = track->gpsStats();
        // Stats are written as a child of the movie element, where readMovie() looks for
        // gps-stats.
        if (!stats.isEmpty())
            stats.saveToXml(document, element);
    }
    root.appendChild(element);
}

void VObjectMetadataXmp::writeEvent(QDomDocument& document, QDomElement& root, const VEvent* event) const
{
    QDomElement element = document.createElement(QStringLiteral("event"));
    element.setAttribute(QStringLiteral("origin"), VEvent::originTypeName(event->originType()));
    element.setAttribute(QStringLiteral("frameMovieUid"), event->frameMovieUid());
    element.setAttribute(QStringLiteral("caption"), event->caption());
    element.setAttribute(QStringLiteral("description"), event->description());
    element.setAttribute(QStringLiteral("location"), event->location());
    VXmlUtils::addAttributeIfNotEmpty(element, QStringLiteral("tags"), event->tags());
    if (VGeoUtils::validateGpsValue(GpsFieldLatitude, event->latitude(), false))
        element.setAttribute(QStringLiteral("latitude"), QString::number(event->latitude(), 'g', 6));
    if (VGeoUtils::validateGpsValue(GpsFieldLongitude, event->longitude(), false))
        element.setAttribute(QStringLiteral("longitude"), QString::number(event->longitude(), 'g', 6));
    if (event->moviesStartOn().isValid())
        element.setAttribute(QStringLiteral("startDate"), VStringUtils::dateToString(event->moviesStartOn()));
    if (!event->movies().isEmpty()) {
        QDomElement movies = document.createElement(QStringLiteral("movies"));
        for (const VObject* member : event->movies()) {
            QDomElement entry = document.createElement(QStringLiteral("movie"));
            // A null member is still written, with an empty uid, so the entry count matches the
            // event's list.
            entry.setAttribute(QStringLiteral("uid"), member ? member->uid() : QString());
            movies.appendChild(entry);
        }
        element.appendChild(movies);
    }
    root.appendChild(element);
}

bool VObjectMetadataXmp::load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                              const Args*, VObject* object, bool sideCarIsCurrent)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    // With createDir false, a load makes no folder.
    const QString source = buildPath(pathType, dirPath, false);
    if (source.isEmpty()) {
        QLOG_ERROR() << "VObjectMetadataXmp::load(): Error determining the resource path.";
        return false;
    }
    if (!object) {
        QLOG_ERROR() << "VObjectMetadataXmp::load(): have no object to fill into.";
        return false;
    }
    // A side-car may come with a copied or shared library: one that is
    // oversized or declares entities is skipped like any unreadable one.
    QDomDocument document;
    VXmlDocumentReader reader(kMaxSideCarBytes);
    if (!reader.readFile(source, &document)) {
        // A file that cannot be opened is logged apart from one that opens but does not parse, is
        // too large or is refused by the reader; both return false.
        if (reader.failure() == VXmlDocumentReader::kCannotOpen)
            QLOG_ERROR() << QStringLiteral("VObjectMetadataXmp::load(): Error opening %1.").arg(source);
        else
            QLOG_ERROR() << QStringLiteral("VObjectMetadataXmp::load(): Unable to read XMP file %1. Error:%2, line=%3, column=%4")
                                .arg(source, reader.errorString())
                                .arg(reader.errorLine())
                                .arg(reader.errorColumn());
        return false;
    }
    const QDomElement root = document.documentElement();
    // Root, version and object type are all checked before the object is touched, so a rejected
    // file leaves the object unchanged.
    if (root.tagName() != QLatin1String(kRootName)) {
        QLOG_ERROR() << QStringLiteral("The file %1 is not a valid XMP file.").arg(source);
        return false;
    }
    if (!root.hasAttribute(QStringLiteral("version"))
        || root.attribute(QStringLiteral("version")) != QLatin1String(kVersion)) {
        QLOG_ERROR() << QStringLiteral("VObjectMetadataXmp::load(): The file %1 doesn't have the right version.").arg(source);
        return false;
    }
    const QDomElement objectElement = root.firstChildElement(QStringLiteral("object"));
    const ObjectType_t fileType = VObject::parseObjectType(objectElement.attribute(QStringLiteral("type")));
    if (fileType != object->type()) {
        QLOG_ERROR() << "VObjectMetadataXmp::load(): wrong object type.";
        return false;
    }

    // The file is accepted; fill the object.
    const QString dataFolder = dataFolderFor(object, source, fileType == kObjectType_Event ? eventSubDirName()
                                                                                          : movieSubDirName());
    // An event's file name is not taken from its side-car.
    if (fileType == kObjectType_Event) {
        // An event's own file is its side-car, placed by its loader.
    } else {
        if (objectElement.hasAttribute(QStringLiteral("fileName"))) {
            const QString fileName = objectElement.attribute(QStringLiteral("fileName"));
            // Only a bare file name is accepted, so the name in a side-car cannot point the object
            // into another folder.
            if (VFileUtils::isPlainFileName(fileName)) {
                object->setFileName(fileName);
            } else {
                QLOG_WARN() << QStringLiteral("VObjectMetadataXmp::load(): ignoring the file name %1 in %2.").arg(fileName, source);
            }
        }
    }
    if (objectElement.hasAttribute(QStringLiteral("originalPath")))
        object->setOriginalPath(objectElement.attribute(QStringLiteral("originalPath")));
    if (fileType != kObjectType_Event && objectElement.hasAttribute(QStringLiteral("storagePath"))) {
        // A movie lies in the folder that holds the data folder.
        const QString storagePath = objectElement.attribute(QStringLiteral("storagePath"));
        // Example: the data folder /lib/Data gives the library folder /lib. A storage path that
        // resolves to /lib is taken; any other is logged, and the object keeps its own.
        const QString libraryFolder = QFileInfo(QDir::cleanPath(dataFolder)).absolutePath();
        if (VLibraryFileUtils::resolvedPath(storagePath) == VLibraryFileUtils::resolvedPath(libraryFolder)) {
            object->setStoragePath(storagePath);
        } else {
            QLOG_WARN() << QStringLiteral("VObjectMetadataXmp::load(): ignoring the storage path %1 in %2.").arg(storagePath, source);
        }
    }
    // The uid is set even when the attribute is missing, which leaves an empty uid.
    object->setUid(objectElement.attribute(QStringLiteral("uid")));
    const QString sizeText = objectElement.attribute(QStringLiteral("fileSize"));
    // A missing size gives -1, and unparsable text gives 0: "12ab" sets 0.
    if (sizeText.isEmpty()) {
        object->setFileSize(-1);
    } else {
        bool ok = false;
        const qint64 size = sizeText.toLongLong(&ok);
        object->setFileSize(ok ? size : 0);
    }
    object->setMd5(objectElement.attribute(QStringLiteral("md5")));
    if (objectElement.hasAttribute(QStringLiteral("flagged")))
        object->setFlagged(VStringUtils::parseBoolean(objectElement.attribute(QStringLiteral("flagged")), true), false);

    const QDomElement timeStamps = objectElement.firstChildElement(QStringLiteral("timeStamps"));
    // Missing or invalid stamps leave the object's values unchanged.
    for (int i = 0; i < 5; ++i) {
        const QDomElement stamp = timeStamps.firstChildElement(QLatin1String(kTimeStampNames[i]));
        if (stamp.isNull())
            continue;
        const QDateTime when = VStringUtils::stringToDate(stamp.text());
        if (when.isValid())
            object->setTimeStamp(when, static_cast<TimestampField_t>(i));
    }

    const QDomElement references = objectElement.firstChildElement(QStringLiteral("references"));
    // Entries are appended to the references the item already holds; reference() returns the first
    // entry of each type.
    for (QDomElement entry = references.firstChildElement(); !entry.isNull(); entry = entry.nextSiblingElement()) {
        const MetadataType_t type = VObjectMetadata::parseType(entry.tagName());
        if (type == kMetadataType_NotSet)
            continue;
        MetadataReference_t reference;
        reference.type = type;
        // References read from a file are marked not instantiated, unlike those made by
        // addReference().
        reference.instantiated = false;
        // A path that is dropped or unresolvable becomes empty, so the item is then placed by the
        // naming rule.
        reference.sideCarPath = referencePath(entry.attribute(QStringLiteral("sidecar-path")), source, dataFolder);
        reference.resourcePath = referencePath(entry.attribute(QStringLiteral("resource-path")), source, dataFolder);
        mReferences.append(reference);
    }

    if (fileType == kObjectType_Movie) {
        // qobject_cast skips an object whose class does not match the declared type; such an
        // object gets only the common fields.
        if (auto* movie = qobject_cast<VMovie*>(object))
            readMovie(root.firstChildElement(QStringLiteral("movie")), movie, sideCarIsCurrent);
    } else if (fileType == kObjectType_Event) {
        if (auto* event = qobject_cast<VEvent*>(object))
            readEvent(root.firstChildElement(QStringLiteral("event")), event);
    }
    return true;
}

void VObjectMetadataXmp::readMovie(const QDomElement& element, VMovie* movie, bool sideCarIsCurrent)
{
    auto has = [&element](const char* name) { return element.hasAttribute(QLatin1String(name)); };
    auto text = [&element](const char* name) { return element.attribute(QLatin1String(name)); };

    // These five are set even when the attribute is missing, which clears the movie's value. The
    // attributes tested with has() below keep the movie's value when missing.
    movie->setCaption(text("caption"));
    movie->setDescriptionWithHashTags(text("descriptionWithHashTags"));
    movie->setDescription(text("description"));
    movie->setLocation(text("location"));
    movie->setTags(text("tags"));
    if (has("YouTubeCategory"))
        movie->setYouTubeCategory(text("YouTubeCategory"));
    if (has("YouTubePrivate"))
        movie->setYouTubePrivateMovie(VStringUtils::parseBoolean(text("YouTubePrivate"), false));
    if (has("latitude"))
        movie->setLatitude(text("latitude").toDouble());
    if (has("longitude"))
        movie->setLongitude(text("longitude").toDouble());
    if (has("length"))
        movie->setLength(text("length").toLongLong(), false);
    if (has("movieAssetId"))
        movie->setMovieAssetId(text("movieAssetId"));
    const QDomElement segment = element.firstChildElement(QStringLiteral("vivazovSegments"))
                                    .firstChildElement(QStringLiteral("segment"));
    // Without a segment element, both offsets are set to 0.
    movie->setStartTimeOffset(segment.attribute(QStringLiteral("start")).toFloat());
    movie->setStopTimeOffset(segment.attribute(QStringLiteral("stop")).toFloat());
    if (has("frameMediaTime"))
        movie->setFrameMediaTime(text("frameMediaTime").toLongLong(), false);
    if (has("haveCustomThumbnail"))
        movie->setHaveCustomThumbnail(VStringUtils::parseBoolean(text("haveCustomThumbnail"), true));
    // A missing attribute counts as shared.
    movie->setGpsTrackIsShared(has("isGpsTrackShared") ? VStringUtils::parseBoolean(text("isGpsTrackShared"), true)
                                                       : true);
    // A side-car that is not current does not set the track flag: it is reset to unset. In a
    // current side-car, any text other than true or false also gives unset.
    if (!sideCarIsCurrent) {
        movie->setHaveGpsTrack(BoolUnset);
    } else if (has("haveGpsTrack")) {
        const QString value = text("haveGpsTrack");
        movie->setHaveGpsTrack(value == QLatin1String("true")    ? BoolTrue
                               : value == QLatin1String("false") ? BoolFalse
                                                                 : BoolUnset);
    }
    if (!element.firstChildElement(QStringLiteral("gps-stats")).isNull()) {
        VGpsStats stats;
        QDomElement parent = element;
        // The movie element is passed as the parent, since saveToXml() wrote the stats beneath it.
        // Empty stats are not handed to the track.
        if (stats.loadFromXml(parent) && !stats.isEmpty()) {
            if (VGpsTrack* track = movie->gpsTrack(true))
                track->setGpsStats(stats);
        }
    }
}

void VObjectMetadataXmp::readEvent(const QDomElement& element, VEvent* event)
{
    const QString origin = element.attribute(QStringLiteral("origin"));
    // An empty origin leaves the event's origin as it was.
    if (!origin.isEmpty())
        event->setOriginType(VEvent::parseOriginType(origin));
    event->setFrameMovieUid(element.attribute(QStringLiteral("frameMovieUid")));
    event->setCaption(element.attribute(QStringLiteral("caption")));
    event->setDescription(element.attribute(QStringLiteral("description")));
    event->setLocation(element.attribute(QStringLiteral("location")));
    event->setTags(element.attribute(QStringLiteral("tags")));
    if (element.hasAttribute(QStringLiteral("latitude")))
        event->setLatitude(element.attribute(QStringLiteral("latitude")).toFloat());
    if (element.hasAttribute(QStringLiteral("longitude")))
        event->setLongitude(element.attribute(QStringLiteral("longitude")).toFloat());
    if (element.hasAttribute(QStringLiteral("startDate")))
        event->setMoviesStartOn(VStringUtils::stringToDate(element.attribute(QStringLiteral("startDate"))));
    const QDomElement movies = element.firstChildElement(QStringLiteral("movies"));
    for (QDomElement entry = movies.firstChildElement(QStringLiteral("movie")); !entry.isNull();
         entry = entry.nextSiblingElement()) {
        // Only movies the lookup finds are added; with no lookup set, or a uid that is unknown or
        // empty, the entry is skipped.
        if (VMovie* movie = lookupMovie(entry.attribute(QStringLiteral("uid"))))
            event->addMovie(movie, false);
    }
}
