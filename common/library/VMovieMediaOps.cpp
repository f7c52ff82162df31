// VMovie: the operations that reach into the movie file's media: its length,
// its GPS track (in the file and in the GPS side-car) and the position taken
// from the track.

#include "VMovie.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopedPointer>

#include <QsLog.h>

#include "MediaModule.h"
#include "MovieInterface.h"
#include "MovieMedia.h"
#include "VFileUtils.h"
#include "VGeoUtils.h"
#include "VGpsTrack.h"
#include "VideoPlayer.h"
#include "VLibraryFileUtils.h"
#include "VObjectMetadataGps.h"
#include "VObjectMetadataXmp.h"
#include "VObjectStore.h"
#include "VSideCarRoom.h"

namespace
{
// A GPS track written into a movie may differ this much in length from the
// movie before it is reported.
const qint64 kLengthMismatchMs = 2001;
// Set by the tests: the write-back of the movie file's own track fails.
bool gTrackWriteBackFailsForTesting = false;
// Set by the tests: the files of a deleted track stay.
bool gTrackFilesStayForTesting = false;
// The side-cars that hold a track: the track side-car, and the side-car XML
// that names it and keeps the position taken from it.
const QList<MetadataType_t> kTrackSideCarTypes{kMetadataType_Gps, kMetadataType_Xmp};

// Set by the tests: called once the movie file took a change of its track.
std::function<void()> gAfterMovieFileWriteForTesting;

// The movie file's own GPS tracks as it stores them, every one, whole (none:
// an empty set). False when the file holds one that cannot be kept aside.
bool readStoredTracks(const QString& path, StoredGpsTracks* stored)
{
    QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media || !media->open(path, false))
        return false;
    const bool read = media->readStoredGpsTracks(stored);
    media->close();
    if (!read)
        QLOG_ERROR() << "VMovie: the GPS tracks of" << path << "cannot be kept aside to be put back.";
    return read;
}

// Writes the stored tracks back into the movie file in place of the GPS
// tracks it holds now, each whole at its place; an empty set leaves it
// without a GPS track.
bool putStoredTracksBack(const QString& path, const StoredGpsTracks& stored)
{
    if (gTrackWriteBackFailsForTesting)
        return false;
    QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media || !media->open(path, true))
        return false;
    const bool staged = media->putStoredGpsTracks(stored);
    // Unclosed, the media object writes nothing.
    return staged && media->close();
}

// What the side-car XML may gain with a new track: its statistics and the
// reference to the track side-car.
const qint64 kXmpTrackBytes = 2048;

// The room the side-cars of a new track take while they are written after
// the movie file: the track side-car (the track as the movie file gives it
// back may be written in other sentences than the track handed in: half as
// much again) and the side-car XML.
qint64 sideCarRoomForTrack(const VGpsTrack& track, const QString& xmp)
{
    qint64 trackBytes = 0;
    for (int i = 0; i < track.count(); ++i)
        trackBytes += track.at(i).toString(QStringLiteral("nmea-raw"), false, true, false).toUtf8().size();
    const qint64 xmpBytes = (xmp.isEmpty() ? 0 : QFileInfo(xmp).size()) + kXmpTrackBytes;
    return VSideCarRoom::roomForFile(trackBytes + trackBytes / 2) + VSideCarRoom::roomForFile(xmpBytes);
}

void movieFileWritten()
{
    if (gAfterMovieFileWriteForTesting)
        gAfterMovieFileWriteForTesting();
}

bool engineBound()
{
    return QuickTime::gQTPState == QuickTime::QTP_IsReady && QuickTime::QTP_GetMediaDuration;
}
} // namespace

float VMovie::length() const
{
    if (mLengthInMilliSeconds > 0)
        return static_cast<float>(mLengthInMilliSeconds) / 1000.0f;
    if (mQtId > 0 && engineBound())
        return QuickTime::QTP_GetMediaDuration(mQtId);
    return -1.0f;
}

