/*
 * Wraps a MovieModel loaded from an open QFile and answers questions about the movie's tracks,
 * samples and 'mdta' items from it. open() closes any earlier movie, then builds a fresh model and
 * installs it only when loading succeeds, so a failed open leaves the reader closed with
 * errorString() set. Every query goes through mModel and gives a neutral value (0, -1, empty,
 * false) while it is null; sample queries also need the track's tablesValid. The file stays open
 * after open() because readSample() and storeTrack() seek and read it directly.
 */
#include "MovieReader.h"

#include "MovieModel.h"

#include <QsLog.h>

#include <algorithm>

namespace MovieBoxes
{
MovieReader::MovieReader() = default;
MovieReader::~MovieReader() = default;

bool MovieReader::open(const QString& path)
{
    // Drops the previous model first, so after a failed open isOpen() is false rather than still
    // describing the old file.
    close();
    mPath = path;
    mFile.setFileName(path);
    if (!mFile.open(QIODevice::ReadOnly)) {
        mError = QStringLiteral("cannot open \"%1\": %2").arg(path, mFile.errorString());
        QLOG_ERROR() << "MovieReader::open():" << mError;
        return false;
    }
    // Loaded into a local so mModel stays null until load() succeeds; isOpen() and every query key
    // off mModel.
    auto model = std::make_unique<MovieModel>();
    QString error;
    if (!model->load(mFile, &error)) {
        mError = QStringLiteral("\"%1\": %2").arg(path, error);
        QLOG_ERROR() << "MovieReader::open():" << mError;
        // On a parse failure the file is closed too, leaving the reader in the same state as
        // close().
        mFile.close();
        return false;
    }
    mModel = std::move(model);
    mError.clear();
    return true;
}

void MovieReader::close()
{
    mModel.reset();
    if (mFile.isOpen())
        mFile.close();
}

bool MovieReader::isOpen() const
{
    // Openness follows the model, not the file: the file is open exactly while a model is
    // installed.
    return mModel != nullptr;
}

bool MovieReader::isQuickTime() const
{
    return mModel && mModel->quickTime;
}

quint32 MovieReader::movieTimeScale() const
{
    return mModel ? mModel->movieTimeScale : 0;
}

quint64 MovieReader::movieDuration() const
{
    return mModel ? mModel->movieDuration : 0;
}

qint64 MovieReader::fileSize() const
{
    return mModel ? mModel->fileSize : 0;
}

QVector<TrackInfo> MovieReader::tracks() const
{
    QVector<TrackInfo> list;
    if (mModel)
        for (const TrackModel& t : mModel->tracks)
            list.append(t.info);
    return list;
}

int MovieReader::trackCount() const
{
    return mModel ? mModel->tracks.size() : 0;
}

TrackInfo MovieReader::track(int trackIndex) const
{
    const TrackModel* t = trackModel(trackIndex);
    return t ? t->info : TrackInfo();
}

int MovieReader::trackIndexForId(quint32 trackId) const
{
    return mModel ? mModel->trackIndexForId(trackId) : -1;
}

int MovieReader::firstTrackOfType(quint32 handlerType) const
{
    if (!mModel)
        return -1;
    for (int i = 0; i < mModel->tracks.size(); ++i)
        if (mModel->tracks[i].info.handlerType == handlerType)
            return i;
    return -1;
}

const TrackModel* MovieReader::trackModel(int trackIndex) const
{
    // The one range check behind track(), sampleInfo(), sampleIndexAtTime(), readSample() and
    // storeTrack().
    if (!mModel || trackIndex < 0 || trackIndex >= mModel->tracks.size())
        return nullptr;
    return &mModel->tracks[trackIndex];
}

bool MovieReader::sampleInfo(int trackIndex, quint32 sampleIndex, SampleInfo* info) const
{
    const TrackModel* t = trackModel(trackIndex);
    // The sample count is taken from sizes; offsets, decodeTimes and durations are indexed with
    // the same i.
    if (!t || !t->tablesValid || sampleIndex >= quint32(t->tables.sizes.size()))
        return false;
    const TrackTables& tb = t->tables;
    const int i = int(sampleIndex);
    info->index = sampleIndex;
    info->offset = tb.offsets[i];
    info->size = tb.sizes[i];
    info->decodeTime = tb.decodeTimes[i];
    info->duration = tb.durations[i];
    // 'stss' numbers are 1-based, so sample index 0 is looked up as 1; binary_search needs
    // syncSamples in ascending order. With no sync table every sample counts as sync.
    info->sync = !tb.hasSyncTable ||
                 std::binary_search(tb.syncSamples.constBegin(), tb.syncSamples.constEnd(), sampleIndex + 1);
    return true;
}

qint64 MovieReader::sampleIndexAtTime(int trackIndex, quint64 mediaTime) const
{
    const TrackModel* t = trackModel(trackIndex);
    if (!t || !t->tablesValid || t->tables.sizes.isEmpty())
        return -1;
    const TrackTables& tb = t->tables;
    // A time at or past the end of the last sample gives -1: last decode time 900 with duration
    // 100 makes 1000 and later -1.
    if (mediaTime >= tb.decodeTimes.last() + tb.durations.last())
        return -1;
    // The last sample starting at or before the time; zero-length samples
    // at the same start give way to the one that actually plays.
    auto it = std::upper_bound(tb.decodeTimes.constBegin(), tb.decodeTimes.constEnd(), mediaTime);
    // upper_bound gives the first start later than the time; one before it is the answer. Starts
    // {0, 100, 100, 200} at time 100 give index 2. A time before the first start gives -1.
    return qint64(it - tb.decodeTimes.constBegin()) - 1;
}

QByteArray MovieReader::readSample(int trackIndex, quint32 sampleIndex, quint32 maxBytes)
{
    SampleInfo s;
    if (!sampleInfo(trackIndex, sampleIndex, &s))
        return QByteArray();
    // Checked against the size the model recorded at load, before any seek.
    if (s.offset < 0 || s.offset + qint64(s.size) > mModel->fileSize) {
        QLOG_WARN() << "MovieReader::readSample(): sample" << sampleIndex << "of track" << trackIndex
                    << "lies outside the file";
        return QByteArray();
    }
    // With the default kWholeSample the whole sample is read; any smaller maxBytes cuts it.
    const qint64 wanted = qMin<qint64>(s.size, maxBytes);
    if (!mFile.seek(s.offset))
        return QByteArray();
    QByteArray data = mFile.read(wanted);
    if (data.size() != wanted)
        return QByteArray();
    // A zero-size sample can come back as a null array, which callers take as failure; an empty
    // non-null array keeps it apart from the failure result.
    if (data.isNull())
        data = QByteArray("", 0);
    return data;
}

bool MovieReader::storeTrack(int trackIndex, StoredTrack* stored, qint64 maxBytes)
{
    const TrackModel* t = trackModel(trackIndex);
    if (!stored || !t || !t->tablesValid || t->trakIndex < 0)
        return false;
    const Box& trak = mModel->moov.children.at(size_t(t->trakIndex));
    const Box* stbl = trak.find({fourcc("mdia"), fourcc("minf"), fourcc("stbl")});
    // -1 when the table is missing; fewer stored entries than parsed chunks refuses the track, so
    // each chunk has an entry to go back into.
    const qint64 entries = stbl ? chunkOffsetCount(*stbl) : -1;
    if (entries < t->tables.chunks.size())
        return false;
    StoredTrack kept;
    kept.trackBox = trak.serialized();
    kept.position = trackIndex;
    // The budget counts the serialized track box plus every chunk's bytes; the sum is updated
    // before each comparison with maxBytes.
    qint64 bytes = kept.trackBox.size();
    for (const ChunkEntry& c : t->tables.chunks) {
        if (c.size < 0 || (bytes += c.size) > maxBytes)
            return false;
        QByteArray data;
        // Zero-size chunks are kept as empty arrays without touching the file.
        if (c.size > 0) {
            if (c.offset < 0 || c.offset + c.size > mModel->fileSize || !mFile.seek(c.offset))
                return false;
            data = mFile.read(c.size);
            if (data.size() != c.size)
                return false;
        }
        kept.chunks.append(data);
    }
    // Entries past the last sample's chunk hold no samples.
    while (kept.chunks.size() < entries)
        kept.chunks.append(QByteArray());
    *stored = kept;
    return true;
}

bool MovieReader::samplesInsideFile(QString* outside) const
{
    if (!mModel)
        return true;
    int track = -1;
    const ChunkEntry* chunk = mModel->chunkOutsideFile(&track);
    if (!chunk)
        return true;
    // The message names the track by its id, not by its index in the reader.
    if (outside)
        *outside = QStringLiteral("samples of track %1 lie outside the file (%2 bytes at %3, file size %4)")
                       .arg(mModel->tracks.at(track).info.trackId)
                       .arg(chunk->size)
                       .arg(chunk->offset)
                       .arg(mModel->fileSize);
    return false;
}

QVector<MetadataItem> MovieReader::metadataItems() const
{
    return mModel ? mModel->metadata : QVector<MetadataItem>();
}

bool MovieReader::metadataItem(const QByteArray& key, MetadataItem* item) const
{
    if (!mModel)
        return false;
    // Linear search; with duplicate keys the first item wins.
    for (const MetadataItem& m : mModel->metadata) {
        if (m.key == key) {
            if (item)
                *item = m;
            return true;
        }
    }
    return false;
}
} // namespace MovieBoxes
