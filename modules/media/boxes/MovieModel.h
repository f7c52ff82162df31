#pragma once

#include "BoxTree.h"
#include "MovieBoxTypes.h"

#include <QFile>
#include <QString>
#include <QVector>

namespace MovieBoxes
{
// A box at the top level of the file.
struct TopLevelBox
{
    quint32 type = 0;
    qint64 offset = 0;
    qint64 size = 0;     // whole box, header included
    int headerSize = 8;
    qint64 end() const { return offset + size; }
};

// One chunk of a track: consecutive samples stored back to back.
struct ChunkEntry
{
    qint64 offset = 0;
    qint64 size = 0;           // sum of its samples' sizes
    quint32 firstSample = 0;   // 0-based
    quint32 sampleCount = 0;
    quint32 descriptionIndex = 1;
};

// The expanded sample tables of a track.
struct TrackTables
{
    QVector<quint32> sizes;
    QVector<qint64> offsets;
    QVector<quint64> decodeTimes;
    QVector<quint32> durations;
    QVector<quint32> syncSamples;     // 1-based numbers from 'stss'
    bool hasSyncTable = false;
    bool hasCompositionOffsets = false;
    QVector<ChunkEntry> chunks;
};

struct TrackModel
{
    TrackInfo info;
    TrackTables tables;
    bool tablesValid = false;
    QString tablesError;
    int trakIndex = -1;   // position among the movie box's children
};

// Everything the layer knows about one movie file: its top-level boxes, the
// first movie box as a tree, the parsed tracks and the 'mdta' items.
class MovieModel
{
public:
    bool load(QFile& file, QString* error);

    qint64 fileSize = 0;
    QVector<TopLevelBox> topLevel;
    int moovIndex = -1;         // into topLevel
    bool tiled = false;         // top-level boxes cover the file exactly, each with its own size
    qint64 incompleteTail = -1; // start of a cut-off last box (an interrupted append), or -1
    bool quickTime = false;     // no 'ftyp', or major brand 'qt  '
    Box moov;
    int mvhdVersion = 0;
    quint32 movieTimeScale = 0;
    quint64 movieDuration = 0;
    quint32 nextTrackId = 0;
    QVector<TrackModel> tracks;
    QVector<MetadataItem> metadata;

    const TopLevelBox& moovBox() const { return topLevel.at(moovIndex); }
    int trackIndexForId(quint32 trackId) const;
    // The first chunk, in track order, whose samples run past the end of the
    // file (stco/co64 offsets and stsz sizes against the file's size): a
    // movie cut short after its index. trackIndex, when given, receives its
    // track. Null when every sample of every track lies inside the file;
    // tracks whose sample tables are unusable are not looked at, and of
    // QuickTime sound whose samples are all one "byte" (sound samples, not
    // bytes) only the chunks' starts are.
    const ChunkEntry* chunkOutsideFile(int* trackIndex = nullptr) const;
};

// Parses the track box into a model; false with an error text when it is unusable.
bool parseTrack(const Box& trak, quint32 movieTimeScale, qint64 fileSize, TrackModel* track, QString* error);
// The entries of the chunk offset table ('stco' or 'co64') of a sample table;
// -1 without one or when it is cut short.
qint64 chunkOffsetCount(const Box& stbl);
// The track box of a stored track, parsed into trak and model; false with an
// error text when the bytes are not one track box with usable sample tables
// whose chunks are the chunks stored.
bool parseStoredTrack(const StoredTrack& stored, Box* trak, TrackModel* model, QString* error);
// The track ids that the tracks' references of one type ('chap', ...) name.
QVector<quint32> referencedTrackIds(const Box& moov, quint32 referenceType);
// Reads the 'mdta' items of a 'meta' box whose handler is 'mdta'.
bool parseMdtaMeta(const Box& meta, QVector<MetadataItem>* items);
// The 'meta' box holding 'mdta' items (in the movie box or in its user data), or none.
Box* findMdtaMeta(Box& moov);
const Box* findMdtaMeta(const Box& moov);
quint32 metaHandlerType(const Box& meta);
} // namespace MovieBoxes
