#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>
#include <QtGlobal>

namespace MovieBoxes
{
// A four-character code as the 32-bit big-endian number stored in the file.
constexpr quint32 fourcc(const char (&s)[5])
{
    return quint32(quint8(s[0])) << 24 | quint32(quint8(s[1])) << 16 | quint32(quint8(s[2])) << 8 |
           quint32(quint8(s[3]));
}
// The four characters of a code ("vide"); bytes outside printable ASCII become '?'.
QString fourccToString(quint32 code);

// One entry of a track's edit list.
struct EditEntry
{
    quint64 segmentDuration = 0; // movie time scale
    qint64 mediaTime = 0;        // media time scale; -1 is an empty edit
    qint32 mediaRate = 0x10000;  // 16.16 fixed point
};

// A track as listed by the reader.
struct TrackInfo
{
    quint32 trackId = 0;
    quint32 handlerType = 0;     // 'vide', 'soun', 'text', 'sbtl', 'tmcd', ...
    quint32 timeScale = 0;       // media time scale (mdhd)
    quint64 mediaDuration = 0;   // mdhd duration, media time scale
    quint64 trackDuration = 0;   // tkhd duration, movie time scale
    quint32 sampleCount = 0;
    quint32 sampleEntryType = 0; // fourcc of the first sample description ('avc1', 'mp4a', 'text', ...)
    int width = 0;               // from a visual sample entry, else 0
    int height = 0;
    double displayWidth = 0;     // tkhd, pixels
    double displayHeight = 0;
    bool enabled = true;         // tkhd flag
    quint16 language = 0;        // mdhd language code as stored
    QVector<EditEntry> edits;
    quint64 sampleDurationSum = 0; // sum of all sample durations, media time scale
    bool chapterTrack = false;     // named by another track's 'chap' reference
};

// Whether the track holds timed text: a text, subtitle ('sbtl') or ISO
// subtitle ('subt') handler with a QuickTime text or 3GPP timed-text
// ('tx3g') sample description (any case). QuickTime movies carry their text
// in 'text' tracks; MP4 files that ffmpeg or Apple's tools write carry the
// same samples in 'sbtl' tracks. The one rule for the reader and the editor.
bool isTextTrack(const TrackInfo& info);

// The bytes from the start of a text sample that are looked at to tell what
// its track holds (an NMEA sentence "$..PRMC,", a camera record "1RES:").
// Receivers, cameras and this program write samples of a few hundred bytes
// that begin with these; a damaged sample table may claim the rest of the
// file for every sample, and classifying a track reads no more than this of
// each.
constexpr quint32 kTextSampleClassifyBytes = 4096;

// Where one sample lies and when it plays, in media units.
struct SampleInfo
{
    quint32 index = 0;      // 0-based
    qint64 offset = 0;      // file offset of the first byte
    quint32 size = 0;
    quint64 decodeTime = 0; // start, media time scale
    quint32 duration = 0;
    bool sync = true;
};

// One 'mdta' metadata item: a reverse-DNS key and its first value.
struct MetadataItem
{
    QByteArray key;
    quint32 dataType = 1;   // well-known type: 1 = UTF-8 text
    quint32 locale = 0;
    QByteArray value;
    QString text() const { return QString::fromUtf8(value); }
};

// A track as the file stores it, kept aside so that it can be put back
// whole: its track box exactly as stored (header with size, matrix, flags and
// alternate group, edit list, media header, handler, sample description and
// sample tables) and the bytes of each chunk its chunk offset table lists.
// Put back, only where the chunks lie changes.
struct StoredTrack
{
    QByteArray trackBox;        // the whole serialised 'trak' box
    int position = -1;          // its place among the movie's tracks
    QVector<QByteArray> chunks; // one entry per chunk offset, in table order
    qint64 byteCount() const
    {
        qint64 n = trackBox.size();
        for (const QByteArray& c : chunks)
            n += c.size();
        return n;
    }
};

// How a new text track is made. The defaults give a plain enabled text track.
struct TextTrackSpec
{
    quint32 timeScale = 0;   // media time scale, usually the video track's; must be > 0
    bool enabled = true;     // tkhd flag; QuickTime GPS tracks are written disabled
    int width = 0;           // tkhd size in pixels
    int height = 0;
    int offsetY = 0;         // downward translation of the track matrix in pixels
    // Default text box of the 'text' sample description (pixels).
    qint16 boxTop = 0, boxLeft = 0, boxBottom = 0, boxRight = 0;
    quint32 displayFlags = 1;  // 1: the text is not drawn
    qint32 justification = 1;  // 1: centred
    quint16 background[3] = {0xFFFF, 0xFFFF, 0xFFFF};
    quint16 language = 0x55C4; // ISO 639-2 "und", packed
};
} // namespace MovieBoxes
