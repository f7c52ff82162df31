// The GPS text track and the 'mdta' metadata items of a controller's movie,
// read and edited in place through the movie box layer.

#include "QTKitCall.h"

#include "EngineTrace.h"
#include "MainThread.h"

#include <MovieBoxes.h>

#include <QCoreApplication>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <memory>

using reelvane::trace;
using reelvane::tracef;

namespace
{
constexpr quint32 kVideo = MovieBoxes::fourcc("vide");
constexpr size_t kMaxTextCopy = 2048;
// Staged GPS samples are written once the calls pause this long.
constexpr int kTextIdleMs = 250;
// Samples looked at to tell a GPS text track from other text tracks.
constexpr quint32 kSamplesToClassify = 201;
// Samples shorter than this hold no sentence worth parsing.
constexpr quint32 kMinTextSample = 20;
// A GPS sample holds the sentences of one fix, a few hundred bytes; of a
// sample that claims more (a damaged size table may claim the rest of the
// file for every sample) no more than this is read.
constexpr quint32 kMaxTextSampleRead = 64 * 1024;
// Keys and values the caller hands over are bounded so a wrong length
// cannot make the engine read far beyond them.
constexpr intptr_t kMaxKeyLength = 4096;
constexpr intptr_t kMaxValueLength = 16 * 1024 * 1024;

// The item key a request names; empty for a missing request or a bad key.
QByteArray keyOf(const VMovieTextData* request)
{
    if (!request || !request->kindOrKey || request->keyLength <= 0 || request->keyLength > kMaxKeyLength)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(request->kindOrKey), int(request->keyLength));
}

// The GPS text track: a text track (in an MP4 file often a subtitle track)
// that is no chapter list and holds an NMEA position sentence ("$..PRMC,")
// in one of its first samples. Subtitles and chapter titles are left alone.
int findGpsTrack(MovieBoxes::MovieReader& reader)
{
    for (int t = 0; t < reader.trackCount(); ++t) {
        const MovieBoxes::TrackInfo info = reader.track(t);
        if (!MovieBoxes::isTextTrack(info) || info.chapterTrack)
            continue;
        const quint32 count = std::min(info.sampleCount, kSamplesToClassify);
        for (quint32 i = 0; i < count; ++i) {
            // The start of each sample tells; a sample that claims more of
            // the file (a damaged size table) is not read further.
            const QByteArray bytes = reader.readSample(t, i, MovieBoxes::kTextSampleClassifyBytes);
            const int dollar = bytes.indexOf('$');
            if (dollar >= 0 && bytes.indexOf("PRMC,", dollar) > dollar)
                return t;
        }
    }
    return -1;
}
} // namespace

struct QTKitCall::PendingText
{
    MovieBoxes::MovieEditor editor;
    quint32 trackId = 0;
    quint32 scale = 0;
    quint64 trackEnd = 0; // where the next sample starts, media units
};

struct QTKitCall::TextTrackCache
{
    MovieBoxes::MovieReader reader;
    int gpsTrack = -1;
};

void QTKitCall::dropTextCache()
{
    delete mTextCache;
    mTextCache = nullptr;
}

// Call with the lock held. The reader of the movie's boxes, opened once and
// dropped after every edit.
MovieBoxes::MovieReader* QTKitCall::textReader()
{
    if (!mHasView || !misOpen)
        return nullptr;
    flushPendingText();
    if (!mTextCache) {
        auto cache = std::make_unique<TextTrackCache>();
        if (!cache->reader.open(QString::fromStdString(movieName)))
            return nullptr;
        cache->gpsTrack = findGpsTrack(cache->reader);
        mTextCache = cache.release();
    }
    return &mTextCache->reader;
}

int QTKitCall::GetGPSTextTrackMedia()
{
    trace("GetGPSTextTrackMedia >>");
    return textReader() ? mTextCache->gpsTrack : -1;
}

float QTKitCall::GetNextMetaData(QTMetaData* record, float)
{
    std::lock_guard<std::mutex> lock(mLock);
    return nextMetaData(record);
}

