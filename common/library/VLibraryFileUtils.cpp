#include "VLibraryFileUtils.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "VStringUtils.h"

QString VLibraryFileUtils::createMD5Signature(const QString& path, bool hex, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    const qint64 blockSize = 8192;
    QByteArray block;
    qint64 remaining = maxBytes > 0 ? maxBytes : -1;
    while (remaining != 0) {
        const qint64 want = remaining < 0 ? blockSize : qMin(blockSize, remaining);
        block = file.read(want);
        if (block.isEmpty())
            break;
        hash.addData(block);
        if (remaining > 0)
            remaining -= block.size();
    }
    const QByteArray digest = hash.result();
    return hex ? QString::fromLatin1(digest.toHex()) : QString::fromLatin1(digest);
}

int VLibraryFileUtils::compareLastModifiedDate(const QString& a, const QString& b, qint64 toleranceMs)
{
    const QDateTime timeA = QFileInfo(a).lastModified();
    const QDateTime timeB = QFileInfo(b).lastModified();
    const qint64 difference = timeB.msecsTo(timeA);
    if (qAbs(difference) < toleranceMs)
        return 0;
    return difference > 0 ? 1 : -1;
}

QString VLibraryFileUtils::absolutePath(const QString& path, const QString& baseFile)
{
    if (QDir::isAbsolutePath(path))
        return path;
    const QString folder = QFileInfo(baseFile).absolutePath();
    return QFileInfo(folder + QLatin1Char('/') + path).canonicalFilePath();
}

QString VLibraryFileUtils::relativePath(const QString& path, const QString& baseFile)
{
    const QString target = QDir::cleanPath(QDir::fromNativeSeparators(path));
    QString folder = QDir::cleanPath(QFileInfo(baseFile).absolutePath());
    QString prefix;
    for (;;) {
        const QString withSlash = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        if (target.startsWith(withSlash))
            return prefix + target.mid(withSlash.size());
        QDir up(folder);
        if (folder == QLatin1String("/") || !up.cdUp())
            return path;
        folder = QDir::cleanPath(up.absolutePath());
        prefix += QLatin1String("../");
    }
}

QStringList VLibraryFileUtils::metadataFileFilter(const QString& baseName, const QString& uid)
{
    static const char* const suffixes[] = {".nmea", ".NMEA", ".THM", ".xmp", ".XMP",
                                           ".png",  ".PNG",  ".jpg", ".JPG"};
    QStringList filters;
    const QString bareUid = VStringUtils::stripBracketsFromUuid(uid);
    for (const QString& name : {baseName, bareUid}) {
        if (name.isEmpty())
            continue;
        for (const char* suffix : suffixes)
            filters << name + QLatin1String(suffix);
    }
    return filters;
}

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
    return resolved.startsWith(prefix) && resolved.size() > prefix.size();
}
