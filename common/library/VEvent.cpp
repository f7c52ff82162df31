#include "VEvent.h"

#include <QDir>
#include <QFileInfo>

#include <QsLog.h>

#include "VMovie.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataXmp.h"

VEvent::VEvent(QObject* parent)
    : VObject(parent), mLatitude(0.0f), mLongitude(0.0f), mAltitude(0.0f), mOriginType(kEventOrigin_None)
{
}

VEvent::VEvent(const VEvent& other)
    : VObject(other),
      mName(other.mName),
      mDescription(other.mDescription),
      mLocation(other.mLocation),
      mTags(other.mTags),
      mLatitude(other.mLatitude),
      mLongitude(other.mLongitude),
      mAltitude(other.mAltitude),
      mMoviesStartOn(other.mMoviesStartOn),
      mOriginType(other.mOriginType),
      mFrameMovieUid(other.mFrameMovieUid)
{
    // Members are taken from the library's movie list where it knows them.
    for (VObject* member : other.mMovies) {
        VMovie* listed = member ? VObjectMetadataXmp::lookupMovie(member->uid()) : nullptr;
        mMovies.append(listed ? listed : member);
    }
}

VEvent::~VEvent() = default;

QString VEvent::originTypeName(EventOriginType_t origin)
{
    switch (origin) {
    case kEventOrigin_Import:
        return QStringLiteral("import");
    case kEventOrigin_User:
        return QStringLiteral("user");
    default:
        return QString();
    }
}

EventOriginType_t VEvent::parseOriginType(const QString& text)
{
    if (text == QLatin1String("import"))
        return kEventOrigin_Import;
    if (text == QLatin1String("user"))
        return kEventOrigin_User;
    return kEventOrigin_None;
}

VObject* VEvent::clone(QObject* parent) const
{
    auto* copy = new VEvent(*this);
    if (parent)
        copy->setParent(parent);
    return copy;
}

QList<MetadataType_t> VEvent::metadataTypes(bool withXmp) const
{
    QList<MetadataType_t> types;
    if (withXmp)
        types << kMetadataType_Xmp;
    types << kMetadataType_MovieFrame;
    return types;
}

bool VEvent::load(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return false;
    setPath(path, false);
    QDir dataFolder = file.absoluteDir();
    dataFolder.cdUp();
    dataFolder.cdUp();
    setMetadataDir(dataFolder.absolutePath());

    // The side-car is made at its known place: the event has no uid to
    // name it after yet.
    VObjectMetadata* xmp = metadata(kMetadataType_Xmp);
    if (!xmp) {
        xmp = new VObjectMetadataXmp(this, QString(), file.absoluteFilePath(), this);
        addMetadata(xmp, false);
    }
    xmp->setPath(file.absoluteFilePath(), kMetadataPathType_Resource);
    if (!xmp->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource))
        return false;
    return xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, this, true);
}

bool VEvent::dataCleanup(bool)
{
    return true;
}

bool VEvent::containsMovie(const QString& uid) const
{
    for (const VObject* member : mMovies) {
        if (member && member->uid() == uid)
            return true;
    }
    return false;
}

bool VEvent::addMovie(VMovie* movie, bool save)
{
    if (!movie)
        return true;
    if (storagePath().isEmpty())
        setStoragePath(movie->storagePath());
    if (containsMovie(movie->uid())) {
        QLOG_WARN() << QStringLiteral("VEvent::addMovie(): movie \"%1\" is already in the target event.")
                           .arg(movie->name());
        return true;
    }
    if (mMovies.isEmpty() && !mMoviesStartOn.isValid())
        mMoviesStartOn = QDateTime::currentDateTime();
    mMovies.append(movie);
    return save ? this->save() : true;
}
