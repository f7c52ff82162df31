#pragma once

#include <QString>

// Unpacks a gzip-compressed tar archive (an application installer) into a
// folder, in-process through libarchive. Only regular files and folders are
// written; a member with an absolute name, a ".." part, a link, a device or
// any other special type makes the whole unpacking fail, and the folder is
// then removed again, so nothing of a refused archive stays behind and
// nothing is ever written outside the folder. Members keep the permission
// bits the archive gives them (programs stay executable), except set-uid,
// set-gid, sticky and writable-by-everyone.
class InstallerArchive
{
public:
    // True when every member was written below targetFolder (created with
    // its parents; an existing folder of that name is replaced). On failure
    // error (when given) says why.
    static bool unpack(const QString& archivePath, const QString& targetFolder, QString* error = nullptr);

    // The member name made relative and plain in relative ("./bin/x" gives
    // "bin/x", "./" gives ""); false when the name is empty, absolute or has
    // a ".." part.
    static bool safeMemberName(const QString& name, QString* relative);

    // The mode a member of the archive mode gets on disk (before the umask).
    static int unpackedMode(int archiveMode, bool folder);
};
