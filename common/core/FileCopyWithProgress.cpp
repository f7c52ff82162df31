#include "FileCopyWithProgress.h"

#include <QsLog.h>

#include <QFile>
#include <QSaveFile>

#include <vector>

const qint64 FileCopyWithProgress::kBlockSize = 1024 * 1024;

FileCopyWithProgress::FileCopyWithProgress(const QString& source, const QString& destination, qint64 chunkSize,
                                           QObject* parent)
    : QThread(parent), mSourcePath(source), mDestinationPath(destination), mChunkSize(qMax<qint64>(1, chunkSize))
{
}

FileCopyWithProgress::~FileCopyWithProgress() = default;

void FileCopyWithProgress::abort()
{
    mAborted.store(true);
}

void FileCopyWithProgress::run()
{
    mResult.store(copy());
}

int FileCopyWithProgress::copy()
{
    QFile source(mSourcePath);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        QLOG_WARN() << "FileCopyWithProgress: cannot read" << mSourcePath << ":" << source.errorString();
        return ResultSourceNotReadable;
    }
    QSaveFile destination(mDestinationPath);
    if (!destination.open(QIODevice::WriteOnly)) {
        QLOG_WARN() << "FileCopyWithProgress: cannot write" << mDestinationPath << ":" << destination.errorString();
        return ResultDestinationNotWritable;
    }

    // The largest whole number of chunks that fits a block (one chunk when a
    // chunk is larger than a block).
    const qint64 blockSize = qMax(mChunkSize, (kBlockSize / mChunkSize) * mChunkSize);
    std::vector<char> buffer(static_cast<size_t>(blockSize));

    const qint64 total = source.size();
    qint64 written = 0;
    qint64 sinceReport = 0;
    int reportCounter = 100;
    int result = ResultNotFinished;
    while (written < total) {
        if (mAborted.load()) {
            result = ResultAborted;
            break;
        }
        const qint64 n = qMin(blockSize, total - written);
        if (source.read(buffer.data(), n) != n) {
            result = ResultShortRead;
            break;
        }
        if (destination.write(buffer.data(), n) != n) {
            result = ResultShortWrite;
            break;
        }
        // Progress in chunks, as if each chunk had been copied on its own.
        for (qint64 done = 0; done < n;) {
            const qint64 chunk = qMin(mChunkSize, n - done);
            done += chunk;
            written += chunk;
            sinceReport += chunk;
            if (reportCounter < 100) {
                ++reportCounter;
            } else {
                emit bytesWritten(sinceReport, written);
                sinceReport = 0;
                reportCounter = 0;
            }
        }
    }
    source.close();

    if (result == ResultNotFinished) {
        if (!destination.commit()) {
            QLOG_WARN() << "FileCopyWithProgress: cannot complete" << mDestinationPath << ":"
                        << destination.errorString();
            return ResultShortWrite;
        }
        return ResultCopied;
    }
    destination.cancelWriting();
    QLOG_INFO() << "FileCopyWithProgress: copy of" << mSourcePath << "stopped with result" << result;
    return result;
}
