// Load and save of a camera settings file on the GUI thread: the model's
// template as it stands, and the same file with many more key lines in its
// settings region (a camera or a user may leave such a file). The save
// changes one value and writes the file through a temporary file.

#include "Camera.h"
#include "FirmwareIO.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// A Vyra3 card whose settings region holds extraLines more key lines.
struct Card
{
    QTemporaryDir dir;
    std::unique_ptr<Camera> camera;
    qint64 size = 0;

    explicit Card(int extraLines)
    {
        mwInitCameraResources();
        QFile source(QStringLiteral(":/firmware/FW_RTC_TravlenVyra3.txt"));
        source.open(QIODevice::ReadOnly);
        QByteArray bytes = source.readAll().replace("\n", "\r\n");
        QByteArray extra;
        for (int i = 0; i < extraLines; ++i)
            extra += "EXTRA" + QByteArray::number(i) + ":" + QByteArray::number(i % 97) + "\r\n";
        bytes.insert(bytes.indexOf("DATA STRUCTURE"), extra);
        size = bytes.size();
        QFile card(dir.path() + QStringLiteral("/FW_RTC.txt"));
        card.open(QIODevice::WriteOnly);
        card.write(bytes);
        card.close();
        QString identity = QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"), root = dir.path(),
                volume = QStringLiteral("CAM");
        camera.reset(Camera::cameraFromPnpId(identity, root, volume));
    }
};

void BM_SettingsLoad(benchmark::State& state)
{
    Card card(int(state.range(0)));
    SettingsMap hi, lo, global;
    for (auto _ : state)
    {
        if (!FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false))
            state.SkipWithError("read failed");
    }
    state.counters["bytes"] = double(card.size);
    state.counters["keys"] = double(global.entries().size() + hi.entries().size() + lo.entries().size());
}
BENCHMARK(BM_SettingsLoad)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_SettingsSave(benchmark::State& state)
{
    Card card(int(state.range(0)));
    SettingsMap hi, lo, global;
    FirmwareIO::readFirmwareSettingsFromCamera(hi, lo, global, card.camera.get(), false);
    int gain = 0;
    for (auto _ : state)
    {
        hi.settingChanged(QStringLiteral("MIC"), QString::number(10 + (gain++ % 40)));
        if (!FirmwareIO::writeFirmwareSettingsToCamera(hi, lo, global, card.camera.get(), false, false))
            state.SkipWithError("write failed");
    }
    state.counters["bytes"] = double(card.size);
}
BENCHMARK(BM_SettingsSave)->Arg(0)->Arg(20000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
