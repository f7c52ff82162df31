#include "AutoSessionTaskFileOperations.h"

#include <QsLog.h>
#include <VApplication.h>
#include <VFileUtils.h>
#include <VObjectStoreModule.h>

#include <QEventLoop>
#include <QFileInfo>
#include <QThread>

#include <memory>

namespace
{
// Copies on a thread of its own while the program's events run, so that a
// quit asked meanwhile is heard: the session is stopped and starts no
// further task. The copy itself is not cut; it ends (whole, or with the
// target as it was) before the task does.
bool copyWhileEventsRun(const QString& source, const QString& target)
{
    bool copied = false;
    std::unique_ptr<QThread> thread(QThread::create([&] { copied = VFileUtils::copyFile(source, target); }));
    QEventLoop loop;
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Once the program has been told to quit, a local loop returns at once:
    // the copy is then waited for without one.
    while (!thread->isFinished() && loop.exec() != -1) {
    }
    thread->wait();
    return copied;
}
} // namespace

bool AutoSessionTaskFileOperations::exec()
{
    bool ok = true;
    if (!mainWidget) {
        QLOG_ERROR() << "Error finding the main window";
        ok = false;
    }
    if (type().compare(QLatin1String("FileCopy"), Qt::CaseInsensitive) == 0) {
        const QString src = parameterValue(QStringLiteral("src"), nullptr);
        const QString dest = parameterValue(QStringLiteral("dest"), nullptr);
        if (src.isEmpty()) {
            QLOG_ERROR() << "AutoSessionTaskFileOperations: no src file specified.";
            ok = false;
        }
        if (dest.isEmpty()) {
            QLOG_ERROR() << "AutoSessionTaskFileOperations: no dest file specified.";
            ok = false;
        }
        if (ok) {
            const QString source = absolutePath(src);
            const QString target = absolutePath(dest);
            if (!QFileInfo::exists(source)) {
                QLOG_ERROR() << qPrintable(
                    QStringLiteral("AutoSessionTaskFileOperations: the file to copy \"%1\" was not found.").arg(source));
                ok = false;
            } else if (VObjectStoreModule::isHeldFile(app ? app->objectStoreModule() : nullptr, target)) {
                // A movie of the library or one of its side-cars, however
                // the session names it: it is not written over.
                QLOG_ERROR() << qPrintable(QStringLiteral("AutoSessionTaskFileOperations: \"%1\" is a file of the "
                                                          "movie library; it is not written over.")
                                               .arg(target));
                ok = false;
            } else if (!makeFolderFor(target) || !copyWhileEventsRun(source, target)) {
                QLOG_ERROR() << "AutoSessionTaskFileOperations: VFileUtils::copyFile() returned an error.";
                ok = false;
            }
        }
    }
    // Whatever kept the copy from being made fails the task.
    return finishWith(ok);
}
