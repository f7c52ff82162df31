#include "VStagedFile.h"

#include "VFileUtils.h"

#include <QsLog.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::atomic<bool> gUnnamedFilesAllowed{true};

const char kStagedSuffix[] = ".mwpart";
// Tries at a hidden name before giving up (each name is random).
const int kStagedNameTries = 16;
// Characters of the name hint kept in a hidden name, well within a file name's bound.
const int kMaxHintLength = 100;
// New files as any other of the program: read and write for all, less the umask.
const mode_t kFileMode = 0666;

QString randomTag()
{
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))]);
    return tag;
}

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether the errno says the call is not supported here (by the kernel or
// by the file system), as opposed to a failure of this very call.
// Whether the open file is still the one at the path.
bool isStillNamed(int fd, const QString& path)
{
    struct stat opened{};
    struct stat named{};
    return ::fstat(fd, &opened) == 0 && ::lstat(QFile::encodeName(path).constData(), &named) == 0
        && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool unsupported(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
}
} // namespace

VStagedFile::~VStagedFile()
{
    discard();
}

QString VStagedFile::stagedSuffix()
{
    return QString::fromLatin1(kStagedSuffix);
}

void VStagedFile::setUnnamedFilesAllowedForTesting(bool allowed)
{
    gUnnamedFilesAllowed.store(allowed);
}

bool VStagedFile::open(const QString& folder, const QString& nameHint)
{
    discard();
    mPublished = false;
    mNoFreeName = false;
    mError.clear();
    mStagedPath.clear();
    mFolder = QDir(folder).absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(mFolder);

    int fd = -1;
    if (gUnnamedFilesAllowed.load()) {
        fd = ::open(nativeFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode);
        if (fd < 0 && !unsupported(errno) && errno != EISDIR) {
            mError = errnoText(errno);
            QLOG_WARN() << "VStagedFile: cannot create a file in" << mFolder << ":" << mError;
            return false;
        }
    }
    if (fd < 0) {
        // Hidden, and with an ending no reader of movies or side-cars takes.
        const QString hint =
            VFileUtils::isPlainFileName(nameHint) ? nameHint.left(kMaxHintLength) : QStringLiteral("file");
        for (int attempt = 0; attempt < kStagedNameTries && fd < 0; ++attempt) {
            const QString path =
                mFolder + QStringLiteral("/.") + hint + QLatin1Char('.') + randomTag() + stagedSuffix();
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        kFileMode);
            if (fd >= 0) {
                // Held for the writer's life: removeLeftovers() takes only
                // what no living writer holds. It may have taken the file
                // between its making and this lock: then another name.
                if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                    // A file system without such locks: the file is never
                    // taken for a leftover.
                    QLOG_WARN() << "VStagedFile: cannot lock" << path << ":" << errnoText(errno);
                } else if (!isStillNamed(fd, path)) {
                    ::close(fd);
                    fd = -1;
                    continue;
                }
                mStagedPath = path;
                mTemporary.hold(path);
            } else if (errno != EEXIST) {
                mError = errnoText(errno);
                QLOG_WARN() << "VStagedFile: cannot create" << path << ":" << mError;
                return false;
            }
        }
        if (fd < 0) {
            mError = errnoText(EEXIST);
            return false;
        }
    }
    if (!mFile.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        mError = mFile.errorString();
        ::close(fd);
        if (!mStagedPath.isEmpty())
            ::unlink(QFile::encodeName(mStagedPath).constData());
        mStagedPath.clear();
        mTemporary.release();
        return false;
    }
    return true;
}

int VStagedFile::placeAt(const QString& target)
{
    const QByteArray nativeTarget = QFile::encodeName(target);
    if (mStagedPath.isEmpty()) {
        // An unnamed file gets its first name; an existing one is never replaced.
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(mFile.handle());
        return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, nativeTarget.constData(), AT_SYMLINK_FOLLOW) == 0
                   ? 0
                   : errno;
    }
    return VFileUtils::renameWithoutReplacing(mStagedPath, target);
}

QString VStagedFile::publish(const QString& baseName, const QString& extension,
                             const std::function<bool(const QString& path)>& acceptName)
{
    mNoFreeName = false;
    if (!mFile.isOpen() || mPublished) {
        mError = QStringLiteral("no file is being written");
        return QString();
    }
    if (!mFile.flush() || ::fsync(mFile.handle()) != 0) {
        mError = mFile.error() != QFileDevice::NoError ? mFile.errorString() : errnoText(errno);
        QLOG_WARN() << "VStagedFile: cannot complete the file for" << baseName << "in" << mFolder << ":" << mError;
        return QString();
    }
    for (int n = 0; n < VFileUtils::kFreeFileNameCandidates; ++n) {
        const QString target = mFolder + QLatin1Char('/') + VFileUtils::numberedFileName(baseName, n, extension);
        if (acceptName && !acceptName(target))
            continue;
        const int error = placeAt(target);
        if (error == 0) {
            mPublished = true;
            mStagedPath.clear();
            mTemporary.release();
            mFile.close();
            return target;
        }
        if (error != EEXIST) {
            mError = errnoText(error);
            QLOG_WARN() << "VStagedFile: cannot name the file" << target << ":" << mError;
            return QString();
        }
    }
    mNoFreeName = true;
    mError = QStringLiteral("no free file name");
    QLOG_ERROR() << "VStagedFile: no free name for" << baseName << "in" << mFolder;
    return QString();
}

void VStagedFile::discard()
{
    if (mFile.isOpen())
        mFile.close();
    if (!mPublished && !mStagedPath.isEmpty())
        ::unlink(QFile::encodeName(mStagedPath).constData());
    mStagedPath.clear();
    mTemporary.release();
}

int VStagedFile::removeLeftovers(const QString& folder)
{
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({QStringLiteral(".*") + stagedSuffix()},
                                   QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QFileInfo& entry : entries) {
        const QByteArray path = QFile::encodeName(entry.absoluteFilePath());
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened;
        struct stat named;
        // A living writer holds its lock from creating the file until it is
        // named or removed; a file nobody holds was left by a writer that
        // was killed. It is removed only while it is still the file opened.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0
            && ::lstat(path.constData(), &named) == 0 && named.st_dev == opened.st_dev
            && named.st_ino == opened.st_ino && ::unlink(path.constData()) == 0) {
            QLOG_INFO() << "VStagedFile: removed" << entry.absoluteFilePath()
                        << ", left unfinished by a program that ended while writing it";
            ++removed;
        }
        ::close(fd);
    }
    return removed;
}
