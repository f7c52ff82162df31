/*
 * Serves a head buffer, the bytes of a file and a tail buffer as one contiguous read-only stream,
 * reading the file in place rather than loading it. openFile() must run before any read: it
 * records the file size, which readData() uses from then on, and opens the device unbuffered, so
 * each read reaches readData() at the tracked position mPosition. seek() moves mPosition and
 * QIODevice's own position together, and reset() is seek(0).
 */
#include "UploaderIODevice.h"

#include <QFile>
#include <QsLog.h>

#include <cstring>

UploaderIODevice::UploaderIODevice(QObject* parent, const QString& filePath, const QByteArray& head,
                                   const QByteArray& tail)
    : QIODevice(parent), mFile(new QFile(filePath, this)), mHead(head), mTail(tail)
{
}

bool UploaderIODevice::openFile()
{
    if (!mFile->open(QIODevice::ReadOnly))
        return false;
    mFileSize = mFile->size();
    mPosition = 0;
    // Unbuffered: every read comes straight from readData() at pos().
    return open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

// Before openFile() the file's current size counts; after it, the size taken at opening counts, so
// the total stays fixed while the stream is read.
qint64 UploaderIODevice::size() const
{
    const qint64 fileSize = mFile->isOpen() ? mFileSize : mFile->size();
    return mHead.size() + fileSize + mTail.size();
}

bool UploaderIODevice::seek(qint64 pos)
{
    // A position past the end is refused, and so is one that QIODevice::seek refuses; mPosition
    // changes only when both accept it.
    if (pos < 0 || pos > size() || !QIODevice::seek(pos))
        return false;
    mPosition = pos;
    return true;
}

bool UploaderIODevice::atEnd() const
{
    return !isOpen() || mPosition >= size();
}

qint64 UploaderIODevice::readData(char* data, qint64 maxSize)
{
    if (!mFile->isOpen())
        return -1;
    const qint64 headSize = mHead.size();
    const qint64 fileEnd = headSize + mFileSize;
    const qint64 total = fileEnd + mTail.size();
    qint64 done = 0;

    // Example: head 10, file 100, tail 5 bytes; a read of 20 at position 5 copies head bytes 5 to
    // 9, then 15 file bytes from file offset 0.
    if (mPosition < headSize && done < maxSize) {
        const qint64 n = qMin(maxSize - done, headSize - mPosition);
        std::memcpy(data + done, mHead.constData() + mPosition, static_cast<size_t>(n));
        mPosition += n;
        done += n;
    }
    while (done < maxSize && mPosition >= headSize && mPosition < fileEnd) {
        const qint64 offset = mPosition - headSize;
        // The file is sought only when its own position differs from the stream offset, for
        // instance after a seek() or reset().
        if (mFile->pos() != offset && !mFile->seek(offset)) {
            QLOG_ERROR() << "[YT UPLOADER]: cannot seek in the movie file" << mFile->fileName();
            return -1;
        }
        const qint64 read = mFile->read(data + done, qMin(maxSize - done, fileEnd - mPosition));
        if (read <= 0) {
            // A read error, or a file shorter than announced: never send less.
            QLOG_ERROR() << "[YT UPLOADER]: reading the movie file failed:" << mFile->fileName()
                         << mFile->errorString();
            return -1;
        }
        mPosition += read;
        done += read;
    }
    if (done < maxSize && mPosition >= fileEnd && mPosition < total) {
        const qint64 n = qMin(maxSize - done, total - mPosition);
        // The tail offset is the stream position minus the end of the file part.
        std::memcpy(data + done, mTail.constData() + (mPosition - fileEnd), static_cast<size_t>(n));
        mPosition += n;
        done += n;
    }
    return done;
}

// Writing is refused; the device is opened only for reading.
qint64 UploaderIODevice::writeData(const char*, qint64)
{
    return -1;
}
