#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <QsLogDest.h>

// Movies for the movie-media tests: made by the ffmpeg program, text tracks
// added to them through the box layer's editor, NMEA text written here by
// hand. Child processes get argument lists and bounded waits.
namespace MediaFixtures
{
bool ffmpegAvailable();
// Runs ffmpeg with the arguments (after "-v error -y"); false on failure.
bool ffmpeg(const QStringList& args, int timeoutMs = 60000);

// A video-only movie (64x48, no B-frames) of `frames` frames at `rate`
// ("10", "30000/1001"); the suffix of path chooses the container.
bool makeVideo(const QString& path, int frames, const QString& rate = QStringLiteral("10"));

// A movie with picture and sound of whole seconds at 10 frames a second
// (64x48, no B-frames, a key frame every second) and a tone in the sound
// codec ffmpeg names ("pcm_s16le", "pcm_s16be", "aac", ...); the suffix of
// path chooses the container.
bool makeSoundVideo(const QString& path, int seconds, const QString& audioCodec);
// The same movie in a QuickTime container with a text track of these
// sentences, one a second from the start, muxed by ffmpeg from subtitles
// (each sample is the 2-byte length of its text, then the text).
bool makeSoundVideoWithSubtitleTrack(const QString& path, int seconds, const QString& audioCodec,
                                     const QVector<QByteArray>& sentences);

// A QuickTime movie with picture (64x48, 10 frames a second) and sound (AAC)
// and a text track that ffmpeg muxed from subtitles following one another at
// once, each stepMs long, long enough for all of them. With emptySamples the
// track is timed in milliseconds, where ffmpeg's MOV muxer writes an empty
// sample (2 bytes) of no duration before each subtitle after the first;
// without, the track has no empty sample between them. With a second list,
// a second such track follows the first.
bool makeBackToBackSubtitleMovie(const QString& path, const QVector<QByteArray>& texts, int stepMs,
                                 bool emptySamples, const QVector<QByteArray>& secondTexts = {});

// How makeSubtitleMovie muxes its movie: a picture of 10 frames a second
// long enough for every subtitle, a tone beside it or not, and a text track
// that ffmpeg muxed (mov_text) from subtitles one every stepMs, each lasting
// stepMs - gapMs. In a QuickTime container the track's handler is 'text';
// in an MP4 file ("mp4") it is 'sbtl' with 'tx3g' sample descriptions.
struct SubtitleMovie
{
    int stepMs = 100;
    int gapMs = 0;
    // A millisecond time base, where ffmpeg writes an empty sample (2 bytes)
    // of no duration before each subtitle that follows another at once.
    bool emptySamples = true;
    bool sound = true;
    QString pictureSize = QStringLiteral("64x48");
    int timeoutMs = 60000; // for the ffmpeg program
    QString format = QStringLiteral("mov");
    QVector<QByteArray> secondTexts; // a second such track, when not empty
};
bool makeSubtitleMovie(const QString& path, const QVector<QByteArray>& texts, const SubtitleMovie& how);

// One track of a movie as the file stores it, read by a walk of the file's
// boxes of this fixture's own: its track box with the entries of its chunk
// offset table left out (zeroed), where its chunks lie, its handler and the
// bytes of each of its samples.
struct StoredTrackBytes
{
    QByteArray trackBox;
    QVector<qint64> chunkOffsets;
    QByteArray handler;
    QVector<QByteArray> samples;
    bool operator==(const StoredTrackBytes& o) const
    {
        return trackBox == o.trackBox && chunkOffsets == o.chunkOffsets && handler == o.handler
               && samples == o.samples;
    }
};
// The tracks of the movie's first movie box, in order; empty when the file
// cannot be walked.
QVector<StoredTrackBytes> storedTracks(const QString& path);

// One sample of a text track: its bytes and duration in media units.
struct Sample
{
    QByteArray data;
    quint32 duration = 0;
};
// Adds a text track (handler 'text') with these samples; the time scale is
// the first video track's. False on failure.
bool addTextTrack(const QString& path, const QVector<Sample>& samples, quint32 timeScale = 0);

// An NMEA 0183 $GPRMC sentence with its checksum, without a line end.
QByteArray rmc(const QDateTime& utc, double latitude, double longitude, double knots = 10.0);
// A sentence with its checksum: body without "$" and "*".
QByteArray withChecksum(const QByteArray& body);

// Duration of sample i of the track with the handler 'text' number n (0-based
// among text tracks), read through the box layer; -1 when absent.
QVector<quint32> textTrackDurations(const QString& path, int n);
QVector<QByteArray> textTrackSamples(const QString& path, int n);
// The media time scale of the n-th text track (0: none).
quint32 textTrackTimeScale(const QString& path, int n);
int textTrackCount(const QString& path);

QByteArray fileBytes(const QString& path);
// What ffprobe and an ffmpeg decode of all streams print at the level
// "error" about the movie; empty for a movie they read cleanly.
QByteArray peerErrors(const QString& path);
// ffprobe's codec tags of the movie's streams ("avc1", "text", ...), in order.
QStringList probeCodecTags(const QString& path);
// ffprobe's codec type and name of each stream ("video h264", "audio aac",
// "subtitle mov_text", ...), in order.
QStringList probeStreams(const QString& path);
// One packet as ffprobe reports it, in seconds.
struct ProbedPacket
{
    double start = 0.0;
    double duration = 0.0;
};
// The packets of the movie's first stream of the codec type ("subtitle" for
// text tracks), in order; empty when ffprobe fails.
QVector<ProbedPacket> probePackets(const QString& path, const QString& codecType);
// The movie's length as ffprobe reports it (the container's duration), in
// seconds; -1 when ffprobe fails.
double probeDuration(const QString& path);
// Where the last of the packets ends, in seconds; 0 when there are none.
double packetsEnd(const QVector<ProbedPacket>& packets);
} // namespace MediaFixtures

// Collects log lines while it lives; sets the logger to TRACE.
class LogCapture : public QsLogging::Destination
{
public:
    LogCapture();
    ~LogCapture() override;
    void write(const QString& message) override;
    int count(const QString& text) const;
    bool contains(const QString& text) const { return count(text) > 0; }
    void clear() { lines.clear(); }
    QStringList lines;
};
