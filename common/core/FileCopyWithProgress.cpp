#include "FileCopyWithProgress.h"
#include "VFileUtils.h"
#include "VStagedFile.h"
#include "VTemporaryFiles.h"

#include <QsLog.h>

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
std::atomic<qint64> gWriteLimitForTesting{0};
std::atomic<qint64> gWrittenForTesting{0};
std::function<void(qint64)> gBlockWrittenHookForTesting;

// Whether writing n more bytes passes the test limit.
bool passesWriteLimitForTesting(qint64 n)
{
    const qint64 limit = gWriteLimitForTesting.load();
    return limit > 0 && gWrittenForTesting.fetch_add(n) + n > limit;
}

// Moves n bytes from the current position of one file to that of the other
// inside the kernel, a piece at a time (VFileUtils::kCopyPieceBytes), asking
// between pieces whether to stop. Returns ResultNotFinished when they moved,
// ResultAborted when asked to stop; on the first block of a copy, a file
// system that cannot do this clears inKernel so the caller copies through a
// buffer instead.
int copyInKernel(int sourceFd, int destinationFd, qint64 n, bool firstBlock, bool* inKernel,
                 const std::function<bool()>& stopAsked)
{
    qint64 moved = 0;
    while (moved < n) {
        if (moved > 0 && stopAsked())
            return FileCopyWithProgress::ResultAborted;
        const ssize_t step = ::copy_file_range(sourceFd, nullptr, destinationFd, nullptr,
                                               static_cast<size_t>(qMin(VFileUtils::kCopyPieceBytes, n - moved)), 0);
        if (step > 0) {
            moved += step;
            continue;
        }
        if (step == 0)
            return FileCopyWithProgress::ResultShortRead; // the source ended early
        if (errno == EINTR)
            continue;
        if (firstBlock && moved == 0
            && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP || errno == EBADF)) {
            *inKernel = false;
            return FileCopyWithProgress::ResultNotFinished;
        }
        return (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) ? FileCopyWithProgress::ResultShortWrite
                                                                     : FileCopyWithProgress::ResultShortRead;
    }
    return FileCopyWithProgress::ResultNotFinished;
}

// Whether the two states are of one file with the same size and time.
bool sameFileUnchanged(const struct stat& first, const struct stat& second)
{
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino && first.st_size == second.st_size
        && first.st_mtim.tv_sec == second.st_mtim.tv_sec && first.st_mtim.tv_nsec == second.st_mtim.tv_nsec;
}
} // namespace

const qint64 FileCopyWithProgress::kBlockSize = 1024 * 1024;

void FileCopyWithProgress::setWriteLimitForTesting(qint64 bytes)
{
    gWriteLimitForTesting.store(bytes);
    gWrittenForTesting.store(0);
}

FileCopyWithProgress::FileCopyWithProgress(const QString& source, const QString& destination, qint64 chunkSize,
                                           QObject* parent)
    : VWorkerThread(parent), mSourcePath(source), mDestinationPath(destination), mChunkSize(qMax<qint64>(1, chunkSize))
{
}

FileCopyWithProgress::~FileCopyWithProgress() = default;

void FileCopyWithProgress::abort()
{
    mAborted.store(true);
}

void FileCopyWithProgress::setBlockWrittenHookForTesting(const std::function<void(qint64)>& hook)
{
    gBlockWrittenHookForTesting = hook;
}

void FileCopyWithProgress::publishIntoFolder(const QString& folder, const QString& baseName, const QString& extension,
                                             const std::function<bool(const QString& path)>& acceptName)
{
    mFolder = folder;
    mBaseName = baseName;
    mExtension = extension;
    mAcceptName = acceptName;
    mDestinationPath.clear();
}

QString FileCopyWithProgress::destination() const
{
    return mDestinationPath;
}