qint64 VMovie::lengthInMilliSeconds(bool)
{
    if (mLengthInMilliSeconds > 0)
        return mLengthInMilliSeconds;
    if (mQtId > 0 && engineBound()) {
        const float seconds = QuickTime::QTP_GetMediaDuration(mQtId);
        if (seconds > 0.0f)
            return static_cast<qint64>(seconds * 1000.0f);
    }
    QLOG_ERROR() << "VMovie::lengthInMilliSeconds(): movie wasn't yet loaded.";
    QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path()));
    if (!media || !media->open(path(), false)) {
        QLOG_ERROR() << "VMovie::lengthInMilliSeconds(): MovieMedia::open() returned false.";
        return mLengthInMilliSeconds;
    }
    const qint64 result = media->length();
    if (!media->close()) {
        QLOG_ERROR() << "VMovie::lengthInMilliSeconds(): MovieMedia::close() returned false.";
    }
    return result;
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

bool VMovie::haveValidGpsData(GpsValidType_t purpose) const
{
    const VGpsTrack* track = gpsTrack();
    return track && track->validDataCount(purpose) > 0;
}

bool VMovie::setGpsTrack(const VGpsTrack& track, bool fitToMovie)
{
    // A track the fitting refuses (fewer than two fixes left for the movie)
    // is not installed unaligned: the movie keeps the track it had.
    std::unique_ptr<VGpsTrack> copy(track.clone());
    if (fitToMovie && !copy->fitToMovie(mLengthInMilliSeconds, track.mediaTimeOffset())) {
        setLatestError(tr("The GPS track leaves fewer than two data points for the movie."));
        return false;
    }
    // Nor is it replaced by a track without two real positions of its own
    // (fixes at 0,0 or without a fix, and the copies the fitting added, are
    // none).
    if (copy->ownPositionCount(track) < 2) {
        QLOG_ERROR() << "VMovie::setGpsTrack(): the track holds fewer than two positions of its own for"
                     << path() << "; the movie keeps its track.";
        setLatestError(tr("The GPS track holds fewer than two positions for the movie."));
        return false;
    }
    auto* item = qobject_cast<VObjectMetadataGps*>(metadata(kMetadataType_Gps, true, true));
    if (!item)
        return false;
    // The first change since the last kept one remembers what it replaces.
    if (!mTrackBeforeChange.pending) {
        mTrackBeforeChange.pending = true;
        mTrackBeforeChange.track.reset(item->track() ? item->track()->clone(nullptr) : nullptr);
        mTrackBeforeChange.location = mLocation;
        mTrackBeforeChange.latitude = mLatitude;
        mTrackBeforeChange.longitude = mLongitude;
        mTrackBeforeChange.haveGpsTrack = mHaveGpsTrack;
    }
    item->clear();
    // The valid-fix counts of the copy are brought up to date before the
    // position is taken from it.
    copy->setValidDataCounts();
    item->setTrack(copy.release());
    mLocation.clear();
    mLatitude = kUnsetCoordinate;
    mLongitude = kUnsetCoordinate;
    setGeoLocation(true, false);
    mHaveGpsTrack = item->track()->validDataCount(ValidField) > 0 ? BoolTrue : BoolFalse;
    return true;
}

void VMovie::putBackTrackBeforeChange()
{
    if (!mTrackBeforeChange.pending)
        return;
    TrackBeforeChange before = mTrackBeforeChange;
    mTrackBeforeChange = TrackBeforeChange();
    if (auto* item = qobject_cast<VObjectMetadataGps*>(metadata(kMetadataType_Gps)))
        item->setTrack(before.track ? before.track->clone(nullptr) : nullptr);
    mHaveGpsTrack = before.haveGpsTrack;
    setLatitude(before.latitude);
    setLongitude(before.longitude);
    setLocation(before.location);
    fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
}

