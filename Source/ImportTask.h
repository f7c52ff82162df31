#pragma once

#include "DeviceMovie.h"
#include "Task.h"

#include <QList>
#include <QMutex>
#include <QPointer>
#include <QStringList>

#include <atomic>

class VMovie;
class VMovieList;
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
// copy and side files are removed again), that is gone or could not be read
// while its card or disk is still there, is left out and the import goes on
// with the next; a camera that went, or a copy that could not be written (a
// full disk), ends the import. Each file left out is recorded as a failure
// with its reason, and the end names them: in the progress text and in
// importCompleted. A file that is gone because it was imported while this
// task waited in the queue and its original deleted since is no failure: its
// movie is in the library. A file of a card that is no longer the one chosen
// (another card, or changed on the same card since it was listed), or whose
// bytes changed after its signature was taken and the duplicate question
// asked, is left out too; each movie records the signature of the bytes its
// file holds. A copy that read the file chosen whole is imported also when
// the card goes (or another is put in) right after.
//
// Copies are written where the library's folder sync does not take them and
// named only when whole, so a program killed during an import leaves no cut
// or empty movie in the library; the next import removes what such a kill
// left (VStagedFile).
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
    // The files are taken as they are now.
    void startWithFilePaths(const QStringList& paths);
    // The same for files as they were seen before (by a camera's scan): a
    // file of a card that is no longer the one seen is not imported. A file
    // never seen is taken as it is now.
    void startWithFiles(const QList<DeviceMovieFile>& files);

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
    // Why a file could not be read, in the user's words, and whether the
    // files after it cannot be tried either (the camera is gone).
    TaskFailure sourceFailure(const QString& original, bool* endsImport) const;
    // Why a file of a card is not taken, in the user's words: it is gone
    // (the camera went, *cameraWent set when the files after it are gone
    // too), not the one chosen (another card) or changed on the card since;
    // empty when it is still the one chosen, and for files not from a card.
    QString cardFileRefusal(const DeviceMovieFile& queued, bool* cameraWent) const;
    // Why a copy with this result failed, in the user's words.
    QString copyFailureReason(int result, const QString& original) const;
    // Whether the file at index, gone now, was imported into the library
    // while this task waited: a library movie imported from its path, of the
    // size the file had when the task was queued.
    bool importedMeanwhile(int index, VMovieList* movies) const;

    QStringList mFilePaths;
    // The files as they were chosen: as seen by a camera's scan, or when
    // the task was queued.
    QList<DeviceMovieFile> mQueuedFiles;
    std::atomic<qint64> mLastTotal{0};
    std::atomic<qint64> mBytesDone{0};
    mutable QMutex mOriginalsLock;
    QList<DeviceMovieFile> mImportedOriginals;
    QPointer<VObjectStoreModule> mObjectStore;
    QMetaObject::Connection mStoreConnection;
};
