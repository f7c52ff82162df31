#include "VFileUtils.h"

#include "VAppSettings.h"
#include "VModalResponder.h"
#include "VStringUtils.h"
#include "VWorkerThreads.h"

#include <QsLog.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include "VTemporaryFiles.h"
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{
const qint64 kSignatureBlockSize = 8192;
// One read of up to size bytes: what the source gives at once (a pipe, the
// part it holds), without waiting to fill the piece. The bytes read, 0 at
// the source's end, -1 on an error.
qint64 readOnce(int fd, char* data, qint64 size)
{
    for (;;) {
        const ssize_t count = ::read(fd, data, size_t(size));
        if (count >= 0 || errno != EINTR)
            return count;
    }
}

// Folders that isDirectoryWritable refuses in tests (GUI thread only).
QStringList gUnwritableDirectoriesForTesting;

// True when path is folder itself or lies below it, comparing whole components.
bool isPathInside(const QString& path, const QString& folder)
{
    if (!path.startsWith(folder))
        return false;
    if (path.size() == folder.size() || folder.endsWith(QLatin1Char('/')))
        return true;
    const QChar next = path.at(folder.size());
    return next == QLatin1Char('/') || next == QLatin1Char('\\');
}

QString parentFolder(const QString& folder)
{
    return QFileInfo(folder).path();
}

// Symbolic links followed at most from one path, as the system does.
const int kMaxLinkHops = 40;

// The path as the system resolves it (realpath), empty when that fails.
QString systemResolvedPath(const QString& path)
{
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return QString();
    const QString result = QFile::decodeName(resolved);
    ::free(resolved);
    return result;
}

// The folder, written from the root, as the system resolves it once the
// parts that do not exist yet are made (as a writer that makes its folder
// first does): one part after another, each that exists taken where its
// links lead, one that does not as a plain folder, so a ".." after it
// comes back to where it was made while a link after it is still followed.
QString resolvedFolder(const QString& folder)
{
    QString current = QStringLiteral("/");
    const QStringList parts = folder.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            current = parentFolder(current);
            continue;
        }
        const QString next = current.endsWith(QLatin1Char('/')) ? current + part : current + QLatin1Char('/') + part;
        const QString resolved = systemResolvedPath(next);
        current = resolved.isEmpty() ? next : resolved;
    }
    return current;
}

// The target of the symbolic link at path as it is written in the link;
// empty when path is no link.
QString linkText(const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target.data(), size_t(target.size()));
    if (length <= 0 || length >= target.size())
        return QString();
    target.truncate(int(length));
    return QFile::decodeName(target);
}

int copyDirWithin(const QString& canonicalRoot, const QString& sourceDir, const QString& targetDir,
                  const QStringList& patterns, bool recursive, bool overwrite)
{
    if (!QFileInfo(targetDir).isDir() && !QDir().mkdir(targetDir)) {
        QLOG_ERROR() << QStringLiteral("Error creating directory %1").arg(targetDir);
        return 0;
    }

    QDir::Filters filters = QDir::Files | QDir::NoDotAndDotDot;
    if (recursive)
        filters |= QDir::Dirs;
    const QFileInfoList entries = QDir(sourceDir).entryInfoList(patterns, filters, QDir::Unsorted);

    int copied = 0;
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(targetDir).filePath(entry.fileName());
        if (entry.isSymLink()) {
            // A linked folder could lead anywhere (or back up the tree); a linked
            // file is taken only when it stays inside the tree being copied.
            if (entry.isDir() || !isPathInside(entry.canonicalFilePath(), canonicalRoot)) {
                QLOG_WARN() << "Not following the symbolic link" << entry.absoluteFilePath();
                continue;
            }
        }
        if (entry.isDir()) {
            copied += copyDirWithin(canonicalRoot, entry.absoluteFilePath(), target, patterns, recursive, overwrite);
            continue;
        }
        const QFileInfo targetInfo(target);
        if (targetInfo.exists() || targetInfo.isSymLink()) {
            if (!overwrite)
                continue;
            if (!QFile::remove(target)) {
                QLOG_ERROR() << QStringLiteral("Error overwriting file %1 with %2").arg(target, entry.absoluteFilePath());
                continue;
            }
        }
        if (VFileUtils::copyFile(entry.absoluteFilePath(), target)) {
            ++copied;
        } else {
            QLOG_ERROR() << QStringLiteral("Error copying file %1 to %2").arg(entry.absoluteFilePath(), target);
        }
    }
    return copied;
}
} // namespace

