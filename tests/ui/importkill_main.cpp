// A program that imports into a library and is killed while it copies: it
// imports one movie to its end, then starts the import of a second file and
// stops its copy after the first block, saying "copying" on its output, until
// the test kills it.
//
// Arguments: the library folder, the movie imported whole, the file whose
// copy is cut off, and "named" to write copies under hidden names as on a
// file system without unnamed files.

#include <FileCopyWithProgress.h>
#include <VWorkerThreads.h>
#include <ImportTask.h>
#include <ObjectStoreSideCarModule.h>
#include <VModuleManager.h>
#include <VMovieList.h>
#include <VStagedFile.h>

#include <QApplication>
#include <QEventLoop>
#include <QStringList>

#include <cstdio>
#include <unistd.h>

namespace
{
// Imports the paths to the end; the uids of the new movies.
QStringList importToEnd(ObjectStoreSideCarModule* store, const QStringList& paths)
{
    ImportTask task;
    task.setObjectStoreModule(store);
    task.startWithFilePaths(paths);
    QStringList uids;
    QEventLoop loop;
    QObject::connect(&task, &ImportTask::importCompleted, &loop,
                     [&uids](QStringList movieUids) { uids = movieUids; });
    QObject::connect(&task, &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    VWorkerThreads::start(&task);
    loop.exec();
    task.wait();
    return uids;
}
} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return 2;
    if (args.size() > 4 && args.at(4) == QLatin1String("named"))
        VStagedFile::setUnnamedFilesAllowedForTesting(false);

    VModuleManager manager;
    auto* store = new ObjectStoreSideCarModule(&manager, nullptr);
    if (!store->openObjectStore(args.at(1), true, false))
        return 3;
    store->movies()->setSyncWithFilesActive(false);

    const QStringList whole = importToEnd(store, {args.at(2)});
    if (whole.size() != 1)
        return 4;
    std::printf("imported %s\n", whole.first().toUtf8().constData());
    std::fflush(stdout);

    // The copy thread stops here for good; the test kills the program.
    FileCopyWithProgress::setBlockWrittenHookForTesting([](qint64) {
        std::printf("copying\n");
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    importToEnd(store, {args.at(3)});
    return 5;
}
