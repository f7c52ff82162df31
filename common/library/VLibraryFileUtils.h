#pragma once

#include <QString>
#include <QStringList>

// File helpers the library model needs: signatures, modification-time
// comparison, relative paths of side-car references and containment checks.
class VLibraryFileUtils
{
public:
    // MD5 of the first maxBytes bytes (all when maxBytes <= 0), lower-case hex
    // when hex is set; empty when the file cannot be opened.
    static QString createMD5Signature(const QString& path, bool hex, qint64 maxBytes);

    // 0 when the last-modified times of a and b differ by less than
    // toleranceMs, else 1 when a is the later one and -1 when it is not.
    static int compareLastModifiedDate(const QString& a, const QString& b, qint64 toleranceMs);

    // An absolute path unchanged; a relative one joined to the folder of
    // baseFile, canonical, and empty when that file does not exist.
    static QString absolutePath(const QString& path, const QString& baseFile);

    // path relative to the folder that holds baseFile ("../" for each level up);
    // unchanged when the two share no folder.
    static QString relativePath(const QString& path, const QString& baseFile);

    // Name patterns of an object's side-car files, for its base name and uid.
    static QStringList metadataFileFilter(const QString& baseName, const QString& uid);

    // Whether path lies inside folder (whole path components, symbolic links
    // resolved where the files exist). A path equal to folder is not inside.
    static bool isInsideFolder(const QString& path, const QString& folder);

    // The path with symbolic links resolved as far as the file exists,
    // otherwise cleaned and made absolute.
    static QString resolvedPath(const QString& path);
};
