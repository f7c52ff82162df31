/*
 * Implements the library event, an object that groups movies, records them in its XMP side-car and
 * shows a square picture taken from one member. The member list changes through addMovie,
 * removeMovies and takeMoviesBack, and each of these saves the side-car. The last two restore the
 * in-memory list when the save fails, so memory matches disk. copyFrameFromMovie makes the picture
 * file by copying a member's picture file or writing a member's held whole picture, and
 * mFrameMovieUid records the member it came from. updateDeletedStateByMovies ties the event's
 * deleted state to whether any member is still live.
 */
#include "VEvent.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <QsLog.h>

#include "VEventList.h"
#include "VFileUtils.h"
#include "VImageFileWriter.h"
#include "VKeptPicture.h"
#include "VMovie.h"
#include "VObjectAssets.h"
#include "VMovieList.h"
#include "VObjectMetadata.h"
#include "VObjectMetadataImage.h"
#include "VObjectMetadataXmp.h"

namespace
{
// The side of the event's square picture.
const int kSquareSide = 126;

// The whole picture a member shows (as VMovie::frame() const: its
// thumbnail, else its camera's), encoded for a write; empty when it holds
// none, or only its reduced form.
QByteArray wholePictureOf(const VObject* member, const QString& format)
{
    // The movie's own picture is tried before the camera's, and a type holding an empty image
    // falls through to the next.
    for (MetadataType_t type : {kMetadataType_MovieFrame, kMetadataType_CameraMovieFrame}) {
        const auto* item = qobject_cast<const VObjectMetadataImage*>(member->metadata(type));
        if (item && !item->image().isNull())
            return item->encodedWhole(format);
    }
    return QByteArray();
}
} // namespace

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
        // Null members stay null. Members found by uid in the movie list replace the copied
        // pointer, and the others are kept as they are.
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
    // The copy starts with no parent, and one is set only when given.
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
    // The data folder is two levels above the file's folder, so /lib/a/b/event.xmp gives /lib.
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
    // An existing XMP item is reused but pointed at this file, so a second load reads the given
    // path.
    xmp->setPath(file.absoluteFilePath(), kMetadataPathType_Resource);
    // A missing side-car fails without any load.
    if (!xmp->exists(kMetadataLocation_SideCar, kMetadataPathType_Resource))
        return false;
    return xmp->load(kMetadataLocation_SideCar, kMetadataPathType_Resource, QString(), nullptr, this, true);
}

bool VEvent::dataCleanup(bool)
{
    // An event with any live member is kept. Otherwise its list marks it deleted and is told
    // whether the event holds no members at all.
    if (moviesCount(false) > 0)
        return true;
    if (VEventList* events = eventList())
        events->markObjectDeleted(this, mMovies.isEmpty(), true);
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
    // The movie gives the event its storage place when the event has none, and this happens before
    // the duplicate check.
    if (storagePath().isEmpty())
        setStoragePath(movie->storagePath());
    if (containsMovie(movie->uid())) {
        QLOG_WARN() << QStringLiteral("VEvent::addMovie(): movie \"%1\" is already in the target event.")
                           .arg(movie->name());
        // A duplicate is logged but counts as success, and nothing is saved.
        return true;
    }
    // The start time is set once, when the first member arrives, unless it is already known.
    if (mMovies.isEmpty() && !mMoviesStartOn.isValid())
        mMoviesStartOn = QDateTime::currentDateTime();
    mMovies.append(movie);
    // A picture is made only when none exists yet.
    if (!haveFrame())
        copyFrameFromMovie(false);
    return save ? this->save() : true;
}

bool VEvent::removeMovie(const QString& uid)
{
    // Whether the uid was the picture's source is taken before removal, while containsMovie can
    // still see it.
    const bool wasFrame = containsMovie(uid) && uid == mFrameMovieUid;
    if (!removeMovies(QStringList{uid}))
        return false;
    if (wasFrame)
        renewFrame();
    return true;
}

bool VEvent::removeMovies(const QStringList& uids)
{
    const QList<VObject*> members = mMovies;
    mMovies.erase(std::remove_if(mMovies.begin(), mMovies.end(),
                                 [&uids](const VObject* member) { return member && uids.contains(member->uid()); }),
                  mMovies.end());
    // When nothing was removed there is nothing to save, and the call succeeds.
    if (mMovies.size() == members.size())
        return true;
    // The event holds the movies until its side-car no longer lists them:
    // one that cannot be written keeps them, in memory as on disk.
    if (!save()) {
        mMovies = members;
        return false;
    }
    return true;
}

