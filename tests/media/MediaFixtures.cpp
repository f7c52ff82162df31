/*
 * Makes and inspects test movies: ffmpeg builds synthetic video, sound and subtitle movies from
 * lavfi sources and temporary SRT files, and helpers read them back through ffprobe, ffmpeg,
 * MovieReader or by walking the boxes directly. storedTracks splits each trak box from its sample
 * bytes, with the chunk offsets zeroed in the copied box. MovieEditor appends text tracks, the
 * NMEA helpers build checksummed RMC sentences, and LogCapture records QsLog messages for tests to
 * count.
 */
#include "MediaFixtures.h"

#include <MovieBoxes.h>
#include <MwBoxWalk.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QsLog.h>

namespace MediaFixtures
{
bool ffmpegAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

// -y overwrites the output and -nostdin keeps ffmpeg off the terminal; it fails if it does not
// start within 10 s, overruns timeoutMs (then it is killed), or exits non-zero, which logs its
// stderr.
bool ffmpeg(const QStringList& args, int timeoutMs)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")),
            QStringList{"-v", "error", "-y", "-nostdin"} + args);
    if (!p.waitForStarted(10000))
        return false;
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("ffmpeg failed: %s", p.readAllStandardError().constData());
        return false;
    }
    return true;
}

bool makeVideo(const QString& path, int frames, const QString& rate)
{
    // -bf 0 with -g 10 gives no B-frames and a key frame every 10 frames.
    return ffmpeg({"-f", "lavfi", "-i", QStringLiteral("color=c=black:s=64x48:r=%1").arg(rate), "-frames:v",
                   QString::number(frames), "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "10",
                   "-pix_fmt", "yuv420p", path});
}

bool makeSoundVideo(const QString& path, int seconds, const QString& audioCodec)
{
    // At 10 frames a second, seconds × 10 frames matches the tone's length.
    return ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-f", "lavfi", "-i",
                   QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-frames:v",
                   QString::number(seconds * 10), "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0", "-g", "10",
                   "-pix_fmt", "yuv420p", "-c:a", audioCodec, "-ac", "1", path});
}

bool makeSoundVideoWithSubtitleTrack(const QString& path, int seconds, const QString& audioCodec,
                                     const QVector<QByteArray>& sentences)
{
    const QString subtitles = path + QStringLiteral(".srt");
    QFile srt(subtitles);
    if (!srt.open(QIODevice::WriteOnly))
        return false;
    // Formats whole seconds as an SRT time: 3725 gives "01:02:05,000".
    const auto at = [](int second) {
        return QByteArray::number(second / 3600).rightJustified(2, '0') + ':'
               + QByteArray::number(second / 60 % 60).rightJustified(2, '0') + ':'
               + QByteArray::number(second % 60).rightJustified(2, '0') + ",000";
    };
    // Cue i runs from second i to second i + 1.
    for (int i = 0; i < sentences.size(); ++i)
        srt.write(QByteArray::number(i + 1) + '\n' + at(i) + " --> " + at(i + 1) + '\n' + sentences.at(i) + "\n\n");
    srt.close();
    const bool made = ffmpeg({"-f", "lavfi", "-i", "color=c=black:s=64x48:r=10", "-f", "lavfi", "-i",
                              QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds), "-i",
                              subtitles, "-map", "0:v", "-map", "1:a", "-map", "2:s", "-frames:v",
                              QString::number(seconds * 10), "-c:v", "libx264", "-preset", "ultrafast", "-bf", "0",
                              "-g", "10", "-pix_fmt", "yuv420p", "-c:a", audioCodec, "-ac", "1", "-c:s", "mov_text",
                              "-f", "mov", path});
    // The SRT file is removed whether or not ffmpeg succeeded.
    QFile::remove(subtitles);
    return made;
}

