/*
 * Builds test movies by running ffmpeg from the search path, reads them back through ffprobe's
 * JSON output, and supplies the commit scenarios and a fault-injecting writer for the commit
 * tests. Every external call goes through run, which bounds both the start and the finish wait.
 * probe wraps run and yields an empty object on any failure, so callers see empty arrays or tags.
 * Fixtures are cached by file name in the given directory, and tests work only on copies of them.
 * FaultyBoxWriter numbers its writes, syncs and truncates with one shared counter, and next
 * decides for each step whether it is done, fails, is halved or is dropped.
 */
#include "MovieFixtures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>

namespace MovieFixtures
{
namespace
{
// Empty when the program is not on the search path; toolsAvailable relies on that.
QString tool(const char* name)
{
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// Synthetic four-second picture and tone sources, so no input files are needed.
QStringList avInputs()
{
    return {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=4", "-f", "lavfi", "-i",
            "sine=frequency=440:duration=4"};
}

// A fixed keyframe interval of 25 frames (one a second at 25 fps) and bit-exact flags keep
// repeated builds comparable.
QStringList avCodecs()
{
    return {"-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a",
            "32k", "-fflags", "+bitexact", "-flags:v", "+bitexact", "-flags:a", "+bitexact"};
}

// An empty object when the run fails or the output does not parse, since fromJson then gives a
// null document.
QJsonObject probe(const QString& path, const QStringList& extra)
{
    QByteArray out;
    QStringList args{"-v", "error", "-of", "json"};
    args << extra << path;
    if (!run(tool("ffprobe"), args, &out))
        return QJsonObject();
    return QJsonDocument::fromJson(out).object();
}
} // namespace

bool toolsAvailable()
{
    return !tool("ffmpeg").isEmpty() && !tool("ffprobe").isEmpty();
}

bool run(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return false;
    // Closing the child's input means a program that reads stdin sees end of file instead of
    // waiting out the timeout.
    p.closeWriteChannel();
    // On a timeout the child is killed and reaped for up to five seconds, and its output is
    // discarded.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    // Standard error is always read, so the warning below can show it even when the caller passed
    // no err buffer.
    const QByteArray e = p.readAllStandardError();
    if (err)
        *err = e;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), e.constData());
        return false;
    }
    return true;
}

QString make(const QString& dir, Kind kind)
{
    // Indexed by Kind, so this order must match the enum.
    static const char* names[] = {"plain.mp4", "faststart.mp4", "all.mov", "wide.mov", "fragmented.mp4"};
    const QString path = QDir(dir).filePath(QString::fromLatin1(names[kind]));
    // An existing file of that name is reused unchecked, so each fixture is built once per
    // directory.
    if (QFileInfo::exists(path))
        return path;
    QStringList args{"-v", "error", "-y"};
    args << avInputs();
    switch (kind) {
    case Mp4:
        args << avCodecs();
        break;
    case Mp4FastStart:
        args << avCodecs() << "-movflags" << "+faststart";
        break;
    case MovAll: {
        // The subtitle file becomes the third input, mapped with -map 2 and stored as QuickTime
        // text.
        const QString srt = QDir(dir).filePath("subtitles.srt");
        QFile f(srt);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("1\n00:00:00,500 --> 00:00:01,500\nHello\n\n2\n00:00:02,000 --> 00:00:03,000\nWorld\n");
        f.close();
        args << "-i" << srt << "-map" << "0" << "-map" << "1" << "-map" << "2" << avCodecs() << "-c:s"
             << "mov_text" << "-timecode" << "00:00:00:00" << "-movflags" << "use_metadata_tags" << "-metadata"
             << "com.travlen.test=hello";
        break;
    }
    case MovWideHeaders:
        // A scale of 2000000000 makes four seconds 8000000000 ticks, more than 32 bits hold, so
        // the durations need the 64-bit header fields.
        args << avCodecs() << "-video_track_timescale" << "2000000000" << "-movie_timescale" << "2000000000";
        break;
    case Mp4Fragmented:
        args << avCodecs() << "-movflags" << "frag_keyframe+empty_moov";
        break;
    }
    args << path;
    if (!run(tool("ffmpeg"), args))
        return QString();
    return path;
}

QString copy(const QString& path, const QString& newName)
{
    const QString target = QFileInfo(path).dir().filePath(newName);
    // QFile::copy does not overwrite, so an older file of that name is removed first.
    QFile::remove(target);
    if (!QFile::copy(path, target))
        return QString();
    // Owner read and write, so the copy can be edited even when the source was read-only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    return target;
}

