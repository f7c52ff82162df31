#pragma once

#include "MovieBoxTypes.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <memory>

namespace MovieBoxes
{
class MovieModel;
struct TrackModel;

// Read access to an ISO-BMFF (.mp4) or QuickTime (.mov) movie: its tracks,
// their samples by index or by media time, and the 'mdta' metadata items.
// Fragmented movies and compressed movie boxes are refused at open().
// When a file holds more than one movie box, the first one counts.
class MovieReader
{
public:
    MovieReader();
    ~MovieReader();
    MovieReader(const MovieReader&) = delete;
    MovieReader& operator=(const MovieReader&) = delete;

    bool open(const QString& path);
    void close();
    bool isOpen() const;
    QString errorString() const { return mError; }
    QString path() const { return mPath; }

    bool isQuickTime() const;        // no 'ftyp', or major brand 'qt  '
    quint32 movieTimeScale() const;  // mvhd
    quint64 movieDuration() const;   // mvhd, movie time scale
    qint64 fileSize() const;

    QVector<TrackInfo> tracks() const;
    int trackCount() const;
    TrackInfo track(int trackIndex) const;
    int trackIndexForId(quint32 trackId) const;
    // The first track with this handler type, or -1.
    int firstTrackOfType(quint32 handlerType) const;

    // Sample trackIndex/sampleIndex (0-based). False when out of range or the
    // track's sample tables are unusable.
    bool sampleInfo(int trackIndex, quint32 sampleIndex, SampleInfo* info) const;
    // The sample playing at mediaTime (media time scale), or -1 past the end.
    qint64 sampleIndexAtTime(int trackIndex, quint64 mediaTime) const;
    // The sample's bytes, or its first maxBytes bytes; a null array on
    // failure (a sample that does not lie in the file, or a short read).
    QByteArray readSample(int trackIndex, quint32 sampleIndex, quint32 maxBytes = kWholeSample);
    static constexpr quint32 kWholeSample = 0xFFFFFFFFu;

    // Keeps the track aside as the file stores it (its box and the bytes of
    // its chunks), to be put back whole by MovieEditor::restoreTrack(); false
    // when its tables are unusable, a chunk cannot be read, or it holds more
    // than maxBytes.
    bool storeTrack(int trackIndex, StoredTrack* stored, qint64 maxBytes);

    // False when samples of a track run past the end of the file (a movie
    // cut short after its index), with the first such place in words.
    bool samplesInsideFile(QString* outside = nullptr) const;

    QVector<MetadataItem> metadataItems() const;
    // The item with this key; false when absent.
    bool metadataItem(const QByteArray& key, MetadataItem* item) const;

    // The parsed model, for the editor of this layer.
    const MovieModel* model() const { return mModel.get(); }

private:
    const TrackModel* trackModel(int trackIndex) const;
    std::unique_ptr<MovieModel> mModel;
    QFile mFile;
    QString mPath;
    QString mError;
};
} // namespace MovieBoxes