namespace
{
bool writeSubtitles(const QString& subtitles, const QVector<QByteArray>& texts, int stepMs, int gapMs)
{
    QFile srt(subtitles);
    if (!srt.open(QIODevice::WriteOnly))
        return false;
    // Milliseconds as an SRT time: 3723456 gives "01:02:03,456".
    const auto at = [](qint64 ms) {
        return QByteArray::number(ms / 3600000).rightJustified(2, '0') + ':'
               + QByteArray::number(ms / 60000 % 60).rightJustified(2, '0') + ':'
               + QByteArray::number(ms / 1000 % 60).rightJustified(2, '0') + ','
               + QByteArray::number(ms % 1000).rightJustified(3, '0');
    };
    // A last cue that is no fix: ffmpeg's time-base filter drops the last
    // subtitle it is given.
    QVector<QByteArray> cues = texts;
    cues.append("end");
    QByteArray text;
    // Cue i runs from i × step to (i + 1) × step − gap; with step 1000 and gap 100, cue 1 runs
    // from 1000 to 1900.
    for (int i = 0; i < cues.size(); ++i) {
        text += QByteArray::number(i + 1) + '\n' + at(qint64(i) * stepMs) + " --> "
                + at(qint64(i + 1) * stepMs - gapMs) + '\n' + cues.at(i) + "\n\n";
    }
    srt.write(text);
    srt.close();
    // Checked after close so a failed write is reported.
    return srt.error() == QFileDevice::NoError;
}
} // namespace

bool makeBackToBackSubtitleMovie(const QString& path, const QVector<QByteArray>& texts, int stepMs,
                                 bool emptySamples, const QVector<QByteArray>& secondTexts)
{
    SubtitleMovie how;
    how.stepMs = stepMs;
    how.emptySamples = emptySamples;
    how.secondTexts = secondTexts;
    return makeSubtitleMovie(path, texts, how);
}

bool makeSubtitleMovie(const QString& path, const QVector<QByteArray>& texts, const SubtitleMovie& how)
{
    const QString subtitles = path + QStringLiteral(".srt");
    const QString second = path + QStringLiteral(".2.srt");
    const bool two = !how.secondTexts.isEmpty();
    if (!writeSubtitles(subtitles, texts, how.stepMs, how.gapMs)
        || (two && !writeSubtitles(second, how.secondTexts, how.stepMs, how.gapMs)))
        return false;
    // The extra cue counts the "end" cue writeSubtitles appends; frames round up to whole seconds
    // at 10 fps, e.g. 4 cues at 1200 ms give 4800 ms, 5 s and 50 frames.
    const int cues = qMax(texts.size(), how.secondTexts.size()) + 1;
    const int frames = int((qint64(cues) * how.stepMs + 999) / 1000) * 10;
    QStringList args{"-f", "lavfi", "-i", QStringLiteral("color=c=black:s=%1:r=10").arg(how.pictureSize)};
    if (how.sound)
        args << "-f" << "lavfi" << "-i"
             << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(frames / 10);
    args << "-i" << subtitles;
    if (two)
        args << "-i" << second;
    // The tone input takes input index 1 when present, shifting the subtitle inputs up by one.
    const int firstText = how.sound ? 2 : 1;
    args << "-map" << "0:v";
    if (how.sound)
        args << "-map" << "1:a";
    args << "-map" << QStringLiteral("%1:s").arg(firstText);
    if (two)
        args << "-map" << QStringLiteral("%1:s").arg(firstText + 1);
    args << "-frames:v" << QString::number(frames) << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-bf" << "0"
         << "-g" << "10" << "-pix_fmt" << "yuv420p";
    if (how.sound)
        args << "-c:a" << "aac" << "-ac" << "1";
    args << "-c:s" << "mov_text";
    // When emptySamples is set, subtitle packets pass through setts with a 1/1000 time base.
    if (how.emptySamples)
        args << "-bsf:s" << "setts=time_base=1/1000";
    const bool made = ffmpeg(args + QStringList{"-f", how.format, path}, how.timeoutMs);
    // Both files are removed; the second exists only when secondTexts was given.
    QFile::remove(subtitles);
    QFile::remove(second);
    return made;
}

namespace
{
using MwTest::be32;
using MwTest::be64;
using MwTest::boxesIn;
using MwTest::childBox;
using Span = MwTest::BoxSpan;
} // namespace

