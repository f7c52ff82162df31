// Costs of the camera paths that run on the GUI thread: re-reading the mount
// table on every mount event, recognising a volume, and a settings-file
// round trip on the card (read, write through a temporary file).

#include "Camera.h"
#include "FirmwareIO.h"
#include "MountInfo.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// Builds lines synthetic mountinfo lines, each a separate vfat mount whose mount point holds an
// octal-escaped space ("\040"). The parser therefore has to unescape every line.
QByteArray mountTable(int lines)
{
    QByteArray text;
    for (int i = 0; i < lines; ++i)
    {
        text += QByteArray::number(100 + i) + " 22 8:" + QByteArray::number(i) + " / /media/user/VOLUME\\040"
                + QByteArray::number(i) + " rw,nosuid,nodev,relatime shared:" + QByteArray::number(i)
                + " - vfat /dev/sdb" + QByteArray::number(i) + " rw,fmask=0022,dmask=0022,codepage=437\n";
    }
    return text;
}

void BM_MountInfoParse(benchmark::State& state)
{
    // The table is built once outside the loop, so only parsing is timed; each iteration counts
    // one item per line.
    const QByteArray text = mountTable(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(MountInfoParser::parse(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// Runs with 40 and with 400 lines.
BENCHMARK(BM_MountInfoParse)->Arg(40)->Arg(400);

void BM_Recognition(benchmark::State& state)
{
    const QByteArray identity = "USBSTOR\\DISK&VEN_&PROD_TRAVLEN_1900&REV_\\0123456789&0";
    for (auto _ : state)
        benchmark::DoNotOptimize(CameraTypes::getCameraType(identity.constData()));
}
BENCHMARK(BM_Recognition);

void BM_SettingsRoundTrip(benchmark::State& state)
{
    // The card is a temporary directory holding a copy of a bundled settings file under the name
    // FW_RTC.txt.
    QTemporaryDir dir;
    // Initialises the camera resources before the resource path is opened.
    mwInitCameraResources();
    QFile source(QStringLiteral(":/firmware/FW_RTC_TravlenVyra3.txt"));
    source.open(QIODevice::ReadOnly);
    QFile card(dir.path() + QStringLiteral("/FW_RTC.txt"));
    card.open(QIODevice::WriteOnly);
    card.write(source.readAll());
    card.close();
    QString identity = QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"), root = dir.path(), volume = QStringLiteral("CAM");
    std::unique_ptr<Camera> camera(Camera::cameraFromPnpId(identity, root, volume));
    for (auto _ : state)
    {
        if (!FirmwareIO::updateTimeOnCamera(camera.get()))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SettingsRoundTrip)->Unit(benchmark::kMicrosecond);

void BM_CameraFromPnpId(benchmark::State& state)
{
    QTemporaryDir dir;
    QString identity = QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"), root = dir.path(), volume = QStringLiteral("CAM");
    for (auto _ : state)
        std::unique_ptr<Camera>(Camera::cameraFromPnpId(identity, root, volume));
}
BENCHMARK(BM_CameraFromPnpId)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