void VMovie::setGeoLocation(bool force, bool save)
{
    if (!force && haveValidGeoLocation())
        return;
    const VGpsTrack* track = gpsTrack();
    if (!track || track->validDataCount(GeoPosition) <= 0)
        return;
    // The search starts after the given index: -1 starts at the first fix.
    int index = -1;
    const VGpsData fix = track->nextValidDataPoint(&index, GeoPosition);
    if (!fix.valid(GeoPosition))
        return;
    bool changed = false;
    if (fix.latitude() != mLatitude) {
        setLatitude(fix.latitude());
        changed = true;
    }
    if (fix.longitude() != mLongitude) {
        setLongitude(fix.longitude());
        changed = true;
    }
    // The position lives in the side-car XML alone.
    if (save && changed)
        saveXmp();
}

bool VMovie::loadEmbeddedGpsTrack()
{
    VGpsTrack* track = gpsTrack(true);
    if (!track)
        return false;
    // A load reads and writes nothing: what it learns (whether the movie
    // has a track, the position from it) is kept by the next save, a change
    // that judges its files first.
    bool opened = false;
    bool contained = false;
    {
        QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path()));
        if (media && media->open(path(), false)) {
            opened = true;
            mUnreadGpsTrackReason.clear();
            if (media->containsTextTrack(TextTrackTypeNmea)) {
                contained = true;
                if (!media->loadGpsTrack(track)) {
                    // The movie keeps the track it holds; whoever shows the
                    // movie's track, or would replace it, can tell why none
                    // is shown.
                    mUnreadGpsTrackReason = media->gpsTrackError();
                    if (mUnreadGpsTrackReason.isEmpty())
                        mUnreadGpsTrackReason = tr("The GPS track could not be read.");
                    QLOG_ERROR() << "VMovie::loadMetadata(): loading the GPS track of" << path()
                                 << "failed:" << mUnreadGpsTrackReason;
                }
            } else {
                QLOG_INFO() << "VMovie::loadMetadata(): Movie does not seem to contain a GPS track.";
            }
            if (!media->close()) {
                QLOG_ERROR() << "VMovie::loadMetadata(): MovieMedia::close() returned false.";
            }
        } else {
            QLOG_ERROR() << "VMovie::loadMetadata(): MovieMedia::open() returned false for" << path();
        }
    }

    if (!contained) {
        // A movie file that this user cannot open may well hold a track:
        // only a file that opens and holds none is one without.
        const bool unreadable = !opened && QFileInfo::exists(path()) && !QFile(path()).open(QIODevice::ReadOnly);
        if (!unreadable)
            mHaveGpsTrack = BoolFalse;
        return false;
    }
    track->setValidDataCounts();
    if (track->validDataCount(ValidField) > 0)
        mHaveGpsTrack = BoolTrue;
    if (!VGeoUtils::isValidPosition(mLatitude, mLongitude))
        setGeoLocation(false, false);
    track->calculateStats(true);
    return track->count() > 0;
}

