/*
 * Implements the file writer with POSIX calls on one descriptor opened read-write. Positioned
 * reads and writes loop over short transfers and EINTR, and it also uses fdatasync, ftruncate and
 * an fstatfs check for a FAT volume. Each failing call stores its name and the errno text in
 * mError through fail(), so errorString() describes the latest failure.
 */
#include "BoxFileWriter.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace MovieBoxes
{
namespace
{
constexpr long kMsdosSuperMagic = 0x4d44; // vfat, msdos
}

PosixBoxFileWriter::~PosixBoxFileWriter()
{
    close();
}

bool PosixBoxFileWriter::fail(const QString& what)
{
    mError = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

bool PosixBoxFileWriter::open(const QString& path)
{
    // Any descriptor already held is closed first, so one writer object can be reopened.
    close();
    const QByteArray native = QFile::encodeName(path);
    do {
        // There is no O_CREAT or O_TRUNC, so the file must exist and keeps its contents.
        mFd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
    } while (mFd < 0 && errno == EINTR);
    if (mFd < 0)
        return fail(QStringLiteral("open"));
    return true;
}

void PosixBoxFileWriter::close()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

qint64 PosixBoxFileWriter::size()
{
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0) {
        fail(QStringLiteral("fstat"));
        return -1;
    }
    return st.st_size;
}

bool PosixBoxFileWriter::writeAt(qint64 offset, const QByteArray& data)
{
    const char* p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        // pwrite may write fewer bytes than asked; the loop advances by what was written until
        // every byte is on file.
        const ssize_t n = ::pwrite(mFd, p, size_t(left), off_t(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(QStringLiteral("pwrite"));
        }
        p += n;
        offset += n;
        left -= n;
    }
    return true;
}

QByteArray PosixBoxFileWriter::readAt(qint64 offset, qint64 length)
{
    QByteArray data(int(length), Qt::Uninitialized);
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = ::pread(mFd, data.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return means end of file was reached before length bytes. It counts as failure
        // and returns an empty array, so callers compare the returned size with the length they
        // asked for.
        if (n <= 0) {
            fail(QStringLiteral("pread"));
            return QByteArray();
        }
        done += n;
    }
    return data;
}

bool PosixBoxFileWriter::sync()
{
    int r;
    do {
        // Retries only when interrupted by a signal; any other error is reported through fail().
        r = ::fdatasync(mFd);
    } while (r != 0 && errno == EINTR);
    return r == 0 || fail(QStringLiteral("fdatasync"));
}

bool PosixBoxFileWriter::truncate(qint64 newSize)
{
    int r;
    do {
        r = ::ftruncate(mFd, off_t(newSize));
    } while (r != 0 && errno == EINTR);
    return r == 0 || fail(QStringLiteral("ftruncate"));
}

qint64 PosixBoxFileWriter::maximumFileSize()
{
    struct statfs fs;
    // Only a FAT volume reports a limit; other volumes, or a failed fstatfs, report the largest
    // qint64.
    if (mFd >= 0 && ::fstatfs(mFd, &fs) == 0 && long(fs.f_type) == kMsdosSuperMagic)
        return 0xFFFFFFFFll;
    return std::numeric_limits<qint64>::max();
}
} // namespace MovieBoxes
