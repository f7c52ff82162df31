/*
 * Provides the MovieMedia interface for MP4 and QuickTime files through a box-level movie object
 * (mMovie). When that object cannot parse the file, a libavformat listing is used instead. open
 * takes a file lock, reads the length and tracks, and sets mOpen; most other methods log and fail
 * while the movie is closed. Text tracks are classified by reading the start of their first
 * samples through nextEntry, and loadGpsTrack uses the same walk to turn samples into fixes. Edits
 * are staged in mMovie and mark mDirty; close commits them and rollBack discards them, while the
 * family decides the log texts and a few timing rules.
 */
#include "BoxMovieMedia.h"

#include "AvMovieProbe.h"

#include <VGpsData.h>
#include <VGpsReadLog.h>
#include <VGpsTrack.h>

#include <QFileInfo>
#include <QsLog.h>

#include <limits>

using namespace MovieBoxes;

namespace
{
QString lowerCode(quint32 code)
{
    return fourccToString(code).toLower();
}

bool isHandler(const TrackInfo& info, const char* code)
{
    return lowerCode(info.handlerType) == QLatin1String(code);
}

// Milliseconds from a count of units, divided before it is multiplied.
qint64 unitsToMs(double units, double scale)
{
    // For example, 45045 units at scale 30000 give 1.5015 s, which is truncated to 1501 ms. A zero
    // or negative scale gives 0 instead of dividing.
    return scale > 0 ? qint64(units / scale * 1000.0) : 0;
}

qint64 msToUnits(double ms, double scale)
{
    // Truncates toward zero. For example, 1501 ms at scale 600 gives 900.6, which becomes 900
    // units.
    return qint64(ms / 1000.0 * scale);
}
} // namespace

// Turns a QString into a UTF-8 char pointer that stays valid until the end of the logging
// statement.
#define MM_TEXT(text) qUtf8Printable(text)

BoxMovieMedia::BoxMovieMedia(Family family, QObject* parent) : MovieMedia(parent), mFamily(family)
{
}

BoxMovieMedia::~BoxMovieMedia()
{
    // A caller that did not close loses its staged changes; the file stays as it was.
    mMovie.close();
}

const char* BoxMovieMedia::className() const
{
    // Every log line starts with this name, so the family decides which class appears in the log.
    return mFamily == Mp4Family ? "MovieMediaMP4" : "MovieMediaQuickTime";
}

void BoxMovieMedia::logClosed(const char* operation) const
{
    QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::%2() called on a closed movie.")
                                .arg(QLatin1String(className()), QLatin1String(operation)));
}

bool BoxMovieMedia::open(const QString& path, bool writable)
{
    const QString name = QLatin1String(className());
    if (mOpen) {
        QLOG_ERROR() << MM_TEXT(name + "::open() called on an open movie.");
        return false;
    }
    if (!QFileInfo(path).isFile()) {
        QLOG_ERROR() << MM_TEXT(name + "::open(): did not find the movie file") << path;
        return false;
    }
    // The lock is taken before any reading. Each failing branch below releases it again, so a
    // failed open leaves no lock held.
    if (!mLock.acquire(path, writable)) {
        QLOG_ERROR() << MM_TEXT(name + "::open(): the movie file is in use by another movie object") << path;
        return false;
    }
    // Cleared so that a fallback from an earlier open does not carry over.
    mFallback = false;
    if (mMovie.open(path, writable)) {
        const quint32 scale = mMovie.movieTimeScale();
        const quint64 duration = mMovie.movieDuration();
        // The movie's own time scale gives both the length in ms and the media time in movie
        // units.
        mLength = unitsToMs(double(duration), double(scale));
        mMediaTime = VMediaTime(0, qint64(duration), qint64(scale));
    } else if (mMovie.isDamaged()) {
        // Listed whole by other readers, but it stops where the file was cut.
        QLOG_ERROR() << MM_TEXT(name + "::open(): the movie is damaged or incomplete:") << path
                     << MM_TEXT(mMovie.errorString());
        mLock.release();
        return false;
    } else {
        // The libavformat listing is tried only when the box reader failed without marking the
        // file damaged.
        AvMovieProbe probe;
        if (!probe.probe(path)) {
            QLOG_ERROR() << MM_TEXT(name + "::open(): cannot read the movie") << path
                         << MM_TEXT(QStringLiteral("(%1; %2)").arg(mMovie.errorString(), probe.errorString()));
            mLock.release();
            return false;
        }
        QLOG_INFO() << MM_TEXT(name + "::open(): listing the movie through libavformat; it holds no GPS track:")
                    << path;
        // With mFallback set, fillTracks and readStoredGpsTracks return early, and saveGpsTrack
        // and putStoredGpsTracks refuse. The track list comes from the probe and is kept as it is.
        mFallback = true;
        mLength = probe.lengthMs();
        mMediaTime = probe.mediaTime();
        mTracks = probe.tracks();
    }
    mPath = path;
    mOpen = true;
    mDirty = false;
    // Only a box-read movie gets its track list built from mMovie.
    return mFallback ? true : fillTracks();
}