QVector<StoredTrackBytes> storedTracks(const QString& path)
{
    const QByteArray file = fileBytes(path);
    QVector<StoredTrackBytes> tracks;
    Span moov;
    for (const Span& s : boxesIn(file, 0, file.size()))
        if (s.type == "moov") {
            moov = s;
            break;
        }
    for (const Span& trak : boxesIn(file, moov.start, moov.end)) {
        if (trak.type != "trak")
            continue;
        StoredTrackBytes t;
        // The span starts after the 8-byte box header, so stepping back 8 copies the whole trak
        // box.
        const qint64 boxStart = trak.start - 8;
        t.trackBox = file.mid(int(boxStart), int(trak.end - boxStart));
        const Span mdia = childBox(file, trak, "mdia");
        const Span hdlr = childBox(file, mdia, "hdlr");
        // The handler type follows 4 bytes of version and flags and 4 pre-defined bytes.
        t.handler = file.mid(int(hdlr.start + 8), 4);
        const Span stbl = childBox(file, childBox(file, mdia, "minf"), "stbl");
        Span co = childBox(file, stbl, "stco");
        // An absent stco child gives an empty type, and then the co64 table with 8-byte entries is
        // read.
        const bool wide = co.type.isEmpty();
        if (wide)
            co = childBox(file, stbl, "co64");
        // Entry count after version and flags; the entries start at offset 8.
        const quint32 chunks = be32(file, co.start + 4);
        for (quint32 i = 0; i < chunks; ++i) {
            const qint64 at = co.start + 8 + qint64(i) * (wide ? 8 : 4);
            t.chunkOffsets.append(wide ? qint64(be64(file, at)) : qint64(be32(file, at)));
            // Zeroes each offset entry inside the copied trak bytes, at its place relative to the
            // box start.
            for (int k = 0; k < (wide ? 8 : 4); ++k)
                t.trackBox[int(at - boxStart + k)] = '\0';
        }
        const Span stsz = childBox(file, stbl, "stsz");
        // A non-zero constant size applies to all samples; otherwise the per-sample table starts
        // at offset 12.
        const quint32 constant = be32(file, stsz.start + 4);
        const quint32 count = be32(file, stsz.start + 8);
        const Span stsc = childBox(file, stbl, "stsc");
        const quint32 runs = be32(file, stsc.start + 4);
        quint32 sample = 0;
        // Each 12-byte run gives a first chunk and samples per chunk, and lasts until the next
        // run's first chunk or past the last chunk; e.g. runs (1, 2) and (3, 1) over 4 chunks give
        // chunks 1–2 two samples each and 3–4 one each.
        for (quint32 r = 0; r < runs && sample < count; ++r) {
            const quint32 first = be32(file, stsc.start + 8 + r * 12);
            const quint32 perChunk = be32(file, stsc.start + 12 + r * 12);
            const quint32 last = r + 1 < runs ? be32(file, stsc.start + 8 + (r + 1) * 12) : chunks + 1;
            for (quint32 c = first; c < last && c <= chunks && sample < count; ++c) {
                // Chunk numbers are 1-based; each chunk's samples lie back to back from its
                // offset.
                qint64 at = t.chunkOffsets.at(int(c - 1));
                for (quint32 k = 0; k < perChunk && sample < count; ++k, ++sample) {
                    const quint32 size = constant ? constant : be32(file, stsz.start + 12 + qint64(sample) * 4);
                    t.samples.append(file.mid(int(at), int(size)));
                    at += size;
                }
            }
        }
        tracks.append(t);
    }
    return tracks;
}