bool VEvent::takeMoviesBack(const QList<VObject*>& members, const QString& frameMovieUid)
{
    // The current members and picture source are kept so they can be restored if the save fails.
    const QList<VObject*> without = mMovies;
    const QString frameWithout = mFrameMovieUid;
    mMovies = members;
    mFrameMovieUid = frameMovieUid;
    if (save())
        return true;
    // Its side-car still lists the members without them.
    mMovies = without;
    mFrameMovieUid = frameWithout;
    // Put back after it took movies in (a merge): its save's error alone.
    const int left = members.size() - without.size();
    if (left <= 0)
        return false;
    // The movies are named (a few of them), as the box of a change of many
    // movies would not tell which.
    QStringList names;
    for (VObject* member : members) {
        // Only members not held now are named, by movie name, or else by file name.
        if (!member || without.contains(member))
            continue;
        const auto* movie = qobject_cast<const VMovie*>(member);
        const QString name = movie && !movie->name().isEmpty() ? movie->name() : member->fileName();
        names << QStringLiteral("\"%1\"").arg(name);
    }
    QString state;
    // A single movie is named alone and up to five are listed by name. More than five, or a name
    // count that differs from left, gives only the number.
    if (left == 1 && names.size() == 1) {
        state = tr("The event \"%1\" let %2 go and could not take it back: the movie is in no event now.")
                    .arg(mName, names.first());
    } else if (left <= 5 && names.size() == left) {
        state = tr("The event \"%1\" let %2 go and could not take them back: they are in no event now.")
                    .arg(mName, names.join(QStringLiteral(", ")));
    } else {
        state = tr("The event \"%1\" let %2 movies go and could not take them back: they are in no event now.")
                    .arg(mName, QString::number(left));
    }
    const QString why = latestError();
    // The state message comes first, followed by the save's error when there is one.
    setLatestError(why.isEmpty() ? state : state + QLatin1Char(' ') + why);
    return false;
}

// Forces a new picture from the remaining members, and saves the side-car only when a picture was
// made.
void VEvent::renewFrame()
{
    // The side-car names the movie the picture is taken from.
    if (copyFrameFromMovie(true) && !saveXmp())
        QLOG_WARN() << "VEvent::renewFrame(): the event" << mName << "does not record its new picture's movie.";
}

int VEvent::moviesCount(bool all) const
{
    // With all set, deleted members and null entries are counted too; otherwise only non-null,
    // non-deleted ones are.
    if (all)
        return mMovies.size();
    int live = 0;
    for (const VObject* member : mMovies) {
        if (member && !member->isDeleted())
            ++live;
    }
    return live;
}

VMovie* VEvent::movieByUid(const QString& uid)
{
    for (VObject* member : mMovies) {
        if (member && member->uid() == uid)
            return qobject_cast<VMovie*>(member);
    }
    return nullptr;
}

const VMovie* VEvent::movieByUid(const QString& uid) const
{
    // The const form reuses the non-const lookup, which does not change the event.
    return const_cast<VEvent*>(this)->movieByUid(uid);
}

VEventList* VEvent::eventList() const
{
    // The event's list is its Qt parent, so a parentless event has no list and no movie list.
    return qobject_cast<VEventList*>(parent());
}

VMovieList* VEvent::movieList() const
{
    VEventList* events = eventList();
    return events ? events->movieList() : nullptr;
}

bool VEvent::haveFrame() const
{
    const VObjectMetadata* item = metadata(kMetadataType_MovieFrame);
    if (!item)
        return false;
    const QString file = item->path(kMetadataPathType_Resource);
    // The picture counts only when its path is set and the file exists on disk.
    return !file.isEmpty() && QFileInfo::exists(file);
}

QString VEvent::framePath() const
{
    const VObjectMetadata* item = metadata(kMetadataType_MovieFrame);
    return item ? item->path(kMetadataPathType_Resource) : QString();
}

bool VEvent::copyFrameFromMovie(bool force)
{
    // A missing uid is created before the picture item is looked up and its path is built.
    if (uid().isEmpty())
        setUid(QUuid::createUuid().toString(QUuid::WithoutBraces));
    VObjectMetadata* item = metadata(kMetadataType_MovieFrame, true, false);
    // An item that is supplied but not attached yet is attached here.
    if (item && !metadata(kMetadataType_MovieFrame))
        addMetadata(item, false);
    const QString target = item ? item->path(kMetadataPathType_Resource) : QString();
    if (target.isEmpty()) {
        QLOG_ERROR() << QStringLiteral("Empty thumbnail path for event: %1").arg(mName);
        return false;
    }
    // The new picture replaces the old one in one step: a failed write keeps
    // the picture that was there.
    if (QFileInfo::exists(target) && !force)
        return true;
    // Nothing is made where the event's library folder was.
    if (!filesReachable()) {
        QLOG_WARN() << QStringLiteral("VEvent::copyFrameFromMovie(): the files of event \"%1\" cannot be reached.")
                           .arg(mName);
        return false;
    }
    item->buildPath(kMetadataPathType_Resource, QString(), true);

    // The first pass copies a member's picture file as it is, and the first copy that succeeds
    // sets the source uid.
    for (VObject* member : mMovies) {
        if (!member || member->isDeleted())
            continue;
        const VObjectMetadata* frame = member->metadata(kMetadataType_MovieFrame);
        const QString source = frame ? frame->path(kMetadataPathType_Resource) : QString();
        if (source.isEmpty() || !QFileInfo::exists(source))
            continue;
        if (VFileUtils::copyFile(source, target)) {
            mFrameMovieUid = member->uid();
            return true;
        }
    }
    // A member whose picture file is not written yet: the whole picture it
    // holds, never the reduced one it shows.
    const QString format = VFileUtils::imageFormatFromPath(target);
    // The second pass is only for movies and writes the encoded whole picture, in the format the
    // target's file name gives.
    for (VObject* member : mMovies) {
        if (!member || member->isDeleted() || !qobject_cast<const VMovie*>(member))
            continue;
        const QByteArray picture = wholePictureOf(member, format);
        if (picture.isEmpty())
            continue;
        if (VImageFileWriter::writeEncoded(picture, target)) {
            mFrameMovieUid = member->uid();
            return true;
        }
    }
    // Only a forced renewal logs the failure; an ordinary call fails quietly.
    if (force) {
        QLOG_INFO() << QStringLiteral("VEvent::copyFrameFromMovie(): Failed to create a thumbnail for event \"%1\"")
                           .arg(mName);
    }
    return false;
}