bool BoxMovieMedia::isOpen() const
{
    return mOpen;
}

bool BoxMovieMedia::close()
{
    if (!mOpen) {
        logClosed("close");
        return false;
    }
    // A commit happens only for a writable movie with staged changes, either mDirty from this
    // class's edits or changes mMovie reports. A failed commit returns false with the movie still
    // open and the lock still held.
    if (mMovie.isWritable() && (mDirty || mMovie.hasChanges())) {
        if (!mMovie.commit()) {
            QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::close(): could not write the changes to the movie, err=%2.")
                                        .arg(QLatin1String(className()), mMovie.errorString()))
                         << mPath;
            return false;
        }
    }
    // The box movie is closed before the lock is released, and only then do the state fields go
    // back to closed.
    mMovie.close();
    mLock.release();
    mOpen = false;
    mFallback = false;
    mDirty = false;
    mPath.clear();
    return true;
}

QImage BoxMovieMedia::frame(qint64 time, QSize size)
{
    Q_UNUSED(time)
    Q_UNUSED(size)
    if (!mOpen)
        logClosed("frame");
    return QImage();
}

bool BoxMovieMedia::fillTracks()
{
    if (!mOpen) {
        logClosed("fillTracks");
        return false;
    }
    if (mFallback)
        return true;
    mTracks.clear();
    for (int i = 0; i < mMovie.trackCount(); ++i) {
        const TrackInfo& info = mMovie.track(i);
        MovieTrack track;
        // Handler codes are compared in lower case. A track that matches none of the three kinds
        // stays TrackTypeNotSet.
        if (isHandler(info, "vide"))
            track.setType(TrackTypeVideo);
        else if (isHandler(info, "soun"))
            track.setType(TrackTypeAudio);
        else if (isTextTrack(info))
            track.setType(TrackTypeText);
        // Only text tracks are classified. Each classify phase reads at most 21 samples (count 20
        // plus one).
        if (track.type() == TrackTypeText)
            track.setTextTrackType(classify(i, 20));
        track.setTimeScale(info.timeScale);
        track.setDuration(qint64(info.mediaDuration));
        track.setSampleDuration(trackSampleDurationAt(i));
        mTracks.append(track);
    }
    return true;
}

qint64 BoxMovieMedia::trackSampleDurationAt(int index)
{
    const QString name = QLatin1String(className());
    if (!mOpen) {
        logClosed("trackSampleDuration");
        return 0;
    }
    // For MP4, the value is the sum of all sample durations in the track's units, not the length
    // of a single sample.
    if (mFamily == Mp4Family) {
        // The whole track's length in its own units.
        const quint64 sum = mMovie.track(index).sampleDurationSum;
        // An empty track, or one whose durations add up to zero, gives -1.
        if (mMovie.track(index).sampleCount == 0 || sum == 0) {
            QLOG_ERROR() << MM_TEXT(
                QStringLiteral("%1::trackSampleDuration(): GetMediaSample() returned invalid duration=%2.").arg(name).arg(sum));
            return -1;
        }
        return qint64(sum);
    }
    // QuickTime: the duration of the sample at decode time 0.
    const qint64 first = mMovie.sampleAt(index, 0);
    SampleInfo s;
    if (first < 0 || !mMovie.sampleInfo(index, quint32(first), &s)) {
        QLOG_ERROR() << MM_TEXT(
            QStringLiteral("%1::trackSampleDuration(): GetMediaSample() returned err=%2.").arg(name).arg(-1));
        return -1;
    }
    if (s.duration == 0) {
        QLOG_ERROR() << MM_TEXT(
            QStringLiteral("%1::trackSampleDuration(): GetMediaSample() returned invalid duration=%2.").arg(name).arg(0));
        return -1;
    }
    return s.duration;
}

