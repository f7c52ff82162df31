/*
 * Unpacks a gzip-compressed tar archive into a folder through libarchive. unpack clears and
 * recreates the target folder, opens a reader for gzip and tar, and hands it to extractAll with
 * the folder's canonical path. For each member, extractAll checks the name with safeMemberName and
 * checks the type, member count and byte budget. It then points the member at an absolute path
 * below the folder, narrows its permissions with unpackedMode and copies its data blocks. Any
 * refusal ends the run, and unpack then deletes the whole folder and logs the reason.
 */
#include "InstallerArchive.h"

#include <QsLog.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace
{
// Lets a unique_ptr free the reader, so each early return in unpack still releases it.
struct ReaderDeleter
{
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter
{
    void operator()(archive* a) const { archive_write_free(a); }
};

QString archiveError(archive* a)
{
    const char* text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown error");
}

// Always returns false, so a caller can write "return fail(...)"; error may be null.
bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// Writes every member of the open reader below folder: no more than
// maxMembers members, whose files take no more than maxBytes together (the
// sizes they declare, holes included, and the data that comes).
bool extractAll(archive* reader, const QString& folder, qint64 maxBytes, int maxMembers, QString* error)
{
    // The disk writer is freed by WriterDeleter on every return path, including the early
    // failures.
    std::unique_ptr<archive, WriterDeleter> writer(archive_write_disk_new());
    // Names are checked before they are joined to the folder; the secure
    // flags keep the writer from following links or climbing out on its
    // own. Owners are never restored; modes are those of unpackedMode,
    // less the umask.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS);
    archive_write_disk_set_standard_lookup(writer.get());

    archive_entry* entry = nullptr;
    int members = 0;
    qint64 used = 0;
    for (;;) {
        const int status = archive_read_next_header(reader, &entry);
        if (status == ARCHIVE_EOF)
            break;
        if (status != ARCHIVE_OK)
            return fail(error, QStringLiteral("unreadable archive: ") + archiveError(reader));
        // Counted before the check: with maxMembers 2, the third header fails.
        if (++members > maxMembers)
            return fail(error, QStringLiteral("the archive holds more than %1 members").arg(maxMembers));

        const char* rawName = archive_entry_pathname(entry);
        const QString name = rawName ? QString::fromUtf8(rawName) : QString();
        QString relative;
        if (!InstallerArchive::safeMemberName(name, &relative))
            return fail(error, QStringLiteral("member name leaves the folder: ") + name);
        // A hard link can carry the regular-file type, so its link name is checked as well as the
        // type.
        const mode_t type = archive_entry_filetype(entry);
        if (archive_entry_hardlink(entry) || (type != AE_IFREG && type != AE_IFDIR))
            return fail(error, QStringLiteral("member is not a file or folder: ") + name);
        // "./" and "." reduce to an empty relative name; they are skipped without writing and
        // without taking any budget.
        if (relative.isEmpty())
            continue;  // the archive's own top folder
        // Only regular files with a size in their header count; folders and files without a size
        // start at 0.
        const qint64 declared = type == AE_IFREG && archive_entry_size_is_set(entry) ? archive_entry_size(entry) : 0;
        // Written as maxBytes - used rather than used + declared, so a huge declared size cannot
        // overflow. With maxBytes 100 and used 60, a declared 41 is refused.
        if (declared < 0 || declared > maxBytes - used)
            return fail(error, QStringLiteral("the archive unpacks to more than %1 bytes").arg(maxBytes));

        const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + relative);
        // The member is renamed to its absolute target, so the writer never sees the name the
        // archive gave.
        archive_entry_set_pathname(entry, target.constData());
        archive_entry_set_perm(entry, InstallerArchive::unpackedMode(archive_entry_perm(entry), type == AE_IFDIR));
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return fail(error, QStringLiteral("cannot write ") + name + QStringLiteral(": ") + archiveError(writer.get()));
        if (type == AE_IFREG) {
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            // Starts from the declared size, so a file that declares more than it delivers still
            // uses its declared size.
            qint64 extent = declared;
            for (;;) {
                const int read = archive_read_data_block(reader, &block, &size, &offset);
                if (read == ARCHIVE_EOF)
                    break;
                if (read != ARCHIVE_OK)
                    return fail(error, QStringLiteral("unreadable member ") + name + QStringLiteral(": ")
                                           + archiveError(reader));
                // Blocks may skip holes. A block at offset 50 with size 10 makes the extent 60
                // even when only 10 bytes arrive. With maxBytes 100 and used 60, that fails.
                extent = qMax<qint64>(extent, offset + qint64(size));
                if (offset < 0 || extent > maxBytes - used)
                    return fail(error, QStringLiteral("the archive unpacks to more than %1 bytes").arg(maxBytes));
                if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK)
                    return fail(error, QStringLiteral("cannot write ") + name + QStringLiteral(": ")
                                           + archiveError(writer.get()));
            }
            // The budget grows by the larger of the declared size and the farthest byte written.
            used += extent;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return fail(error, QStringLiteral("cannot write ") + name + QStringLiteral(": ") + archiveError(writer.get()));
    }
    // Closing the writer can still fail, so its result is checked before success is reported.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return fail(error, archiveError(writer.get()));
    return true;
}
} // namespace