void FileCopyWithProgress::setSourceCheck(const std::function<bool()>& check)
{
    mSourceCheck = check;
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
    const bool intoFolder = !mFolder.isEmpty();
    QSaveFile saveFile(mDestinationPath);
    VStagedFile staged;
    if (intoFolder ? !staged.open(mFolder, mBaseName + QLatin1Char('.') + mExtension)
                   : !saveFile.open(QIODevice::WriteOnly)) {
        QLOG_WARN() << "FileCopyWithProgress: cannot write" << (intoFolder ? mFolder : mDestinationPath) << ":"
                    << (intoFolder ? staged.errorString() : saveFile.errorString());
        return ResultDestinationNotWritable;
    }
    QFileDevice& destination = intoFolder ? static_cast<QFileDevice&>(staged.file()) : saveFile;
    // A copy written under a name of its own is removed by an end of the
    // process that does not return here (a staged file registers itself).
    VTemporaryFiles::Held temporary;
    if (!intoFolder)
        temporary.holdWrittenName(saveFile, mDestinationPath);

    // The file opened, as it is now: the check asked of the path holds for
    // it only when the path names it after the check too.
    struct stat opened{};
    bool wanted = false;
    if (mSourceCheck && ::fstat(source.handle(), &opened) == 0 && mSourceCheck()) {
        struct stat named{};
        wanted = ::stat(QFile::encodeName(mSourcePath).constData(), &named) == 0 && sameFileUnchanged(opened, named);
    }

    // The largest whole number of chunks that fits a block (one chunk when a
    // chunk is larger than a block).
    const qint64 blockSize = qMax(mChunkSize, (kBlockSize / mChunkSize) * mChunkSize);
    // Blocks move inside the kernel (copy_file_range) where the file systems
    // allow it, else through a buffer of one piece.
    std::vector<char> buffer;
    const int sourceFd = source.handle();
    const int destinationFd = destination.handle();
    bool inKernel = sourceFd >= 0 && destinationFd >= 0;

    const qint64 total = source.size();
    qint64 written = 0;
    qint64 sinceReport = 0;
    int reportCounter = 100;
    int result = ResultNotFinished;
    // Asked before each piece: a piece from a slow card takes long, a block
    // of them far longer.
    const std::function<bool()> stopAsked = [this] {
        return mAborted.load() || VWorkerThreads::stopAsked(this)
            || (mStopWith && mStopWith->isInterruptionRequested());
    };
    while (written < total) {
        if (stopAsked()) {
            result = ResultAborted;
            break;
        }
        const qint64 n = qMin(blockSize, total - written);
        if (passesWriteLimitForTesting(n)) {
            result = ResultShortWrite;
            break;
        }
        const int blockResult = inKernel
            ? copyInKernel(sourceFd, destinationFd, n, written == 0, &inKernel, stopAsked)
            : ResultNotFinished;
        if (blockResult != ResultNotFinished) {
            result = blockResult;
            break;
        }
        if (!inKernel) {
            if (buffer.empty())
                buffer.resize(static_cast<size_t>(VFileUtils::kCopyPieceBytes));
            for (qint64 done = 0; done < n && result == ResultNotFinished;) {
                const qint64 piece = qMin(VFileUtils::kCopyPieceBytes, n - done);
                if (done > 0 && stopAsked())
                    result = ResultAborted;
                else if (source.read(buffer.data(), piece) != piece)
                    result = ResultShortRead;
                else if (destination.write(buffer.data(), piece) != piece)
                    result = ResultShortWrite;
                done += piece;
            }
            if (result != ResultNotFinished)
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
        if (gBlockWrittenHookForTesting)
            gBlockWrittenHookForTesting(written);
    }
    if (wanted && result == ResultNotFinished) {
        struct stat read{};
        mReadWantedSource.store(::fstat(source.handle(), &read) == 0 && sameFileUnchanged(opened, read)
                                && written == opened.st_size);
    }
    source.close();

    if (result == ResultNotFinished && intoFolder) {
        const QString published = staged.publish(mBaseName, mExtension, mAcceptName);
        if (published.isEmpty()) {
            QLOG_WARN() << "FileCopyWithProgress: cannot complete the copy of" << mSourcePath << "in" << mFolder
                        << ":" << staged.errorString();
            return staged.noFreeName() ? ResultNoFreeName : ResultShortWrite;
        }
        mDestinationPath = published;
        return ResultCopied;
    }
    if (result == ResultNotFinished) {
        temporary.naming();
        if (!VFileUtils::commitSaveFile(saveFile)) {
            QLOG_WARN() << "FileCopyWithProgress: cannot complete" << mDestinationPath << ":"
                        << saveFile.errorString();
            return ResultShortWrite;
        }
        return ResultCopied;
    }
    // The staged copy goes with its object.
    if (!intoFolder)
        saveFile.cancelWriting();
    QLOG_INFO() << "FileCopyWithProgress: copy of" << mSourcePath << "stopped with result" << result;
    return result;
}