QString VFileUtils::absolutePath(const QString& path, const QString& referenceFilePath)
{
    if (QDir::isAbsolutePath(path))
        return path;
    const QString joined = QFileInfo(referenceFilePath).absolutePath() + QLatin1Char('/') + path;
    return QFileInfo(joined).canonicalFilePath();
}

QString VFileUtils::relativePath(const QString& path, const QString& referenceFilePath)
{
    QString folder = QFileInfo(referenceFilePath).absolutePath();
    QString prefix;
    for (;;) {
        if (isPathInside(path, folder)) {
            QString rest = path.mid(folder.size());
            if (rest.startsWith(QLatin1Char('/')) || rest.startsWith(QLatin1Char('\\')))
                rest.remove(0, 1);
            return prefix + rest;
        }
        const QString parent = parentFolder(folder);
        if (parent == folder || parent.isEmpty())
            return path;
        folder = parent;
        prefix += QStringLiteral("../");
    }
}

QString VFileUtils::cleanPath(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

QString VFileUtils::replaceFileExtension(const QString& path, const QString& extension, bool absolutePath)
{
    const QFileInfo info(path);
    const QString name = info.baseName() + QLatin1Char('.') + extension;
    if (!absolutePath)
        return name;
    return info.absolutePath() + QLatin1Char('/') + name;
}

QString VFileUtils::replaceInvalidFileNameCharacters(const QString& name, QChar replacement)
{
    static const char kInvalid[] = {'/', '*', ':', '\\', '|', '%', '"', '<', '>', '?', '&', '!'};
    QString result = name;
    for (char c : kInvalid)
        result.replace(QLatin1Char(c), replacement);
    return result;
}

bool VFileUtils::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

QString VFileUtils::numberedFileName(const QString& baseName, int n, const QString& extension)
{
    QString name = baseName;
    if (n > 0)
        name += QLatin1Char('-') + QString::number(n);
    return name + QLatin1Char('.') + extension;
}

QString VFileUtils::freeFilePath(const QString& folder, const QString& baseName, const QString& extension,
                                 const std::function<bool(const QString& path)>& acceptName)
{
    const QDir dir(folder);
    for (int n = 0; n < kFreeFileNameCandidates; ++n) {
        const QString path = dir.filePath(numberedFileName(baseName, n, extension));
        if (acceptName && !acceptName(path))
            continue;

        // Creating the file exclusively is the test and the reservation in one
        // step: of two threads asking at once, only one can win a name.
        QFile reserve(path);
        if (reserve.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            reserve.close();
            return path;
        }
        const QFileInfo taken(path);
        if (!taken.exists() && !taken.isSymLink()) {
            QLOG_ERROR() << "VFileUtils::freeFilePath(): cannot create" << path << reserve.errorString();
            return QString();
        }
    }
    QLOG_ERROR() << "VFileUtils::freeFilePath(): no free name for" << baseName << "in" << folder;
    return QString();
}

QString VFileUtils::defaultMoviesDirectoryPath()
{
    QString path = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir::cleanPath(path);
}

QString VFileUtils::desktopOrHomePath()
{
    return standardFolderOrHomePath(QStandardPaths::DesktopLocation);
}

QString VFileUtils::standardFolderOrHomePath(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QDir::homePath();
}

bool VFileUtils::commitSaveFile(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

bool VFileUtils::openNewPrivateFile(QFile& file, const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        QLOG_WARN() << "VFileUtils: cannot create the private file" << path << ":" << std::strerror(errno);
        return false;
    }
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        QLOG_WARN() << "VFileUtils: cannot open the private file" << path << ":" << file.errorString();
        return false;
    }
    return true;
}

