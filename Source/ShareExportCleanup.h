#pragma once

#include <QObject>
#include <QStringList>

class UploadTask;
class UploadTaskList;
class VBackgroundTask;

// Removes the private copies that exports for sharing write (one folder
// each under ExportTask::shareExportFolder()) once no upload needs them:
// when the upload of the copy has succeeded, or its task has left the queue
// and no other task uploads the same copy. A failed upload keeps its copy
// while its row stays, since trying again uploads the same file. Copies left
// by an earlier run are removed at start. GUI thread only.
class ShareExportCleanup : public QObject
{
    Q_OBJECT

public:
    // The one cleanup of a queue, a child of it, made on first use.
    static ShareExportCleanup* forQueue(UploadTaskList* queue);

    // Follows an exported copy handed to the queue; removes it at once
    // when no task of the queue uploads it.
    void watch(const QString& exportedPath);
    // Removes the private folder of an exported copy; paths outside the
    // share export folder are left alone.
    static void removeExport(const QString& exportedPath);
    // Removes every export folder, as left by an earlier run.
    static void removeStaleExports();

    QStringList watchedPaths() const { return mPaths; }

private:
    explicit ShareExportCleanup(UploadTaskList* queue);
    void onTaskProgressStatusChanged(VBackgroundTask* task);
    void sweep();
    bool needed(const QString& path) const;

    UploadTaskList* mQueue;
    QStringList mPaths;
};
