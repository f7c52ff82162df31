#pragma once

#include <QString>

// The one folder under which the updaters keep their downloads: a private
// per-user folder (mode 0700) under the cache location. It outlives the run
// (an installer may wait there until the next start), so it is not a
// temporary folder that removes itself.
class UpdateTemporaryLocation
{
public:
    // The folder, created on first use; empty when it cannot be created or
    // is refused (a symbolic link, or not owned by this user).
    static QString path();
    // The folder with the sub-path appended (created with its parents);
    // empty when the folder itself is refused.
    static QString subFolder(const QString& subPath);
};
