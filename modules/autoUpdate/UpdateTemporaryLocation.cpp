/*
 * Provides the per-user folder that holds update downloads, and its sub-folders. path() makes sure
 * the cache location exists, then creates or checks "updates" inside it through makePrivate.
 * subFolder() adds an updater's sub-path under that folder and refuses any sub-path that would
 * lead outside it.
 */
#include "UpdateTemporaryLocation.h"

#include <QsLog.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
const char kFolderName[] = "updates";

// True when path is a real folder (no link) of this user, now with mode 0700.
bool makePrivate(const QString& path)
{
    // The path is converted to the file system's encoding for the POSIX calls.
    const QByteArray native = QFile::encodeName(path);
    struct stat info;
    // lstat does not follow links, so a symbolic link planted at this path is seen as a link and
    // not as its target.
    if (::lstat(native.constData(), &info) != 0) {
        // A missing folder is created with mode 0700 and then examined again, so the checks below
        // apply to the new folder as well.
        if (::mkdir(native.constData(), 0700) != 0 || ::lstat(native.constData(), &info) != 0)
            return false;
    }
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    // Only a folder whose permission bits differ from 0700 is changed, for example one left at
    // 0755.
    if ((info.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return false;
    return true;
}
} // namespace

QString UpdateTemporaryLocation::path()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // mkpath also succeeds when the folder already exists.
    if (cache.isEmpty() || !QDir().mkpath(cache)) {
        QLOG_ERROR() << "No cache location for the update downloads.";
        return QString();
    }
    const QString folder = QDir(cache).absoluteFilePath(QString::fromLatin1(kFolderName));
    if (!makePrivate(folder)) {
        QLOG_ERROR() << "The update download folder is refused (not a private folder of this user):" << folder;
        return QString();
    }
    return folder;
}

QString UpdateTemporaryLocation::subFolder(const QString& subPath)
{
    const QString base = path();
    if (base.isEmpty())
        return QString();
    QString relative = subPath;
    // Leading slashes are removed so the sub-path is joined as a relative path. For example,
    // "/remote" becomes base + "/remote".
    while (relative.startsWith(QLatin1Char('/')))
        relative.remove(0, 1);
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + relative);
    // cleanPath resolves "..", so a sub-path such as "../x" ends up outside base and is refused
    // here.
    if (folder != base && !folder.startsWith(base + QLatin1Char('/')))
        return QString();
    if (!QDir().mkpath(folder))
        return QString();
    return folder;
}