// Call with the lock held.
float QTKitCall::nextMetaData(QTMetaData* record)
{
    trace("GetNextMetaData >>");
    if (!record)
        return -1.0f;
    const int track = GetGPSTextTrackMedia();
    if (track < 0)
        return -1.0f;
    MovieBoxes::MovieReader& reader = mTextCache->reader;
    const MovieBoxes::TrackInfo info = reader.track(track);
    if (info.timeScale == 0 || info.sampleCount == 0)
        return -1.0f;

    // A walk starts with a time scale of 0 or less and takes the first
    // sample; later calls hand back the time found and get the sample after it.
    quint32 index = 0;
    if (record->timeScale > 0) {
        const quint64 after = quint64(quint32(record->mediaTime & 0xffffffff));
        quint32 low = 0;
        quint32 high = info.sampleCount;
        while (low < high) { // the first sample that starts after the time
            const quint32 middle = low + (high - low) / 2;
            MovieBoxes::SampleInfo s;
            if (!reader.sampleInfo(track, middle, &s))
                return -1.0f;
            if (s.decodeTime > after)
                high = middle;
            else
                low = middle + 1;
        }
        index = low;
    } else {
        record->timeScale = intptr_t(info.timeScale);
        record->mediaTime = 0;
    }
    MovieBoxes::SampleInfo sample;
    if (index >= info.sampleCount || !reader.sampleInfo(track, index, &sample))
        return -1.0f;
    // A sample of no duration (ffmpeg writes an empty one before each
    // subtitle that follows another at once) gives way to the sample that
    // starts with it: the walk hands back only a time, and the next call
    // would pass from that time over the sample that plays there.
    MovieBoxes::SampleInfo following;
    while (sample.duration == 0 && index + 1 < info.sampleCount && reader.sampleInfo(track, index + 1, &following)
           && following.decodeTime == sample.decodeTime) {
        ++index;
        sample = following;
    }
    record->mediaTime = int64_t(sample.decodeTime);

    // A sample without bytes, like a short one, carries no text; the walk
    // goes on after it.
    if (sample.size < kMinTextSample) {
        record->textFlag = 0;
    } else {
        record->textFlag = 1;
        QByteArray bytes = reader.readSample(track, index, kMaxTextSampleRead);
        if (bytes.isNull())
            return -1.0f;
        if (sample.size > kMaxTextSampleRead)
            tracef("GetNextMetaData: a text sample of %u bytes, only its first %u read", unsigned(sample.size),
                   unsigned(kMaxTextSampleRead));
        const int length = bytes.size();
        bytes.append('\0').append('\0'); // the walk below relies on a closing zero
        const size_t copied = std::min(size_t(length), kMaxTextCopy);
        std::memcpy(record->text, bytes.constData(), copied);
        record->text[copied] = '\0';
        trace(">>>>>GetTextData");
        tracef("TrackTime=%d, MediaTime=%d, MediaDuration=%d, MediaTimeScale=%d", int(record->mediaTime),
               int(sample.decodeTime), int(sample.duration), int(record->timeScale));
        trace(record->text);
        trace("<<<<<GetTextData\n");

        char* buffer = bytes.data();
        char* const end = buffer + length;
        char* position = buffer;
        while (position < end) {
            char* dollar = static_cast<char*>(std::memchr(position, '$', size_t(end - position)));
            if (!dollar)
                break;
            // The next search starts at this sentence's carriage return or
            // just past its line feed.
            char* cr = static_cast<char*>(std::memchr(dollar, '\r', size_t(end - dollar)));
            char* lf = static_cast<char*>(std::memchr(dollar, '\n', size_t(end - dollar)));
            if (lf && (!cr || lf < cr))
                position = lf + 1;
            else if (cr)
                position = cr;
            else
                position = end;
            if (std::strlen(dollar) > 9) {
                if (static_cast<unsigned char>(dollar[2]) & 0x80) {
                    // Wide text: parsed in its UTF-8 form.
                    const QByteArray units(dollar, int(end - dollar) & ~1); // aligned copy
                    const QString wide = QString::fromUtf16(reinterpret_cast<const ushort*>(units.constData()),
                                                            units.size() / 2);
                    QByteArray narrow = wide.toUtf8();
                    trace(narrow.constData());
                    if (narrow.isEmpty())
                        return -1.0f;
                    GPSParserProcessNMEA(narrow.data(), &gpsDataRec);
                } else {
                    GPSParserProcessNMEA(dollar, &gpsDataRec);
                }
            } else {
                trace("Incomplete/defect NMEA sentence found!");
            }
        }

        record->seconds = float(int32_t(sample.decodeTime)) / float(record->timeScale);
        record->valid = gpsDataRec.valid;
        record->fix = gpsDataRec.fix;
        record->fixQuality = gpsDataRec.fixQuality;
        record->mode = gpsDataRec.fixMode;
        std::memcpy(record->utc, gpsDataRec.utc, sizeof record->utc);
        std::memcpy(record->date, gpsDataRec.date, sizeof record->date);
        record->latitude = gpsDataRec.latitude;
        record->longitude = gpsDataRec.longitude;
        record->speed = gpsDataRec.sog;
        record->course = gpsDataRec.cog;
        record->variation = gpsDataRec.variation;
        record->altitude = gpsDataRec.altitude;
        record->geoidHeight = gpsDataRec.heightOfGeoid;
        record->pdop = gpsDataRec.pDop;
        record->hdop = gpsDataRec.hDop;
        record->vdop = gpsDataRec.vDop;
        record->satellitesInView = gpsDataRec.satellitesInView;
        record->satellitesTracked = gpsDataRec.satellitesTracked;
    }
    // A sample at time 0 is a sample, reported as 0.0 (not as a failure).
    return float(record->mediaTime) / float(record->timeScale);
}