BoxMovieMedia::Cursor BoxMovieMedia::nextEntry(int index, const Cursor& previous, const QChar* startChar,
                                               quint32 maxBytes)
{
    const QString name = QLatin1String(className());
    Cursor next;
    if (!mOpen) {
        logClosed("nextTextTrackEntry");
        return next;
    }
    if (index < 0 || index >= mMovie.trackCount()) {
        if (mFamily == Mp4Family) {
            QLOG_ERROR() << MM_TEXT(name + "::nextTextTrackEntry() called with invalid track ID.");
        }
        return next;
    }
    const TrackInfo& info = mMovie.track(index);
    // The scale is carried forward from the previous cursor, so only the first step reads it from
    // the track. A value below 1 is logged but still used.
    next.timeScale = previous.timeScale > 0 ? previous.timeScale : qint64(info.timeScale);
    if (next.timeScale < 1) {
        QLOG_ERROR() << MM_TEXT(name + "::GetMediaTimeScale(): returned invalide time scale");
    }

    // A cursor that holds a sample steps to the next one by number, whatever
    // the times: a sample of no duration (an empty one before each fix, as
    // ffmpeg writes text tracks) starts where the next one does, and a step
    // by time from it would pass over that next sample. A cursor before the
    // first sample starts with it; only a cursor known by its time alone
    // (the QuickTime cursor) steps to the first sample that starts later.
    qint64 sample = -1;
    // A cursor with timeValue -1, as classify and loadGpsTrack create it, takes this branch and
    // steps to sampleIndex + 1.
    if (mFamily == Mp4Family || previous.sampleIndex >= 0 || previous.timeValue < 0) {
        sample = previous.sampleIndex + 1;
        // Stepping past the last sample returns an invalid cursor, and that ends the caller's
        // walk.
        if (sample >= qint64(info.sampleCount))
            return Cursor();
    } else {
        sample = mMovie.sampleAfter(index, previous.timeValue);
        if (sample < 0)
            return Cursor();
    }
    SampleInfo s;
    if (!mMovie.sampleInfo(index, quint32(sample), &s)) {
        if (mFamily == QuickTimeFamily) {
            QLOG_INFO() << MM_TEXT(
                name + QStringLiteral("::nextTextTrackEntry(): GetMediaSample2() signals end of text track with err=%1").arg(-1));
        }
        return Cursor();
    }
    // A sample without bytes is a sample without text: the walk goes on
    // past it.
    next.sampleIndex = sample;
    next.timeValue = qint64(s.decodeTime);
    next.duration = s.duration;
    // A sample smaller than kMinTextSampleSize still gives a valid cursor, but with empty content.
    if (s.size >= kMinTextSampleSize) {
        // At most maxBytes are read. A failed or short read ends the walk with an invalid cursor
        // rather than returning partial text.
        const quint32 wanted = qMin(s.size, maxBytes);
        const QByteArray data = mMovie.readSample(index, quint32(sample), wanted);
        if (data.isNull() || quint32(data.size()) != wanted)
            return Cursor();
        const auto* bytes = reinterpret_cast<const unsigned char*>(data.constData());
        // QuickTime leaves the last two bytes out of the search for the start.
        const unsigned int searchLength = mFamily == Mp4Family ? s.size : s.size - 1;
        next.content = trimSampleText(bytes, searchLength, wanted, startChar);
    }
    // The cursor is valid even when the sample held no text, so callers have to check content
    // separately.
    next.valid = true;
    return next;
}