bool VFileUtils::makeExistingFilePrivate(const QString& path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat info;
    if (::stat(nativePath.constData(), &info) != 0)
        return errno == ENOENT;
    if ((info.st_mode & 077) == 0)
        return true;
    if (::chmod(nativePath.constData(), info.st_mode & 0700) != 0) {
        QLOG_WARN() << "VFileUtils: others may read" << path << "and it cannot be made private:" << std::strerror(errno);
        return false;
    }
    QLOG_WARN() << "VFileUtils:" << path << "was open to others; it is its owner's alone now.";
    return true;
}

namespace
{
std::function<void(VFileUtils::CopyStep)>& copyStepHook()
{
    static std::function<void(VFileUtils::CopyStep)> hook;
    return hook;
}

void copyStepReached(VFileUtils::CopyStep step)
{
    if (copyStepHook())
        copyStepHook()(step);
}
} // namespace

void VFileUtils::setCopyStepHookForTesting(std::function<void(CopyStep)> hook)
{
    copyStepHook() = std::move(hook);
}

bool VFileUtils::copyFile(const QString& sourcePath, const QString& targetPath, std::atomic_bool* committing)
{
    QFile source(sourcePath);
    if (!source.exists())
        return false;
    if (!source.open(QIODevice::ReadOnly)) {
        QLOG_ERROR() << "VFileUtils::copyFile(): cannot read" << sourcePath << source.errorString();
        return false;
    }

    // The copy is written beside the target and renamed over it only when
    // complete, so a failure at any point leaves the old target untouched.
    QSaveFile target(targetPath);
    if (!target.open(QIODevice::WriteOnly)) {
        QLOG_ERROR() << "VFileUtils::copyFile(): cannot write" << targetPath << target.errorString();
        return false;
    }
    // Where the copy has a name of its own until it is whole, the end of the
    // process removes it should it end without returning here.
    VTemporaryFiles::Held temporary;
    temporary.holdWrittenName(target, targetPath);
    // Asked before each block and before the copy is named: a copy stopped
    // writes nothing more, and leaves the target as it was.
    const auto stopped = [&]() {
        if (!VWorkerThreads::workerStopAsked())
            return false;
        QLOG_INFO() << "VFileUtils::copyFile(): the copy of" << sourcePath << "was stopped.";
        target.cancelWriting();
        return true;
    };
    // Read straight from the descriptor: one read gives what the source has
    // (a buffered read of a slow source would wait until its block is full).
    const int sourceFd = source.handle();
    std::vector<char> buffer(static_cast<size_t>(kCopyPieceBytes));
    for (;;) {
        if (stopped())
            return false;
        const qint64 count = readOnce(sourceFd, buffer.data(), kCopyPieceBytes);
        if (count == 0)
            break;
        if (count < 0) {
            QLOG_ERROR() << "VFileUtils::copyFile(): read failed" << sourcePath << std::strerror(errno);
            target.cancelWriting();
            return false;
        }
        if (target.write(buffer.data(), count) != count) {
            QLOG_ERROR() << "VFileUtils::copyFile(): write failed" << targetPath << target.errorString();
            target.cancelWriting();
            return false;
        }
    }
    // The bytes go to the disk before the last question, which may take
    // long on slow media: past it, only the copy's name is left to write.
    if (!target.flush() || ::fdatasync(target.handle()) != 0) {
        QLOG_ERROR() << "VFileUtils::copyFile(): write failed" << targetPath << target.errorString()
                     << std::strerror(errno);
        target.cancelWriting();
        return false;
    }
    copyStepReached(CopyStep::Synced);
    if (stopped())
        return false;
    if (committing)
        committing->store(true);
    copyStepReached(CopyStep::Committing);
    temporary.naming();
    if (!commitSaveFile(target)) {
        QLOG_ERROR() << "VFileUtils::copyFile(): cannot replace" << targetPath << target.errorString();
        return false;
    }
    QFile::setPermissions(targetPath, source.permissions());
    copyStepReached(CopyStep::Committed);
    return true;
}

