#include "VObjectMetadataGps.h"

#include <QDir>
#include <QFileInfo>

#include <QsLog.h>

#include "VGeoUtils.h"
#include "VGpsTrack.h"
#include "VObject.h"
#include "VObjectAssets.h"

VObjectMetadataGps::VObjectMetadataGps(const VObject* object, QObject* parent)
    : VObjectMetadata(kMetadataType_Gps, object, parent), mTrack(nullptr)
{
}

VObjectMetadataGps::VObjectMetadataGps(const VObject* object, VGpsTrack* track, const QString& resourcePath,
                                       QObject* parent)
    : VObjectMetadata(kMetadataType_Gps, object, resourcePath, parent), mTrack(nullptr)
{
    setTrack(track);
}

VObjectMetadataGps::VObjectMetadataGps(const VObjectMetadataGps& other)
    : VObjectMetadata(other), mTrack(nullptr)
{
    if (other.mTrack)
        setTrack(other.mTrack->clone(nullptr));
}

VObjectMetadataGps& VObjectMetadataGps::operator=(const VObjectMetadataGps& other)
{
    if (this == &other)
        return *this;
    VObjectMetadata::operator=(other);
    setTrack(other.mTrack ? other.mTrack->clone(nullptr) : nullptr);
    return *this;
}

VObjectMetadataGps::~VObjectMetadataGps() = default;

VObjectMetadata* VObjectMetadataGps::clone(const VObject* object, QObject* parent) const
{
    auto* item = new VObjectMetadataGps(object, parent);
    item->copyBaseFields(*this);
    if (mTrack)
        item->setTrack(mTrack->clone(nullptr));
    return item;
}

void VObjectMetadataGps::setTrack(VGpsTrack* track)
{
    if (track == mTrack)
        return;
    delete mTrack;
    mTrack = track;
    if (mTrack) {
        mTrack->setParent(this);
        mTrack->setLetGoWhenIdle(true);
    }
}

VGpsTrack* VObjectMetadataGps::track(bool create)
{
    if (!mTrack && create) {
        mTrack = new VGpsTrack(this);
        // A listed movie's track read from its file holds its fixes only
        // while they are looked at.
        mTrack->setLetGoWhenIdle(true);
    }
    return mTrack;
}

void VObjectMetadataGps::unloadResources()
{
    if (mTrack) {
        mTrack->deleteLater();
        mTrack = nullptr;
    }
}

void VObjectMetadataGps::clear()
{
    delete mTrack;
    mTrack = nullptr;
}

int VObjectMetadataGps::dirPathLocation() const
{
    return isOnCamera() ? 0 : 1;
}

QString VObjectMetadataGps::subDirName() const
{
    return isOnCamera() ? QString() : QStringLiteral("GPS");
}

QString VObjectMetadataGps::fileExtension(MetadataPathType_t) const
{
    return VGeoUtils::fileExtensionForGpsFormat(QStringLiteral("nmea"));
}

bool VObjectMetadataGps::deleteIfInvalid() const
{
    return false;
}

bool VObjectMetadataGps::resourceIsEmbeddedInSideCarFile() const
{
    return true;
}

bool VObjectMetadataGps::exists(MetadataLocation_t location, MetadataPathType_t pathType) const
{
    return VObjectMetadata::exists(location, pathType) && QFileInfo(path(pathType)).size() > 0;
}

bool VObjectMetadataGps::save(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                              const Args*)
{
    if (location != kMetadataLocation_SideCar)
        return false;
    // No track in memory (a movie without one, or one not read yet) has
    // nothing to write: whatever file there is stays as it is.
    if (!mTrack)
        return true;
    QString built;
    if (dirPath.isEmpty())
        built = buildPath(pathType, QString(), true);
    if (built.isEmpty())
        buildPath(kMetadataPathType_Resource, dirPath, true);
    const QString file = path(pathType);
    if (file.isEmpty())
        return false;
    // Nor has an empty track (a movie whose own file holds none): no file is
    // written for it, and a file that holds a track not read (or not yet)
    // is not replaced by nothing. A missing file reads as no track.
    if (mTrack->isEmpty())
        return true;
    // The track folder is made here, by a save that writes into it.
    const QString folder = QFileInfo(file).absolutePath();
    if (!makeFolder(folder)) {
        QLOG_ERROR() << QStringLiteral("VObjectMetadataGps::save(): error creating directory \"%1\"").arg(folder);
    }
    const bool result = mTrack->save(file, QString(), QStringLiteral("nmea-raw"), true, false, false, 1.0, false,
                                     true, true, true, true, QStringLiteral("png"));
    // A track that the file gives back as it is (a track read from a movie,
    // an import's) is held from now on as a track read from the file.
    if (result)
        mTrack->keepCompactAsWritten(file);
    if (QsLogging::Logger::instance().loggingLevel() == QsLogging::TraceLevel)
        mTrack->saveDebugReport(reportPathFor(file), object() ? object()->fileName() : QString());
    return result;
}

QString VObjectMetadataGps::buildPath(MetadataPathType_t pathType, const QString& dirPath, bool)
{
    // The path only: a load, or the making of the item, never makes the
    // track folder (a movie without a track gets none); the save does.
    return VObjectMetadata::buildPath(pathType, dirPath, false);
}

QString VObjectMetadataGps::reportPathFor(const QString& trackFile)
{
    if (trackFile.isEmpty())
        return QString();
    const QFileInfo info(trackFile);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral("-gps-track-report.html");
}

QStringList VObjectMetadataGps::filesBesideResource() const
{
    const QString report = reportPathFor(path(kMetadataPathType_Resource));
    return report.isEmpty() ? QStringList() : QStringList{report};
}

QString VObjectMetadataGps::fileWrittenBySave(MetadataPathType_t pathType, const QString& dirPath)
{
    // As save(): no track, or an empty one, has nothing that must be
    // written.
    if (!mTrack || mTrack->isEmpty())
        return QString();
    return VObjectMetadata::fileWrittenBySave(pathType, dirPath);
}

bool VObjectMetadataGps::load(MetadataLocation_t location, MetadataPathType_t pathType, const QString& dirPath,
                              const Args*, VObject*, bool)
{
    track(true);
    if (location != kMetadataLocation_SideCar)
        return false;
    const QString file = buildPath(pathType, dirPath, true);
    bool result = false;
    // A file of no bytes is no track, as a missing one.
    if (!file.isEmpty() && QFileInfo(file).size() > 0) {
        result = mTrack->loadCompact(file);
        if (result)
            mTrack->calculateStats(false);
    }
    if (result) {
        emit loaded(object(), location, pathType);
        setLoaded(location, kMetadataLoadedStatus_Loaded);
    } else {
        setLoaded(location, kMetadataLoadedStatus_Failed);
    }
    return result;
}

bool VObjectMetadataGps::takeLoaded(const VAssetFile& file)
{
    // A track set meanwhile is newer than the file that was read.
    if (!file.read || !file.track || (mTrack && !mTrack->isEmpty()))
        return false;
    *track(true) = *file.track;
    emit loaded(object(), kMetadataLocation_SideCar, kMetadataPathType_Resource);
    setLoaded(kMetadataLocation_SideCar, kMetadataLoadedStatus_Loaded);
    return true;
}