TextTrackType_t BoxMovieMedia::classify(int index, int count)
{
    if (!mOpen) {
        logClosed("isTrackOfType");
        return TextTrackTypeNotSet;
    }
    // A chapter list is never a GPS or camera track, whatever its titles say.
    if (index < 0 || index >= mMovie.trackCount() || !isTextTrack(mMovie.track(index)) ||
        mMovie.track(index).chapterTrack)
        return TextTrackTypeNotSet;
    struct Phase
    {
        QChar start;
        QLatin1String marker;
        TextTrackType_t type;
    };
    // The NMEA phase runs first. A track whose samples contain both markers is therefore classed
    // as NMEA.
    const Phase phases[] = {{QLatin1Char('$'), QLatin1String("PRMC,"), TextTrackTypeNmea},
                            {QLatin1Char('1'), QLatin1String("1RES:"), TextTrackTypeCameraInfo}};
    for (const Phase& phase : phases) {
        // Both phases begin with the first sample. (Searching from "after
        // media time 0" would pass over it, so a GPS track of one sample
        // could never be found, read or replaced.)
        Cursor cursor;
        cursor.timeValue = -1;
        // Each phase looks at up to count + 1 samples and stops early when a sample cannot be
        // read.
        for (int n = 0; n < count + 1; ++n) {
            // The start of each sample tells; a sample that claims more of
            // the file (a damaged size table) is not read further.
            cursor = nextEntry(index, cursor, &phase.start, kTextSampleClassifyBytes);
            if (!cursor.valid)
                break;
            // The marker is searched for in the text that nextEntry trimmed from the phase's start
            // character.
            if (!cursor.content.isEmpty() && cursor.content.contains(phase.marker))
                return phase.type;
        }
    }
    return TextTrackTypeNotSet;
}

int BoxMovieMedia::trackIndexForMetaDataType(TextTrackType_t type)
{
    if (!mOpen) {
        logClosed("trackForMetaDataType");
        return -1;
    }
    // Returns the first track, by index, whose class matches. Each text track can cost up to 201
    // sample reads per phase.
    for (int i = 0; i < mMovie.trackCount(); ++i)
        if (classify(i, 200) == type)
            return i;
    QLOG_INFO() << MM_TEXT(QLatin1String(className()) + "::trackForMetaDataType(): no track for this meta data type found");
    return -1;
}

int BoxMovieMedia::trackIndexForHandler(const char* code) const
{
    for (int i = 0; i < mMovie.trackCount(); ++i)
        if (isHandler(mMovie.track(i), code))
            return i;
    return -1;
}

bool BoxMovieMedia::trackWithinGpsBounds(int index, const char* operation, QString* why) const
{
    if (index < 0 || index >= mMovie.trackCount())
        return false;
    const quint32 count = mMovie.track(index).sampleCount;
    qint64 fixes = 0;
    qint64 bytes = 0;
    SampleInfo s;
    for (quint32 sample = 0; sample < count; ++sample) {
        // An unreadable sample entry stops the count at what has been read so far.
        if (!mMovie.sampleInfo(index, sample, &s))
            break;
        // Only samples of at least kMinTextSampleSize count as fixes, but every sample's size is
        // added to the byte total.
        if (s.size >= kMinTextSampleSize)
            ++fixes;
        bytes += s.size;
        // A damaged table may name far more samples than any track holds:
        // the walk ends where the bound is passed.
        if (fixes > MovieMedia::maxGpsFixes() || bytes > MovieMedia::maxGpsTrackBytes())
            break;
    }
    // The walk ends where a bound is passed: the track holds at least that.
    if (MovieMedia::gpsTrackWithinBounds(fixes, bytes, why, true))
        return true;
    // The counts logged are those reached when the walk stopped, which means lower limits.
    QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::%2(): the GPS track holds at least %3 fixes in %4 bytes, more than the %5 fixes "
                                           "or %6 bytes a GPS track may hold.")
                                .arg(QLatin1String(className()), QLatin1String(operation))
                                .arg(fixes)
                                .arg(bytes)
                                .arg(maxGpsFixes())
                                .arg(maxGpsTrackBytes()))
                 << mPath;
    return false;
}

quint32 BoxMovieMedia::videoTimeScale()
{
    if (!mOpen) {
        logClosed("videoTrackTimeScale");
        return 0;
    }
    // Reads the scale from mTracks rather than mMovie, so it also answers for movies listed
    // through libavformat.
    for (const MovieTrack& t : mTracks)
        if (t.type() == TrackTypeVideo)
            return quint32(t.timeScale());
    return 0;
}

bool BoxMovieMedia::containsTextTrack(TextTrackType_t type)
{
    if (!mOpen) {
        logClosed("containsTextTrack");
        return false;
    }
    return trackIndexForMetaDataType(type) >= 0;
}