bool addTextTrack(const QString& path, const QVector<Sample>& samples, quint32 timeScale)
{
    MovieBoxes::MovieEditor editor;
    if (!editor.open(path))
        return false;
    // A time scale of 0 borrows the first video track's, and fails when there is none.
    if (timeScale == 0) {
        const int video = editor.reader().firstTrackOfType(MovieBoxes::fourcc("vide"));
        if (video < 0)
            return false;
        timeScale = editor.reader().track(video).timeScale;
    }
    MovieBoxes::TextTrackSpec spec;
    spec.timeScale = timeScale;
    const quint32 id = editor.addTextTrack(spec);
    // An id of 0 means the track could not be added; nothing is written unless commit succeeds.
    if (id == 0)
        return false;
    for (const Sample& s : samples)
        if (!editor.appendSample(id, s.data, s.duration))
            return false;
    return editor.commit();
}

// XOR of every body byte as two uppercase hex digits between "$" and "*"; a sum of 10 gives "*0A".
QByteArray withChecksum(const QByteArray& body)
{
    unsigned char sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    return "$" + body + "*" + QByteArray::number(sum, 16).rightJustified(2, '0').toUpper();
}

namespace
{
// Degrees then decimal minutes with the sign dropped: 48.5 with two degree digits gives
// "4830.00000", and padding to 8 gives "05.25000" for 5.25 minutes.
QByteArray nmeaAngle(double value, int degreeDigits)
{
    const double a = qAbs(value);
    const int degrees = int(a);
    const double minutes = (a - degrees) * 60.0;
    return QByteArray::number(degrees).rightJustified(degreeDigits, '0') +
           QByteArray::number(minutes, 'f', 5).rightJustified(8, '0');
}
} // namespace

QByteArray rmc(const QDateTime& utc, double latitude, double longitude, double knots)
{
    // The 10-character time "hhmmss.zzz" is cut to 9, keeping hundredths; the sign of each angle
    // goes into the N/S and E/W fields.
    const QByteArray body = "GPRMC," + utc.toString("hhmmss.zzz").left(9).toLatin1() + ",A," +
                            nmeaAngle(latitude, 2) + (latitude < 0 ? ",S," : ",N,") + nmeaAngle(longitude, 3) +
                            (longitude < 0 ? ",W," : ",E,") + QByteArray::number(knots, 'f', 3) + ",84.40," +
                            utc.toString("ddMMyy").toLatin1() + ",,,A";
    return withChecksum(body);
}

namespace
{
// Returns the track index of the n-th text track, counting from 0, or -1 when there are fewer.
int textTrackIndex(const MovieBoxes::MovieReader& r, int n)
{
    int seen = 0;
    for (int i = 0; i < r.trackCount(); ++i)
        if (r.track(i).handlerType == MovieBoxes::fourcc("text") && seen++ == n)
            return i;
    return -1;
}
} // namespace

QVector<quint32> textTrackDurations(const QString& path, int n)
{
    QVector<quint32> list;
    MovieBoxes::MovieReader r;
    if (!r.open(path))
        return list;
    const int t = textTrackIndex(r, n);
    MovieBoxes::SampleInfo s;
    // Stops at the first sample sampleInfo refuses.
    for (quint32 i = 0; t >= 0 && r.sampleInfo(t, i, &s); ++i)
        list.append(s.duration);
    return list;
}

QVector<QByteArray> textTrackSamples(const QString& path, int n)
{
    QVector<QByteArray> list;
    MovieBoxes::MovieReader r;
    if (!r.open(path))
        return list;
    const int t = textTrackIndex(r, n);
    for (quint32 i = 0; t >= 0 && i < r.track(t).sampleCount; ++i)
        list.append(r.readSample(t, i));
    return list;
}

quint32 textTrackTimeScale(const QString& path, int n)
{
    MovieBoxes::MovieReader r;
    if (!r.open(path))
        return 0;
    const int t = textTrackIndex(r, n);
    return t >= 0 ? r.track(t).timeScale : 0;
}

