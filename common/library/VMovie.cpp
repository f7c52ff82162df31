#include "VMovie.h"

#include <QDir>
#include <QFileInfo>

#include "VFileUtils.h"
#include "VObjectMetadata.h"
#include "VGpsTrack.h"
#include "VObjectMetadataGps.h"

namespace
{
const qint64 kSignatureBytes = 10000000;
const char* const kDataFolderName = "Mirrowscape-Data";
} // namespace

const double VMovie::kUnsetCoordinate = -9999.0;

VMovie::VMovie(QObject* parent)
    : VObject(parent),
      mLatitude(kUnsetCoordinate),
      mLongitude(kUnsetCoordinate),
      mStartTimeOffset(0.0f),
      mStopTimeOffset(0.0f),
      mFrameMediaTime(-1),
      mHaveCustomThumbnail(false),
      mHaveGpsTrack(BoolUnset),
      mIsGpsTrackShared(true),
      mLengthInMilliSeconds(0),
      mYoutubePrivateMovie(false)
{
}

VMovie::VMovie(const VMovie& other) : VObject(other)
{
    copyMovieFields(other);
}

VMovie& VMovie::operator=(const VMovie& other)
{
    if (this == &other)
        return *this;
    VObject::operator=(other);
    copyMovieFields(other);
    return *this;
}

VMovie::~VMovie() = default;

void VMovie::copyMovieFields(const VMovie& other)
{
    mName = other.mName;
    mDescription = other.mDescription;
    mDescriptionWithHashTags = other.mDescriptionWithHashTags;
    mLocation = other.mLocation;
    mTags = other.mTags;
    mLatitude = other.mLatitude;
    mLongitude = other.mLongitude;
    mStartTimeOffset = other.mStartTimeOffset;
    mStopTimeOffset = other.mStopTimeOffset;
    mFrameMediaTime = other.mFrameMediaTime;
    mHaveCustomThumbnail = other.mHaveCustomThumbnail;
    mHaveGpsTrack = other.mHaveGpsTrack;
    mIsGpsTrackShared = other.mIsGpsTrackShared;
    mLengthInMilliSeconds = other.mLengthInMilliSeconds;
    mMovieAssetId = other.mMovieAssetId;
    mYoutubePrivateMovie = other.mYoutubePrivateMovie;
    mYoutubeCategory = other.mYoutubeCategory;
}

VObject* VMovie::clone(QObject* parent) const
{
    auto* copy = new VMovie(*this);
    if (parent)
        copy->setParent(parent);
    return copy;
}

bool VMovie::isValidCoordinate(double value, double limit, bool allowZero)
{
    const double epsilon = 0.00001;
    if (qAbs(value - kUnsetCoordinate) < epsilon)
        return false;
    if (!allowZero && qAbs(value) < epsilon)
        return false;
    return value >= -limit && value <= limit;
}

void VMovie::setName(const QString& name)
{
    if (name == mName)
        return;
    mName = name;
    fireUpdateSignal(kObjectListUpdate_Name);
}

void VMovie::setLocation(const QString& location)
{
    if (location == mLocation)
        return;
    mLocation = location;
    fireUpdateSignal(kObjectListUpdate_LocationName);
}

void VMovie::setLatitude(double latitude)
{
    const double value = isValidCoordinate(latitude, 90.0, true) ? latitude : kUnsetCoordinate;
    if (value == mLatitude)
        return;
    mLatitude = value;
    fireUpdateSignal(kObjectListUpdate_Position);
}

void VMovie::setLongitude(double longitude)
{
    const double value = isValidCoordinate(longitude, 180.0, true) ? longitude : kUnsetCoordinate;
    if (value == mLongitude)
        return;
    mLongitude = value;
    fireUpdateSignal(kObjectListUpdate_Position);
}

bool VMovie::haveValidGeoLocation() const
{
    return isValidCoordinate(mLatitude, 90.0, false) && isValidCoordinate(mLongitude, 180.0, false);
}

void VMovie::setFrameMediaTime(qint64 ms, bool)
{
    mFrameMediaTime = ms;
}

void VMovie::setLength(qint64 ms, bool save)
{
    if (ms == mLengthInMilliSeconds)
        return;
    mLengthInMilliSeconds = ms;
    if (save)
        this->save();
}

QList<MetadataType_t> VMovie::metadataTypes(bool withXmp) const
{
    QList<MetadataType_t> types;
    if (withXmp)
        types << kMetadataType_Xmp;
    types << kMetadataType_MovieFrame << kMetadataType_CameraMovieFrame << kMetadataType_Gps;
    return types;
}

bool VMovie::load(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    setPath(path, false);

    QDir folder = file.absoluteDir();
    const QString dataFolder = folder.absoluteFilePath(QLatin1String(kDataFolderName));
    if (!QFileInfo::exists(dataFolder))
        folder.mkpath(QLatin1String(kDataFolderName));
    setMetadataDir(dataFolder);

    VObjectMetadata* xmp = metadata(kMetadataType_Xmp, true, true);
    const bool sideCarExisted = xmp && xmp->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource);
    bool sideCarLoaded = false;
    if (sideCarExisted) {
        const bool current = xmp->validateSource(kMetadataLocation_SideCar, kMetadataPathType_SideCar);
        sideCarLoaded = xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr,
                                  this, current);
        setPath(path, false);
    }
    if (md5().isEmpty())
        md5(true, kSignatureBytes);

    if (sideCarLoaded) {
        instantiateMetadata(false);
    } else {
        setOriginalPath(path);
        setName(file.completeBaseName());
        setCreatedOn(VFileUtils::fileCreationTime(path));
        setUpdatedOn(file.lastModified());
        setImportedOn(QDateTime::currentDateTime());
    }
    if (xmp && !sideCarExisted)
        xmp->save(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr);
    return true;
}

bool VMovie::dataCleanup(bool reload)
{
    if (reload && !load(path()))
        return false;
    return true;
}

const VGpsTrack* VMovie::gpsTrack() const
{
    const auto* item = qobject_cast<const VObjectMetadataGps*>(metadata(kMetadataType_Gps));
    return item ? item->track() : nullptr;
}

VGpsTrack* VMovie::gpsTrack(bool create)
{
    auto* item = qobject_cast<VObjectMetadataGps*>(metadata(kMetadataType_Gps, create, true));
    return item ? item->track(create) : nullptr;
}
