/*
 * Holds one movie file through either a box-layer reader or an editor, and keeps mTracks, a view
 * of its tracks. A track from the file refers to the reader through readerIndex, while a text
 * track added or restored since the last commit carries its own sample bytes, start times and
 * durations. Sample queries dispatch on readerIndex. Staging calls go to the editor first and
 * change the view only when the editor accepts. rebuildView resets the view to the reader's tracks
 * after open, discard and commit.
 */
#include "StagedMovie.h"

#include <algorithm>

#include <MovieModel.h>

#include <QMutex>

using namespace MovieBoxes;

namespace
{
// The mutex serialises setting and reading the test writer factory.
QMutex gTestWriterMutex;
MovieEditor::WriterFactory gTestWriterFactory;

MovieEditor::WriterFactory testWriterFactory()
{
    QMutexLocker lock(&gTestWriterMutex);
    // Returns a copy made under the lock, so the caller can use it after the lock is released.
    return gTestWriterFactory;
}
} // namespace

void StagedMovie::setWriterFactoryForTests(MovieEditor::WriterFactory factory)
{
    QMutexLocker lock(&gTestWriterMutex);
    gTestWriterFactory = std::move(factory);
}

StagedMovie::StagedMovie() = default;
StagedMovie::~StagedMovie() = default;

bool StagedMovie::open(const QString& path, bool writable)
{
    // Closing first means a failed open leaves nothing open and no old tracks behind.
    close();
    mDamaged = false;
    if (writable) {
        auto editor = std::make_unique<MovieEditor>();
        // An empty factory tests false, and the editor then keeps its own writer.
        if (MovieEditor::WriterFactory factory = testWriterFactory())
            editor->setWriterFactory(std::move(factory));
        if (!editor->open(path)) {
            mError = editor->errorString();
            return false;
        }
        mEditor = std::move(editor);
    } else {
        auto r = std::make_unique<MovieReader>();
        if (!r->open(path)) {
            mError = r->errorString();
            return false;
        }
        mReader = std::move(r);
    }
    QString outside;
    // On refusal the movie is closed, so isOpen() is false while isDamaged() stays true and mError
    // holds the reader's description.
    if (!reader()->samplesInsideFile(&outside)) {
        mError = QStringLiteral("\"%1\": %2; the movie is damaged or incomplete").arg(path, outside);
        mDamaged = true;
        close();
        return false;
    }
    // mError is cleared only on success, so a failed open keeps its message.
    mError.clear();
    rebuildView();
    return true;
}

void StagedMovie::close()
{
    if (mEditor) {
        // Staged changes are discarded before the editor closes.
        mEditor->discard();
        mEditor->close();
    }
    mEditor.reset();
    mReader.reset();
    mTracks.clear();
}

bool StagedMovie::isOpen() const
{
    return reader() != nullptr;
}

const MovieReader* StagedMovie::reader() const
{
    if (mEditor)
        return &mEditor->reader();
    return mReader.get();
}

MovieReader* StagedMovie::reader()
{
    if (mEditor)
        return &mEditor->reader();
    return mReader.get();
}

quint32 StagedMovie::movieTimeScale() const
{
    return reader() ? reader()->movieTimeScale() : 0;
}

quint64 StagedMovie::movieDuration() const
{
    return reader() ? reader()->movieDuration() : 0;
}

void StagedMovie::rebuildView()
{
    mTracks.clear();
    const MovieReader* r = reader();
    if (!r)
        return;
    // Each file track gets a view entry at the same index, with readerIndex i; staged tracks are
    // dropped.
    for (int i = 0; i < r->trackCount(); ++i) {
        ViewTrack t;
        t.readerIndex = i;
        t.info = r->track(i);
        mTracks.append(t);
    }
}

bool StagedMovie::sampleInfo(int index, quint32 sample, SampleInfo* info) const
{
    if (index < 0 || index >= mTracks.size())
        return false;
    const ViewTrack& t = mTracks.at(index);
    if (t.readerIndex >= 0)
        return reader()->sampleInfo(t.readerIndex, sample, info);
    if (sample >= quint32(t.data.size()))
        return false;
    info->index = sample;
    // An offset of -1 marks a staged sample that has no place in the file yet, and every staged
    // sample is reported as a sync sample.
    info->offset = -1;
    info->size = quint32(t.data.at(int(sample)).size());
    info->decodeTime = t.starts.at(int(sample));
    info->duration = t.durations.at(int(sample));
    info->sync = true;
    return true;
}

