// The Linux layer beneath VFileUtils: volume figures, file times and the
// desktop's file browser.

#include "VFileUtils.h"

#include <QsLog.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
const int kFileManagerTimeoutMs = 3000;

QStorageInfo volumeOf(const char* path)
{
    QStorageInfo storage(QString::fromUtf8(path));
    if (!storage.isValid() || !storage.isReady())
        return QStorageInfo();
    return storage;
}
} // namespace

double getSpaceAvailableAtPathMac(const char* path)
{
    const QStorageInfo storage = volumeOf(path);
    return storage.isValid() ? double(qMax<qint64>(0, storage.bytesAvailable())) : 0.0;
}

double getTotalSpaceAtPathMac(const char* path)
{
    const QStorageInfo storage = volumeOf(path);
    return storage.isValid() ? double(qMax<qint64>(0, storage.bytesTotal())) : 0.0;
}

bool showFileInFinder(const char* path)
{
    const QString filePath = QString::fromUtf8(path);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, kFileManagerTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
        QLOG_INFO() << "No file manager revealed" << filePath << ":" << reply.errorMessage();
    }
    // Without a file manager service, open the folder instead.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(filePath).absolutePath()));
}

int syncFilesTimesMac(const char* sourcePath, const char* targetPath)
{
    struct stat source;
    if (::stat(sourcePath, &source) != 0)
        return -1;
    struct stat target;
    if (::stat(targetPath, &target) != 0)
        return -5;
    // Whole seconds, as the dates are carried; the access time stays.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = source.st_mtim.tv_sec;
    times[1].tv_nsec = 0;
    if (::utimensat(AT_FDCWD, targetPath, times, 0) != 0)
        return -6;
    return 0;
}

bool VFileUtils::removeAbandonedLockFile(const QString& lockFilePath)
{
    const QByteArray path = QFile::encodeName(lockFilePath);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool removed = false;
    struct stat info;
    // A living owner holds an exclusive lock on its lock file from just after
    // creating it until it removes it; an empty file nobody locks is left over.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size == 0
        && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        removed = ::unlink(path.constData()) == 0;
        if (removed) {
            QLOG_WARN() << "Removed an abandoned lock file:" << lockFilePath;
        }
    }
    ::close(fd);
    return removed;
}