bool BoxMovieMedia::loadGpsTrack(VGpsTrack* track)
{
    const QString name = QLatin1String(className());
    if (!track)
        return false;
    if (!mOpen) {
        logClosed("loadGpsTrack");
        return false;
    }
    mGpsTrackError.clear();
    // Only the first NMEA track is loaded.
    const int index = trackIndexForMetaDataType(TextTrackTypeNmea);
    if (index < 0) {
        QLOG_ERROR() << MM_TEXT(name + (mFamily == Mp4Family ? "::loadGpsTrack(): Error finding the GPS track"
                                                              : "::loadGpsTrack(): Error loading the GPS track"));
        return false;
    }
    // The caller's track is cleared only once a GPS track has been found. Earlier failures leave
    // it untouched.
    track->clear();
    // A track past the bounds is not read at all: a cut track would pass
    // for the movie's whole track, and a save would write it back cut. The
    // caller learns why, and the movie keeps it.
    if (!trackWithinGpsBounds(index, "loadGpsTrack", &mGpsTrackError))
        return false;
    const qint64 samples = qint64(mMovie.track(index).sampleCount);
    const QChar dollar(QLatin1Char('$'));
    // The lines about single fixes, written as one when the load ends.
    const VGpsReadLog::Tally log(mFamily == Mp4Family ? "MovieMediaMP4::loadGpsTrack()"
                                                      : "MovieMediaQuickTime::loadGpsTrack()");
    Cursor cursor;
    // timeValue -1 makes nextEntry start with the first sample.
    cursor.timeValue = -1;
    qint64 lastSample = -1;
    VGpsData previous;
    bool havePrevious = false;
    for (qint64 i = 0; i < samples; ++i) {
        cursor = nextEntry(index, cursor, &dollar);
        if (!cursor.valid)
            break;
        // Records the last sample reached, including samples without text, for the completeness
        // check after the loop.
        lastSample = cursor.sampleIndex;
        if (cursor.content.isEmpty())
            continue;
        VGpsData point;
        const QByteArray text = cursor.content.toLatin1();
        // A parse failure is logged, but the point is kept with its raw bytes and goes on to the
        // time checks.
        const bool parsed = point.parseNmea(text);
        point.setRawData(text);
        if (!parsed)
            VGPS_READ_LOG(TraceLevel, "GPS point #%1 reported a NMEA parsing error.", QString::number(i));

        // A point counts as first while there is no earlier kept point or the earlier one has no
        // valid time. The track then starts at the first fix that has a GPS time.
        const bool first = !havePrevious || !previous.dateTime().isValid();
        if (first) {
            if (!point.dateTime().isValid()) {
                VGPS_READ_LOG(ErrorLevel, "First GPS point does not have a valid GPS time. Skipping data point.",
                              QString());
                continue;
            }
        } else {
            // A fix whose time is missing, earlier than the previous fix, or more than 100 s later
            // gets the previous time plus the previous sample's length. For example, 12:00:00 with
            // 600 units at scale 600 gives 12:00:01.
            const qint64 gap = point.dateTime().isValid() ? previous.dateTime().msecsTo(point.dateTime()) : -1;
            if (gap < 0 || gap > 100000) {
                VGPS_READ_LOG(TraceLevel, "GPS point #%1 has invalid or missing GPS date/time.", QString::number(i));
                const qint64 previousMs = unitsToMs(double(previous.mediaTime().duration()),
                                                    double(previous.mediaTime().timeScale()));
                point.setDateTime(previous.dateTime().addMSecs(previousMs));
            }
        }
        // The sample's position in the track (start, duration and scale in track units) becomes
        // the point's media time. Bad values are logged but still stored.
        const VMediaTime mediaTime(cursor.timeValue, cursor.duration, cursor.timeScale);
        if (cursor.timeValue < 0 || cursor.duration <= 0 || cursor.timeScale <= 0)
            VGPS_READ_LOG(ErrorLevel, "Invalid media time", QString());
        point.setMediaTime(mediaTime);
        // A difference between GPS time and track time is only a warning. The point is still kept.
        if (!first && previous.dateTime().msecsTo(point.dateTime()) != previous.mediaTime().msecsTo(mediaTime)) {
            VGPS_READ_LOG(WarnLevel, "GPS data point #%1 has a mismatched GPS/text track time.", QString::number(i));
        }
        if (point.dateTime().isNull()) {
            VGPS_READ_LOG(ErrorLevel,
                          "Ignoring gps data point #%1, because it was empty or does not have a valid date and time.",
                          QString::number(i));
            continue;
        }
        track->append(point);
        // A fix without a speed (a track from a GPX file holds none) gets
        // one estimated from the fix before it, as the NMEA file reader
        // does, for the graphs and statistics; it is never written back.
        const int last = track->count() - 1;
        track->dataList()[last].emulateMissingData(track, last);
        previous = point;
        havePrevious = true;
    }
    // A sample that could not be read ends the walk early: the fixes
    // before it are no whole track.
    if (lastSample + 1 < samples) {
        // lastSample + 2 is the 1-based number of the sample that failed. If samples 0 to 4 of 10
        // were read, the log names sample #6 of 10.
        QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::loadGpsTrack(): sample #%2 of %3 of the GPS track cannot be read; "
                                               "the track is not read.")
                                    .arg(name)
                                    .arg(lastSample + 2)
                                    .arg(samples))
                     << mPath;
        mGpsTrackError = tr("The GPS track is damaged: a part of it cannot be read.");
        // No partial track reaches the caller.
        track->clear();
        return false;
    }
    // Statistics are computed only for a track that was read whole.
    track->calculateStats(true);
    return true;
}

