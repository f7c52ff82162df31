#include "UploadModule.h"

#include <QDir>

const char UploadModule::kModuleType[] = "UploadModule";

UploadModule::UploadModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

int UploadModule::canShutdown()
{
    // Nothing is ever being uploaded.
    return 0;
}

bool UploadModule::addMovie(VMovie*, const QString& path, const QString&, bool)
{
    if (path.isEmpty() || hasFilePathAsPendingOrUploading(path))
        return false;
    mPendingPaths.append(QDir::cleanPath(path));
    emit taskListChanged();
    return true;
}

bool UploadModule::hasFilePathAsPendingOrUploading(const QString& path) const
{
    return !path.isEmpty() && mPendingPaths.contains(QDir::cleanPath(path));
}