bool VMovie::saveEmbeddedGpsTrack(bool* changed)
{
    if (changed)
        *changed = false;
    const VGpsTrack* current = gpsTrack(false);
    if (!current || current->isEmpty()) {
        QLOG_WARN() << "VMovie::saveMetadata() called, but this movie does not have a track.";
        return false;
    }
    // A track that the movie file cannot hold whole is not written, neither
    // whole nor cut: a load would refuse it.
    QString tooLarge;
    if (!MovieMedia::canHoldGpsTrack(*current, false, &tooLarge)) {
        QLOG_ERROR() << "VMovie::saveMetadata(): the GPS track cannot be held by" << path() << ":" << tooLarge
                     << "; the movie keeps the track it had.";
        setLatestError(tooLarge);
        putBackTrackBeforeChange();
        return false;
    }
    // The movie file is not touched for a track that the side-cars cannot
    // keep: every file the change writes is judged first, each as the user
    // meets it, so the movie file stays as it was, byte for byte. The change
    // writes the track side-car and the side-car XML (the position taken
    // from the track), nothing else: the other side-cars are not judged.
    QList<FileChange> writes;
    if (!metadataDir().isEmpty()) {
        for (MetadataType_t type : kTrackSideCarTypes)
            writes << fileChanges(filesWrittenBySideCarSave(type, QString()), VFileUtils::FileReplaced);
    }
    writes << FileChange{path(), VFileUtils::FileWrittenInPlace};
    if (!canChangeFiles(writes)) {
        QLOG_ERROR() << "VMovie::saveMetadata(): the GPS track of" << path() << "cannot be kept:" << latestError()
                     << "; the movie keeps the track it had.";
        putBackTrackBeforeChange();
        return false;
    }
    VGpsTrack* track = gpsTrack(true);
    // The movie's own tracks as it stores them (every GPS track, each with
    // its header, samples, times and bytes), to put back should the library
    // not keep the new one.
    StoredGpsTracks inFile;
    const bool canPutBack = readStoredTracks(path(), &inFile);
    // The side-cars are written after the movie file, from the track it
    // gives back: their room on the library's disk is kept first, so that
    // the movie file cannot take it and leave the movie file and the
    // side-cars holding different tracks. A disk without that room keeps the
    // change from beginning.
    VSideCarRoom room;
    if (!metadataDir().isEmpty()) {
        const VObjectMetadata* xmp = metadata(kMetadataType_Xmp);
        const QString xmpFile = xmp ? xmp->path(kMetadataPathType_Resource) : QString();
        const qint64 roomBytes = sideCarRoomForTrack(*track, xmpFile);
        QLOG_DEBUG() << "VMovie::saveMetadata(): keeping" << roomBytes << "bytes for the side-cars of" << path();
        // Beside the side-cars, or beside the movie file while their folder
        // is not made yet.
        const QString roomFolder =
            QFileInfo(metadataDir()).isDir() ? metadataDir() : QFileInfo(path()).absolutePath();
        if (!room.keep(roomFolder, roomBytes)) {
            const VObjectMetadata* item = metadata(kMetadataType_Gps);
            noteFileNotWritten(item ? item->path(kMetadataPathType_Resource) : QString());
            QLOG_ERROR() << "VMovie::saveMetadata(): the library's disk has no room for the side-cars of the GPS "
                            "track of"
                         << path() << "; the movie keeps the track it had.";
            putBackTrackBeforeChange();
            return false;
        }
    }
    bool written = false;
    {
        QuickTime::MovieInterface movie;
        movie.setPath(path());
        // The movie media stage the new track at the end of the file and
        // switch to it last, so a failed write leaves the old track.
        written = movie.saveGpsTrack(track, nullptr);
        if (written) {
            movieFileWritten();
            track->clear();
            movie.fillGpsTrack(track, true);
        }
    }
    // The room goes to the side-cars, or back to the disk.
    room.giveBack();
    if (!written) {
        QLOG_ERROR() << "VMovie::saveMetadata(): the GPS track could not be written into" << path();
        setLatestError(tr("The movie file could not be written."));
        putBackTrackBeforeChange();
        return false;
    }
    if (changed)
        *changed = true;
    if (track->isEmpty()) {
        QLOG_ERROR() << "VMovie::saveMetadata(): after reloading the track it has no data points.";
        setLatestError(tr("After reloading the track it has no data points."));
        return false;
    }
    const qint64 difference = qAbs(track->durationInMilliSeconds() - mLengthInMilliSeconds);
    if (difference >= kLengthMismatchMs) {
        QLOG_ERROR() << QStringLiteral("VMovie::saveMetadata(): Length of GPS track does not match movie length. Diff=%1")
                            .arg(difference)
                            .toUtf8()
                            .constData();
        setLatestError(tr("Length of GPS track does not match movie length."));
    }
    // The movie file holds the track written, which reads.
    mUnreadGpsTrackReason.clear();
    // The side-cars keep the track and the position taken from it; when they
    // cannot, the movie file gets its own track back, so that the movie, its
    // side-cars and the view agree on the track the movie had.
    if (saveMetadataOf(kTrackSideCarTypes, kMetadataLocation_SideCar, QString())) {
        mTrackBeforeChange = TrackBeforeChange();
        return true;
    }
    QLOG_ERROR() << "VMovie::saveMetadata(): the library could not keep the GPS track of" << path()
                 << "; the movie file gets the track it had back.";
    // The side-car that was not written is named when the save knows it.
    if (fileThatKeptChange().isEmpty())
        setLatestError(tr("The library folder could not be written."));
    if (canPutBack && putStoredTracksBack(path(), inFile)) {
        if (changed)
            *changed = false;
        putBackTrackBeforeChange();
        return false;
    }
    // The movie file keeps the new track: the side-cars record it instead.
    QLOG_ERROR() << "VMovie::saveMetadata(): the movie's own GPS track could not be put back into" << path();
    mTrackBeforeChange = TrackBeforeChange();
    const VObjectMetadata* item = metadata(kMetadataType_Gps);
    QStringList trackFiles;
    if (item)
        trackFiles << item->path(kMetadataPathType_Resource) << item->filesBesideResource();
    return recordTrackOfMovieFile(trackFiles, false);
}