bool BoxMovieMedia::appendGpsSample(int index, const QByteArray& data, quint32 duration)
{
    return mMovie.appendSample(index, data, duration);
}

void BoxMovieMedia::rollBack()
{
    // The staged changes are discarded first. The track list is then rebuilt from the unchanged
    // movie.
    mMovie.discard();
    mDirty = false;
    fillTracks();
}

MovieBoxes::TextTrackSpec BoxMovieMedia::gpsTrackSpec(const TrackInfo& video, quint32 timeScale) const
{
    TextTrackSpec spec;
    spec.timeScale = timeScale;
    if (mFamily == QuickTimeFamily) {
        // Disabled and placed below the picture, as wide as the video. The
        // track is as high as its text box: readers refuse a text track of
        // some width and no height (ffmpeg reports an invalid picture size).
        const int width = int(video.displayWidth > 0 ? video.displayWidth : video.width);
        const int height = int(video.displayHeight > 0 ? video.displayHeight : video.height);
        spec.enabled = false;
        spec.width = width;
        // Without a width, the height is also 0, so the track gets both sizes or neither.
        spec.height = width > 0 ? height : 0;
        // An offset equal to the picture height puts the text box directly below the picture. MP4
        // movies get only the time scale in their spec.
        spec.offsetY = height;
        spec.boxTop = 0;
        spec.boxLeft = 0;
        spec.boxBottom = qint16(height);
        spec.boxRight = qint16(width);
    }
    return spec;
}

bool BoxMovieMedia::readStoredGpsTracks(StoredGpsTracks* stored)
{
    const QString name = QLatin1String(className());
    if (!stored)
        return false;
    *stored = StoredGpsTracks();
    if (!mOpen) {
        logClosed("readStoredGpsTracks");
        return false;
    }
    // Movies listed through libavformat report success with no stored tracks.
    if (mFallback)
        return true;
    StoredGpsTracks kept;
    qint64 bytes = 0;
    for (int i = 0; i < mMovie.trackCount(); ++i) {
        if (classify(i, 200) != TextTrackTypeNmea)
            continue;
        const TrackInfo& info = mMovie.track(i);
        StoredTrack track;
        // Each track may use only what is left of kMaxStoredBytes. For example, after a first
        // track of 300 bytes, the second gets kMaxStoredBytes − 300.
        if (!trackWithinGpsBounds(i, "readStoredGpsTracks") || !mMovie.storeTrack(i, &track, kMaxStoredBytes - bytes)) {
            QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::readStoredGpsTracks(): the GPS track #%2 (%3 samples) cannot be "
                                                   "kept aside.")
                                        .arg(name)
                                        .arg(kept.tracks.size() + 1)
                                        .arg(info.sampleCount))
                         << mPath;
            // One failing track fails the whole call, and nothing is handed out partially.
            return false;
        }
        bytes += track.byteCount();
        kept.tracks.append(track);
    }
    *stored = kept;
    return true;
}

