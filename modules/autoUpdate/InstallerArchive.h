#pragma once

#include <QString>

// Unpacks a gzip-compressed tar archive (an application installer) into a
// folder, in-process through libarchive. Only regular files and folders are
// written; a member with an absolute name, a ".." part, a link, a device or
// any other special type makes the whole unpacking fail, and the folder is
// then removed again, so nothing of a refused archive stays behind and
// nothing is ever written outside the folder. Members keep the permission
// bits the archive gives them (programs stay executable), except set-uid,
// set-gid, sticky and writable-by-everyone. A small archive can unpack to
// far more than it takes: one with more members than maxMembers, or whose
// files take more than maxBytes (holes of sparse files included), fails too.
class InstallerArchive
{
public:
    static const qint64 kMaxUnpackedBytes;  // 4 GiB
    static const int kMaxMembers;           // 50000

    // True when every member was written below targetFolder (created with
    // its parents; an existing folder of that name is replaced). On failure
    // error (when given) says why.
    static bool unpack(const QString& archivePath, const QString& targetFolder, QString* error = nullptr,
                       qint64 maxBytes = kMaxUnpackedBytes, int maxMembers = kMaxMembers);

    // The member name made relative and plain in relative ("./bin/x" gives
    // "bin/x", "./" gives ""); false when the name is empty, absolute or has
    // a ".." part.
    static bool safeMemberName(const QString& name, QString* relative);

    // The mode a member of the archive mode gets on disk (before the umask).
    static int unpackedMode(int archiveMode, bool folder);
};