QJsonArray streams(const QString& path)
{
    return probe(path, {"-show_entries",
                        "stream=index,codec_type,codec_tag_string,time_base,duration_ts,nb_frames,start_pts"})
        .value("streams")
        .toArray();
}

QJsonArray packets(const QString& path, const QString& selectStreams)
{
    QStringList extra{"-show_data_hash", "md5", "-show_entries",
                      "packet=stream_index,pts,dts,duration,size,pos,flags,data_hash"};
    if (!selectStreams.isEmpty())
        extra << "-select_streams" << selectStreams;
    return probe(path, extra).value("packets").toArray();
}

QJsonObject formatTags(const QString& path)
{
    return probe(path, {"-show_entries", "format_tags"}).value("format").toObject().value("tags").toObject();
}

QByteArray avFrameMd5(const QString& path)
{
    QByteArray out;
    // The '?' makes the audio map optional, so a movie without audio still hashes; stream copy
    // hashes stored packets, not decoded frames.
    if (!run(tool("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v", "-map", "0:a?", "-c", "copy", "-f",
                              "framemd5", "-"},
             &out))
        return QByteArray();
    QByteArray lines;
    // Lines starting with '#' form the framemd5 header; only the per-packet lines are kept.
    for (const QByteArray& line : out.split('\n'))
        if (!line.startsWith('#'))
            lines += line + '\n';
    return lines;
}

bool decodesCleanly(const QString& path, QByteArray* errors)
{
    QByteArray err;
    const bool ok = run(tool("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v", "-map", "0:a?", "-f", "null", "-"},
                        nullptr, &err);
    // ffmpeg opens the subtitle decoder while probing and complains about a
    // text track without a picture size; that is no decoding error.
    QByteArray real;
    // Blank lines and the two known messages are ignored; any other line counts as an error.
    for (const QByteArray& line : err.split('\n'))
        if (!line.trimmed().isEmpty() && !line.contains("Picture size 0x0 is invalid") &&
            !line.contains("Ignoring invalid width/height"))
            real += line + '\n';
    if (errors)
        *errors = real;
    return ok && real.isEmpty();
}

QByteArray fingerprint(const QString& path)
{
    // One probe returns streams and packets together, joined by ':' in the entries list.
    const QJsonObject all = probe(path, {"-show_data_hash", "md5", "-show_entries",
                                         "stream=index,codec_type,codec_tag_string,time_base,duration_ts,nb_frames,"
                                         "start_pts:packet=stream_index,pts,dts,duration,size,pos,flags,data_hash"});
    const QJsonArray s = all.value("streams").toArray();
    QJsonArray p = all.value("packets").toArray();
    // A file ffprobe cannot read gives no streams and so an empty print, which never equals the
    // JSON of a readable one.
    if (s.isEmpty())
        return QByteArray();
    // Positions are dropped because a commit may move the same samples to other offsets;
    // everything else must match.
    for (int i = 0; i < p.size(); ++i) {
        QJsonObject o = p[i].toObject();
        o.remove("pos");
        p[i] = o;
    }
    QJsonObject print;
    print.insert("streams", s);
    print.insert("packets", p);
    return QJsonDocument(print).toJson(QJsonDocument::Compact);
}
} // namespace MovieFixtures

namespace
{
// First .arg fills every %1 with the tag and second fills every %2 with the index: tag 'B' and i =
// 7 give "$GPRMC,B7,..." and "$GPEMT,7*00".
QVector<QByteArray> scenarioTexts(int count, char tag)
{
    QVector<QByteArray> texts;
    for (int i = 0; i < count; ++i)
        texts.append(QString("$GPRMC,%1%2,A,4717.1,N,00833.9,E,0.1,0.0,121226,,,A*00\r\n$GPEMT,%2*00")
                         .arg(QChar(tag))
                         .arg(i)
                         .toLatin1());
    return texts;
}

quint32 addScenarioTrack(MovieBoxes::MovieEditor& e, char tag)
{
    using namespace MovieBoxes;
    // Samples last a tenth of the video time scale: a scale of 12800 gives 1280 ticks each, 38400
    // for all 30, three seconds.
    const int video = e.reader().firstTrackOfType(fourcc("vide"));
    TextTrackSpec spec;
    spec.timeScale = e.reader().track(video).timeScale;
    const quint32 id = e.addTextTrack(spec);
    for (const QByteArray& t : scenarioTexts(30, tag))
        e.appendSample(id, t, spec.timeScale / 10);
    return id;
}

quint32 firstTextTrackId(const MovieBoxes::MovieEditor& e)
{
    const int t = e.reader().firstTrackOfType(MovieBoxes::fourcc("text"));
    // 0 when the movie has no text track.
    return t < 0 ? 0 : e.reader().track(t).trackId;
}
} // namespace