bool BoxMovieMedia::putStoredGpsTracks(const StoredGpsTracks& stored)
{
    const QString name = QLatin1String(className());
    if (!mOpen) {
        logClosed("putStoredGpsTracks");
        return false;
    }
    if (!mMovie.isWritable() || mFallback) {
        QLOG_ERROR() << MM_TEXT(name + "::putStoredGpsTracks(): the tracks cannot be written into this movie.") << mPath;
        return false;
    }
    // The GPS tracks the movie holds now go; the stored ones take their
    // places, each as it was.
    for (int n = 0; n < 100; ++n) {
        const int index = trackIndexForMetaDataType(TextTrackTypeNmea);
        if (index < 0)
            break;
        if (!mMovie.deleteTrack(index)) {
            QLOG_ERROR() << MM_TEXT(name + "::putStoredGpsTracks(): a GPS track could not be deleted.")
                         << mMovie.errorString();
            // rollBack also undoes the deletions that were already staged.
            rollBack();
            return false;
        }
    }
    for (const StoredTrack& track : stored.tracks) {
        if (mMovie.restoreTrack(track) < 0) {
            QLOG_ERROR() << MM_TEXT(name + "::putStoredGpsTracks(): a GPS track could not be staged.")
                         << mMovie.errorString();
            rollBack();
            return false;
        }
    }
    // Marks the edit so that close commits it.
    mDirty = true;
    fillTracks();
    return true;
}

bool BoxMovieMedia::saveGpsTrack(const VGpsTrack* track)
{
    const QString name = QLatin1String(className());
    const bool mp4 = mFamily == Mp4Family;
    if (!mOpen) {
        logClosed("saveGpsTrack");
        return false;
    }
    if (!track) {
        QLOG_ERROR() << MM_TEXT(name + "::saveGpsTrack() called without a track.");
        return false;
    }
    if (!mMovie.isWritable() || mFallback) {
        QLOG_ERROR() << MM_TEXT(name + (mFallback ? "::saveGpsTrack(): this movie format cannot hold a GPS track."
                                                   : "::saveGpsTrack(): the movie is not open for writing."))
                     << mPath;
        return false;
    }
    // A track that a load would refuse is not written: it could never be
    // read back whole.
    QString tooLarge;
    // The point count is checked here with no bytes. The byte total is checked for each sample in
    // the loop below.
    if (!MovieMedia::gpsTrackWithinBounds(track->count(), 0, &tooLarge)) {
        QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::saveGpsTrack(): the track is not written. %2").arg(name, tooLarge))
                     << mPath;
        return false;
    }
    // The first video track by handler provides the text track's time scale and picture size.
    const int video = trackIndexForHandler("vide");
    if (video < 0) {
        QLOG_ERROR() << MM_TEXT(mp4 ? name + "::saveGpsTrack() - no video track found for a reference track."
                                    : QStringLiteral("Error calling GetMovieIndTrackType()"));
        return false;
    }
    const TrackInfo videoInfo = mMovie.track(video);
    const qint64 scale = videoInfo.timeScale;
    if (scale <= 0) {
        QLOG_ERROR() << MM_TEXT(name + "::saveGpsTrack(): the video track has no time scale.");
        return false;
    }
    // MP4 measures up to the end of the movie. QuickTime measures up to the end of the video
    // media.
    const qint64 lengthMs = mp4 ? unitsToMs(double(mMovie.movieDuration()), double(mMovie.movieTimeScale()))
                                : unitsToMs(double(videoInfo.mediaDuration), double(scale));

    // The text track is added before any samples are written. Every failure after this point rolls
    // it back.
    const int textTrack = mMovie.addTextTrack(gpsTrackSpec(videoInfo, quint32(scale)));
    if (textTrack < 0) {
        QLOG_ERROR() << MM_TEXT(mp4 ? name + "::saveGpsTrack() - can't add new text track."
                                    : QStringLiteral("Error: NewMovieTrack failed."));
        return false;
    }

    const int n = track->count();
    qint32 elapsedMs = 0;
    qint32 gapMs = 0;
    qint64 bytes = 0;
    for (int k = 0; k < n; ++k) {
        const VGpsData& point = track->at(k);
        const QByteArray text = gpsSampleText(point, gpsSamplesRmcFirst());
        bytes += text.size();
        // Bounds are checked again as the bytes add up. Going past them discards the new track.
        if (!MovieMedia::gpsTrackWithinBounds(n, bytes, &tooLarge)) {
            QLOG_ERROR() << MM_TEXT(QStringLiteral("%1::saveGpsTrack(): the track is not written. %2").arg(name, tooLarge))
                         << mPath;
            rollBack();
            return false;
        }
        // Each sample lasts until the next fix's time. The last point keeps the gap from the pair
        // before it, and the block below replaces that.
        if (k < n - 1)
            gapMs = qint32(point.dateTime().msecsTo(track->at(k + 1).dateTime()));
        // For example, a gap of 1000 ms at scale 600 gives 600 units.
        qint64 duration = msToUnits(double(gapMs), double(scale));
        if (k == n - 1) {
            // The last sample is stretched or shortened to reach the movie end. For example, a
            // 10,000 ms movie with 9,000 ms elapsed gives 1,000 ms, which is 600 units at scale
            // 600.
            const qint64 rest = lengthMs - elapsedMs;
            const qint64 durationMs = unitsToMs(double(duration), double(scale));
            if (durationMs < rest) {
                QLOG_ERROR() << "The sample duration of the last GPS point does not reach to the movie end. Another GPS "
                                "point would have been expected.";
            }
            if (durationMs != rest)
                duration = msToUnits(double(rest), double(scale));
        }
        // Samples always last: points out of order or past the movie's end
        // get the shortest duration instead of none.
        if (duration < 1) {
            QLOG_WARN() << MM_TEXT(QStringLiteral("%1::saveGpsTrack(): GPS point #%2 gives a sample duration of %3; "
                                                  "stored as 1.").arg(name).arg(k).arg(duration));
            duration = 1;
        } else if (duration > qint64(std::numeric_limits<quint32>::max())) {
            duration = std::numeric_limits<quint32>::max();
        }
        if (!mp4) {
            QLOG_TRACE() << MM_TEXT(QStringLiteral("%1::appendToTextTrack() called, duration=%2, timeInMedia=%3")
                                        .arg(name).arg(duration).arg(msToUnits(double(elapsedMs), double(scale))));
        }
        if (!appendGpsSample(textTrack, text, quint32(duration))) {
            QLOG_ERROR() << MM_TEXT(
                mp4 ? name + "::saveGpsTrack() - can't write GPS sample in new text track."
                    : name + QStringLiteral("::appendToTextTrack(): Error calling AddMediaSample(), err=%1")
                                 .arg(mMovie.errorString()));
            // Nothing of this change reaches the file.
            rollBack();
            return false;
        }
        // Elapsed time adds up the gaps in ms, and the last sample's length is measured from it.
        elapsedMs += gapMs;
    }
    mDirty = true;
    fillTracks();
    return true;
}