QImage VEvent::frame(bool make)
{
    return frame(QSize(207, 117), make);
}

QImage VEvent::frame(int width, int height, bool make)
{
    return frame(QSize(width, height), make);
}

// The requested size is not used: every form returns a picture of at most 126 by 126.
QImage VEvent::frame(const QSize&, bool make)
{
    // Decoded no larger than the square needs: its middle, cut to the
    // square, covers it whatever the picture's shape (a wide movie's picture
    // fitted to the kept bound would be lower than the square).
    const QSize square(kSquareSide, kSquareSide);
    QImage picture = VKeptPicture::readCovering(framePath(), QByteArray(), square);
    if (picture.isNull()) {
        // Without make, a missing picture gives a null image. With make, one attempt is made to
        // create the file and read it again.
        if (!make)
            return picture;
        copyFrameFromMovie(false);
        picture = VKeptPicture::readCovering(framePath(), QByteArray(), square);
        if (picture.isNull()) {
            QLOG_ERROR() << "VEvent::frame(): no image found, or unable to load it.";
            return picture;
        }
    }
    const int w = picture.width();
    const int h = picture.height();
    const int half = qMin(w, h) / 2;
    // Cuts a centred square: a 300 by 200 picture gives half 100 and the 200 by 200 region from
    // (50, 0), which is then scaled to 126 by 126.
    const QImage middle = picture.copy((w + 1) / 2 - half, (h + 1) / 2 - half, 2 * half, 2 * half);
    return middle.scaled(square, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void VEvent::prepareAssets(VObjectAssets& assets)
{
    VObject::prepareAssets(assets);
    // The frame asset is marked as an event's and points at the event's picture file.
    assets.frame.kind = VFrameAssets::kEvent;
    assets.frame.libraryPath = framePath();
}

// Acts only on an event frame that has no source and whose path is this event's picture; any other
// frame is ignored.
void VEvent::applyAssetFrame(const VFrameAssets& frame)
{
    // Without a readable picture, one is made from the event's movies.
    if (frame.kind == VFrameAssets::kEvent && frame.source == VFrameAssets::kSourceNone
        && frame.libraryPath == framePath())
        copyFrameFromMovie(false);
}

int VEvent::instantiateMetadata(bool full)
{
    int count = VObject::instantiateMetadata(full);
    // The picture item is counted when the second lookup creates it; one that is already present
    // adds nothing.
    if (!metadata(kMetadataType_MovieFrame) && metadata(kMetadataType_MovieFrame, true, true))
        ++count;
    return count;
}

bool VEvent::updateDeletedStateByMovies(bool removeEmpty)
{
    VMovieList* movies = movieList();
    VEventList* events = eventList();
    bool haveLive = false;
    QStringList gone;
    // The loop runs over a copy and only collects uids, because removeMovie changes mMovies.
    const QList<VObject*> members = mMovies;
    for (VObject* member : members) {
        if (!member)
            continue;
        if (!member->isDeleted()) {
            haveLive = true;
        } else if (movies && movies->indexOf(member) >= 0) {
            if (member->uid() == mFrameMovieUid)
                copyFrameFromMovie(true);
        } else {
            // Deleted members that the movie list no longer holds are dropped from the event.
            gone << member->uid();
        }
    }
    for (const QString& uid : gone)
        removeMovie(uid);
    if (!mMovies.isEmpty()) {
        // When members are left, a deleted event with a live member is undeleted, through its list
        // if it has one. A live event with no live member is marked deleted, but only through a
        // list.
        if (isDeleted() && haveLive) {
            if (events)
                events->unDelete(this, true);
            else
                unDelete(true);
        } else if (!isDeleted() && !haveLive) {
            if (events)
                events->markObjectDeleted(this, false, true);
        }
    } else if (removeEmpty && events) {
        events->markObjectDeleted(this, true, true);
    }
    // Returns true whatever the saves or picture copies did.
    return true;
}