// -1 tells an unopenable file apart from 0 text tracks.
int textTrackCount(const QString& path)
{
    MovieBoxes::MovieReader r;
    if (!r.open(path))
        return -1;
    int count = 0;
    for (int i = 0; i < r.trackCount(); ++i)
        count += r.track(i).handlerType == MovieBoxes::fourcc("text") ? 1 : 0;
    return count;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Runs ffprobe, then a full ffmpeg decode into the null muxer, collecting both stderr outputs;
// empty means neither tool printed errors, and a timeout returns a message instead.
QByteArray peerErrors(const QString& path)
{
    QByteArray errors;
    const QList<QPair<QString, QStringList>> runs = {
        {QStringLiteral("ffprobe"), {"-v", "error", path}},
        {QStringLiteral("ffmpeg"), {"-nostdin", "-v", "error", "-i", path, "-f", "null", "-"}}};
    for (const auto& run : runs) {
        QProcess p;
        p.start(QStandardPaths::findExecutable(run.first), run.second);
        if (!p.waitForFinished(60000))
            return "timed out: " + run.first.toLatin1();
        errors += p.readAllStandardError();
    }
    return errors;
}

QStringList probeCodecTags(const QString& path)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")),
            {"-v", "error", "-show_entries", "stream=codec_tag_string", "-of", "csv=p=0", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringList();
    // One codec tag per stream, one per line.
    return QString::fromLatin1(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

namespace
{
QByteArray probe(const QStringList& arguments, bool* ok)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("ffprobe")), QStringList{"-v", "error"} + arguments);
    *ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return *ok ? p.readAllStandardOutput() : QByteArray();
}
} // namespace

QStringList probeStreams(const QString& path)
{
    bool ok = false;
    const QByteArray out = probe({"-show_entries", "stream=codec_type,codec_name", "-of", "csv=p=0", path}, &ok);
    QStringList streams;
    for (const QByteArray& line : out.split('\n')) {
        // csv gives "codec_name,codec_type".
        const QList<QByteArray> fields = line.trimmed().split(',');
        // Reordered to "type name", e.g. "video h264".
        if (fields.size() == 2)
            streams << QString::fromLatin1(fields.at(1) + ' ' + fields.at(0));
    }
    return streams;
}

QVector<ProbedPacket> probePackets(const QString& path, const QString& codecType)
{
    // Only the first stream of the kind is probed; any other kind means video.
    const QString selector = codecType == QLatin1String("subtitle") ? QStringLiteral("s:0")
                             : codecType == QLatin1String("audio")  ? QStringLiteral("a:0")
                                                                    : QStringLiteral("v:0");
    bool ok = false;
    const QByteArray out = probe(
        {"-select_streams", selector, "-show_entries", "packet=pts_time,duration_time", "-of", "csv=p=0", path}, &ok);
    QVector<ProbedPacket> packets;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() != 2)
            continue;
        bool startOk = false;
        bool durationOk = false;
        ProbedPacket packet;
        packet.start = fields.at(0).toDouble(&startOk);
        packet.duration = fields.at(1).toDouble(&durationOk);
        // One unparsable number discards the whole list, so no partial result is returned.
        if (!startOk || !durationOk)
            return {};
        packets.append(packet);
    }
    return packets;
}

double probeDuration(const QString& path)
{
    bool ok = false;
    const QByteArray out = probe({"-show_entries", "format=duration", "-of", "csv=p=0", path}, &ok);
    bool number = false;
    const double seconds = out.trimmed().toDouble(&number);
    return ok && number ? seconds : -1.0;
}

// The latest start plus duration; 0 for an empty list.
double packetsEnd(const QVector<ProbedPacket>& packets)
{
    double end = 0.0;
    for (const ProbedPacket& packet : packets)
        end = qMax(end, packet.start + packet.duration);
    return end;
}
} // namespace MediaFixtures

// Raises the level to trace so every message reaches this destination.
LogCapture::LogCapture()
{
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::TraceLevel);
    QsLogging::Logger::instance().addDestination(this);
}

LogCapture::~LogCapture()
{
    // Removes every destination, not only this one.
    QsLogging::Logger::instance().removeAllDestinations();
}

void LogCapture::write(const QString& message)
{
    lines.append(message);
}

// Counts lines containing the text, each line once however often it matches.
int LogCapture::count(const QString& text) const
{
    int n = 0;
    for (const QString& line : lines)
        n += line.contains(text) ? 1 : 0;
    return n;
}