int VFileUtils::copyDir(const QString& sourceDir, const QString& targetDir, const QStringList& patterns,
                        bool recursive, bool overwrite)
{
    QString root = QFileInfo(sourceDir).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(QFileInfo(sourceDir).absoluteFilePath());
    return copyDirWithin(root, sourceDir, targetDir, patterns, recursive, overwrite);
}

bool VFileUtils::syncFilesTimes(const QString& sourcePath, const QString& targetPath)
{
    const int result = syncFilesTimesMac(sourcePath.toUtf8().constData(), targetPath.toUtf8().constData());
    if (result != 0) {
        QLOG_WARN() << "VFileUtils::syncFilesTimes():" << sourcePath << targetPath << "failed with" << result;
    }
    return result == 0;
}

QString VFileUtils::writtenFilePath(const QString& path)
{
    if (path.isEmpty())
        return QString();
    // Taken as written: the text is not cleaned, so a ".." stays where the
    // system meets it.
    QString text = QDir::fromNativeSeparators(path);
    if (!text.startsWith(QLatin1Char('/')))
        text = QDir::currentPath() + QLatin1Char('/') + text;
    while (text.size() > 1 && text.endsWith(QLatin1Char('/')))
        text.chop(1);
    const int slash = text.lastIndexOf(QLatin1Char('/'));
    const QString name = text.mid(slash + 1);
    // "." and ".." name a folder, not a file in it.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return resolvedFolder(text);
    const QString folder = resolvedFolder(slash <= 0 ? QStringLiteral("/") : text.left(slash));
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QStringList VFileUtils::writtenFilePaths(const QString& path)
{
    QStringList places;
    QString place = writtenFilePath(path);
    for (int hops = 0; !place.isEmpty() && !places.contains(place) && hops <= kMaxLinkHops; ++hops) {
        places << place;
        const QString target = linkText(place);
        if (target.isEmpty())
            break;
        // A relative link is read in the folder that holds it, which is
        // resolved already.
        place = writtenFilePath(target.startsWith(QLatin1Char('/'))
                                    ? target
                                    : place.left(place.lastIndexOf(QLatin1Char('/')) + 1) + target);
    }
    return places;
}

bool VFileUtils::isSameFile(const QString& firstPath, const QString& secondPath)
{
    if (firstPath.isEmpty() || secondPath.isEmpty())
        return false;
    struct stat first{};
    struct stat second{};
    return ::stat(QFile::encodeName(firstPath).constData(), &first) == 0
        && ::stat(QFile::encodeName(secondPath).constData(), &second) == 0 && first.st_dev == second.st_dev
        && first.st_ino == second.st_ino;
}

int VFileUtils::renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    const auto unsupported = [](int error) {
        return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP;
    };
    if (!unsupported(errno))
        return errno;
    // A file system without that rename: a second link, then the first one goes.
    if (::link(source.constData(), target.constData()) == 0) {
        ::unlink(source.constData());
        return 0;
    }
    if (errno != EPERM && !unsupported(errno))
        return errno;
    // Nor links (FAT): the name is taken by creating it exclusively, then
    // the file is renamed over that empty placeholder of its own.
    const int placeholder =
        ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (placeholder < 0)
        return errno;
    ::close(placeholder);
    if (::rename(source.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(target.constData());
        return error;
    }
    return 0;
}

int VFileUtils::compareLastModifiedDate(const QString& firstPath, const QString& secondPath, qint64 toleranceMs)
{
    const QDateTime first = QFileInfo(firstPath).lastModified();
    const QDateTime second = QFileInfo(secondPath).lastModified();
    const qint64 d = first.msecsTo(second);
    if (qAbs(d) >= toleranceMs)
        return d < 0 ? 1 : -1;
    return 0;
}

QDateTime VFileUtils::fileCreationTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

bool VFileUtils::fileSizeWithin(const QString& path, qint64 maxBytes)
{
    const qint64 size = QFileInfo(path).size();
    if (size <= maxBytes)
        return true;
    QLOG_WARN() << "The file" << path << "is larger than" << maxBytes << "bytes (" << size << "); not read.";
    return false;
}

bool VFileUtils::readFileWithin(const QString& path, qint64 maxBytes, QByteArray* data)
{
    if (data)
        data->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !fileSizeWithin(path, maxBytes))
        return false;
    // In pieces, up to one byte past the bound: a file that grew since its
    // size was read is refused too.
    QByteArray content;
    while (content.size() <= maxBytes) {
        const QByteArray piece = file.read(qMin<qint64>(64 * 1024, maxBytes + 1 - content.size()));
        if (piece.isEmpty())
            break;
        content += piece;
    }
    if (content.size() > maxBytes) {
        QLOG_WARN() << "The file" << path << "grew past" << maxBytes << "bytes while it was read; not read.";
        return false;
    }
    if (file.error() != QFileDevice::NoError)
        return false;
    if (data)
        data->swap(content);
    return true;
}