// qint64(4) comes first so the product is computed in 64 bits and does not overflow int.
const qint64 InstallerArchive::kMaxUnpackedBytes = qint64(4) * 1024 * 1024 * 1024;
const int InstallerArchive::kMaxMembers = 50000;

// For a file, 04777 gives 0775. For a folder, 0500 gives 0700, so its own members stay writable.
int InstallerArchive::unpackedMode(int archiveMode, bool folder)
{
    // The permission bits only: no set-uid, set-gid or sticky bit, and
    // nothing writable by everyone. A folder stays open to its owner, or
    // its own members could not be written.
    int mode = archiveMode & 0777 & ~0002;
    if (folder)
        mode |= 0700;
    return mode;
}

bool InstallerArchive::safeMemberName(const QString& name, QString* relative)
{
    // An absolute name is refused outright rather than made relative.
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return false;
    QStringList parts;
    // Empty parts are dropped, so "a//b" gives "a/b". One ".." anywhere refuses the name, even
    // when it would stay inside.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return false;
        if (part != QLatin1String("."))
            parts << part;
    }
    if (relative)
        *relative = parts.join(QLatin1Char('/'));
    return true;
}

bool InstallerArchive::unpack(const QString& archivePath, const QString& targetFolder, QString* error,
                              qint64 maxBytes, int maxMembers)
{
    QDir target(targetFolder);
    // An existing folder is removed first, so files from an earlier unpacking never mix with the
    // new ones.
    if (target.exists() && !target.removeRecursively())
        return fail(error, QStringLiteral("cannot clear ") + targetFolder);
    if (!QDir().mkpath(targetFolder))
        return fail(error, QStringLiteral("cannot create ") + targetFolder);

    std::unique_ptr<archive, ReaderDeleter> reader(archive_read_new());
    archive_read_support_filter_gzip(reader.get());
    archive_read_support_format_tar(reader.get());
    // The real path (no links on the way), which the writer's link check
    // then accepts.
    const QString folder = QFileInfo(targetFolder).canonicalFilePath();
    QString why;
    bool done = false;
    // The file is read in blocks of 64 KiB.
    if (archive_read_open_filename(reader.get(), QFile::encodeName(archivePath).constData(), 64 * 1024) != ARCHIVE_OK)
        why = QStringLiteral("cannot open the archive: ") + archiveError(reader.get());
    else
        done = extractAll(reader.get(), folder, maxBytes, maxMembers, &why);
    // The folder is removed on any failure, including a failure to open, so a refused archive
    // leaves nothing behind.
    if (!done) {
        QDir(targetFolder).removeRecursively();
        QLOG_WARN() << "Installer archive refused:" << archivePath << why;
        fail(error, why);
    }
    return done;
}
