#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QString>

#include <archive.h>
#include <archive_entry.h>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

// Archives for the update tests, written member by member so that a test
// can put in what a well-made archive never holds (links, "..", absolute
// names, damaged data).
namespace ArchiveFixtures
{
struct Member
{
    enum Type_t
    {
        File,
        Folder,
        Symlink
    };
    QString name;
    QByteArray data;      // a file's content, or a link's target
    Type_t type = File;
    int mode = 0644;
    qint64 sparseSize = 0;  // above 0: a sparse file of that size whose data ends it
};

inline Member file(const QString& name, const QByteArray& data, int mode = 0644)
{
    return {name, data, Member::File, mode};
}
inline Member folder(const QString& name)
{
    return {name, QByteArray(), Member::Folder, 0755};
}
inline Member symlink(const QString& name, const QByteArray& target)
{
    return {name, target, Member::Symlink, 0777};
}
// A file of size bytes that is a hole but for its last bytes, the data.
inline Member sparseFile(const QString& name, qint64 size, const QByteArray& data)
{
    return {name, data, Member::File, 0644, size};
}

// Bytes that gzip cannot shrink (a fixed seed: the same bytes every run).
inline QByteArray noise(int size, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(random.bounded(256));
    return bytes;
}

// A gzip-compressed tar archive of the members, in order.
inline bool writeTgz(const QString& path, const QList<Member>& members)
{
    archive* a = archive_write_new();
    archive_write_add_filter_gzip(a);
    archive_write_set_format_pax_restricted(a);
    bool ok = archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK;
    for (const Member& member : members) {
        if (!ok)
            break;
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.toUtf8().constData());
        archive_entry_set_perm(entry, member.mode);
        if (member.type == Member::File) {
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, member.sparseSize > 0 ? member.sparseSize : member.data.size());
            if (member.sparseSize > 0)
                archive_entry_sparse_add_entry(entry, member.sparseSize - member.data.size(), member.data.size());
        } else if (member.type == Member::Folder) {
            archive_entry_set_filetype(entry, AE_IFDIR);
        } else {
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.data.constData());
        }
        ok = archive_write_header(a, entry) == ARCHIVE_OK;
        // A sparse file's writer takes its hole too, as zeros it does not store.
        const QByteArray zeros(1024 * 1024, '\0');
        for (qint64 hole = member.sparseSize - member.data.size(); ok && hole > 0; hole -= zeros.size()) {
            const int piece = int(qMin<qint64>(hole, zeros.size()));
            ok = archive_write_data(a, zeros.constData(), piece) == piece;
        }
        if (ok && member.type == Member::File)
            ok = archive_write_data(a, member.data.constData(), member.data.size()) == member.data.size();
        archive_entry_free(entry);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A zip archive of the members, stored without compression (so a test can
// find an entry's bytes in the archive and damage them). A folder member's
// name ends in "/".
inline bool writeZip(const QString& path, const QList<Member>& members)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdCreate))
        return false;
    bool ok = true;
    for (const Member& member : members) {
        QuaZipFile entry(&zip);
        ok = ok && entry.open(QIODevice::WriteOnly, QuaZipNewInfo(member.name), nullptr, 0, 0, 0);
        if (ok && member.type == Member::File)
            ok = entry.write(member.data) == member.data.size();
        entry.close();
        ok = ok && entry.getZipError() == 0;
    }
    zip.close();
    return ok && zip.getZipError() == 0;
}
} // namespace ArchiveFixtures
