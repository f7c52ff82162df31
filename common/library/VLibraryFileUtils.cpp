/*
 * Resolves paths through symbolic links and tests whether one path lies inside a folder.
 * resolvedPath canonicalizes the deepest existing part of a path and appends the missing rest as
 * written; isInsideFolder resolves both sides that way before comparing them.
 */
#include "VLibraryFileUtils.h"

#include <QDir>
#include <QFileInfo>

QString VLibraryFileUtils::resolvedPath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // Resolve the deepest existing folder and keep the rest as written.
    QString rest = info.fileName();
    QString folder = QDir::cleanPath(info.absolutePath());
    // Example: for /a/b/new/x.txt, where only /a/b exists and resolves to /r/b, the walk moves
    // "new" into rest and returns /r/b/new/x.txt.
    while (!folder.isEmpty()) {
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        if (!canonicalFolder.isEmpty())
            return QDir::cleanPath(canonicalFolder + QLatin1Char('/') + rest);
        const QFileInfo folderInfo(folder);
        rest = folderInfo.fileName() + QLatin1Char('/') + rest;
        const QString parent = QDir::cleanPath(folderInfo.absolutePath());
        if (parent == folder)
            break;
        folder = parent;
    }
    return QDir::cleanPath(info.absoluteFilePath());
}

bool VLibraryFileUtils::isInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    const QString resolvedFolder = resolvedPath(folder);
    const QString resolved = resolvedPath(path);
    const QString prefix = resolvedFolder.endsWith(QLatin1Char('/')) ? resolvedFolder
                                                                      : resolvedFolder + QLatin1Char('/');
    // The trailing slash keeps /data2/x out of /data, and the size test keeps the folder itself
    // out.
    return resolved.startsWith(prefix) && resolved.size() > prefix.size();
}
