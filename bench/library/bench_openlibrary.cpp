// Opening a generated side-car library: time until the store reports the
// library opened, time until the metadata of movies and then events has
// loaded, and the peak memory of the process.
//
//   bench_openlibrary generate <folder> <movies> <events> <movie file>
//   bench_openlibrary open <folder>
//
// "generate" copies the given small movie file <movies> times, lets the
// library take them in (side-cars, uids) and groups them into <events>
// events. "open" is meant to run in a fresh process so that its peak memory
// is its own; it prints one line: movies, events, opened ms, loaded ms and
// peak resident kB.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <cstdio>

#include <QsLog.h>

#include "ObjectStoreSideCarModule.h"
#include "VEventList.h"
#include "VModuleManager.h"
#include "VMovieList.h"

namespace
{
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

int generate(const QString& folder, int movies, int events, const QString& movieFile)
{
    QDir().mkpath(folder);
    for (int i = 0; i < movies; ++i) {
        const QString target = QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i, 5, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(target) && !QFile::copy(movieFile, target))
            return 2;
    }
    VModuleManager manager;
    auto* module = new ObjectStoreSideCarModule(&manager, nullptr);
    if (!module->openObjectStore(folder, false, false))
        return 3;
    const QList<VObject*> all = module->movies()->objects();
    const int perEvent = qMax(1, all.size() / qMax(1, events));
    for (int e = 0; e < events && e * perEvent < all.size(); ++e)
        module->events()->createEventFromMovies(all.mid(e * perEvent, perEvent), kEventOrigin_User);
    module->closeObjectStore(folder);
    return 0;
}

int open(const QString& folder)
{
    VModuleManager manager;
    auto* module = new ObjectStoreSideCarModule(&manager, nullptr);
    QElapsedTimer timer;
    qint64 openedMs = -1;
    qint64 loadedMs = -1;
    QObject::connect(module, &VObjectStoreModule::objectStoreOpened, [&] { openedMs = timer.elapsed(); });
    QObject::connect(module->events(), &VObjectList::metadataLoadingFinished, [&] {
        loadedMs = timer.elapsed();
        QCoreApplication::quit();
    });
    timer.start();
    if (!module->openObjectStore(folder, false, true))
        return 3;
    QTimer::singleShot(120000, [] { QCoreApplication::exit(4); });
    const int result = QCoreApplication::exec();
    std::printf("movies=%d events=%d opened_ms=%lld loaded_ms=%lld peak_kb=%ld\n", module->movies()->count(),
                module->events()->count(), static_cast<long long>(openedMs), static_cast<long long>(loadedMs),
                peakResidentKb());
    return result;
}
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QsLogging::Logger::instance().setLoggingLevel(QsLogging::ErrorLevel);
    const QStringList args = application.arguments();
    if (args.size() >= 6 && args.at(1) == QLatin1String("generate"))
        return generate(args.at(2), args.at(3).toInt(), args.at(4).toInt(), args.at(5));
    if (args.size() >= 3 && args.at(1) == QLatin1String("open"))
        return open(args.at(2));
    std::fprintf(stderr, "usage: bench_openlibrary generate <folder> <movies> <events> <movie> | open <folder>\n");
    return 1;
}
