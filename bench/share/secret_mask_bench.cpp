// The log masking of addresses and replies over texts of hostile shapes:
// the bytes per second stay the same from 128 KB to 2 MB (linear).
//
//   secret_mask_bench [--benchmark_filter=...]
#include <VSecretMask.h>

#include <benchmark/benchmark.h>

#include <QString>

namespace
{
enum Shape
{
    BlanksAfterName, // " code" then blanks, never a value
    NamesOnly,       // "&code&state" again and again
    EmptyPairs,      // "&code=" again and again
    LoginIds         // text full of a registered value
};

QString text(Shape shape, int size)
{
    switch (shape) {
    case BlanksAfterName:
        return QStringLiteral(" code") + QString(size, QLatin1Char(' ')) + QLatin1Char('x');
    case NamesOnly:
        return QStringLiteral("&code&state").repeated(size / 11);
    case EmptyPairs:
        return QStringLiteral("&code=").repeated(size / 6);
    case LoginIds:
        return QStringLiteral("/0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e").repeated(size / 37);
    }
    return QString();
}

void maskReply(benchmark::State& state)
{
    VSecretMask::addSecretValue(QStringLiteral("0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e"));
    const QByteArray body = text(Shape(state.range(0)), int(state.range(1))).toUtf8();
    for (auto _ : state)
        benchmark::DoNotOptimize(VSecretMask::maskedReply(body));
    state.SetBytesProcessed(state.iterations() * body.size());
}

void maskUrl(benchmark::State& state)
{
    VSecretMask::addSecretValue(QStringLiteral("0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e"));
    const QString url = text(Shape(state.range(0)), int(state.range(1)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VSecretMask::maskedUrl(url));
    state.SetBytesProcessed(state.iterations() * url.size());
}
} // namespace

BENCHMARK(maskReply)
    ->ArgsProduct({{BlanksAfterName, NamesOnly, EmptyPairs, LoginIds}, {128 << 10, 512 << 10, 2 << 20}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(maskUrl)
    ->ArgsProduct({{NamesOnly, EmptyPairs, LoginIds}, {128 << 10, 512 << 10, 2 << 20}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