QString VFileUtils::createMD5Signature(const QString& path, bool hex, qint64 maxBytes,
                                      const std::function<bool()>& stopAsked)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();

    qint64 remaining = maxBytes > 0 ? maxBytes : file.size();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray block(int(kSignatureBlockSize), Qt::Uninitialized);
    while (remaining > 0) {
        if (stopAsked && stopAsked()) {
            QLOG_INFO() << "VFileUtils::createMD5Signature(): the signature of" << path << "was stopped.";
            return QString();
        }
        const qint64 got = file.read(block.data(), qMin(remaining, kSignatureBlockSize));
        if (got <= 0)
            break; // end of a shorter file, or a read error
        hash.addData(block.constData(), int(got));
        remaining -= got;
    }
    if (file.error() != QFileDevice::NoError) {
        QLOG_ERROR() << "VFileUtils::createMD5Signature(): read failed" << path << file.errorString();
        return QString();
    }
    const QByteArray digest = hash.result();
    return QString::fromLatin1(hex ? digest.toHex() : digest.toBase64());
}

qint64 VFileUtils::totalFileSizeOfFiles(const QStringList& paths)
{
    qint64 total = 0;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        if (info.exists())
            total += info.size();
    }
    return total;
}

void VFileUtils::getSpaceAvailableAtPath(const QString& path, float& freeSpaceGB, int& freePercent)
{
    freeSpaceGB = 0.0f;
    freePercent = 0;
    const QByteArray utf8 = path.toUtf8();
    const double total = getTotalSpaceAtPathMac(utf8.constData());
    const double free = getSpaceAvailableAtPathMac(utf8.constData());
    freeSpaceGB = float(free / 1000000000.0);
    if (total > 0.0)
        freePercent = int(float(free) / float(total) * 100.0f);
}

QString VFileUtils::imageFormatFromPath(const QString& path)
{
    const QString extension = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    if (extension == QLatin1String("jpg") || extension == QLatin1String("jpeg") || extension == QLatin1String("thm"))
        return QStringLiteral("jpg");
    if (extension == QLatin1String("png"))
        return QStringLiteral("png");
    if (extension == QLatin1String("gif") || extension == QLatin1String("giff"))
        return QStringLiteral("gif");
    if (extension == QLatin1String("tif") || extension == QLatin1String("tiff"))
        return QStringLiteral("tif");
    QLOG_ERROR() << QStringLiteral("VFileUtils::imageFormatFromPath(): can't load %1").arg(path);
    return QString();
}

