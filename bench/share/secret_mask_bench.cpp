// The log masking of addresses and replies over texts of hostile shapes:
// the bytes per second stay the same from 128 KB to 2 MB (linear). And the
// cost of one log line after the sign-in window registered many values, and
// a 2 MB one: the same whatever was registered (a few microseconds; the
// sanity bound of the tests is 50 ms).
//
//   secret_mask_bench [--benchmark_filter=...]
#include <VSecretMask.h>

#include <QsLog.h>
#include <QsLogDest.h>

#include <benchmark/benchmark.h>

#include <QString>
#include <QUrl>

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
// Lines go nowhere: only their making counts.
struct NoDestination : QsLogging::Destination
{
    void write(const QString&) override {}
    void writeEncoded(const QString&, const QByteArray&) override {}
};

// One log line of about 200 characters with an address, after the account's
// values and range(0) sign-in addresses were registered, the last with a
// 2 MB state when range(1) is 1.
void logLineAfterSignIns(benchmark::State& state)
{
    VSecretMask::addSecretValue(QStringLiteral("0d4c6b8e-1f2a-4b3c-9d8e-7f6a5b4c3d2e"));
    VSecretMask::addSecretValue(QStringLiteral("rider@example.org"));
    VSecretMask::addSecretValue(QStringLiteral("U7"));
    for (int i = 0; i < state.range(0); ++i) {
        VSecretMask::addSecretsOfUrl(QUrl(
            QStringLiteral("https://fb.example/facebook_callback?code=AQBx%1-sign-in-code&state=AQst-%1").arg(i)));
    }
    if (state.range(1)) {
        VSecretMask::addSecretsOfUrl(QUrl(QStringLiteral("https://fb.example/facebook_callback?state=")
                                          + QString(2 * 1024 * 1024, QLatin1Char('s'))));
    }
    NoDestination nowhere;
    QsLogging::Logger& logger = QsLogging::Logger::instance();
    logger.removeAllDestinations();
    logger.addDestination(&nowhere);
    logger.setLoggingLevel(QsLogging::TraceLevel);
    const QString address = QStringLiteral("https://api.example/users/U7/services.json?auth_token=a1b2c3&next=%2Fhome");
    for (auto _ : state) {
        QLOG_TRACE() << "JsonCall: Sending GET request to:" << address << "for rider@example.org, attempt" << 1
                     << "of 3, after AQBx7-sign-in-code";
    }
    logger.removeAllDestinations();
}
} // namespace

BENCHMARK(logLineAfterSignIns)
    ->ArgsProduct({{0, 16, 1000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(maskReply)
    ->ArgsProduct({{BlanksAfterName, NamesOnly, EmptyPairs, LoginIds}, {128 << 10, 512 << 10, 2 << 20}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(maskUrl)
    ->ArgsProduct({{NamesOnly, EmptyPairs, LoginIds}, {128 << 10, 512 << 10, 2 << 20}})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
