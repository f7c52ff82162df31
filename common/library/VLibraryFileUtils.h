#pragma once

#include <QString>

// Containment checks for paths that come from library files (side-car
// references, stored folders): a path must resolve inside the folder it
// belongs to.
class VLibraryFileUtils
{
public:
    // Whether path lies inside folder (whole path components, symbolic links
    // resolved where the files exist). A path equal to folder is not inside.
    static bool isInsideFolder(const QString& path, const QString& folder);

    // The path with symbolic links resolved as far as the file exists,
    // otherwise cleaned and made absolute.
    static QString resolvedPath(const QString& path);
};