QByteArray StagedMovie::readSample(int index, quint32 sample, quint32 maxBytes)
{
    if (index < 0 || index >= mTracks.size())
        return QByteArray();
    const ViewTrack& t = mTracks.at(index);
    if (t.readerIndex >= 0)
        return reader()->readSample(t.readerIndex, sample, maxBytes);
    if (sample >= quint32(t.data.size()))
        return QByteArray();
    const QByteArray& data = t.data.at(int(sample));
    return quint32(data.size()) <= maxBytes ? data : data.left(int(maxBytes));
}

qint64 StagedMovie::sampleAfter(int index, qint64 mediaTime) const
{
    if (index < 0 || index >= mTracks.size())
        return -1;
    const quint32 count = mTracks.at(index).info.sampleCount;
    // A negative time counts as before the start, which gives sample 0 if the track has any.
    if (mediaTime < 0)
        return count > 0 ? 0 : -1;
    // The first sample that starts after the time.
    quint32 low = 0;
    quint32 high = count;
    SampleInfo s;
    // A binary search that relies on start times never decreasing. For starts 0, 10 and 20 at time
    // 10: middle 1 sets low to 2, then middle 2 sets high to 2, so the result is sample 2.
    while (low < high) {
        const quint32 middle = low + (high - low) / 2;
        if (!sampleInfo(index, middle, &s))
            return -1;
        if (qint64(s.decodeTime) > mediaTime)
            high = middle;
        else
            low = middle + 1;
    }
    // When low equals the count, playingFrom finds no sample and returns -1.
    return playingFrom(index, low);
}

qint64 StagedMovie::playingFrom(int index, quint32 sample) const
{
    SampleInfo s;
    SampleInfo next;
    while (sampleInfo(index, sample, &s)) {
        // Stops at a sample that has a duration, at the last sample, or at one whose next sample
        // starts later. For example, sample 4 (start 50, duration 0) followed by sample 5 (start
        // 50) gives 5.
        if (s.duration > 0 || !sampleInfo(index, sample + 1, &next) || next.decodeTime != s.decodeTime)
            return sample;
        ++sample;
    }
    return -1;
}

qint64 StagedMovie::sampleAt(int index, qint64 mediaTime) const
{
    if (index < 0 || index >= mTracks.size() || mediaTime < 0)
        return -1;
    const ViewTrack& t = mTracks.at(index);
    if (t.readerIndex >= 0)
        return reader()->sampleIndexAtTime(t.readerIndex, quint64(mediaTime));
    // An empty staged track, or a time at or past the end of the last sample, gives -1.
    if (t.starts.isEmpty() || quint64(mediaTime) >= t.starts.last() + t.durations.last())
        return -1;
    // upper_bound finds the first start later than the time, and the sample before it is the one
    // playing. Starts 0, 10 and 20 at time 15 give sample 1.
    auto it = std::upper_bound(t.starts.constBegin(), t.starts.constEnd(), quint64(mediaTime));
    return qint64(it - t.starts.constBegin()) - 1;
}

int StagedMovie::addTextTrack(const TextTrackSpec& spec)
{
    if (!mEditor)
        return -1;
    // The editor returns id 0 when it fails.
    const quint32 id = mEditor->addTextTrack(spec);
    if (id == 0) {
        mError = mEditor->errorString();
        return -1;
    }
    ViewTrack t;
    t.info.trackId = id;
    t.info.handlerType = fourcc("text");
    t.info.sampleEntryType = fourcc("text");
    t.info.timeScale = spec.timeScale;
    t.info.width = spec.width;
    t.info.height = spec.height;
    t.info.displayWidth = spec.width;
    t.info.displayHeight = spec.height;
    t.info.enabled = spec.enabled;
    t.info.language = spec.language;
    mTracks.append(t);
    return mTracks.size() - 1;
}

