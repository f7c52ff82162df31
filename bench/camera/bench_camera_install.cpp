// Costs of installing onto a camera card and of the camera list's start-up:
// a firmware-sized copy into the camera root (through ".tmp", with and
// without the MD5 check), and building the list from many fake volumes.

#include "Camera.h"
#include "CameraList.h"
#include "FakeMassStorageWatcher.h"

#include <VAppSettings.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace
{
// Written as FW_RTC.txt into the card and into every fake volume folder.
const QByteArray kSettings = "FW version:1900 V3.00\r\nCAMERA NAME:Bench\r\nCUID:1\r\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    // When the file cannot be opened, nothing is written and no error is reported.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

void BM_CopyIntoCameraRoot(benchmark::State& state)
{
    const bool checkMd5 = state.range(1) != 0;
    // range(0) is in MiB: 16 gives 16777216 bytes.
    const qint64 size = state.range(0) * 1024 * 1024;
    QTemporaryDir card;
    QTemporaryDir download;
    writeFile(card.path() + QStringLiteral("/FW_RTC.txt"), kSettings);
    QByteArray image(int(size), '\0');
    // i * 31 is truncated to a char, so the image repeats a 256-byte pattern rather than being all
    // zeros.
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 31);
    const QString source = download.path() + QStringLiteral("/image.bin");
    writeFile(source, image);
    // The hex MD5 of the image when the check is on; an empty string otherwise.
    const QString md5 = checkMd5 ? QString::fromLatin1(QCryptographicHash::hash(image, QCryptographicHash::Md5).toHex())
                                 : QString();
    QString identity = QStringLiteral("USBSTOR\\DISK&VID_0D64&PID_1900"), root = card.path(), volume = QStringLiteral("CAM");
    std::unique_ptr<Camera> camera(Camera::cameraFromPnpId(identity, root, volume));
    for (auto _ : state)
    {
        // Every iteration copies the same source to the same name, so each copy repeats the write
        // over the previous one.
        if (!camera->copyFileToCameraRoot(source, QStringLiteral("FW.BIN"), nullptr, md5))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(state.iterations() * size);
}
// Argument pairs are {size in MiB, MD5 check}. Real time is measured because the copy waits in an
// event loop.
BENCHMARK(BM_CopyIntoCameraRoot)
    ->Args({16, 0})
    ->Args({16, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_CameraListStartup(benchmark::State& state)
{
    QTemporaryDir root;
    for (int i = 0; i < state.range(0); ++i)
    {
        // Folder names are zero-padded to three digits: i = 7 gives "CAM007".
        const QString folder = root.path() + QStringLiteral("/CAM%1").arg(i, 3, 10, QLatin1Char('0'));
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/volume.ini"), "label=CAM\nvid=0d64\npid=1900\n");
        writeFile(folder + QStringLiteral("/FW_RTC.txt"), kSettings);
    }
    for (auto _ : state)
    {
        // A new list is built every iteration, and its camera count must equal the number of
        // folders made.
        CameraList list;
        list.init(new FakeMassStorageWatcher(root.path()));
        if (list.count() != state.range(0))
            state.SkipWithError("cameras missing");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CameraListStartup)->Arg(2)->Arg(16)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    // The copies wait in a local event loop; the known-camera queries stay off.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsDir;
    const QString settings = settingsDir.filePath(QStringLiteral("bench.ini"));
    // Settings are written and loaded before any benchmark runs, so every camera object reads
    // them.
    writeFile(settings, "[General]\nCuidExistsUrl=\"\"\nPromptToAddCameraAtStartup=-1\n");
    VAppSettings::initApplicationSettings(QStringLiteral("bench"), settings, nullptr);
    // Initialize takes the benchmark library's own flags out of argc and argv.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
