// Movie signature and file copy, on a file made once in a private folder.
// Compare the signature with `head -c 10000000 FILE | md5sum` (compare.sh).

#include <VFileUtils.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace
{
// A single static folder is shared by every benchmark in this program. It is made on the first
// call and removed when the program exits.
QTemporaryDir& folder()
{
    static QTemporaryDir dir;
    return dir;
}

// A file of `megabytes` MB of random bytes, written once per size.
QString movieFile(int megabytes)
{
    // The file name holds the size, so each size is written once per run and reused by later
    // benchmarks and repeats.
    const QString path = folder().filePath(QStringLiteral("movie-%1.mov").arg(megabytes));
    if (!QFile::exists(path)) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        // Seeding the generator with the size gives the same bytes for a size on every run.
        QRandomGenerator generator(megabytes);
        for (int i = 0; i < megabytes; ++i) {
            // fillRange takes a count of 32-bit words, so block.size() / 4 = 262144 words fill the
            // whole 1 MiB block.
            generator.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            file.write(block);
        }
    }
    return path;
}

void BM_Signature10MB(benchmark::State& state)
{
    const QString path = movieFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VFileUtils::createMD5Signature(path, true, VFileUtils::kSignatureBytes));
    // range(0) << 20 turns megabytes into bytes; Arg(4) gives 4194304. Only the smaller of that
    // and kSignatureBytes counts as processed.
    state.SetBytesProcessed(state.iterations() * qMin<qint64>(VFileUtils::kSignatureBytes, state.range(0) << 20));
}
BENCHMARK(BM_Signature10MB)->Arg(4)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_SignatureWholeFile(benchmark::State& state)
{
    const QString path = movieFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VFileUtils::createMD5Signature(path, true, 0));
    // The whole file counts as processed; Arg(200) gives 209715200 bytes per iteration.
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_SignatureWholeFile)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_CopyFile(benchmark::State& state)
{
    const QString path = movieFile(int(state.range(0)));
    const QString target = folder().filePath(QStringLiteral("copy.mov"));
    // Every iteration copies onto the same target path.
    for (auto _ : state)
        benchmark::DoNotOptimize(VFileUtils::copyFile(path, target));
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}
BENCHMARK(BM_CopyFile)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_FreeFilePath(benchmark::State& state)
{
    QTemporaryDir dir;
    // Arg(0) times the call in an empty folder, and Arg(100) times it after 100 earlier calls in
    // the same folder.
    for (int i = 0; i < state.range(0); ++i)
        VFileUtils::freeFilePath(dir.path(), QStringLiteral("clip"), QStringLiteral("mov"));
    for (auto _ : state) {
        const QString path = VFileUtils::freeFilePath(dir.path(), QStringLiteral("clip"), QStringLiteral("mov"));
        // The returned file is removed outside the timing, so each timed call meets the same
        // folder as the first one did.
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FreeFilePath)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