bool StagedMovie::appendSample(int index, const QByteArray& data, quint32 duration)
{
    // Only text tracks added in this session accept samples; file tracks and restored tracks are
    // refused.
    if (!mEditor || index < 0 || index >= mTracks.size() || mTracks.at(index).readerIndex >= 0
        || mTracks.at(index).restored)
        return false;
    ViewTrack& t = mTracks[index];
    if (!mEditor->appendSample(t.info.trackId, data, duration)) {
        mError = mEditor->errorString();
        return false;
    }
    // Each sample starts where the previous one ended: durations 10 and 15 give starts 0 and 10,
    // and a sum of 25.
    const quint64 start = t.info.sampleDurationSum;
    t.data.append(data);
    t.starts.append(start);
    t.durations.append(duration);
    t.info.sampleCount = quint32(t.data.size());
    t.info.sampleDurationSum = start + duration;
    t.info.mediaDuration = t.info.sampleDurationSum;
    const quint32 movieScale = movieTimeScale();
    // Rescales from the track's time scale to the movie's: 1200 at scale 600 with a movie scale of
    // 1000 gives 2000. If either scale is 0, the old track duration is kept.
    if (t.info.timeScale > 0 && movieScale > 0)
        t.info.trackDuration = quint64(double(t.info.mediaDuration) / t.info.timeScale * movieScale);
    return true;
}

bool StagedMovie::deleteTrack(int index)
{
    if (!mEditor || index < 0 || index >= mTracks.size())
        return false;
    if (!mEditor->deleteTrack(mTracks.at(index).info.trackId)) {
        mError = mEditor->errorString();
        return false;
    }
    // Removing a track shifts the view index of every later track down by one.
    mTracks.remove(index);
    return true;
}

bool StagedMovie::storeTrack(int index, StoredTrack* stored, qint64 maxBytes)
{
    // Only file tracks can be kept aside, and only while a movie is open.
    if (index < 0 || index >= mTracks.size() || mTracks.at(index).readerIndex < 0 || !reader())
        return false;
    if (!reader()->storeTrack(mTracks.at(index).readerIndex, stored, maxBytes)) {
        mError = QStringLiteral("track %1 cannot be kept aside").arg(mTracks.at(index).info.trackId);
        return false;
    }
    // Its place among the tracks as this movie lists them.
    stored->position = index;
    return true;
}

int StagedMovie::restoreTrack(const StoredTrack& stored)
{
    if (!mEditor)
        return -1;
    Box trak;
    TrackModel model;
    // The store is parsed before the editor is touched, so a malformed store stages nothing.
    if (!parseStoredTrack(stored, &trak, &model, &mError))
        return -1;
    const quint32 id = mEditor->restoreTrack(stored);
    if (id == 0) {
        mError = mEditor->errorString();
        return -1;
    }
    ViewTrack t;
    t.restored = true;
    t.info = model.info;
    // The id the editor assigns replaces the stored id.
    t.info.trackId = id;
    const TrackTables& tables = model.tables;
    // Cuts each stored chunk back into samples laid end to end from offset 0. Sizes 4 and 6 give
    // bytes 0 to 3 and 4 to 9.
    for (int k = 0; k < tables.chunks.size(); ++k) {
        const ChunkEntry& c = tables.chunks.at(k);
        const QByteArray& chunk = stored.chunks.at(k);
        qint64 at = 0;
        for (quint32 n = 0; n < c.sampleCount; ++n) {
            const int sample = int(c.firstSample + n);
            t.data.append(chunk.mid(int(at), int(tables.sizes.at(sample))));
            t.starts.append(tables.decodeTimes.at(sample));
            t.durations.append(tables.durations.at(sample));
            at += tables.sizes.at(sample);
        }
    }
    // Clamps the stored position to the current list: position 5 with 3 tracks becomes 3, so the
    // track is appended.
    const int position = qBound(0, stored.position, mTracks.size());
    mTracks.insert(position, t);
    return position;
}

bool StagedMovie::hasChanges() const
{
    return mEditor && mEditor->hasChanges();
}

void StagedMovie::discard()
{
    if (!mEditor)
        return;
    mEditor->discard();
    rebuildView();
}

bool StagedMovie::commit()
{
    if (!mEditor)
        return false;
    // An editor that has failed refuses to commit, and its error is kept.
    if (mEditor->hasFailed()) {
        mError = mEditor->errorString();
        return false;
    }
    // With nothing staged, this succeeds without calling commit on the editor.
    if (!mEditor->hasChanges())
        return true;
    if (!mEditor->commit()) {
        mError = mEditor->errorString();
        return false;
    }
    // After a commit the staged tracks are part of the file, so the view is rebuilt from the
    // reader.
    rebuildView();
    return true;
}
