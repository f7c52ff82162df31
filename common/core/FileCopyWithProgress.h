#pragma once

#include <QString>
#include <QThread>

#include "VWorkerThreads.h"

#include <atomic>
#include <functional>

// A thread that copies one file and reports the bytes written.
//
// Progress is counted in chunks of the given size: the first report comes
// after the first chunk, each later one after 101 further chunks, and none for
// the bytes after the last report (listeners learn the end from finished()
// and result()). The data itself moves in larger blocks, a whole number of
// chunks each, inside the kernel where the file systems allow it, so small
// chunk sizes do not slow the copy.
//
// The copy is written under a temporary name beside the destination and
// renamed over it only when complete, so a failed or aborted copy leaves no
// partial file (and an existing destination untouched). A copy into a folder
// (publishIntoFolder) is staged there (VStagedFile) and named, whole, with
// the first free name, never over a file that is there.
class FileCopyWithProgress : public VWorkerThread
{
    Q_OBJECT

public:
    enum Result_t
    {
        ResultNotFinished = 0,
        ResultCopied = 1,
        ResultSourceNotReadable = 2,
        ResultDestinationNotWritable = 3,
        ResultShortRead = 4,
        ResultShortWrite = 5,
        ResultAborted = 6,
        ResultNoFreeName = 7
    };

    // Bytes moved per read and write at most (a whole number of chunks).
    static const qint64 kBlockSize;

    FileCopyWithProgress(const QString& source, const QString& destination, qint64 chunkSize,
                         QObject* parent = nullptr);
    ~FileCopyWithProgress() override;

    int result() const { return mResult.load(); }

    // Instead of over the destination, copies into folder under the first
    // of base.ext, base-1.ext ... free there when the copy is whole; a killed
    // program leaves no cut or empty file under such a name. Call before
    // start(); destination() then names the file once the copy is done. A
    // name that acceptName (when given) refuses is passed over as if it were
    // taken; it is called on the copy thread.
    void publishIntoFolder(const QString& folder, const QString& baseName, const QString& extension,
                           const std::function<bool(const QString& path)>& acceptName = {});
    // The file written; for a copy into a folder, empty until it was named.
    QString destination() const;

    // Asks check, on the copy thread once the source is open, whether the
    // file at the source path is the one wanted. Call before start().
    // readWantedSource() then tells whether the copy read that very file,
    // whole and unchanged: check said yes while the path still named the
    // file opened, and the file kept its size and modification time until
    // its last byte was read. A file that is gone from the path since (its
    // card pulled) was read all the same.
    void setSourceCheck(const std::function<bool()>& check);
    // The copy also stops at its next block once thread (the one that waits
    // for it) is asked to stop. Call before start().
    void stopWith(const QThread* thread) { mStopWith = thread; }
    bool readWantedSource() const { return mReadWantedSource.load(); }

    // Test aid for machines where a small file system cannot be mounted:
    // with a limit above 0, a block that would take the bytes written by all
    // copies of the process past it fails as on a full disk (a short write).
    // 0 switches the limit off and starts the count again.
    static void setWriteLimitForTesting(qint64 bytes);
    // Test aid: called on the copy thread after each block is written, with
    // the bytes written so far by that copy (an empty function removes it).
    static void setBlockWrittenHookForTesting(const std::function<void(qint64)>& hook);

signals:
    void bytesWritten(qint64 bytesWritten, qint64 bytesWrittenTotal);

public slots:
    // May be called from any thread; the copy stops before its next block,
    // as it does when its thread is asked to stop (VWorkerThreads).
    void abort();

protected:
    void run() override;

private:
    int copy();

    QString mSourcePath;
    QString mDestinationPath;
    QString mFolder;
    QString mBaseName;
    QString mExtension;
    std::function<bool(const QString&)> mAcceptName;
    std::function<bool()> mSourceCheck;
    std::atomic<bool> mReadWantedSource{false};
    qint64 mChunkSize;
    std::atomic<int> mResult{ResultNotFinished};
    std::atomic<bool> mAborted{false};
    const QThread* mStopWith = nullptr;
};