// The movie file keeps a changed track, its own could not be written back
// (a full disk takes the write-back too): the change is finished everywhere
// instead, the side-cars brought to what the movie file holds. The files of
// the track it had go first (they hold a track the movie file no longer
// has), which frees their space for the side-cars that record the change.
// Only a side-car XML that still cannot be written is told as the library
// holding the track the movie had; a new track whose track side-car cannot
// be written is told as not kept by the library.
bool VMovie::recordTrackOfMovieFile(const QStringList& oldTrackFiles, bool trackDeleted)
{
    const QStringList kept = removeTrackFiles(oldTrackFiles);
    fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
    // The track side-car is a copy of the movie file's track: without it
    // the track is read from the movie file, and the side-car XML alone
    // records the change (it then names no track side-car). Such a change
    // did not write every file it changes: it is not told as done.
    bool trackSideCarWritten = trackDeleted;
    QString trackSideCarError;
    bool recorded = false;
    if (trackDeleted) {
        recorded = saveXmp();
    } else if (saveMetadataOf(kTrackSideCarTypes, kMetadataLocation_SideCar, QString())) {
        recorded = true;
        trackSideCarWritten = true;
    } else {
        trackSideCarError = latestError();
        recorded = saveXmp();
    }
    if (!recorded) {
        QLOG_ERROR() << "VMovie::recordTrackOfMovieFile(): the side-car XML of" << path()
                     << "still records the GPS track the movie had:" << latestError();
        setLatestError(trackDeleted ? tr("The GPS track was deleted from the movie file, but the library still holds "
                                         "it. %1")
                                          .arg(latestError())
                                    : tr("The GPS track was written into the movie file, but the library still holds "
                                         "the track the movie had. %1")
                                          .arg(latestError()));
        return false;
    }
    if (!trackSideCarWritten) {
        QLOG_ERROR() << "VMovie::recordTrackOfMovieFile(): the GPS track side-car of" << path()
                     << "could not be written:" << trackSideCarError;
        setLatestError(tr("The GPS track was written into the movie file, but the library could not keep its copy "
                          "of the track. %1")
                           .arg(trackSideCarError));
        return false;
    }
    if (!kept.isEmpty()) {
        setLatestError(tr("The file \"%1\" cannot be deleted.").arg(QDir::toNativeSeparators(kept.first())));
        return false;
    }
    setLatestError(QString());
    QLOG_INFO() << QStringLiteral("%1 movie \"%2\" everywhere: its own track could not be written back.")
                       .arg(trackDeleted ? QStringLiteral("Deleted the GPS track from")
                                         : QStringLiteral("Saved the GPS track into"),
                            path())
                       .toUtf8()
                       .constData();
    return true;
}

bool VMovie::movieFileHoldsGpsTrack(bool* readable) const
{
    QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path()));
    *readable = media && media->open(path(), false);
    if (!*readable)
        return false;
    const bool holds = media->containsTextTrack(TextTrackTypeNmea);
    media->close();
    return holds;
}

