// Copies one file with FileCopyWithProgress as the import does (1024-byte
// chunks, progress received on the main thread), or with
// VFileUtils::copyFile on a worker thread as a session's copy does (CHUNK
// "copyFile"), and prints the time taken.
//
//   core_copy_bench SOURCE DESTINATION [CHUNK|copyFile]
#include "FileCopyWithProgress.h"
#include <VFileUtils.h>
#include <VWorkerThreads.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Needs the program name plus SOURCE and DESTINATION; a fourth argument picks the mode, either
    // the word copyFile or a chunk size for FileCopyWithProgress.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: core_copy_bench SOURCE DESTINATION [CHUNK]\n");
        return 2;
    }
    // The worker runs the closure and writes copied, and the main thread blocks in wait() with no
    // event loop; copied is only read after wait() returns.
    if (args.size() > 3 && args.at(3) == QLatin1String("copyFile")) {
        bool copied = false;
        QElapsedTimer clock;
        clock.start();
        VWorkerThread* thread = VWorkerThreads::run(QStringLiteral("FileCopy"), [&]() {
            copied = VFileUtils::copyFile(args.at(1), args.at(2));
        });
        thread->wait();
        // The time is taken before the thread is deleted, so its teardown is not counted.
        const double seconds = clock.nsecsElapsed() / 1e9;
        delete thread;
        const qint64 size = QFileInfo(args.at(1)).size();
        // MBps is bytes over seconds over a million; for example, 200000000 bytes copied in 2.000
        // s print as 200.0.
        std::printf("copyFile=%d bytes=%lld seconds=%.3f MBps=%.1f\n", int(copied), static_cast<long long>(size),
                    seconds, size / seconds / 1e6);
        return copied ? 0 : 1;
    }
    // Any fourth argument other than copyFile is read as the chunk size; text that is not a number
    // gives 0 from toLongLong.
    const qint64 chunk = args.size() > 3 ? args.at(3).toLongLong() : 1024;
    FileCopyWithProgress copy(args.at(1), args.at(2), chunk);
    qint64 reports = 0;
    qint64 lastTotal = 0;
    // With app as the context object, the slot runs on the main thread inside app.exec(). Each
    // call counts one report and keeps the total it carries.
    QObject::connect(&copy, &FileCopyWithProgress::bytesWritten, &app, [&](qint64, qint64 total) {
        ++reports;
        lastTotal = total;
    });
    // The event loop ends when the copy thread finishes, and wait() then makes sure the thread has
    // fully ended before result() is read.
    QObject::connect(&copy, &QThread::finished, &app, &QCoreApplication::quit);
    QElapsedTimer clock;
    clock.start();
    VWorkerThreads::start(&copy);
    app.exec();
    copy.wait();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const qint64 size = QFileInfo(args.at(1)).size();
    std::printf("result=%d bytes=%lld seconds=%.3f MBps=%.1f reports=%lld last_report_total=%lld\n", copy.result(),
                static_cast<long long>(size), seconds, size / seconds / 1e6, static_cast<long long>(reports),
                static_cast<long long>(lastTotal));
    // The exit code is 0 only for ResultCopied; any other result gives 1.
    return copy.result() == FileCopyWithProgress::ResultCopied ? 0 : 1;
}
