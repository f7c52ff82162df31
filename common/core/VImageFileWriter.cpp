/*
 * Puts encoded pictures over a target through a temporary file beside it. This is done either in
 * one call through QSaveFile, or in two steps through VStagedImageFile, whose stage() writes and
 * flushes and whose commit() renames. encodeImage only encodes into memory, writeImage picks the
 * format and hands its bytes to writeEncoded, and copyFile defers to VFileUtils.
 */
#include "VImageFileWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSaveFile>

#include <QsLog.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "VFileUtils.h"

QByteArray VImageFileWriter::encodeImage(const QImage& image, const QString& format, int quality)
{
    if (image.isNull() || format.isEmpty())
        return QByteArray();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format.toLatin1());
    if (quality >= 0)
        writer.setQuality(quality);
    if (!writer.write(image)) {
        QLOG_ERROR() << "VImageFileWriter::encodeImage(): encoding as" << format << "failed:" << writer.errorString();
        return QByteArray();
    }
    return data;
}

bool VImageFileWriter::writeImage(const QImage& image, const QString& targetPath, const QString& format, int quality)
{
    if (image.isNull() || targetPath.isEmpty())
        return false;
    // An empty format is taken from the target's path; when encoding fails, the empty bytes stop
    // the write before any file is opened.
    const QString formatName = format.isEmpty() ? VFileUtils::imageFormatFromPath(targetPath) : format;
    const QByteArray data = encodeImage(image, formatName, quality);
    if (data.isEmpty()) {
        QLOG_ERROR() << "VImageFileWriter::writeImage(): nothing written to" << targetPath;
        return false;
    }
    return writeEncoded(data, targetPath);
}

bool VImageFileWriter::writeEncoded(const QByteArray& data, const QString& targetPath)
{
    if (data.isEmpty() || targetPath.isEmpty())
        return false;
    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): cannot write" << targetPath << file.errorString();
        return false;
    }
    VTemporaryFiles::Held temporary;
    temporary.holdWrittenName(file, targetPath);
    if (file.write(data) != data.size()) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): writing" << targetPath << "failed:" << file.errorString();
        // QSaveFile then drops its temporary file, so the target stays as it was.
        file.cancelWriting();
        return false;
    }
    temporary.naming();
    if (!VFileUtils::commitSaveFile(file)) {
        QLOG_ERROR() << "VImageFileWriter::writeEncoded(): cannot replace" << targetPath << file.errorString();
        return false;
    }
    return true;
}

bool VImageFileWriter::copyFile(const QString& sourcePath, const QString& targetPath)
{
    return !targetPath.isEmpty() && VFileUtils::copyFile(sourcePath, targetPath);
}

VStagedImageFile::VStagedImageFile(const QString& stagedPath, const QString& targetPath)
    : mStagedPath(stagedPath), mTargetPath(targetPath)
{
}

VStagedImageFile::~VStagedImageFile()
{
    // Only a file never committed is removed here: commit() empties the path.
    if (!mStagedPath.isEmpty())
        ::unlink(QFile::encodeName(mStagedPath).constData());
}

std::unique_ptr<VStagedImageFile> VStagedImageFile::stage(const QByteArray& data, const QString& targetPath)
{
    if (data.isEmpty() || targetPath.isEmpty())
        return nullptr;
    const QByteArray target = QFile::encodeName(targetPath);
    // The name QSaveFile would pick: the target's with a random suffix.
    QByteArray staged;
    int fd = -1;
    // Up to 16 names with a random 24-bit hex suffix are tried, e.g. "a.jpg" gives "a.jpg.3fa9c1".
    // O_EXCL makes a taken name fail with EEXIST and another is tried, while any other error, such
    // as a missing folder, stops at once. The 0666 mode is narrowed by the umask.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        staged = target + '.' + QByteArray::number(QRandomGenerator::global()->generate() & 0xffffff, 16);
        fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0)
        return nullptr;
    // From here the object owns the staged file, so each later nullptr return unlinks it through
    // the destructor and leaves nothing behind.
    std::unique_ptr<VStagedImageFile> file(new VStagedImageFile(QFile::decodeName(staged), targetPath));
    file->mTemporary.hold(file->mStagedPath);
    // A replaced picture keeps its permissions, as with QSaveFile.
    struct stat old;
    // A missing target leaves the new file's mode alone; an existing one lends its permission
    // bits, and a failing fchmod fails the stage.
    bool ok = ::stat(target.constData(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    for (qint64 done = 0; ok && done < data.size();) {
        const ssize_t written = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        done += ok ? written : 0;
    }
    // The data reaches the disk before stage() returns, so commit() only renames; close is
    // evaluated first on the next line, so the descriptor is closed after a failure too.
    ok = ok && ::fdatasync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok) {
        QLOG_TRACE() << "VStagedImageFile::stage(): cannot write" << file->mStagedPath << ::strerror(errno);
        return nullptr;
    }
    return file;
}

bool VStagedImageFile::commit()
{
    if (mStagedPath.isEmpty())
        return false;
    mTemporary.naming();
    const bool renamed = ::rename(QFile::encodeName(mStagedPath).constData(),
                                  QFile::encodeName(mTargetPath).constData()) == 0;
    if (!renamed) {
        QLOG_WARN() << "VStagedImageFile::commit(): cannot replace" << mTargetPath << ::strerror(errno);
        ::unlink(QFile::encodeName(mStagedPath).constData());
    }
    // Cleared whether or not the rename worked, so a second commit() returns false and the
    // destructor unlinks nothing.
    mStagedPath.clear();
    mTemporary.release();
    return renamed;
}
