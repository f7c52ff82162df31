/*
 * Writes a movie file in one step: create() makes a hidden, uniquely named temporary file beside
 * the target, the caller writes the movie to temporaryPath(), sync() flushes it and commit()
 * renames it over the target and then syncs the folder. The calls are meant to come in that order,
 * and each returns false before create() has succeeded. The destructor removes a temporary file
 * that was made but never committed. A process-wide fault step makes create, sync or rename fail
 * at its start, so tests can reach each failure path.
 */
#include "ComposeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Compose
{

namespace
{
// The SaveStep whose step fails, stored as an int; -1 matches no step.
int gFaultStep = -1;

// Opens the path with the given flags and fsyncs it. It is true only when both fsync and close
// succeed, and close runs even after a failed fsync.
bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}
} // namespace

void setSaveFaultForTesting(int step)
{
    gFaultStep = step;
}

bool saveFaultInjected(SaveStep step)
{
    return gFaultStep == static_cast<int>(step);
}

AtomicMovieFile::AtomicMovieFile(const QString& target)
    : mTarget(QFileInfo(target).absoluteFilePath())
{
}

AtomicMovieFile::~AtomicMovieFile()
{
    if (!mCommitted && !mTemporary.isEmpty())
        QFile::remove(mTemporary);
}

bool AtomicMovieFile::create()
{
    if (saveFaultInjected(SaveStep::CreateTemporary))
        return false;
    const QFileInfo info(mTarget);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("mp4") : info.suffix();
    // A new file gets the permissions of any new file of the user; a
    // replaced one keeps its own.
    struct stat old;
    const bool hadTarget = ::stat(QFile::encodeName(mTarget).constData(), &old) == 0;
    // Up to 100 random names are tried. A name that is already taken (EEXIST) moves on to the
    // next; any other open error ends the call at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Six hex digits from the low 24 bits. For example, 0x3a9f2 becomes 03a9f2, so a target
        // clip.mov gets the temporary .clip.03a9f2.mov.
        const QString tag = QStringLiteral("%1").arg(QRandomGenerator::global()->generate() & 0xffffff, 6, 16,
                                                     QLatin1Char('0'));
        const QString name = QStringLiteral(".%1.%2.%3").arg(info.completeBaseName(), tag, suffix);
        const QString candidate = info.dir().filePath(name);
        // O_EXCL makes open fail on an existing name instead of reusing it, so two saves never
        // share one temporary file.
        const int fd = ::open(QFile::encodeName(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                              hadTarget ? (old.st_mode & 07777) : 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        // The mode given to open is reduced by the umask, so a replaced target's own bits are set
        // again here.
        if (hadTarget)
            ::fchmod(fd, old.st_mode & 07777);
        ::close(fd);
        mTemporary = candidate;
        return true;
    }
    return false;
}

bool AtomicMovieFile::sync()
{
    if (saveFaultInjected(SaveStep::Sync))
        return false;
    return !mTemporary.isEmpty() && syncPath(mTemporary, O_RDONLY);
}

bool AtomicMovieFile::commit()
{
    if (mTemporary.isEmpty() || saveFaultInjected(SaveStep::Rename))
        return false;
    if (::rename(QFile::encodeName(mTemporary).constData(), QFile::encodeName(mTarget).constData()) != 0)
        return false;
    // This is set before the folder sync, so the destructor leaves the renamed file alone; the
    // folder sync's result does not change the return value.
    mCommitted = true;
    // The rename itself reaches the disk with the folder.
    syncPath(QFileInfo(mTarget).absolutePath(), O_RDONLY | O_DIRECTORY);
    return true;
}

} // namespace Compose