QString VFileUtils::mimeTypeFromFileExtension(const QString& extension)
{
    struct Row
    {
        const char* type;
        QStringList extensions;
    };
    static const QList<Row> kTable = {
        {"video/quicktime", {QStringLiteral("mov")}},
        {"video/mp4", {QStringLiteral("mp4")}},
        {"video/avi", {QStringLiteral("avi")}},
        {"video/mpeg", {QStringLiteral("mpg"), QStringLiteral("mpeg")}},
        {"video/x-m4v", {QStringLiteral("m4v")}},
        {"image/png", {QStringLiteral("png")}},
        {"image/jpeg", {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jfif"), QStringLiteral("jpe")}},
        {"text/plain",
         QStringLiteral("txt text c cpp c++ cc com conf cxx def f f90 for g h hh idc jav java list log lst m mar pl sdml")
             .split(QLatin1Char(' '))},
        {"application/zip", {QStringLiteral("zip")}},
    };
    const QString key = extension.toLower();
    for (const Row& row : kTable) {
        if (row.extensions.contains(key))
            return QString::fromLatin1(row.type);
    }
    return QString();
}

QString VFileUtils::mimeTypeFromFilePath(const QString& path)
{
    return mimeTypeFromFileExtension(path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower());
}

QStringList VFileUtils::movieFileFilter(bool wildcards)
{
    static const QStringList kExtensions = {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("avi"),
                                            QStringLiteral("m4v"), QStringLiteral("mpg"), QStringLiteral("mpeg")};
    if (!wildcards)
        return kExtensions;
    QStringList patterns;
    for (const QString& extension : kExtensions)
        patterns << QStringLiteral("*.") + extension;
    return patterns;
}

QString VFileUtils::fileDialogFileFilter(FileDialogFilterType_t type)
{
    switch (type) {
    case MovieFileFilter:
        return QCoreApplication::translate("QObject", "Movie Files (*.mov *.avi *.m4v *.mp4 *.mpg *.mpeg)",
                                           "supported movie file types - do not change the file extensions");
    case GpsTrackFileFilter: {
        const bool withConfig =
            VAppSettings::applicationValue(QStringLiteral("GpsImportEnableConfigFile"), false).toBool();
        return QCoreApplication::translate("QObject", "GPS Track Files (*.gpx *.nmea%1)",
                                           "supported gps track file types - do not change the file extensions")
            .arg(withConfig ? QStringLiteral(" *.txt") : QString());
    }
    }
    return QString();
}

QStringList VFileUtils::metadataFileFilter(const QString& baseName, const QString& identifier)
{
    static const char* const kEndings[] = {".nmea", ".NMEA", ".THM", ".xmp", ".XMP", ".png", ".PNG", ".jpg", ".JPG"};
    const QString id = identifier.contains(QLatin1Char('{')) ? VStringUtils::stripBracketsFromUuid(identifier)
                                                             : identifier;
    QStringList patterns;
    for (const QString& name : {baseName, id}) {
        for (const char* ending : kEndings)
            patterns << name + QLatin1String(ending);
    }
    return patterns;
}

void VFileUtils::setUnwritableDirectoriesForTesting(const QStringList& paths)
{
    gUnwritableDirectoriesForTesting.clear();
    for (const QString& path : paths)
        gUnwritableDirectoriesForTesting << cleanPath(path);
}

namespace
{
// Whether the folder carries an inode attribute that keeps its names: an
// immutable folder takes no new file, an append-only one lets no name go
// (a file replaced by a rename over it, a temporary file removed). A save
// there, or the probe below, would leave a file behind that nobody can
// remove.
bool folderKeepsItsNames(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct statx found{};
    if (::statx(AT_FDCWD, native.constData(), 0, STATX_TYPE, &found) == 0
        && (found.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)))
        return found.stx_attributes & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND);
    // A file system that does not report them through statx.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    int attributes = 0;
    const bool kept =
        ::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0 && (attributes & (FS_IMMUTABLE_FL | FS_APPEND_FL));
    ::close(fd);
    return kept;
}
} // namespace

bool VFileUtils::isDirectoryWritable(const QString& path)
{
    if (!gUnwritableDirectoriesForTesting.isEmpty() && gUnwritableDirectoriesForTesting.contains(cleanPath(path)))
        return false;
    const QFileInfo info(path);
    if (!info.isDir() || !info.isWritable())
        return false;
    if (folderKeepsItsNames(path))
        return false;
    // A uniquely named probe never meets, truncates or deletes a user's file.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".mirrowscape-probe-XXXXXX")));
    if (!probe.open())
        return false;
    probe.close();
    return true; // the probe removes itself
}

