// Imports movie files into an empty library with ImportTask, as the program
// does (copy thread, store on the GUI thread), and prints the time taken and
// the GUI thread's longest stall while the import ran.
//
//   ui_import_bench LIBRARY_FOLDER SOURCE...   (a source folder gives its movie files)
#include <ImportTask.h>
#include <MovieInterface.h>
#include <ObjectStoreSideCarModule.h>
#include <VFileUtils.h>
#include <VModuleManager.h>
#include <VObject.h>
#include <VMovieList.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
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
    // The store's share of the GUI thread's time: each new movie is saved,
    // given its thumbnail and listed there while the task waits.
    QObject::disconnect(&task, &ImportTask::addObject, &store, nullptr);
    QElapsedTimer storeClock;
    qint64 longestStore = 0;
    QObject::connect(
        &task, &ImportTask::addObject, &store,
        [&](VObject* object, bool clone) {
            storeClock.start();
            const bool saved = store.addObject(object, clone);
            longestStore = qMax(longestStore, storeClock.nsecsElapsed());
            return saved;
        },
        Qt::BlockingQueuedConnection);
    int imported = 0;
    QObject::connect(&task, &ImportTask::importCompleted, &app,
                     [&](const QStringList&, bool, const QStringList& saved, bool) {
                         imported = saved.size();
                         app.quit();
                     });

    // The GUI thread's stalls: the longest gap between ticks of a 2 ms timer.
    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(2);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const qint64 now = clock.nsecsElapsed();
        longestGap = qMax(longestGap, now - lastTick);
        lastTick = now;
    });

    clock.start();
    ticker.start();
    task.start();
    app.exec();
    task.wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 bytes = VFileUtils::totalFileSizeOfFiles(files);
    std::printf("files=%d imported=%d bytes=%lld seconds=%.3f MBps=%.1f longest_gui_stall_ms=%.1f "
                "longest_store_ms=%.1f text=\"%s\"\n",
                int(files.size()), imported, static_cast<long long>(bytes), seconds, bytes / seconds / 1e6,
                longestGap / 1e6, longestStore / 1e6, qPrintable(task.progressText()));
    return imported == files.size() ? 0 : 1;
}