int QTKitCall::GetTextData(VMovieTextData* request)
{
    if (!request || request->kindOrKey != 0)
        return -1;
    auto* record = static_cast<QTMetaData*>(request->data);
    if (!record)
        return -1;
    std::lock_guard<std::mutex> lock(mLock);
    record->timeScale = request->timeScale;
    record->mediaTime = request->timeValue;
    return int(nextMetaData(record));
}

int QTKitCall::SetTextData(VMovieTextData* request)
{
    if (!request)
        return -1;
    std::lock_guard<std::mutex> lock(mLock);
    if (request->operation == 1)
        return removeGpsTextTrack();
    if (request->length < 0 || request->length > kMaxValueLength || (request->length > 0 && !request->data))
        return -1;
    return AddTextTrack(static_cast<const char*>(request->data), int(request->length), request->duration,
                        uint32_t(request->timeValue & 0xffffffff));
}

// Call with the lock held.
int QTKitCall::removeGpsTextTrack()
{
    flushPendingText();
    const int track = GetGPSTextTrackMedia();
    if (track < 0)
        return -1;
    MovieBoxes::MovieReader* reader = &mTextCache->reader;
    const quint32 trackId = reader->track(track).trackId;
    dropTextCache();
    MovieBoxes::MovieEditor editor;
    if (!editor.open(QString::fromStdString(movieName)) || !editor.deleteTrack(trackId))
        return -1;
    return editor.commit() ? 0 : -1;
}

// Call with the lock held. Samples are staged and written together: when
// the calls pause (kTextIdleMs), before anything else reads or edits the
// file, and when the movie closes.
int QTKitCall::AddTextTrack(const char* text, int length, intptr_t durationMs, uint32_t startMs)
{
    if (!mHasView || !misOpen)
        return -1;
    if (!mPendingText) {
        dropTextCache();
        auto pending = std::make_unique<PendingText>();
        MovieBoxes::MovieEditor& editor = pending->editor;
        if (!editor.open(QString::fromStdString(movieName)))
            return -1;
        const MovieBoxes::MovieReader& reader = editor.reader();
        const int video = reader.firstTrackOfType(kVideo);
        const quint32 movieScale = reader.movieTimeScale();
        if (video < 0 || movieScale == 0)
            return -1;
        const MovieBoxes::TrackInfo videoTrack = reader.track(video);
        // An existing GPS text track takes the samples; otherwise a new
        // one, in the movie's time scale, placed below the picture.
        const int existing = findGpsTrack(editor.reader());
        if (existing >= 0) {
            const MovieBoxes::TrackInfo t = reader.track(existing);
            pending->trackId = t.trackId;
            pending->scale = t.timeScale;
            pending->trackEnd = t.sampleDurationSum;
        } else {
            MovieBoxes::TextTrackSpec spec;
            spec.timeScale = movieScale;
            spec.enabled = true;
            spec.offsetY = int(videoTrack.displayHeight > 0 ? videoTrack.displayHeight : videoTrack.height);
            pending->trackId = editor.addTextTrack(spec);
            pending->scale = movieScale;
        }
        if (pending->trackId == 0 || pending->scale == 0)
            return -1;
        mPendingText = pending.release();
    }
    PendingText& pending = *mPendingText;
    const quint32 scale = pending.scale;
    const qint64 duration = qint64(double(durationMs) / 1000.0 * scale);
    const qint64 start = qint64(double(scale) * (double(startMs) / 1000.0));
    if (duration < 1 || duration > qint64(UINT32_MAX))
        return -1;
    // Samples are added at the end of the track: a gap before the new one is
    // filled with an empty sample, and a start inside the track is refused.
    const qint64 trackEnd = qint64(pending.trackEnd);
    if (start < trackEnd || start - trackEnd > qint64(UINT32_MAX))
        return -1;
    if (start > trackEnd)
        pending.editor.appendSample(pending.trackId, QByteArray(2, '\0'), quint32(start - trackEnd));
    const QByteArray bytes(text ? text : "", text ? length : 0);
    pending.editor.appendSample(pending.trackId, bytes, quint32(duration));
    if (pending.editor.hasFailed()) {
        delete mPendingText;
        mPendingText = nullptr;
        return -1;
    }
    pending.trackEnd = quint64(start + duration);
    trace(">>>>>SetTextData");
    tracef("TrackTime=%d, MediaTime=%d, MediaDuration=%d, MediaTimeScale=%d", int(start), int(trackEnd),
           int(duration), int(scale));
    trace(bytes.constData());
    trace("<<<<<SetTextData\n");

    // Written once the calls pause.
    const unsigned generation = ++mPendingTextGeneration;
    if (QCoreApplication::instance()) {
        retain();
        reelvane::postToMainThread([this, generation] { flushPendingTextLater(generation); });
    }
    return 0;
}