bool BoxMovieMedia::deleteTextTrack(TextTrackType_t type, int maxCount)
{
    const QString name = QLatin1String(className());
    if (!mOpen) {
        logClosed("deleteTextTrack");
        return false;
    }
    if (!mMovie.isWritable() && !mFallback) {
        QLOG_ERROR() << MM_TEXT(name + "::deleteTextTrack(): the movie is not open for writing.") << mPath;
        return false;
    }
    // A maxCount below 1 means up to 100 tracks.
    const int limit = maxCount >= 1 ? maxCount : 100;
    int deleted = 0;
    while (deleted < limit) {
        const int before = mMovie.trackCount();
        // A movie listed through libavformat never finds a track here.
        const int index = mFallback ? -1 : trackIndexForMetaDataType(type);
        if (index < 0) {
            // False is returned only when the first search finds nothing. Reaching the end after
            // at least one deletion still answers true.
            if (deleted == 0) {
                QLOG_WARN() << MM_TEXT(name + "::deleteTextTrack(): no GPS track found.");
                return false;
            }
            QLOG_INFO() << MM_TEXT(name + "::deleteTextTrack(): no more GPS tracks found.");
            break;
        }
        QLOG_INFO() << MM_TEXT(name + QStringLiteral("::deleteTextTrack(): deleting GPS track #%1.").arg(deleted + 1));
        if (!mMovie.deleteTrack(index)) {
            QLOG_ERROR() << MM_TEXT(name + "::deleteTextTrack(): track found but could not be deleted.")
                         << mMovie.errorString();
            break;
        }
        // If the track count did not drop, the same track would be found again on every pass.
        if (mMovie.trackCount() != before - 1) {
            QLOG_ERROR() << MM_TEXT(name + "::deleteTextTrack(): track count did not decrease after deleting the track");
            break;
        }
        ++deleted;
    }
    // Tracks are re-read and the movie marked changed even after a failed deletion, so earlier
    // deletions stay staged for close.
    fillTracks();
    mDirty = true;
    return true;
}