void VMovie::setTrackWriteBackFailsForTesting(bool fail)
{
    gTrackWriteBackFailsForTesting = fail;
}

void VMovie::setAfterMovieFileWriteForTesting(const std::function<void()>& hook)
{
    gAfterMovieFileWriteForTesting = hook;
}

void VMovie::setTrackFilesStayForTesting(bool stay)
{
    gTrackFilesStayForTesting = stay;
}

// Deletes the files of a deleted track; returns those that stay.
QStringList VMovie::removeTrackFiles(const QStringList& files)
{
    QStringList kept;
    for (const QString& file : files) {
        if (gTrackFilesStayForTesting && QFileInfo::exists(file)) {
            kept << file;
            continue;
        }
        if (!file.isEmpty() && !QFile::remove(file) && (QFileInfo::exists(file) || QFileInfo(file).isSymLink())) {
            QLOG_ERROR() << "VMovie::deleteGpsTrack(): the GPS side-car" << file << "could not be deleted.";
            kept << file;
        }
    }
    return kept;
}

bool VMovie::deleteGpsTrack(bool* changed)
{
    if (changed)
        *changed = false;
    // A movie whose folder is away keeps everything: nothing is deleted, and
    // nothing is made where its folder was.
    if (!filesReachable()) {
        QLOG_ERROR() << "VMovie::deleteGpsTrack(): the files of" << path()
                     << "cannot be reached; the GPS track was not deleted.";
        setLatestError(tr("The library folder is not available."));
        return false;
    }
    bool readable = false;
    const bool inMovieFile = movieFileHoldsGpsTrack(&readable);
    // A movie file that is there but that this user cannot open may hold a
    // track: the side-cars keep theirs too. (A file that opens but is no
    // movie holds none.)
    QFile movieFile(path());
    if (!readable && movieFile.exists() && !movieFile.open(QIODevice::ReadOnly)) {
        QLOG_ERROR() << "VMovie::deleteGpsTrack(): the movie file" << path()
                     << "cannot be read; the GPS track was not deleted.";
        setLatestError(tr("The movie file could not be read."));
        return false;
    }
    VObjectMetadata* item = metadata(kMetadataType_Gps);
    // Without an item, a track side-car at the track's place in the data
    // folder (one that the side-car XML of an older library does not name)
    // is the movie's own all the same: it goes with the track.
    std::unique_ptr<VObjectMetadata> placed;
    if (!item && !isOnCamera() && !metadataDir().isEmpty()) {
        placed.reset(VObjectMetadata::instantiate(kMetadataType_Gps, this, false, nullptr));
        if (placed && !VLibraryFileUtils::isInsideFolder(placed->path(kMetadataPathType_Resource), metadataDir()))
            placed.reset();
    }
    const VObjectMetadata* trackFiles = item ? item : placed.get();
    const QString sideCar = trackFiles ? trackFiles->path(kMetadataPathType_Resource) : QString();
    const bool sideCarThere = !sideCar.isEmpty() && (QFileInfo::exists(sideCar) || QFileInfo(sideCar).isSymLink());
    // The files the track side-car wrote beside it (its report) go with it.
    QStringList besides;
    if (trackFiles) {
        for (const QString& file : trackFiles->filesBesideResource()) {
            if (QFileInfo::exists(file) || QFileInfo(file).isSymLink())
                besides << file;
        }
    }
    // Every file the change writes or deletes is judged first, each as the
    // user meets it (the file itself, not only its folder): the movie file
    // (only when it holds a track), the side-cars that the save writes and
    // the track side-car. The movie, its side-cars and the view then agree:
    // the track is gone from all, or from none.
    // Of the side-cars only the side-car XML is written (it no longer names
    // the track, nor keeps a position taken from it): the other side-cars
    // are neither written nor judged.
    QList<FileChange> changes;
    if (!metadataDir().isEmpty())
        changes << fileChanges(filesWrittenBySideCarSave(kMetadataType_Xmp, QString()), VFileUtils::FileReplaced);
    if (sideCarThere)
        changes << FileChange{sideCar, VFileUtils::FileDeleted};
    changes << fileChanges(besides, VFileUtils::FileDeleted);
    if (inMovieFile)
        changes << FileChange{path(), VFileUtils::FileWrittenInPlace};
    if (!canChangeFiles(changes)) {
        // A movie without a track anywhere has nothing to lose.
        const bool nothingToDo = readable && !inMovieFile && !sideCarThere && mHaveGpsTrack != BoolTrue
                                 && !(item && gpsTrack() && !gpsTrack()->isEmpty());
        if (nothingToDo) {
            QLOG_INFO() << QStringLiteral("Movie \"%1\" has no GPS track to delete.").arg(path()).toUtf8().constData();
            return true;
        }
        QLOG_ERROR() << "VMovie::deleteGpsTrack(): the GPS track of" << path() << "was not deleted:" << latestError();
        return false;
    }
    // The steps go in the order in which a later one that fails can be
    // undone: the movie file (its own track kept aside to be written back),
    // then the side-car XML (replaced whole or not at all), and only then
    // the track side-car, which the side-car XML no longer names.
    // The movie's own tracks as it stores them (every GPS track, whole).
    StoredGpsTracks inFile;
    const bool canPutBack = inMovieFile && readStoredTracks(path(), &inFile) && !inFile.isEmpty();
    bool removed = !inMovieFile && readable;
    if (inMovieFile) {
        QScopedPointer<MovieMedia> media(MediaModule::instantiateMovieMedia(path()));
        if (media && media->open(path(), true)) {
            removed = true;
            if (!media->deleteTextTrack(TextTrackTypeNmea, 100)) {
                QLOG_ERROR() << "VMovie::deleteGpsTrack(): deleting the GPS text track failed.";
                removed = false;
            }
            if (!media->close()) {
                QLOG_ERROR() << "VMovie::deleteGpsTrack(): MovieMedia::close() returned false.";
                removed = false;
            } else if (removed) {
                movieFileWritten();
            }
        } else {
            QLOG_ERROR() << "VMovie::deleteGpsTrack(): MovieMedia::open() returned false for" << path();
        }
    }
    // What the movie file holds afterwards decides: a track still in it
    // stays in the side-cars too.
    if (!removed && movieFileHoldsGpsTrack(&readable)) {
        QLOG_ERROR() << QStringLiteral("The GPS track of movie \"%1\" was not deleted: the movie file could not be "
                                       "written.")
                            .arg(path())
                            .toUtf8()
                            .constData();
        setLatestError(tr("The movie file could not be written."));
        return false;
    }

    // A position taken from the track goes with it.
    bool positionFromTrack = false;
    if (const VGpsTrack* track = gpsTrack()) {
        int index = -1;
        const VGpsData fix = track->nextValidDataPoint(&index, GeoPosition);
        positionFromTrack =
            fix.valid(GeoPosition) && fix.latitude() == mLatitude && fix.longitude() == mLongitude;
    }
    const BoolIfSet_t hadGpsTrack = mHaveGpsTrack;
    const double latitude = mLatitude;
    const double longitude = mLongitude;
    // The track's item is kept aside until the side-car XML no longer names
    // it.
    std::unique_ptr<VObjectMetadata> keptItem(item);
    const int itemIndex = item ? takeMetadata(item) : -1;
    mHaveGpsTrack = BoolFalse;
    // What the movie file holds now is no track, nor one that is not read.
    if (removed)
        mUnreadGpsTrackReason.clear();
    if (positionFromTrack) {
        setLatitude(kUnsetCoordinate);
        setLongitude(kUnsetCoordinate);
    }
    if (!metadataDir().isEmpty() && !saveXmp()) {
        // The library did not keep the change: the movie file gets its own
        // track back, and the movie its item, flag and position, so that the
        // movie file, its side-cars and the view agree that it has a track.
        const QString why = latestError();
        QLOG_ERROR() << "VMovie::deleteGpsTrack(): the side-car of" << path() << "could not be written:" << why;
        const bool putBack = !(inMovieFile && removed) || (canPutBack && putStoredTracksBack(path(), inFile));
        if (putBack) {
            putMetadataBack(keptItem.release(), itemIndex);
            mHaveGpsTrack = hadGpsTrack;
            setLatitude(latitude);
            setLongitude(longitude);
            fireUpdateSignal(kObjectListUpdate_MetadataLoaded);
            setLatestError(why);
            QLOG_INFO() << QStringLiteral("The GPS track of movie \"%1\" was kept: the library could not record its "
                                          "deletion.")
                               .arg(path())
                               .toUtf8()
                               .constData();
            return false;
        }
        // The movie file's track is gone for good (a full disk takes the
        // write-back too): the deletion is finished everywhere instead.
        QLOG_ERROR() << "VMovie::deleteGpsTrack(): the movie's own GPS track could not be written back into" << path();
        if (changed)
            *changed = true;
        return recordTrackOfMovieFile(QStringList{sideCar} + besides, true);
    }
    if (changed)
        *changed = true;
    // A movie file that cannot be read is reported: its track may be in it.
    bool result = readable;
    const QStringList kept = removeTrackFiles(QStringList{sideCar} + besides);
    if (!kept.isEmpty()) {
        setLatestError(tr("The file \"%1\" cannot be deleted.").arg(QDir::toNativeSeparators(kept.first())));
        result = false;
    }
    if (result) {
        QLOG_INFO() << QStringLiteral("Successfully deleted the GPS track from movie \"%1\"").arg(path()).toUtf8().constData();
    } else {
        QLOG_INFO() << QStringLiteral("Deleted the GPS track from movie \"%1\", but an error was reported.")
                           .arg(path())
                           .toUtf8()
                           .constData();
    }
    return result;
}