namespace
{
// A file as the system meets it: what fileChangeRefusal looks at.
struct MetFile
{
    bool exists = false;
    bool regular = false;
    bool symLink = false;
    uid_t owner = 0;
    dev_t device = 0;
    bool immutable = false;
    bool appendOnly = false;
    bool mountRoot = false;
};

// Whether the running process holds the capability (root normally holds
// them all; a process can hold some without being root).
bool holdsCapability(int capability)
{
    __user_cap_header_struct header{};
    header.version = _LINUX_CAPABILITY_VERSION_3;
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    return (data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

// The mount points of this process's mounts, as /proc/self/mountinfo
// lists them (its fifth field, with blanks and the like written as octal
// escapes).
bool isListedMountPoint(const QString& path)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (path.isEmpty() || !mounts.open(QIODevice::ReadOnly))
        return false;
    const qint64 kMaxMountInfoBytes = 16LL * 1024 * 1024;
    const QByteArray wanted = QFile::encodeName(path);
    qint64 read = 0;
    while (!mounts.atEnd() && read < kMaxMountInfoBytes) {
        const QByteArray line = mounts.readLine(64 * 1024);
        if (line.isEmpty())
            break;
        read += line.size();
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            continue;
        const QByteArray& field = fields.at(4);
        QByteArray point;
        for (int i = 0; i < field.size(); ++i) {
            if (field.at(i) == '\\' && i + 3 < field.size()) {
                point += char(field.mid(i + 1, 3).toInt(nullptr, 8));
                i += 3;
            } else {
                point += field.at(i);
            }
        }
        if (point == wanted)
            return true;
    }
    return false;
}

// Reads what the change depends on; false with the errno when the file
// cannot be looked at (ENOENT: it is not there).
bool meetFile(const QString& path, bool followLinks, MetFile* met, int* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct statx found{};
    const int flags = followLinks ? 0 : AT_SYMLINK_NOFOLLOW;
    if (::statx(AT_FDCWD, native.constData(), flags, STATX_TYPE | STATX_UID, &found) != 0) {
        *error = errno;
        return false;
    }
    met->exists = true;
    met->regular = S_ISREG(found.stx_mode);
    met->symLink = S_ISLNK(found.stx_mode);
    met->owner = found.stx_uid;
    met->device = makedev(found.stx_dev_major, found.stx_dev_minor);
    if (met->symLink)
        return true; // a link's own name carries no attributes
    if (found.stx_attributes_mask & (STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND)) {
        met->immutable = found.stx_attributes & STATX_ATTR_IMMUTABLE;
        met->appendOnly = found.stx_attributes & STATX_ATTR_APPEND;
    } else if (met->regular) {
        // A file system that does not report them through statx.
        const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            int attributes = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &attributes) == 0) {
                met->immutable = attributes & FS_IMMUTABLE_FL;
                met->appendOnly = attributes & FS_APPEND_FL;
            }
            ::close(fd);
        }
    }
    if (found.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) {
        met->mountRoot = found.stx_attributes & STATX_ATTR_MOUNT_ROOT;
    } else {
        // Older systems: a file of another device than its folder, or one
        // that the mount table names (a bind mount of the same device).
        struct stat folder{};
        const QString parent = QFileInfo(path).absolutePath();
        met->mountRoot = (::stat(QFile::encodeName(parent).constData(), &folder) == 0 && folder.st_dev != met->device)
                         || isListedMountPoint(QFileInfo(path).canonicalFilePath());
    }
    return true;
}

// Whether the name of the file (met there) can be taken out of its folder:
// by a deletion, or by a rename over it.
bool nameRemovable(const QString& path, const MetFile& met)
{
    if (!met.symLink && (met.immutable || met.appendOnly))
        return false;
    if (met.mountRoot)
        return false;
    struct stat folder{};
    const QByteArray parent = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::stat(parent.constData(), &folder) != 0)
        return false;
    // In a folder with the sticky bit only the file's owner, the folder's
    // owner and a process that may act as any owner remove a name.
    const uid_t user = ::geteuid();
    if ((folder.st_mode & S_ISVTX) && met.owner != user && folder.st_uid != user && !holdsCapability(CAP_FOWNER))
        return false;
    return true;
}

