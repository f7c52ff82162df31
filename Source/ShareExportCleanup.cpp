/*
 * Deletes the per-export folders under the share export folder once the upload queue no longer
 * needs their files. watch() records an exported path, and sweep() runs after each recording,
 * after each task that reaches the finished status and after each task deleted from the queue. A
 * path stays listed while any queued task uploading it has not finished with success. forQueue()
 * keeps one instance per queue as its direct child, so the queue's signals are connected only
 * once.
 */
#include "ShareExportCleanup.h"

#include "ExportTask.h"

#include <QsLog.h>
#include <UploadTask.h>
#include <UploadTaskList.h>

#include <QDir>
#include <QFileInfo>

namespace
{
const char kExportFolderPrefix[] = "export-";

// The private folder that holds an exported copy, or empty when the path is
// not one of the share exports.
QString exportFolderOf(const QString& exportedPath)
{
    if (exportedPath.isEmpty())
        return QString();
    const QFileInfo file(exportedPath);
    const QDir folder = file.absoluteDir();
    const QString base = QDir::cleanPath(ExportTask::shareExportFolder());
    // Both tests must hold: for base/export-1/clip.mp4 the folder is named export-1 and its parent
    // is base, giving base/export-1; a file lying directly in base, or in base/other/, gives
    // empty.
    if (!folder.dirName().startsWith(QLatin1String(kExportFolderPrefix))
        || QDir::cleanPath(QFileInfo(folder.absolutePath()).absolutePath()) != base)
        return QString();
    return folder.absolutePath();
}
} // namespace

ShareExportCleanup* ShareExportCleanup::forQueue(UploadTaskList* queue)
{
    if (!queue)
        return nullptr;
    if (auto* existing = queue->findChild<ShareExportCleanup*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new ShareExportCleanup(queue);
}

ShareExportCleanup::ShareExportCleanup(UploadTaskList* queue) : QObject(queue), mQueue(queue)
{
    connect(queue, &UploadTaskList::taskProgressStatusChanged, this,
            &ShareExportCleanup::onTaskProgressStatusChanged);
    connect(queue, &UploadTaskList::taskDeleted, this, &ShareExportCleanup::sweep);
}

void ShareExportCleanup::watch(const QString& exportedPath)
{
    if (exportFolderOf(exportedPath).isEmpty())
        return;
    if (!mPaths.contains(exportedPath))
        mPaths.append(exportedPath);
    sweep();
}

void ShareExportCleanup::onTaskProgressStatusChanged(VBackgroundTask* task)
{
    if (task && task->progressStatus() == VBackgroundTask::ProgressFinished)
        sweep();
}

bool ShareExportCleanup::needed(const QString& path) const
{
    // Tasks for other files are skipped; with no task for the path, or with every such task
    // finished successfully, the copy is no longer needed.
    for (int i = 0; i < mQueue->size(); ++i) {
        const UploadTask* task = mQueue->at(i);
        if (!task || task->sourceFilePath() != path)
            continue;
        const bool succeeded = task->progressStatus() == VBackgroundTask::ProgressFinished
                               && task->uploadResult() == UploadTask::UploadResultSuccess;
        if (!succeeded)
            return true;
    }
    return false;
}

void ShareExportCleanup::sweep()
{
    // Walks backwards because takeAt() shrinks the list, so the indices still to visit stay valid.
    for (int i = mPaths.size() - 1; i >= 0; --i) {
        if (needed(mPaths.at(i)))
            continue;
        removeExport(mPaths.takeAt(i));
    }
}

void ShareExportCleanup::removeExport(const QString& exportedPath)
{
    const QString folder = exportFolderOf(exportedPath);
    if (folder.isEmpty())
        return;
    if (!QDir(folder).removeRecursively())
        QLOG_WARN() << "ShareExportCleanup: cannot remove" << folder;
}

void ShareExportCleanup::removeStaleExports()
{
    const QDir base(ExportTask::shareExportFolder());
    if (!base.exists())
        return;
    // Hidden is set so that hidden folders matching export-* are removed too; a folder that cannot
    // be removed is only logged, not retried.
    const QStringList stale = base.entryList({QLatin1String(kExportFolderPrefix) + QLatin1Char('*')},
                                             QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : stale) {
        if (!QDir(base.filePath(name)).removeRecursively())
            QLOG_WARN() << "ShareExportCleanup: cannot remove" << base.filePath(name);
    }
}