// On the main thread, holding a reference that it gives back. The main thread
// never waits behind other work on the movie: a busy movie is tried again.
// The reference goes with the timer's call, also when the application ends
// before the timer fires.
void QTKitCall::flushPendingTextLater(unsigned generation)
{
    const auto held = std::make_shared<QTKitCallRef>(this);
    QTimer::singleShot(kTextIdleMs, QCoreApplication::instance(), [this, generation, held] {
        std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
        if (!lock.owns_lock()) {
            retain();
            flushPendingTextLater(generation);
            return;
        }
        if (generation == mPendingTextGeneration)
            flushPendingText();
    });
}

// Call with the lock held. Writes the staged samples; false when they could
// not be written (they are dropped: the file keeps the movie it had).
bool QTKitCall::flushPendingText()
{
    if (!mPendingText)
        return true;
    std::unique_ptr<PendingText> pending(mPendingText);
    mPendingText = nullptr;
    dropTextCache();
    if (pending->editor.commit())
        return true;
    tracef("SetTextData: the staged samples could not be written: %s",
           pending->editor.errorString().toUtf8().constData());
    return false;
}

int QTKitCall::GetMovieData(VMovieTextData* request)
{
    const QByteArray key = keyOf(request);
    if (key.isEmpty())
        return -1;
    std::lock_guard<std::mutex> lock(mLock);
    MovieBoxes::MovieReader* reader = textReader();
    MovieBoxes::MetadataItem item;
    if (!reader || !reader->metadataItem(key, &item))
        return -1;
    if (request->operation == 1) {
        request->length = intptr_t(item.value.size());
        return 0;
    }
    if (request->operation == 0) {
        // The value is copied only into a buffer that can hold all of it.
        if (!request->data || request->length < intptr_t(item.value.size()))
            return -1;
        std::memcpy(request->data, item.value.constData(), size_t(item.value.size()));
        request->length = intptr_t(item.value.size());
        return 0;
    }
    return 0;
}

int QTKitCall::SetMovieData(VMovieTextData* request)
{
    const QByteArray key = keyOf(request);
    if (key.isEmpty())
        return -1;
    std::lock_guard<std::mutex> lock(mLock);
    if (!mHasView || !misOpen)
        return -1;
    if (request->operation == 1) {
        removeMovieData(key);
        return 0;
    }
    if (request->length < 0 || request->length > kMaxValueLength || (request->length > 0 && !request->data))
        return -1;
    flushPendingText();
    dropTextCache();
    MovieBoxes::MovieEditor editor;
    if (!editor.open(QString::fromStdString(movieName)))
        return -1;
    // An item with the same key is replaced.
    editor.setMetadataItem(key, QByteArray(static_cast<const char*>(request->data), int(request->length)), 1);
    return editor.commit() ? 0 : -1;
}

int QTKitCall::RemoveMovieData(VMovieTextData* request)
{
    const QByteArray key = keyOf(request);
    if (key.isEmpty())
        return -1;
    std::lock_guard<std::mutex> lock(mLock);
    return removeMovieData(key);
}

// Call with the lock held.
int QTKitCall::removeMovieData(const QByteArray& key)
{
    if (!mHasView || !misOpen)
        return -1;
    flushPendingText();
    dropTextCache();
    MovieBoxes::MovieEditor editor;
    if (!editor.open(QString::fromStdString(movieName)))
        return -1;
    MovieBoxes::MetadataItem item;
    if (!editor.reader().metadataItem(key, &item) || !editor.removeMetadataItem(key))
        return -1;
    return editor.commit() ? 0 : -1;
}