bool VMovie::exportGps(const QString& path, const QString& format, bool f1, bool f2, bool f3, bool f4, bool f5,
                       bool f6, bool f7, const QString& text) const
{
    const VGpsTrack* track = gpsTrack();
    if (!track) {
        QLOG_WARN() << "VMovie::exportGps() called, but have no track.";
        return false;
    }
    // A file without a single fix would read as an empty track, a failure
    // that looks like a success: nothing is written.
    if (!track->hasRecordsFor(format, f2)) {
        QLOG_WARN() << "VMovie::exportGps(): no fix of the track has a record in" << format << "; nothing written.";
        return false;
    }
    return track->save(path, baseName(), format, f1, f2, f3, 1.0, f2, f4, f5, f6, f7, text);
}

VMovie* VMovie::fromFilePath(const QString& path, bool save)
{
    if (!QFileInfo::exists(path))
        return nullptr;
    QuickTime::MovieInterface movieInterface;
    if (!movieInterface.openWindowLess(path, QSize(-1, -1), true))
        return nullptr;

    auto* movie = new VMovie();
    const QFileInfo file(path);
    movie->setPath(path, false);
    // A movie that is saved keeps its side-car and thumbnail in the data
    // folder beside its file, as a movie loaded from its file does; without
    // it there would be no place to save them.
    if (save) {
        QDir folder = file.absoluteDir();
        if (folder.mkpath(VObjectStore::dataFolderName()))
            movie->setMetadataDir(folder.absoluteFilePath(VObjectStore::dataFolderName()));
    }
    movie->setOriginalPath(path);
    movie->md5(true, 10000000);
    movie->setName(file.completeBaseName());
    movie->setCreatedOn(VFileUtils::fileCreationTime(path));
    movie->setUpdatedOn(file.lastModified());
    movie->setLength(movieInterface.length(), false);
    movie->setImportedOn(QDateTime::currentDateTime());

    if (VGpsTrack* track = movie->gpsTrack(true))
        movieInterface.fillGpsTrack(track, false);
    movie->setGeoLocation(false, false);

    if (save) {
        if (!movie->save()) {
            delete movie;
            return nullptr;
        }
        movie->frame(true);
    }
    return movie;
}