namespace CommitScenarios
{
QString prepareBase(const QString& dir, Scenario scenario)
{
    using namespace MovieFixtures;
    // ShrinkFastStart starts from a movie box at the front, the other scenarios from one at the
    // end.
    const QString fixture = make(dir, scenario == ShrinkFastStart ? Mp4FastStart : Mp4);
    if (fixture.isEmpty())
        return QString();
    const QString base = copy(fixture, QString("base-%1.mp4").arg(int(scenario)));
    // AddTrack needs the bare copy; the others need a committed text track tagged 'A', and
    // ShrinkFastStart also the item its stage removes.
    if (scenario == AddTrack)
        return base;
    MovieBoxes::MovieEditor e;
    if (!e.open(base))
        return QString();
    addScenarioTrack(e, 'A');
    if (scenario == ShrinkFastStart)
        e.setMetadataItem("com.travlen.base", "present");
    return e.commit() ? base : QString();
}

bool stage(MovieBoxes::MovieEditor& e, Scenario scenario)
{
    switch (scenario) {
    case AddTrack:
        addScenarioTrack(e, 'B');
        e.setMetadataItem("com.travlen.added", "yes");
        break;
    case ReplaceTrack:
        if (!e.deleteTrack(firstTextTrackId(e)))
            return false;
        addScenarioTrack(e, 'C');
        break;
    case ShrinkFastStart:
        if (!e.deleteTrack(firstTextTrackId(e)) || !e.removeMetadataItem("com.travlen.base"))
            return false;
        break;
    }
    // False when an edit failed or nothing was staged, so a test never commits a no-op.
    return !e.hasFailed() && e.hasChanges();
}
} // namespace CommitScenarios

// Every call takes the next step number, even in None mode, so a logging None writer numbers steps
// as a faulty run does. With at = 3: Fail fails step 3 only, Crash drops steps 3 onward, Torn
// halves step 3 and drops later ones.
FaultyBoxWriter::Action FaultyBoxWriter::next(const QString& what)
{
    const int step = mStep++;
    // The hook runs before logging and deciding, so a process stalled here has not yet touched the
    // file at this step.
    if (beforeStep)
        beforeStep(step);
    if (mLog)
        mLog->append(what);
    if (mMode == None || step < mAt)
        return Action::Do;
    if (mMode == Fail)
        return step == mAt ? Action::FailIt : Action::Do;
    if (mMode == Torn && step == mAt)
        return Action::Half;
    // Reached by Crash from step at on, and by Torn after its torn step.
    return Action::Drop;
}

bool FaultyBoxWriter::writeAt(qint64 offset, const QByteArray& data)
{
    switch (next(QString("write %1 %2").arg(offset).arg(data.size()))) {
    case Action::Do:
        return PosixBoxFileWriter::writeAt(offset, data);
    case Action::FailIt:
        mError = "injected write failure";
        return false;
    case Action::Half:
        // The half write's own result is ignored and success reported, as for a write cut off by
        // power loss.
        PosixBoxFileWriter::writeAt(offset, data.left(data.size() / 2));
        return true;
    case Action::Drop:
        // Nothing reaches the file, yet success is reported.
        return true;
    }
    return false;
}

bool FaultyBoxWriter::sync()
{
    switch (next("sync")) {
    case Action::Do:
        // With syncToDisk false the step succeeds without syncing.
        return !syncToDisk || PosixBoxFileWriter::sync();
    case Action::FailIt:
        mError = "injected sync failure";
        return false;
    // Drop and Half report success; a sync has no half to perform.
    default:
        return true;
    }
}

bool FaultyBoxWriter::truncate(qint64 size)
{
    switch (next(QString("truncate %1").arg(size))) {
    case Action::Do:
        return PosixBoxFileWriter::truncate(size);
    case Action::FailIt:
        mError = "injected truncate failure";
        return false;
    default:
        return true;
    }
}
