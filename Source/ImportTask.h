#pragma once

#include "DeviceMovie.h"
#include "Task.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <atomic>

class VMovie;
class VObject;
class VObjectStoreModule;

// Copies movie files into the library folder and registers each copy as a
// library movie, on a thread of its own.
//
// A file whose signature is already in the library is asked about through
// duplicateMovie; each new movie is handed to the object store module through
// addObject (the module's addObjectFromWorker: the movie's files are written
// on this task's thread, its listing blocks on the GUI thread). Both signals
// end in blocking calls into the GUI thread, so the GUI thread must keep
// serving events while a task runs and never wait for it.
// Each copy runs on a further thread (FileCopyWithProgress) that this task's
// thread waits for in a local event loop. importCompleted is emitted exactly
// once per run.
//
// A file that does not load as a movie, that the library could not save (its
// copy and side files are removed again), or, in an import from disk, that
// could not be read, is left out and the import goes on with the next; any
// other failed copy ends the import (a camera that went, a full disk). Each
// file left out is recorded as a failure with its reason, and the end names
// them: in the progress text and in importCompleted.
class ImportTask : public Task
{
    Q_OBJECT

public:
    // Hands new movies to the application's object store module.
    explicit ImportTask(QObject* parent = nullptr);
    // Frees the movies the task created; the library keeps its own copies.
    ~ImportTask() override;

    // Records the files to import, the maximum progress value (their total
    // size in units of 1000 bytes) and the title; does not start the thread.
    void startWithFilePaths(const QStringList& paths);

    // The store that receives the new movies and whose library folder and
    // movie list the import works with; the constructor takes the
    // application's. Set before the thread starts.
    void setObjectStoreModule(VObjectStoreModule* module);
    VObjectStoreModule* objectStoreModule() const;

    QStringList filePaths() const { return mFilePaths; }
    // The originals imported, as they were when their copies were made, in
    // the order of importCompleted's paths; complete once it is emitted.
    // Deleting them later compares the card's files with these.
    QList<DeviceMovieFile> importedOriginals() const;
    qint64 bytesDone() const { return mBytesDone.load(); }

signals:
    // Answers whether the store saved the movie.
    bool addObject(VObject* object, bool clone);
    void duplicateMovie(VMovie* outMovie, bool* importAlreadyExisting, bool* inOutApplyAllFlag,
                        bool inMassStorageDevice);
    // outFailures: one line for each file that failed, with the reason.
    void importCompleted(QStringList movieUids, bool outMassStorageDevice, QStringList outImportedPaths,
                         bool allImported, QStringList outFailures);
    void updateImportProgress();

public slots:
    void onBytesWritten(qint64 bytesWritten, qint64 bytesWrittenTotal);

protected:
    void run() override;

private:
    void addBytesDone(qint64 bytes);
    void finish(const QString& text, const QStringList& uids, const QStringList& importedPaths, bool allImported);
    // Why a copy with this result failed, in the user's words.
    QString copyFailureReason(int result, const QString& original) const;

    QStringList mFilePaths;
    std::atomic<qint64> mLastTotal{0};
    std::atomic<qint64> mBytesDone{0};
    QList<VMovie*> mCreatedMovies;
    mutable QMutex mOriginalsLock;
    QList<DeviceMovieFile> mImportedOriginals;
    QPointer<VObjectStoreModule> mObjectStore;
    QMetaObject::Connection mStoreConnection;
};
