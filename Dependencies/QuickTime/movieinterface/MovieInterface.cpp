/*
 * Finds and loads the movie engine library once per process: the folders from engineSearchFolders
 * are tried in order, the first library that loads is kept in a file-local pointer that is never
 * released, and isReelvaneLoaded reports whether that has happened.
 */
#include "MovieInterface.h"

#include <QsLog.h>
#include <VAppSettings.h>

#include <QDir>
#include <QLibrary>

namespace QuickTime
{
namespace
{
QLibrary* gEngine = nullptr;
}

QStringList MovieInterface::engineSearchFolders()
{
    const QString programDir = VAppSettings::programDirPath();
    return {QDir::cleanPath(programDir + QStringLiteral("/../lib")),
            QDir::cleanPath(programDir + QStringLiteral("/../lib/mirrowscape"))};
}

bool MovieInterface::initReelvane()
{
    if (gEngine)
        return true;
    for (const QString& folder : engineSearchFolders()) {
        // QLibrary adds the platform's file prefix and suffix to this base name.
        auto* library = new QLibrary(folder + QStringLiteral("/reelvane"));
        if (library->load()) {
            QLOG_INFO() << "Movie engine library loaded:" << library->fileName();
            gEngine = library;
            return true;
        }
        delete library;
    }
    // gEngine stays null here, so the next call searches both folders again.
    QLOG_ERROR() << "Movie engine library not found in" << engineSearchFolders();
    return false;
}

bool MovieInterface::isReelvaneLoaded()
{
    return gEngine != nullptr;
}
} // namespace QuickTime
