/*
 * Keeps the list of library locations the module has opened. A location counts as open once its
 * folder exists or has been made, and opening or closing one emits a signal with the cleaned path.
 * Every call normalizes paths with cleanPath, so "a/b/" and "a/./b" name the same entry.
 */
#include "VObjectStoreModule.h"

#include <QsLog.h>

#include <QDir>
#include <QFileInfo>

const char VObjectStoreModule::kModuleType[] = "ObjectStoreModule";

VObjectStoreModule::VObjectStoreModule(VModuleManager* manager, QWidget* parent) : VModule(manager, parent) {}

bool VObjectStoreModule::init()
{
    return true;
}

bool VObjectStoreModule::prepareFolder(const QString& path, bool create)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isDir())
        return true;
    // A path that exists but is not a folder fails even with create set, and a missing path fails
    // without it.
    if (!create || info.exists())
        return false;
    return QDir().mkpath(path);
}

bool VObjectStoreModule::openObjectStore(const QString& path, bool create, bool loadMetadata)
{
    Q_UNUSED(loadMetadata);
    const QString location = QDir::cleanPath(path);
    if (!prepareFolder(location, create)) {
        QLOG_WARN() << "Library location not available:" << location;
        return false;
    }
    // Opening a location that is already open adds no duplicate, but it still logs and emits
    // objectStoreOpened again.
    if (!mOpenPaths.contains(location))
        mOpenPaths.append(location);
    QLOG_INFO() << "Library location opened:" << location;
    emit objectStoreOpened(location);
    return true;
}

bool VObjectStoreModule::closeObjectStore(const QString& path)
{
    const QString location = QDir::cleanPath(path);
    // Closing a location that is not open returns false and emits nothing.
    if (!mOpenPaths.removeOne(location))
        return false;
    emit objectStoreClosed(location);
    return true;
}

bool VObjectStoreModule::isObjectStoreOpen(const QString& path) const
{
    return mOpenPaths.contains(QDir::cleanPath(path));
}
