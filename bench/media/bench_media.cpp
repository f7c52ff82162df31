#include <BoxMovieMedia.h>
#include <MediaFixtures.h>
#include <MediaModule.h>
#include <MovieBoxes.h>
#include <MovieMedia.h>
#include <VGpsTrack.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QsLog.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

// A camera movie with a GPS text track of n points, ten a second, made once
// per container: ffmpeg makes the video, the box layer adds the track.
namespace
{
QTemporaryDir& workDir()
{
    static QTemporaryDir dir;
    return dir;
}

VGpsTrack* benchTrack(int n)
{
    auto* track = new VGpsTrack;
    const QDateTime start(QDate(2011, 3, 23), QTime(12, 0, 0), Qt::UTC);
    for (int i = 0; i < n; ++i) {
        VGpsData p;
        p.setDateTime(start.addMSecs(qint64(i) * 100));
        p.setLatitude(48.1 + i * 1e-5);
        p.setLongitude(11.5 + i * 2e-5);
        p.setAltitude(520.0 + (i % 50));
        p.setSpeed(12.5);
        p.setCourse(84.4);
        p.setStatusValid(true);
        p.setFixMode(QLatin1Char('A'));
        p.setFixType(3);
        p.setFixQuality(1);
        p.setSatellitesTrackedCount(8);
        p.setHorizontalDilution(0.9);
        track->append(p);
    }
    return track;
}

QString movieWithTrack(const QString& suffix, int points)
{
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("gps%1.%2").arg(points).arg(suffix));
    if (QFile::exists(path))
        return path;
    const double seconds = points / 10.0;
    QProcess ffmpeg;
    ffmpeg.start(QStandardPaths::findExecutable("ffmpeg"),
                 {"-v", "error", "-y", "-nostdin", "-f", "lavfi", "-i",
                  QStringLiteral("color=c=black:s=64x48:r=1:d=%1").arg(seconds), "-c:v", "libx264", "-preset",
                  "ultrafast", "-bf", "0", path});
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0)
        return QString();
    std::unique_ptr<VGpsTrack> track(benchTrack(points));
    std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
    if (!media->open(path, true) || !media->saveGpsTrack(track.get()) || !media->close())
        return QString();
    return path;
}

// The bytes of the C library's heap in use, in kB.
qint64 heapInUseKb()
{
    const struct mallinfo2 info = mallinfo2();
    return qint64((info.uordblks + info.hblkhd) / 1024);
}

void quietLog()
{
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::ErrorLevel);
}

// Open, load the GPS track (parse every sample) and close.
void loadTrack(benchmark::State& state, const QString& suffix)
{
    quietLog();
    const int points = int(state.range(0));
    const QString path = movieWithTrack(suffix, points);
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the movie");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
        VGpsTrack track;
        if (!media->open(path, false) || !media->loadGpsTrack(&track) || track.count() != points) {
            state.SkipWithError("load failed");
            return;
        }
        media->close();
    }
    state.SetItemsProcessed(state.iterations() * points);
}

void BM_LoadGpsTrackMp4(benchmark::State& state)
{
    loadTrack(state, "mp4");
}
BENCHMARK(BM_LoadGpsTrackMp4)->Arg(36000)->Unit(benchmark::kMillisecond);

void BM_LoadGpsTrackMov(benchmark::State& state)
{
    loadTrack(state, "mov");
}
BENCHMARK(BM_LoadGpsTrackMov)->Arg(36000)->Unit(benchmark::kMillisecond);

// A movie whose GPS track ffmpeg muxed from n subtitles ten a second, as
// ffmpeg writes it: an empty sample of no duration after each fix (a
// millisecond time base), so twice as many samples as fixes; made once.
QString ffmpegMovieWithTrack(int points)
{
    const QString path = QDir(workDir().path()).filePath(QStringLiteral("ffmpeg%1.mov").arg(points));
    if (QFile::exists(path))
        return path;
    std::unique_ptr<VGpsTrack> track(benchTrack(points));
    QVector<QByteArray> texts;
    texts.reserve(points);
    for (int i = 0; i < points; ++i)
        texts.append(track->at(i).toNmeaRmcFirst(false).toLatin1().replace("\r\n", "\n").trimmed());
    MediaFixtures::SubtitleMovie how;
    how.sound = false;
    how.pictureSize = QStringLiteral("16x16");
    return MediaFixtures::makeSubtitleMovie(path, texts, how) ? path : QString();
}

// Open, load the GPS track that ffmpeg muxed and close; the fixes read are
// reported (a load that stops short reads fewer).
void BM_LoadFfmpegGpsTrackMov(benchmark::State& state)
{
    quietLog();
    const int points = int(state.range(0));
    const QString path = ffmpegMovieWithTrack(points);
    if (path.isEmpty()) {
        state.SkipWithError("cannot make the movie");
        return;
    }
    int read = 0;
    qint64 heldKb = 0;
    for (auto _ : state) {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
        VGpsTrack track;
        const qint64 before = heapInUseKb();
        if (!media->open(path, false)) {
            state.SkipWithError("open failed");
            return;
        }
        media->loadGpsTrack(&track);
        read = track.count();
        media->close();
        heldKb = qMax(heldKb, heapInUseKb() - before);
    }
    state.counters["fixes"] = read;
    // The heap the loaded track holds.
    state.counters["held_kB"] = double(heldKb);
    state.SetItemsProcessed(state.iterations() * read);
}
BENCHMARK(BM_LoadFfmpegGpsTrackMov)->Arg(60000)->Unit(benchmark::kMillisecond);

// Replace the GPS track: delete the old one, write the new one, commit.
void BM_ReplaceGpsTrackMp4(benchmark::State& state)
{
    quietLog();
    const int points = int(state.range(0));
    const QString path = movieWithTrack("mp4", points);
    std::unique_ptr<VGpsTrack> track(benchTrack(points));
    for (auto _ : state) {
        std::unique_ptr<MovieMedia> media(MediaModule::instantiateMovieMedia(path));
        if (!media->open(path, true) || !media->deleteTextTrack(TextTrackTypeNmea, -1) ||
            !media->saveGpsTrack(track.get()) || !media->close()) {
            state.SkipWithError("replace failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * points);
}
BENCHMARK(BM_ReplaceGpsTrackMp4)->Arg(36000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
