#pragma once

#include "BoxFileWriter.h"
#include "BoxTree.h"
#include "MovieBoxTypes.h"
#include "MovieReader.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace MovieBoxes
{
class MovieModel;
struct Box;

// Staged, crash-safe editing of a movie file in place.
//
// Changes (new text tracks, samples appended to text tracks, deleted tracks,
// tracks kept aside and put back, 'mdta' items) are only staged in memory;
// commit() writes them:
//   1. the new sample data (one 'mdat') and the new movie box are appended at
//      the end of the file, then synced;
//   2. the type of the old movie box becomes 'free' (one 4-byte write), synced.
// Before step 1 the file is cut back to the end of the current movie's own
// boxes (its movie box and every box holding its samples), and any later
// movie box left before that point becomes 'free': leftovers of an
// interrupted commit never lie between the old and the new movie box, so at
// every byte written readers find exactly the old or the new movie first.
// Until step 2 reaches the disk the old movie box is the first one in the file
// and readers see the old movie; afterwards they see the new one. Existing
// sample data is never overwritten. After step 2 the new tail is moved into
// dead space (the old movie box's place, or dead space at the end) when it
// fits, in the same way: written under the type 'free', synced, switched to
// 'moov' with one small write, synced, and the file truncated behind it.
// Text-track data lying in dead space at the end of the file is moved along
// when that dead space exceeds kCompactionThreshold, so repeated edits do not
// let the file grow. A crash at any point leaves the old or the new movie.
//
// 'mdta' items are kept in the movie's existing 'mdta' metadata box; without
// one, a new box goes into the movie box (QuickTime) or its user data (ISO).
//
// A commit refuses, leaving the file as it is, a damaged movie: a track whose
// sample tables cannot be read, or a sample outside the file or overlapping
// any movie box (the switch changes the type of the first, and a later one
// would become the movie that readers find).
//
// A staged step that fails (an unknown track, a zero duration, ...) spoils the
// whole change: commit() refuses until discard(), so a failed sample can never
// leave a track with later samples shifted into its place.
class MovieEditor
{
public:
    using WriterFactory = std::function<std::unique_ptr<BoxFileWriter>()>;

    MovieEditor();
    ~MovieEditor();
    MovieEditor(const MovieEditor&) = delete;
    MovieEditor& operator=(const MovieEditor&) = delete;

    // Reads the movie. Fragmented movies are refused.
    bool open(const QString& path);
    void close();
    bool isOpen() const { return mReader.isOpen(); }
    QString errorString() const { return mError; }

    // The movie as last committed (reloaded after each commit).
    const MovieReader& reader() const { return mReader; }
    MovieReader& reader() { return mReader; }

    // Stands in a writer for the commits (tests inject failing writers);
    // without one, PosixBoxFileWriter is used.
    void setWriterFactory(WriterFactory factory) { mWriterFactory = std::move(factory); }

    // Stages a new text track (handler 'text', sample entry 'text') and returns
    // its track id, or 0 when the TextTrackSpec is unusable.
    quint32 addTextTrack(const TextTrackSpec& spec);
    // Stages one sample at the end of a staged or existing text track, as a
    // sync sample of `duration` media units (at least 1).
    bool appendSample(quint32 trackId, const QByteArray& data, quint32 duration);
    // Stages a track kept aside by MovieReader::storeTrack() back into the
    // movie, whole (its box as it was stored, only its chunk offsets new), at
    // its place among the tracks; its chunks go into the new sample data. It
    // keeps its track id unless another track holds that id. Returns the
    // track id, or 0 when the stored bytes are no usable track.
    quint32 restoreTrack(const StoredTrack& stored);
    // Stages the removal of an existing or staged track.
    bool deleteTrack(quint32 trackId);
    // Stages an 'mdta' item (replacing one with the same key) or its removal.
    void setMetadataItem(const QByteArray& key, const QByteArray& value, quint32 dataType = 1);
    bool removeMetadataItem(const QByteArray& key);
    // The 'mdta' items as staged.
    QVector<MetadataItem> stagedMetadataItems() const { return mMetadata; }

    bool hasChanges() const;
    bool hasFailed() const { return mFailed; }
    void discard();
    // Writes the staged changes; true when the file now holds them. On false
    // the file holds the old movie (or, when only the last sync could not be
    // confirmed, possibly the new one: reader() tells after the reload).
    bool commit();

    // Dead bytes at the end of the file beyond which text data is compacted.
    static constexpr qint64 kCompactionThreshold = 64 * 1024;

private:
    struct StagedSample
    {
        QByteArray data;
        quint32 duration = 0;
    };
    struct StagedTrack
    {
        bool isNew = false;
        TextTrackSpec spec;
        QVector<StagedSample> samples;
    };
    struct RestoredTrack
    {
        Box trak;
        QVector<QByteArray> chunks;
        int position = -1;
        quint32 trackId = 0;
        quint64 trackDuration = 0;
    };
    struct Plan;

    bool trackIdInUse(quint32 trackId) const;

    bool fail(const QString& message);
    bool stageFailure(const QString& message);
    bool reload();
    bool buildPlan(BoxFileWriter& writer, Plan& plan);
    QByteArray buildTail(const Plan& plan, qint64 position, int* moovOffset);
    bool checkSamplesIntact();
    bool dropIncompleteTail(BoxFileWriter& writer);
    bool dropLeftovers(BoxFileWriter& writer);
    bool relocate(BoxFileWriter& writer, const Plan& plan, qint64 tailStart, qint64 tailSize);

    MovieReader mReader;
    QString mPath;
    QString mError;
    WriterFactory mWriterFactory;
    QMap<quint32, StagedTrack> mStaged;
    QSet<quint32> mDeleted;
    QVector<RestoredTrack> mRestored; // in the order of their places
    QVector<MetadataItem> mMetadata;
    bool mMetadataChanged = false;
    bool mFailed = false;
    quint32 mNextTrackId = 0;
};
} // namespace MovieBoxes