// The nearest folder of path that is there: a folder still to be made is
// made in it.
QString nearestExistingFolder(const QString& path)
{
    QString folder = QFileInfo(path).absolutePath();
    while (!QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink()) {
        const QString parent = QFileInfo(folder).absolutePath();
        if (parent == folder)
            break;
        folder = parent;
    }
    return folder;
}
} // namespace

VFileUtils::FileRefusal_t VFileUtils::fileChangeRefusal(const QString& path, FileChange_t change,
                                                        QString* refusingFolder)
{
    if (path.isEmpty())
        return FileNotWritable;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    // The folder that refuses the change, when one does.
    const auto folderRefuses = [refusingFolder](const QString& folder) {
        if (refusingFolder)
            *refusingFolder = folder;
        return FileFolderNotWritable;
    };
    MetFile met;
    int error = 0;
    switch (change) {
    case FileWrittenInPlace: {
        // The file is opened for writing where it is: only the file counts.
        if (!meetFile(absolute, true, &met, &error) || !met.regular || met.appendOnly
            || ::access(QFile::encodeName(absolute).constData(), W_OK) != 0)
            return FileNotWritable;
        return FileChangeAllowed;
    }
    case FileReplaced: {
        // Writers that replace a file follow a link at its name and write
        // where it leads.
        const QStringList places = writtenFilePaths(absolute);
        const QString target = places.isEmpty() ? absolute : places.last();
        if (!meetFile(target, true, &met, &error)) {
            // A folder on the way that cannot be passed, or a file where a
            // folder belongs, is the nearest one there.
            const QString folder = nearestExistingFolder(target);
            if (error != ENOENT)
                return folderRefuses(folder);
            return isDirectoryWritable(folder) ? FileChangeAllowed : folderRefuses(folder);
        }
        if (!isDirectoryWritable(QFileInfo(target).absolutePath()))
            return folderRefuses(QFileInfo(target).absolutePath());
        // QSaveFile refuses an existing file that cannot be written.
        if (!met.regular || ::access(QFile::encodeName(target).constData(), W_OK) != 0)
            return FileNotWritable;
        return nameRemovable(target, met) ? FileChangeAllowed : FileNotWritable;
    }
    case FileDeleted: {
        // The name itself goes (a link, not what it leads to).
        if (!meetFile(absolute, false, &met, &error))
            return error == ENOENT ? FileChangeAllowed : folderRefuses(nearestExistingFolder(absolute));
        if (!isDirectoryWritable(QFileInfo(absolute).absolutePath()))
            return folderRefuses(QFileInfo(absolute).absolutePath());
        return nameRemovable(absolute, met) ? FileChangeAllowed : FileNotDeletable;
    }
    }
    return FileNotWritable;
}

bool VFileUtils::directoryIsEmpty(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty();
}

void VFileUtils::emptyDirectory(const QString& path)
{
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString entryPath = entry.absoluteFilePath();
        if (entry.isSymLink()) {
            QFile::remove(entryPath); // the link only
        } else if (entry.isDir()) {
            emptyDirectory(entryPath);
            QDir().rmdir(entryPath);
        } else {
            QFile::remove(entryPath);
        }
    }
}

bool VFileUtils::showFileInFolder(const QString& path)
{
    return showFileInFinder(cleanPath(path).toUtf8().constData());
}

QMessageBox::StandardButton VFileUtils::confirmEmptyTrash(QWidget* parent, int movieCount)
{
    const QString text =
        movieCount > 1
            ? QCoreApplication::translate("QObject",
                                          "<b>Are you sure you want to delete the %1 movies permanently? This will "
                                          "also delete the movie files.</b><br><br>You cannot undo this action.")
                  .arg(movieCount)
            : QCoreApplication::translate("QObject",
                                          "<b>Are you sure you want to delete the movie permanently? This will also "
                                          "delete the movie file.</b><br><br>You cannot undo this action.");
    QMessageBox box(QMessageBox::Question, QCoreApplication::translate("QObject", "Delete Files"), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    const int answer = VModalResponder::exec(box);
    return answer == QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::No;
}
