#pragma once

#include "Task.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <atomic>

class VMovie;
class VObject;
class VObjectStoreModule;

namespace QuickTime
{
class MovieExporter;
}

// Writes library movies out of the library on a thread of its own: a movie
// with a chosen segment as a clip of that segment (through the engine's clip
// exporter), any other movie as a copy of its file.
//
// The target is the export path, or, for sharing (a null export path), a new
// private folder per movie where the file keeps its own name; each movie
// exported for sharing is announced with exportShareCompleted. A clip is
// written by the engine and reported on the GUI thread; the thread then runs
// again from the next movie.
//
// Each movie is written under a private folder beside its target and put in
// place only once whole: over the file that was at the target when its
// export began, and over nothing that came there since. No export writes
// over a file that the library holds (VObjectStoreModule::isHeldFile): that
// is looked at when the movie's export begins and again just before it is
// put in place. A movie that fails leaves no file that the export made and
// no share signal, and a file that was at the target stays as it was; it is
// recorded as a failure with its cause (a folder gone with its drive, a full
// disk, a target that is the movie's own file or another file of the
// library), the task goes on with the next one and ends with a failure text.
// exportCompleted is emitted once, when all movies are done.
class ExportTask : public Task
{
    Q_OBJECT

public:
    explicit ExportTask(QObject* parent = nullptr);
    ~ExportTask() override;

    // The target chosen by the user: a file there now is the one the user
    // chose to replace; one that comes later is never written over.
    void setExportPath(const QString& path);
    QString exportPath() const { return mExportPath; }
    void setUploadServiceName(const QString& name) { mUploadServiceName = name; }
    QString uploadServiceName() const { return mUploadServiceName; }

    // Records the movies, the maximum progress value (100 per movie), the
    // total size of those exported whole and the title; does not start the thread.
    void startWithMovies(const QList<VObject*>& movies);
    // Exports one movie to path and returns when the export has ended, while
    // the calling (GUI) thread goes on serving events. True when the movie
    // was written.
    bool exportMovieSync(VMovie* movie, const QString& path);

    // Whether every movie exported so far was written.
    bool allExported() const { return !hasFailures(); }
    // The targets written so far (a clip without its GPS track too).
    QStringList writtenPaths() const;
    // The library whose files no export writes over; the application's
    // unless another was set (null: only the exported movie's own files).
    void setObjectStoreModule(VObjectStoreModule* library);
    // The private folder under which exports for sharing are written.
    static QString shareExportFolder();

signals:
    void updateImportProgress();
    void exportCompleted();
    void exportShareCompleted(VMovie* outMovie, QString outExportedMoviePath,
                              QString outExportedMovieUploadServiceName);

public slots:
    void onBytesWritten(qint64 inBytesWritten, qint64 inBytesWrittenTotal);
    void saveClipDone(int inErrorCode);
    void saveClipProgress(int inProgress);

protected:
    void run() override;

private slots:
    void onThreadFinished();

private:
    // The file to write for a movie; for sharing, in a new private folder.
    // Empty when no folder could be made.
    QString targetPath(const VMovie* movie) const;
    // The copy's result (1 when copied).
    int copyWhole(const QString& source, const QString& target);
    // Starts the clip of movie into the staged file for target; false, with
    // the reason in why, when no report will follow.
    bool startClip(VMovie* movie, const QString& target, QString* why);
    // Why target is a file no export of movie writes over (the movie's own
    // file, or another file the library holds); empty when it is not.
    QString heldFileReason(const VMovie* movie, const QString& target) const;
    // Makes the private folder beside target that the movie is written into.
    bool stage(const QString& target, QString* why);
    // Puts the staged file in place at target, after looking at the target
    // again; false, with the reason in why, when it was not.
    bool placeStaged(const VMovie* movie, const QString& target, QString* why);
    // Removes the private folder with what was written into it.
    void discardStaged();
    // Records a failed movie with the reason and removes what its export
    // made: what was staged, and the private folder of a share export. The
    // file at the target is left as it was.
    void movieFailed(const VMovie* movie, const QString& target, const QString& reason);
    // Why writing target failed, in the user's words: its folder gone (a
    // drive removed), not writable, or the disk full.
    QString writeFailureReason(const QString& target) const;
    QString copyFailureReason(int result, const QString& target) const;
    void restart();

    QList<VObject*> mMovies;
    QString mExportPath;
    QString mUploadServiceName;
    QString mClipTargetPath;
    QPointer<VObjectStoreModule> mLibrary;
    // The movie being exported: the file its target names (links
    // followed), whether a file was there when its export began, and the
    // private folder and file it is written into.
    QString mWriteTarget;
    bool mMayReplace = false;
    bool mTargetExisted = false; // when the target was chosen
    QString mStagingFolder;
    QString mStagedPath;
    mutable QMutex mWrittenLock;
    QStringList mWrittenPaths;
    std::atomic<qint64> mBytesWritten{0};
    qint64 mTotalSize = 0;
    std::atomic<int> mIndex{0};
    QuickTime::MovieExporter* mClipExporter = nullptr;
    bool mRestartPending = false;
};
