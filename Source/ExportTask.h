#pragma once

#include "Task.h"

#include <QList>
#include <QString>

#include <atomic>

class VMovie;
class VObject;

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
// again from the next movie. A movie that fails leaves no file that the
// export made and no share signal, and a file that was at the target stays
// as it was; it is recorded as a failure with its cause (a folder gone with
// its drive, a full disk, a target that is the movie's own file), the task
// goes on with the next one and ends with a failure text. exportCompleted is
// emitted once, when all movies are done.
class ExportTask : public Task
{
    Q_OBJECT

public:
    explicit ExportTask(QObject* parent = nullptr);
    ~ExportTask() override;

    void setExportPath(const QString& path) { mExportPath = path; }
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
    // Starts the clip of movie into target; false, with what it made
    // removed again and the reason in why, when no report will follow. A
    // file already at the target is not touched until the engine replaces
    // it with the whole clip.
    bool startClip(VMovie* movie, const QString& target, QString* why);
    // Records a failed movie with the reason and removes what its export
    // made: the clip file when the export created it, and the private
    // folder of a share export. A file that was there before is kept.
    void movieFailed(const VMovie* movie, const QString& target, bool created, const QString& reason);
    // Why writing target failed, in the user's words: its folder gone (a
    // drive removed), not writable, or the disk full.
    QString writeFailureReason(const QString& target) const;
    QString copyFailureReason(int result, const QString& target) const;
    void restart();

    QList<VObject*> mMovies;
    QString mExportPath;
    QString mUploadServiceName;
    QString mClipTargetPath;
    // Whether the running clip's target file was created by this export.
    bool mClipTargetCreated = false;
    std::atomic<qint64> mBytesWritten{0};
    qint64 mTotalSize = 0;
    std::atomic<int> mIndex{0};
    QuickTime::MovieExporter* mClipExporter = nullptr;
    bool mRestartPending = false;
};
