// Side-car files of library movies in a private folder: writing, reading a
// movie with its side-car, and instantiateMetadata as the data folder grows.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QsLog.h>

#include "VMovie.h"
#include "VObjectMetadata.h"

namespace
{
// Creates the parent folders first, so that paths under the data folder's Thumbnails subfolder can
// be written. The file is closed when `file` goes out of scope.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Fixed values for the fields a side-car carries, so every benchmark saves or loads the same
// content. Only the created timestamp differs between runs.
void describe(VMovie& movie)
{
    movie.setUid(QStringLiteral("6f1c2d3e-0a1b-4c5d-8e9f-001122334455"));
    movie.setCaption(QStringLiteral("Morning ride"));
    movie.setDescription(QStringLiteral("Up the pass and down again"));
    movie.setTags(QStringLiteral("alps,bike"));
    movie.setLatitude(46.5123456789);
    movie.setLongitude(8.3333333);
    movie.setLength(123456, false);
    movie.setStartTimeOffset(1.5f);
    movie.setStopTimeOffset(12.25f);
    movie.setMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
    movie.setTimeStamp(QDateTime::currentDateTime(), kTimestampField_Created);
}

// A library folder with `count` movies, each with a side-car and a thumbnail.
struct Library
{
    QTemporaryDir dir;
    QString data;

    // Each movie gets a small placeholder file beside the data folder and a thumbnail inside it.
    // Names are zero-padded to five digits (i = 7 gives Movie00007), so Movie00000 exists whenever
    // count is at least 1.
    explicit Library(int count)
    {
        data = dir.path() + QStringLiteral("/Mirrowscape-Data");
        for (int i = 0; i < count; ++i) {
            const QString name = QStringLiteral("Movie%1").arg(i, 5, 10, QLatin1Char('0'));
            writeFile(dir.path() + QLatin1Char('/') + name + QStringLiteral(".MOV"), "movie");
            writeFile(data + QStringLiteral("/Thumbnails/") + name + QStringLiteral(".jpg"), "jpg");
        }
    }
};

void BM_SaveMovieSideCar(benchmark::State& state)
{
    Library library(1);
    VMovie movie;
    movie.setPath(library.dir.path() + QStringLiteral("/Movie00000.MOV"), false);
    movie.setMetadataDir(library.data);
    describe(movie);
    // The XMP metadata and a movie-frame item are attached once, before timing, so each iteration
    // times only the side-car save.
    movie.metadata(kMetadataType_Xmp, true, true);
    movie.addMetadata(VObjectMetadata::instantiate(kMetadataType_MovieFrame, &movie, true, &movie), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(movie.saveMetadata(kMetadataType_Xmp, kMetadataLocation_SideCar, QString()));
}
BENCHMARK(BM_SaveMovieSideCar)->Unit(benchmark::kMicrosecond);

void BM_LoadMovieWithSideCar(benchmark::State& state)
{
    Library library(1);
    const QString path = library.dir.path() + QStringLiteral("/Movie00000.MOV");
    {
        VMovie movie;
        movie.setPath(path, false);
        movie.setMetadataDir(library.data);
        describe(movie);
        movie.save();
    }
    for (auto _ : state) {
        VMovie movie;
        benchmark::DoNotOptimize(movie.load(path));
    }
}
BENCHMARK(BM_LoadMovieWithSideCar)->Unit(benchmark::kMicrosecond);

// One movie's full search of its metadata files in a data folder holding
// the thumbnails of `range(0)` movies.
void BM_InstantiateMetadataFull(benchmark::State& state)
{
    // With range(0) at 100, 1000 or 5000, only Movie00000 is searched. A rise in time therefore
    // follows the number of thumbnails in the data folder.
    Library library(int(state.range(0)));
    const QString path = library.dir.path() + QStringLiteral("/Movie00000.MOV");
    for (auto _ : state) {
        VMovie movie;
        movie.setPath(path, false);
        movie.setMetadataDir(library.data);
        // The same uid as describe() gives the movies of the other benchmarks.
        movie.setUid(QStringLiteral("6f1c2d3e-0a1b-4c5d-8e9f-001122334455"));
        benchmark::DoNotOptimize(movie.instantiateMetadata(true));
    }
}
BENCHMARK(BM_InstantiateMetadataFull)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The name of a new movie whose default side-car name is taken.
void BM_NamePartTaken(benchmark::State& state)
{
    // With a count of zero, only the temporary folder exists; the two movie files are written here
    // by hand.
    Library library(0);
    {
        writeFile(library.dir.path() + QStringLiteral("/Trip.part1.mov"), "movie");
        VMovie first;
        first.setPath(library.dir.path() + QStringLiteral("/Trip.part1.mov"), false);
        first.setMetadataDir(library.data);
        // Saving part1 first leaves its side-car in the data folder before part2's name part is
        // asked for in the loop.
        first.save();
    }
    writeFile(library.dir.path() + QStringLiteral("/Trip.part2.mov"), "movie");
    for (auto _ : state) {
        VMovie second;
        second.setPath(library.dir.path() + QStringLiteral("/Trip.part2.mov"), false);
        second.setMetadataDir(library.data);
        benchmark::DoNotOptimize(second.metadataNamePart());
    }
}
BENCHMARK(BM_NamePartTaken)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    // Only fatal messages are logged, so log output stays out of the timings.
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::FatalLevel);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
