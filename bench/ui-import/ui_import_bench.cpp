// Imports movie files into an empty library with ImportTask, as the program
// does (copy thread, files written on the task thread, listing on the GUI
// thread), and prints the time taken and the GUI thread's longest stall
// while the import ran.
//
//   ui_import_bench LIBRARY_FOLDER SOURCE...   (a source folder gives its movie files)
#include <ImportTask.h>
#include <VWorkerThreads.h>
#include <MovieInterface.h>
#include <ObjectStoreSideCarModule.h>
#include <VFileUtils.h>
#include <VModuleManager.h>
#include <VObject.h>
#include <VMovieList.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("TRAVLEN"));
    app.setApplicationName(QStringLiteral("Mirrowscape"));
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: ui_import_bench LIBRARY_FOLDER SOURCE...\n");
        return 2;
    }
    QStringList files;
    for (const QString& source : args.mid(2)) {
        const QFileInfo info(source);
        if (!info.isDir()) {
            files << info.absoluteFilePath();
            continue;
        }
        const QDir folder(source);
        for (const QString& name : folder.entryList(VFileUtils::movieFileFilter(true), QDir::Files, QDir::Name))
            files << folder.absoluteFilePath(name);
    }

    // The program binds the movie engine at start-up; the store makes each
    // new movie's thumbnail through it.
    if (!QuickTime::MovieInterface::initReelvane()) {
        std::fprintf(stderr, "the movie engine is missing\n");
        return 1;
    }
    VModuleManager manager;
    ObjectStoreSideCarModule store(&manager, nullptr);
    const QString library = QFileInfo(args.at(1)).absoluteFilePath();
    if (!store.openObjectStore(library, true, false)) {
        std::fprintf(stderr, "cannot open the library %s\n", qPrintable(args.at(1)));
        return 1;
    }
    store.movies()->setSyncWithFilesActive(false);

    ImportTask task;
    task.setObjectStoreModule(&store);
    task.startWithFilePaths(files);
    // The hand-over of each new movie to the store (saved, given its
    // thumbnail and listed), timed on the task's thread where it is called;
    // the GUI thread's share of it shows in the longest stall below.
    QObject::disconnect(&task, &ImportTask::addObject, &store, nullptr);
    QElapsedTimer storeClock;
    qint64 longestStore = 0;
    QObject::connect(
        &task, &ImportTask::addObject, &store,
        [&](VObject* object, bool clone) {
            storeClock.start();
            const bool saved = store.addObjectFromWorker(object, clone);
            longestStore = qMax(longestStore, storeClock.nsecsElapsed());
            return saved;
        },
        Qt::DirectConnection);
    int imported = 0;
    QObject::connect(&task, &ImportTask::importCompleted, &app,
                     [&](const QStringList&, bool, const QStringList& saved, bool) {
                         imported = saved.size();
                         app.quit();
                     });

    // The GUI thread's stalls: the longest gap between ticks of a 2 ms timer,
    // with the GUI thread's processor time and its time waiting for a
    // processor (runnable but not running: the machine's load) within that
    // gap, as the kernel counts them (in a virtual machine the processor time
    // includes time the host withheld the virtual processor). Little of both
    // means it slept: waiting for a lock or the disk, or a late timer.
    QFile schedStat(QStringLiteral("/proc/thread-self/schedstat"));
    schedStat.open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    const auto threadTimesNs = [&schedStat](qint64* cpu, qint64* waited) {
        // "<on the processor> <waiting for one> <time slices>", in ns.
        schedStat.seek(0);
        const QList<QByteArray> fields = schedStat.readAll().simplified().split(' ');
        *cpu = fields.value(0).toLongLong();
        *waited = fields.value(1).toLongLong();
    };
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 lastCpu = 0;
    qint64 lastWaited = 0;
    threadTimesNs(&lastCpu, &lastWaited);
    qint64 longestGap = 0;
    qint64 longestGapCpu = 0;
    qint64 longestGapWaited = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        qint64 cpu = 0;
        qint64 waited = 0;
        threadTimesNs(&cpu, &waited);
        if (now - lastTick > longestGap) {
            longestGap = now - lastTick;
            longestGapCpu = cpu - lastCpu;
            longestGapWaited = waited - lastWaited;
        }
        lastTick = now;
        lastCpu = cpu;
        lastWaited = waited;
    });

    clock.start();
    ticker.start();
    VWorkerThreads::start(&task);
    app.exec();
    task.wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 bytes = VFileUtils::totalFileSizeOfFiles(files);
    std::printf("files=%d imported=%d bytes=%lld seconds=%.3f MBps=%.1f longest_gui_stall_ms=%.1f "
                "longest_gui_stall_cpu_ms=%.1f longest_gui_stall_runqueue_ms=%.1f longest_store_ms=%.1f text=\"%s\"\n",
                int(files.size()), imported, static_cast<long long>(bytes), seconds, bytes / seconds / 1e6,
                longestGap / 1e6, longestGapCpu / 1e6, longestGapWaited / 1e6, longestStore / 1e6, qPrintable(task.progressText()));
    return imported == files.size() ? 0 : 1;
}
