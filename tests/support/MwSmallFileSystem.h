#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "MwReadOnlyMount.h"

namespace MwTest
{
// While it lives, a small file system of its own (tmpfs of the given size)
// is mounted on a folder in the process's own mount namespace; fill() takes
// its free space at the step a test chooses, as a disk that fills midway,
// and free() gives it back. What lies in the folder before is hidden and
// comes back afterwards.
class SmallFileSystem
{
public:
    SmallFileSystem(const QString& folder, qint64 bytes) : mFolder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        mReady = privateMounts()
                 && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallFileSystem()
    {
        if (mReady)
            ::umount2(QFile::encodeName(mFolder).constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool isReady() const { return mReady; }
    QString folder() const { return mFolder; }

    // Takes every free byte: the next write that needs a new block fails
    // with "No space left on device". True when the file system is full.
    bool fill()
    {
        const QByteArray path = QFile::encodeName(mFolder + QStringLiteral("/.filler"));
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'f');
        bool full = false;
        for (;;) {
            const ssize_t written = ::write(fd, block.constData(), size_t(block.size()));
            if (written < 0) {
                full = errno == ENOSPC;
                break;
            }
            if (written < block.size()) {
                // The last part of a block: the next write meets the end.
                continue;
            }
        }
        ::close(fd);
        return full;
    }
    // Takes every free byte but the given number of pages of 4096 bytes, as
    // a disk with that much left. True when that much is left.
    bool fillLeavingPages(int pages)
    {
        if (!fill())
            return false;
        const QByteArray path = QFile::encodeName(mFolder + QStringLiteral("/.filler"));
        struct stat info;
        if (::stat(path.constData(), &info) != 0 || info.st_size < off_t(pages) * 4096)
            return false;
        return ::truncate(path.constData(), info.st_size - off_t(pages) * 4096) == 0;
    }
    // Gives the space back.
    void free() { QFile::remove(mFolder + QStringLiteral("/.filler")); }

private:
    QString mFolder;
    bool mReady = false;
};
} // namespace MwTest
